// The session's working date and the regional settings clients format values with.
#include "core/sql/query_prep.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

void registerQueryPrepOperations(OperationRegistry& r)
{
    // The date at which the session reads current versions (CURR_DATE of its queries).
    // It needs no database: a client may set it before logging in, and a login keeps it.
    r.property(
        "CurrentDate", SessionNeed::Any, ArgType::Date, [](TZuvoServerApplication& s) { return s.sql().currentDate(); },
        [](TZuvoServerApplication& s, TDateTime date) { s.sql().setCurrentDate(date); }, SessionNeed::Any);
    r.method("GetDecimalSeparator", SessionNeed::Any, {},
             [](TZuvoServerApplication&) { return GetDecimalSeparator(); });
    r.method("GetShortDateFormat", SessionNeed::Any, {}, [](TZuvoServerApplication&) { return GetShortDateFormat(); });
    // The changes of an editing panel are always acceptable; the arguments are not read.
    r.method("ChangesOK", SessionNeed::Any,
             {{"ActionPanel", ArgType::Any}, {"Changes", ArgType::Text}, {"TableName", ArgType::Text}},
             [](TZuvoServerApplication&, const Variant& panel, const QString& changes, const QString& tableName) {
                 return ChangesOK(panel, changes, tableName);
             });
}
