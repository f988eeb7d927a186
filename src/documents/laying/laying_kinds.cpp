#include "documents/laying/laying_kinds.h"

#include "documents/common/document_kind.h"
#include "documents/laying/bridge_timber.h"
#include "documents/laying/decking.h"
#include "documents/laying/guard_devices.h"
#include "documents/laying/painting.h"

void RegisterLayingKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    const std::vector<DocumentKind> laying = {
        K("TPaintDocDataModule")
            .named(NameEquals(8, "Ведомость окраски"))
            .placed(7, "Ведомость окраски")
            .event(1024)
            .costing(7)
            .madeBy(MakerOf<TPaintDocDataModule>()),
        K("TOxrDocDataModule")
            .named(NameEquals(9, "Ведомость укладки охранных приспособлений"))
            .placed(8, "Ведомость укладки охранных приспособлений")
            .event(1025)
            .costing(7)
            .madeBy(MakerOf<TOxrDocDataModule>()),
        // Asked for as bridge timber, its record named after the wooden cross-ties.
        K("TMBDocDataModule")
            .named(NameEquals(10, "Ведомость укладки мостового бруса"))
            .placed(9, "Ведомость укладки мостового бруса")
            .event(1026)
            .costing(7)
            .madeBy(MakerOf<TMBDocDataModule>()),
        K("TNastilDocDataModule")
            .named(NameEquals(11, "Ведомость укладки мостового настила"))
            .placed(10, "Ведомость укладки мостового настила")
            .event(1027)
            .costing(7)
            .madeBy(MakerOf<TNastilDocDataModule>()),
    };
    kinds.addFamily(QStringLiteral("laying"), laying);
}
