// Works synchronisation with the works-management service: the session's list of
// planned works and its transfer.
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/vexa_sync.h"

namespace {

VexaWorksSync& worksSync(TZuvoServerApplication& s)
{
    return s.module<VexaWorksSync>();
}

}  // namespace

void registerWorksSyncOperations(OperationRegistry& r)
{
    r.procedure("VexaWorksPrepareSync", SessionNeed::Admitted, {},
                [](TZuvoServerApplication& s) { worksSync(s).PrepareSync(); });
    r.procedure("VexaWorksSynchronize", SessionNeed::Admitted, {{"VexaWork", ArgType::Any}},
                [](TZuvoServerApplication& s, const Variant& work) { worksSync(s).Synchronize(work); });
    // Registers the works in the works-management system (and writes the local mode's
    // dump file): the editing status.
    r.procedure("VexaWorksProceedSync", SessionNeed::Editor, {},
                [](TZuvoServerApplication& s) { worksSync(s).ProceedSync(); });
}
