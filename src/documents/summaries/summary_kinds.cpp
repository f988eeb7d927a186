/*
 * Registers the three summary statements with the document registry as one family, each kind tying
 * its title, place, event number and cost to a maker of its module class.
 */
#include "documents/summaries/summary_kinds.h"

#include "documents/common/document_kind.h"
#include "documents/summaries/summary1.h"
#include "documents/summaries/summary2.h"
#include "documents/summaries/summary3.h"

void RegisterSummaryKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    // The class name appears twice, as text and as the maker's type. The compiler checks only the
    // type, so the two have to be kept in step by hand.
    const std::vector<DocumentKind> summaries = {
        K("TCommon1DataModule")
            .named(NameEquals(5, "Сводная ведомость 1"))
            .placed(4, "Сводная ведомость 1")
            .event(1021)
            .costing(12)
            .madeBy(MakerOf<TCommon1DataModule>()),
        K("TCommon2DataModule")
            .named(NameEquals(6, "Сводная ведомость 2"))
            .placed(5, "Сводная ведомость 2")
            .event(1022)
            .costing(45)
            .madeBy(MakerOf<TCommon2DataModule>()),
        K("TCommon3DataModule")
            .named(NameEquals(7, "Сводная ведомость 3"))
            .placed(6, "Сводная ведомость 3")
            .event(1023)
            .costing(70)
            .madeBy(MakerOf<TCommon3DataModule>()),
    };
    kinds.addFamily(QStringLiteral("summaries"), summaries);
}
