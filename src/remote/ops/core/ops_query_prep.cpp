// The session's working date and the regional settings clients format values with.
#include "core/sql/query_prep.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

namespace {

TZuvoServerApplication& app(DispatchTarget& t)
{
    return static_cast<TZuvoServerApplication&>(t);
}

}  // namespace

void registerQueryPrepOperations(OperationRegistry& r)
{
    // The date at which the session reads current versions (CURR_DATE of its queries).
    // It needs no database: a client may set it before logging in, and a login keeps it.
    r.property(
        "CurrentDate", SessionNeed::Any, ArgType::Date,
        [](DispatchTarget& t) { return Variant::fromDate(app(t).currentDateProperty().get()); },
        [](DispatchTarget& t, const Variant& v) { app(t).currentDateProperty().set(v.toDate()); });
    r.method("GetDecimalSeparator", SessionNeed::Any, {},
             [](DispatchTarget&, std::vector<Variant>&) { return Variant(GetDecimalSeparator()); });
    r.method("GetShortDateFormat", SessionNeed::Any, {},
             [](DispatchTarget&, std::vector<Variant>&) { return Variant(GetShortDateFormat()); });
    // The changes of an editing panel are always acceptable; the arguments are not read.
    r.method("ChangesOK", SessionNeed::Any,
             {{"ActionPanel", ArgType::Any}, {"Changes", ArgType::Text}, {"TableName", ArgType::Text}},
             [](DispatchTarget&, std::vector<Variant>& a) {
                 return Variant(ChangesOK(a[0], a[1].toString(), a[2].toString()));
             });
}
