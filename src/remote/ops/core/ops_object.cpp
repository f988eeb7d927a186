// Object life and the small properties of the server object.
#include "remote/operation_registry.h"
#include "remote/server_application.h"

// Registers the entries that work on the server object itself instead of a data module: releasing
// a reference, reading small values and switching tree caching. All of them are declared with
// SessionNeed::Any, unlike the data operations, which ask for more.
void registerObjectOperations(OperationRegistry& r)
{
    // Only a reference this object handed out is accepted (see handOut).
    r.procedure("FreeMe", SessionNeed::Any, {{"DataModule", ArgType::Any}},
                [](TZuvoServerApplication& s, const Variant& module) { s.freeHandedOut(module.toInt64()); });
    r.property("UserID", SessionNeed::Any, ArgType::Integer,
               [](TZuvoServerApplication& s) { return s.userRecord().userId; });
    r.property("DOR_KOD", SessionNeed::Any, ArgType::Integer, [](TZuvoServerApplication& s) { return s.dorKod(); });
    r.method("Version", SessionNeed::Any, {},
             [](TZuvoServerApplication&) { return TZuvoServerApplication::versionText(); });
    r.method("CheckForXuq", SessionNeed::Any, {}, [](TZuvoServerApplication& s) { return s.checkForXuq(); });
    r.method("CheckForLocal", SessionNeed::Any, {}, [](TZuvoServerApplication& s) { return s.checkForLocal(); });
    // The second lambda makes the property writable. The closing SessionNeed::Any belongs to the
    // write and is stated apart from the need of the read.
    r.property(
        "TreeCachingEnabled", SessionNeed::Any, ArgType::Boolean,
        [](TZuvoServerApplication& s) { return s.treeCachingEnabled(); },
        [](TZuvoServerApplication& s, bool on) { s.setTreeCachingEnabled(on); }, SessionNeed::Any);
}
