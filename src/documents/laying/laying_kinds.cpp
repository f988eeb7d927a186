#include "documents/laying/laying_kinds.h"

#include "documents/common/document_kind.h"
#include "documents/laying/guard_devices.h"

void RegisterLayingKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    const std::vector<DocumentKind> laying = {
        K("TOxrDocDataModule")
            .named(NameEquals(9, "Ведомость укладки охранных приспособлений"))
            .placed(8, "Ведомость укладки охранных приспособлений")
            .event(1025)
            .costing(7)
            .madeBy(MakerOf<TOxrDocDataModule>()),
    };
    kinds.addFamily(QStringLiteral("laying"), laying);
}
