#include "documents/common/unbuilt_kinds.h"

#include "documents/common/document_kind.h"

void RegisterUnbuiltKinds(DocumentKindRegistry& kinds)
{
    // Every document kind the system names is built on this server (its family registers
    // it with its maker). A kind named but not built would be registered here, without a
    // maker, so that its name and its place among the document objects answer "Документ
    // "<name>" не реализован на этом сервере".
    (void)kinds;
}
