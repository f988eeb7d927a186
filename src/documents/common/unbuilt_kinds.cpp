#include "documents/common/unbuilt_kinds.h"

#include "documents/common/document_kind.h"

void RegisterUnbuiltKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    using R = DocumentNameRule;
    // The statistical form AGO-1 table 26 (AGU-4 tables 12 and 13 and AGO-1 table 12 are
    // built, src/statforms).
    kinds.addFamily(QStringLiteral("statforms"), {
                                                     K("TAGO1_26Module")
                                                         .named(NameEquals(21, "АГО-1, 26"))
                                                         .placed(20, "АГО-1, таблица 26")
                                                         .event(1033)
                                                         .costing(7),
                                                 });
    // The passport cards, printed or exported to the documentation service (a name of
    // its form list); the books are built (src/passport/books).
    kinds.addFamily(
        QStringLiteral("passport"),
        {
            K("TCardsDataModule").named(NameEquals(15, "Карточка")).placed(14, "Карточка").event(1003).costing(260),
            K("TCardsDataModule").named(NameContains(43, R::ContainsCard)).event(1003),
        });
}
