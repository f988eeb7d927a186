// The debug log, the error texts of the session and the two log switches.
#include "core/process/error_report.h"
#include "core/process/log_operations.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"
#include "core/process/settings.h"

namespace {

TZuvoServerApplication& app(DispatchTarget& t)
{
    return static_cast<TZuvoServerApplication&>(t);
}

ErrorReportUser reportUser(const TZuvoServerApplication& s)
{
    const UserRecord& u = s.userRecord();
    return {u.fullName, u.login, u.clientIp, u.clientHost};
}

}  // namespace

void registerLogOperations(OperationRegistry& r)
{
    r.method("GetLastError", SessionNeed::Any, {},
             [](DispatchTarget& t, std::vector<Variant>&) { return Variant(app(t).errors().lastErrorText()); });
    r.procedure("SetLastError", SessionNeed::Any, {{"ErrorText", ArgType::Text}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    app(t).errors().setLastError(a[0].toString());
                    return Variant();
                });
    r.method("GetAdditionalErrorInfo", SessionNeed::Any, {},
             [](DispatchTarget& t, std::vector<Variant>&) { return Variant(app(t).errors().additionalErrorInfo()); });
    r.procedure("SetAdditionalErrorInfo", SessionNeed::Any, {{"ErrorInfo", ArgType::Text}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    app(t).errors().setAdditionalErrorInfo(a[0].toString());
                    return Variant();
                });
    r.method("RegisterClientError", SessionNeed::Any, {{"Msg", ArgType::Text}, {"Method", ArgType::Text}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 TZuvoServerApplication& s = app(t);
                 MessageServiceEndpoint ep;
                 ep.host = s.settings().messagesHost();
                 return Variant(s.errors().registerClientError(reportUser(s), a[0].toString(), a[1].toString(), ep));
             });
    r.procedure("LogClientAction", SessionNeed::Any, {{"ActionText", ArgType::Text}, {"AddTimeMark", ArgType::Boolean}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    LogClientAction(app(t).monitorThread(), a[0].toString(), a[1].toBool());
                    return Variant();
                });
    r.procedure("LogClientAction2", SessionNeed::Any, {{"AnAction", ArgType::Text}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    LogClientAction2(app(t).monitorThread(), a[0].toString());
                    return Variant();
                });
    // The switches are read by anybody; switching them, and clearing the debug log,
    // takes an admitted login: an anonymous client cannot turn the audit off.
    r.property(
        "ChangeLogEnabled", SessionNeed::Any, ArgType::Boolean,
        [](DispatchTarget& t) { return Variant(ChangeLogEnabled(app(t).settings())); },
        [](DispatchTarget& t, const Variant& v) {
            SetChangeLogEnabled(app(t).settings(), v.toBool(), app(t).environment().window);
        },
        SessionNeed::Admitted);
    r.property(
        "DebugLogEnabled", SessionNeed::Any, ArgType::Boolean,
        [](DispatchTarget& t) { return Variant(DebugLogEnabled(app(t).settings())); },
        [](DispatchTarget& t, const Variant& v) {
            SetDebugLogEnabled(app(t).settings(), v.toBool(), app(t).environment().window);
        },
        SessionNeed::Admitted);
    r.procedure("DebugLogClear", SessionNeed::Admitted, {}, [](DispatchTarget& t, std::vector<Variant>&) {
        DebugLogClear(app(t).settings());
        return Variant();
    });
}
