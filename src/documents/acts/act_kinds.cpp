#include "documents/acts/act_kinds.h"

#include "documents/acts/act_module.h"
#include "documents/acts/act_module2.h"
#include "documents/acts/report1_module.h"
#include "documents/acts/report2_module.h"
#include "documents/common/document_kind.h"

void RegisterActKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    // The second report shares the first summary statement's event code.
    const std::vector<DocumentKind> acts = {
        K("TActDataModule")
            .named(NameEquals(12, "Акт осмотра"))
            .placed(11, "Акт осмотра")
            .event(1010)
            .costing(25)
            .madeBy(MakerOf<TActDataModule>()),
        // The act of an inspection object: not named by requests, made and set up by
        // DocInspectionStatement from the inspection.
        K("TActDataModule2").event(1010).madeBy(MakerOf<TActDataModule2>()),
        K("TReport2DataModule")
            .named(NameEquals(13, "Отчет об осмотре 2"))
            .placed(13, "Отчет об осмотре 2")
            .event(1021)
            .costing(25)
            .madeBy(MakerOf<TReport2DataModule>()),
        K("TReport1DataModule")
            .named(NameEquals(14, "Отчет об осмотре 1"))
            .placed(12, "Отчет об осмотре 1")
            .event(1011)
            .costing(40)
            .madeBy(MakerOf<TReport1DataModule>()),
    };
    kinds.addFamily(QStringLiteral("acts"), acts);
}
