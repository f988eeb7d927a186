#include "documents/common/unbuilt_kinds.h"

#include "documents/common/document_kind.h"

void RegisterUnbuiltKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    // The statistical form AGO-1 table 26 (AGU-4 tables 12 and 13 and AGO-1 table 12 are
    // built, src/statforms).
    kinds.addFamily(QStringLiteral("statforms"), {
                                                     K("TAGO1_26Module")
                                                         .named(NameEquals(21, "АГО-1, 26"))
                                                         .placed(20, "АГО-1, таблица 26")
                                                         .event(1033)
                                                         .costing(7),
                                                 });
}
