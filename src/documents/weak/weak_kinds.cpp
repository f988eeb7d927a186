/*
 * Adds three document kinds to the registry as the family "weak", each tied to the module class
 * that builds it.
 */
#include "documents/weak/weak_kinds.h"

#include "documents/common/document_kind.h"
#include "documents/weak/complex_assessment.h"
#include "documents/weak/weak_module.h"
#include "documents/weak/works_plan.h"

void RegisterWeakKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    // The assessment is given only a name and a maker; place, event and cost are set for the other
    // two kinds alone.
    const std::vector<DocumentKind> weak = {
        K("TDocWeakedModule")
            .named(NameEquals(19, "СДС"))
            .placed(18, "Слабые и дефектные сооружения")
            .event(1015)
            .costing(40)
            .madeBy(MakerOf<TDocWeakedModule>()),
        K("TDocWorksPlan")
            .named(NameEquals(20, "ПланРекРабот"))
            .placed(19, "План рекомендумеых работ")
            .event(1014)
            .costing(25)
            .madeBy(MakerOf<TDocWorksPlan>()),
        K("TDocComplexAssesment")
            .named(NameEquals(25, "Оценка километра пути"))
            .madeBy(MakerOf<TDocComplexAssesment>()),
    };
    kinds.addFamily(QStringLiteral("weak"), weak);
}
