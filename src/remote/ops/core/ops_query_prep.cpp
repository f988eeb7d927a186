// The session's working date and the regional settings clients format values with.
#include "core/sql/query_prep.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

void registerQueryPrepOperations(OperationRegistry& r)
{
    // The date at which the session reads current versions (CURR_DATE of its queries).
    // It needs no database: a client may set it before logging in, and a login keeps it.
    r.property(
        "CurrentDate", SessionNeed::Any, ArgType::Date,
        [](TZuvoServerApplication& s) { return Variant::fromDate(s.sql().currentDate()); },
        [](TZuvoServerApplication& s, const Variant& v) { s.sql().setCurrentDate(v.toDate()); });
    r.method("GetDecimalSeparator", SessionNeed::Any, {},
             [](TZuvoServerApplication&, std::vector<Variant>&) { return Variant(GetDecimalSeparator()); });
    r.method("GetShortDateFormat", SessionNeed::Any, {},
             [](TZuvoServerApplication&, std::vector<Variant>&) { return Variant(GetShortDateFormat()); });
    // The changes of an editing panel are always acceptable; the arguments are not read.
    r.method("ChangesOK", SessionNeed::Any,
             {{"ActionPanel", ArgType::Any}, {"Changes", ArgType::Text}, {"TableName", ArgType::Text}},
             [](TZuvoServerApplication&, std::vector<Variant>& a) {
                 return Variant(ChangesOK(a[0], a[1].toString(), a[2].toString()));
             });
}
