#include "documents/lists/list_kinds.h"

#include "documents/common/document_kind.h"
#include "documents/lists/corridor_lists.h"
#include "documents/lists/defect_lists.h"

void RegisterListKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    const std::vector<DocumentKind> lists = {
        K("TListDataModule")
            .named(NameEquals(1, "Перечень"))
            .placed(0, "Перечень")
            .costing(5)
            .madeBy(MakerOf<TListDataModule>()),
        K("TBridgeListDataModule")
            .named(NameEquals(26, "Ведомость мостов, опор и пролетных строений"))
            .madeBy(MakerOf<TBridgeListDataModule>()),
        K("TABridgeListDataModule")
            .named(NameEquals(27, "Ведомость а.д. путепроводов, опор и пролетных строений"))
            .madeBy(MakerOf<TABridgeListDataModule>()),
        K("TPBridgeListDataModule")
            .named(NameEquals(28, "Ведомость пеш. мостов, опор и пролетных строений"))
            .madeBy(MakerOf<TPBridgeListDataModule>()),
        K("TDefBridgeListDataModule")
            .named(NameEquals(29, "Ведомость дефектных мостов"))
            .madeBy(MakerOf<TDefBridgeListDataModule>()),
        K("TDefCulvertListDataModule")
            .named(NameEquals(30, "Ведомость дефектных труб"))
            .madeBy(MakerOf<TDefCulvertListDataModule>()),
        K("TDefZuvoListDataModule")
            .named(NameEquals(31, "Перечень слабых и дефектных сооружений"))
            .madeBy(MakerOf<TDefZuvoListDataModule>()),
        K("TBridge1907ListDataModule")
            .named(NameEquals(32, "Мосты с ПС 1907 г."))
            .madeBy(MakerOf<TBridge1907ListDataModule>()),
        K("TBridgeH7ListDataModule")
            .named(NameEquals(33, "Мосты с ПС под Н7 и ниже"))
            .madeBy(MakerOf<TBridgeH7ListDataModule>()),
        K("TBridgeCMListDataModule")
            .named(NameEquals(34, "Мосты со сталежелезобетонными ПС"))
            .madeBy(MakerOf<TBridgeCMListDataModule>()),
        K("TBridgePSCListDataModule")
            .named(NameEquals(35, "Мосты со преднапряженными плитными ПС"))
            .madeBy(MakerOf<TBridgePSCListDataModule>()),
        K("TBridgeAutoListDataModule")
            .named(NameEquals(36, "Перечень а.д. путепроводов на балансе дороги"))
            .madeBy(MakerOf<TBridgeAutoListDataModule>()),
        K("TBridgePedastListDataModule")
            .named(NameEquals(37, "Перечень пешеходных мостов"))
            .madeBy(MakerOf<TBridgePedastListDataModule>()),
        K("TBridgeWeakedListDataModule")
            .named(NameEquals(38, "Перечень слабых и дефектных мостов"))
            .madeBy(MakerOf<TBridgeWeakedListDataModule>()),
        K("TCulvertWeakedListDataModule")
            .named(NameEquals(39, "Перечень слабых и дефектных труб"))
            .madeBy(MakerOf<TCulvertWeakedListDataModule>()),
        K("TZuvoWeakedListDataModule")
            .named(NameEquals(40, "Перечень слабых и дефектных ЗУВО"))
            .madeBy(MakerOf<TZuvoWeakedListDataModule>()),
    };
    kinds.addFamily(QStringLiteral("lists"), lists);
}
