// The document kinds this server builds, registered with the document factory once,
// before the first session can ask for one.
#include "remote/server_application.h"
#include "structures/data_validate.h"

#include <mutex>

void RegisterBuiltDocumentKinds()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterStructureDocuments(); });
}
