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
             [](TZuvoServerApplication& s) { return s.errors().lastErrorText(); });
    r.procedure("SetLastError", SessionNeed::Any, {{"ErrorText", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& text) { s.errors().setLastError(text); });
    r.method("GetAdditionalErrorInfo", SessionNeed::Any, {},
             [](TZuvoServerApplication& s) { return s.errors().additionalErrorInfo(); });
    r.procedure("SetAdditionalErrorInfo", SessionNeed::Any, {{"ErrorInfo", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& info) { s.errors().setAdditionalErrorInfo(info); });
    r.method("RegisterClientError", SessionNeed::Any, {{"Msg", ArgType::Text}, {"Method", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& msg, const QString& method) {
                 return s.reportClientError(msg, method);
             });
    r.procedure("LogClientAction", SessionNeed::Any, {{"ActionText", ArgType::Text}, {"AddTimeMark", ArgType::Boolean}},
                [](TZuvoServerApplication& s, const QString& text, bool addTimeMark) {
                    LogClientAction(s.monitorThread(), text, addTimeMark);
                });
    r.procedure("LogClientAction2", SessionNeed::Any, {{"AnAction", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& text) { LogClientAction2(s.monitorThread(), text); });
    // The switches are read by anybody; switching them, and clearing the debug log,
    // change the server for every session and take the administrator: neither an
    // anonymous client nor a user who only views or edits can turn the audit off.
    r.property(
        "ChangeLogEnabled", SessionNeed::Any, ArgType::Boolean,
        [](TZuvoServerApplication& s) { return ChangeLogEnabled(s.settings()); },
        [](TZuvoServerApplication& s, bool on) { SetChangeLogEnabled(s.settings(), on, s.environment().window); },
        SessionNeed::Administrator);
    r.property(
        "DebugLogEnabled", SessionNeed::Any, ArgType::Boolean,
        [](TZuvoServerApplication& s) { return DebugLogEnabled(s.settings()); },
        [](TZuvoServerApplication& s, bool on) { SetDebugLogEnabled(s.settings(), on, s.environment().window); },
        SessionNeed::Administrator);
    r.procedure("DebugLogClear", SessionNeed::Administrator, {},
                [](TZuvoServerApplication& s) { DebugLogClear(s.settings()); });
}
