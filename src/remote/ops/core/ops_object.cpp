// Object life and the small properties of the server object.
#include "remote/operation_registry.h"
#include "remote/server_application.h"

void registerObjectOperations(OperationRegistry& r)
{
    // Only a reference this object handed out is accepted (see handOut).
    r.procedure("FreeMe", SessionNeed::Any, {{"DataModule", ArgType::Any}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    s.freeHandedOut(a[0].toInt64());
                    return Variant();
                });
    r.property("UserID", SessionNeed::Any, ArgType::Integer,
               [](TZuvoServerApplication& s) { return Variant(s.userRecord().userId); });
    r.property("DOR_KOD", SessionNeed::Any, ArgType::Integer,
               [](TZuvoServerApplication& s) { return Variant(s.dorKod()); });
    r.method("Version", SessionNeed::Any, {}, [](TZuvoServerApplication&, std::vector<Variant>&) {
        return Variant(TZuvoServerApplication::versionText());
    });
    r.method("CheckForXuq", SessionNeed::Any, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) { return Variant(s.checkForXuq()); });
    r.method("CheckForLocal", SessionNeed::Any, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) { return Variant(s.checkForLocal()); });
    r.property(
        "TreeCachingEnabled", SessionNeed::Any, ArgType::Boolean,
        [](TZuvoServerApplication& s) { return Variant(s.treeCachingEnabled()); },
        [](TZuvoServerApplication& s, const Variant& v) { s.setTreeCachingEnabled(v.toBool()); });
}
