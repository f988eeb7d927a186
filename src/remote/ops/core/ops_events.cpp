// Events and the change log.
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/texts.h"

void registerEventOperations(OperationRegistry& r)
{
    r.procedure("RegisterEvent", SessionNeed::Admitted,
                {{"c_event", ArgType::Integer},
                 {"timestamp", ArgType::Any},
                 {"e_message", ArgType::Text},
                 {"i_zuvo", ArgType::Any, ArgMode::Var},
                 {"result", ArgType::Integer, ArgMode::Out}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    a[4] = Variant(-1);
                    a[4] = Variant(s.registerEvent(a[0].toInt(), a[1], a[2].toString(), a[3]));
                    return Variant();
                });
    // One event for a client's saved changes (a provider's delta packet) and, while the
    // change log is on, the change rows of its records.
    r.procedure("LogDataChange", SessionNeed::Admitted,
                {{"DatasetData", ArgType::Any},
                 {"TableName", ArgType::Text},
                 {"EventKind", ArgType::Integer},
                 {"ZuvoId", ArgType::Any},
                 {"result", ArgType::Text, ArgMode::Out}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    a[4] = Variant(QString());
                    if (!a[0].isByteArray())
                        throw Exception(textOf(RemoteText::DeltaExpected));
                    s.logDataChange(a[0].toBytes(), a[1].toString(), a[2].toInt(), a[3]);
                    return Variant();
                });
}
