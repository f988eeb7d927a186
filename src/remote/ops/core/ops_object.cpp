// Object life and the small properties of the server object.
#include "remote/operation_registry.h"
#include "remote/server_application.h"

namespace {

TZuvoServerApplication& app(DispatchTarget& t)
{
    return static_cast<TZuvoServerApplication&>(t);
}

}  // namespace

void registerObjectOperations(OperationRegistry& r)
{
    // Only a reference this object handed out is accepted (see handOut).
    r.procedure("FreeMe", SessionNeed::Any, {{"DataModule", ArgType::Any}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    app(t).freeHandedOut(a[0].toInt64());
                    return Variant();
                });
    r.property("UserID", SessionNeed::Any, ArgType::Integer,
               [](DispatchTarget& t) { return Variant(app(t).userRecord().userId); });
    r.property("DOR_KOD", SessionNeed::Any, ArgType::Integer,
               [](DispatchTarget& t) { return Variant(app(t).dorKod()); });
    r.method("Version", SessionNeed::Any, {},
             [](DispatchTarget&, std::vector<Variant>&) { return Variant(TZuvoServerApplication::versionText()); });
    r.method("CheckForXuq", SessionNeed::Any, {},
             [](DispatchTarget& t, std::vector<Variant>&) { return Variant(app(t).checkForXuq()); });
    r.method("CheckForLocal", SessionNeed::Any, {},
             [](DispatchTarget& t, std::vector<Variant>&) { return Variant(app(t).checkForLocal()); });
    r.property(
        "TreeCachingEnabled", SessionNeed::Any, ArgType::Boolean,
        [](DispatchTarget& t) { return Variant(app(t).treeCachingEnabled()); },
        [](DispatchTarget& t, const Variant& v) { app(t).setTreeCachingEnabled(v.toBool()); });
}
