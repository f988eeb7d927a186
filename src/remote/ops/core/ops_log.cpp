// The debug log, the error texts of the session and the two log switches.
#include "core/process/error_report.h"
#include "core/process/log_operations.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"
#include "core/process/settings.h"

void registerLogOperations(OperationRegistry& r)
{
    r.method("GetLastError", SessionNeed::Any, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) { return Variant(s.errors().lastErrorText()); });
    r.procedure("SetLastError", SessionNeed::Any, {{"ErrorText", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    s.errors().setLastError(a[0].toString());
                    return Variant();
                });
    r.method("GetAdditionalErrorInfo", SessionNeed::Any, {}, [](TZuvoServerApplication& s, std::vector<Variant>&) {
        return Variant(s.errors().additionalErrorInfo());
    });
    r.procedure("SetAdditionalErrorInfo", SessionNeed::Any, {{"ErrorInfo", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    s.errors().setAdditionalErrorInfo(a[0].toString());
                    return Variant();
                });
    r.method("RegisterClientError", SessionNeed::Any, {{"Msg", ArgType::Text}, {"Method", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(s.reportClientError(a[0].toString(), a[1].toString()));
             });
    r.procedure("LogClientAction", SessionNeed::Any, {{"ActionText", ArgType::Text}, {"AddTimeMark", ArgType::Boolean}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    LogClientAction(s.monitorThread(), a[0].toString(), a[1].toBool());
                    return Variant();
                });
    r.procedure("LogClientAction2", SessionNeed::Any, {{"AnAction", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    LogClientAction2(s.monitorThread(), a[0].toString());
                    return Variant();
                });
    // The switches are read by anybody; switching them, and clearing the debug log,
    // takes an admitted login: an anonymous client cannot turn the audit off.
    r.property(
        "ChangeLogEnabled", SessionNeed::Any, ArgType::Boolean,
        [](TZuvoServerApplication& s) { return Variant(ChangeLogEnabled(s.settings())); },
        [](TZuvoServerApplication& s, const Variant& v) {
            SetChangeLogEnabled(s.settings(), v.toBool(), s.environment().window);
        },
        SessionNeed::Admitted);
    r.property(
        "DebugLogEnabled", SessionNeed::Any, ArgType::Boolean,
        [](TZuvoServerApplication& s) { return Variant(DebugLogEnabled(s.settings())); },
        [](TZuvoServerApplication& s, const Variant& v) {
            SetDebugLogEnabled(s.settings(), v.toBool(), s.environment().window);
        },
        SessionNeed::Admitted);
    r.procedure("DebugLogClear", SessionNeed::Admitted, {}, [](TZuvoServerApplication& s, std::vector<Variant>&) {
        DebugLogClear(s.settings());
        return Variant();
    });
}
