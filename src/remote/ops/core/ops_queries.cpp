// Query execution and SQL values.
#include "core/data/queries.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

// Exposes SQL execution and single-value lookups by remote name, each entry passing its arguments
// and the TableDataSession to a free function. ExecuteSQL and ExecuteSQLParams ask for an editor's
// session, the others for an admitted one. The entries ending in _P call the same functions as
// their namesakes but are procedures, so the result is dropped.
TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

}  // namespace

void registerQueryOperations(OperationRegistry& r)
{
    r.procedure("ExecuteSQL", SessionNeed::Editor, {{"SQL", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& sql) { ExecuteSQL(data(s), sql); });
    // Params has no default, so a call without parameters belongs to ExecuteSQL. The QueryExecute
    // entry handles both cases under one name.
    r.procedure("ExecuteSQLParams", SessionNeed::Editor, {{"SQL", ArgType::Text}, {"Params", ArgType::Any}},
                [](TZuvoServerApplication& s, const QString& sql, const Variant& params) {
                    ExecuteSQLParams(data(s), sql, params);
                });
    r.method("GetSQLValue", SessionNeed::Admitted, {{"SQL", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& sql) { return GetSQLValue(data(s), sql); });
    r.method("GetSQLValueParams", SessionNeed::Admitted, {{"SQL", ArgType::Text}, {"Params", ArgType::Any}},
             [](TZuvoServerApplication& s, const QString& sql, const Variant& params) {
                 return GetSQLValueParams(data(s), sql, params);
             });
    // c_elem is a Double while the other three are integers, and the lambda has to follow that. An
    // int parameter in its place would turn 12.5 into 12.
    r.method("GetElementValue", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer},
              {"c_elem", ArgType::Double},
              {"n_el", ArgType::Integer},
              {"n_put", ArgType::Integer}},
             [](TZuvoServerApplication& s, int zuvoId, double cElem, int nEl, int nPut) {
                 return GetElementValue(data(s), zuvoId, cElem, nEl, nPut);
             });
    // The key field precedes the look field in the list, the lambda and the call. Both are text,
    // so an exchange would compile and simply ask a different question.
    r.method("GetNSIValue", SessionNeed::Admitted,
             {{"NSI_NAME", ArgType::Text},
              {"num_value", ArgType::Integer},
              {"keyfield", ArgType::Text},
              {"lookfield", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& nsiName, int numValue, const QString& keyField,
                const QString& lookField) { return GetNSIValue(data(s), nsiName, numValue, keyField, lookField); });
    // A call with SQL alone reaches QueryExecute with an empty Variant as its parameters.
    r.method("QueryExecute", SessionNeed::Admitted,
             {{"SQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
             [](TZuvoServerApplication& s, const QString& sql, const Variant& params) {
                 return QueryExecute(data(s), sql, params);
             });
    // aParams stands before the required ZipResult and has no default, so the caller sends
    // something in its place even when the statement has no parameters.
    r.method("QueryExecuteZ", SessionNeed::Admitted,
             {{"aSQL", ArgType::Text}, {"aParams", ArgType::Any}, {"ZipResult", ArgType::Boolean}},
             [](TZuvoServerApplication& s, const QString& sql, const Variant& params, bool zip) {
                 return QueryExecuteZ(data(s), sql, params, zip);
             });
    r.method("QueryExecuteSafe", SessionNeed::Admitted,
             {{"aSQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
             [](TZuvoServerApplication& s, const QString& sql, const Variant& params) {
                 return QueryExecuteSafe(data(s), sql, params);
             });
    // Zuvo is passed on as a Variant in whatever shape the client sent it, while GetElementValue
    // takes a single integer for i_zuvo.
    r.method("QueryExecuteUser", SessionNeed::Admitted, {{"aSQL", ArgType::Text}, {"Zuvo", ArgType::Any}},
             [](TZuvoServerApplication& s, const QString& sql, const Variant& zuvo) {
                 return QueryExecuteUser(data(s), sql, zuvo);
             });
    // The table name comes before the SQL here. In QueryExecuteZuvo the SQL comes first and the
    // table names last, and since all of these are text the compiler would not notice a mix-up.
    r.method(
        "QueryExecuteLookup", SessionNeed::Admitted,
        {{"TableName", ArgType::Text}, {"SQLText", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
        [](TZuvoServerApplication& s, const QString& tableName, const QString& sqlText, const Variant& params) {
            return QueryExecuteLookup(data(s), tableName, sqlText, params);
        });
    r.method(
        "QueryExecuteZuvo", SessionNeed::Admitted,
        {{"SQL", ArgType::Text}, {"aParams", ArgType::Any}, {"zuvotable", ArgType::Text}, {"basetable", ArgType::Text}},
        [](TZuvoServerApplication& s, const QString& sql, const Variant& params, const QString& zuvoTable,
           const QString& baseTable) { return QueryExecuteZuvo(data(s), sql, params, zuvoTable, baseTable); });
    // There is no function of its own behind this name: it runs QueryExecute and discards what it
    // returns. An exception is not caught here and leaves the lambda as it would in the method
    // form.
    r.procedure("QueryExecute_P", SessionNeed::Admitted,
                {{"SQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
                [](TZuvoServerApplication& s, const QString& sql, const Variant& params) {
                    QueryExecute(data(s), sql, params);
                });
    // Its failures are reported under the name of the function it shares.
    r.procedure(
        "QueryExecuteUser_P", SessionNeed::Admitted, {{"aSQL", ArgType::Text}, {"Zuvo", ArgType::Any}},
        [](TZuvoServerApplication& s, const QString& sql, const Variant& zuvo) {
            // No return statement: the query runs in full, but its result ends here, as a
            // procedure has nothing to hand back.
            QueryExecuteUser(data(s), sql, zuvo);
        },
        reportedAs("QueryExecuteUser"));
    // Unlike QueryExecuteUser_P, this entry passes no reportedAs, so it names no other function
    // for its failures.
    r.procedure(
        "QueryExecuteLookup_P", SessionNeed::Admitted,
        {{"TableName", ArgType::Text}, {"SQLText", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
        [](TZuvoServerApplication& s, const QString& tableName, const QString& sqlText, const Variant& params) {
            QueryExecuteLookup(data(s), tableName, sqlText, params);
        });
    // The result goes back to the client, which matters because DeleteTempTable is addressed by a
    // table name and not by the Zuvo value given here.
    r.method("CreateTempTable", SessionNeed::Admitted, {{"Zuvo", ArgType::Any}},
             [](TZuvoServerApplication& s, const Variant& zuvo) { return CreateTempTable(data(s), zuvo); });
    r.method("DeleteTempTable", SessionNeed::Admitted, {{"TableName", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& tableName) { return DeleteTempTable(data(s), tableName); });
}
