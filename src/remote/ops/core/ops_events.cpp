// Events and the change log.
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/texts.h"

void registerEventOperations(OperationRegistry& r)
{
    r.procedure("RegisterEvent", SessionNeed::Editor,
                {{"c_event", ArgType::Integer},
                 {"timestamp", ArgType::Any},
                 {"e_message", ArgType::Text},
                 {"i_zuvo", ArgType::Any, ArgMode::Var},
                 {"result", ArgType::Integer, ArgMode::Out}},
                [](TZuvoServerApplication& s, int cEvent, const Variant& timestamp, const QString& message,
                   Variant& zuvoIds, int& eventId) { eventId = s.registerEvent(cEvent, timestamp, message, zuvoIds); });
    // One event for a client's saved changes (a provider's delta packet) and, while the
    // change log is on, the change rows of its records.
    r.procedure("LogDataChange", SessionNeed::Editor,
                {{"DatasetData", ArgType::Any},
                 {"TableName", ArgType::Text},
                 {"EventKind", ArgType::Integer},
                 {"ZuvoId", ArgType::Any},
                 {"result", ArgType::Text, ArgMode::Out}},
                [](TZuvoServerApplication& s, const Variant& delta, const QString& tableName, int eventKind,
                   const Variant& zuvoIds, QString&) {
                    if (!delta.isByteArray())
                        throw Exception(textOf(RemoteText::DeltaExpected));
                    s.logDataChange(delta.toBytes(), tableName, eventKind, zuvoIds);
                });
}
