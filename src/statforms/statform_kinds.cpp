/*
 * Builds one family of document kinds, "statforms", and hands it to the registry in a single
 * addFamily call. An entry ties a class name to a maker and, where it has them, to a name rule, a
 * place in the list, an event and a cost. Two entries share the class TAGU13Datamodule and one
 * maker, so the name rule that matched and the request decide which form the module builds.
 */
#include "statforms/statform_kinds.h"

#include "documents/common/document_kind.h"
#include "statforms/ago1_26_module.h"
#include "statforms/agu12_module.h"
#include "statforms/agu13_module.h"

void RegisterStatformKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    using R = DocumentNameRule;
    // "АГУ4_13" and the letters of its tables; "АГО-1" and the letters: the same module
    // on the AGO-1 form ("АГО-1, 26" is another kind's and decides over this rule).
    const DocumentModuleMaker agu13 = [](const DocumentContext& context,
                                         const DocumentRequest& request) -> std::unique_ptr<TDocumentModule> {
        auto module = std::make_unique<TAGU13Datamodule>(context);
        // The constructor takes the context alone, so the request's table letters and form switch
        // must be set here, before the module is handed over.
        module->TableList = request.tableList;
        module->Ago12 = request.agoMode;
        return module;
    };
    kinds.addFamily(
        QStringLiteral("statforms"),
        {
            K("TAGU12Datamodule")
                .named(NameEquals(2, "АГУ4_12"))
                .placed(1, "АГУ-4, таблица 12")
                .costing(12)
                .madeBy(MakerOf<TAGU12Datamodule>()),
            K("TAGU13Datamodule")
                .named(NameBeginsWith(3, "АГУ4_13", R::TableListFrom9th))
                .placed(2, "АГУ-4, таблица 13")
                .costing(90)
                .madeBy(agu13),
            K("TAGU13Datamodule").named(NameBeginsWith(4, "АГО-1", R::AgoTableListFrom7th)).costing(600).madeBy(agu13),
            K("TAGO12Datamodule").placed(3, "АГО-1, таблица 12").madeBy(MakerOf<TAGO12Datamodule>()),
            K("TAGO1_26Module")
                .named(NameEquals(21, "АГО-1, 26"))
                .placed(20, "АГО-1, таблица 26")
                .event(1033)
                .costing(7)
                .madeBy(MakerOf<TAGO1_26Module>()),
        });
}
