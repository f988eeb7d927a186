// Query execution and SQL values.
#include "core/data/queries.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

TableDataSession& data(DispatchTarget& t)
{
    return static_cast<TZuvoServerApplication&>(t).tableData();
}

}  // namespace

void registerQueryOperations(OperationRegistry& r)
{
    r.procedure("ExecuteSQL", SessionNeed::Admitted, {{"SQL", ArgType::Text}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    ExecuteSQL(data(t), a[0].toString());
                    return Variant();
                });
    r.procedure("ExecuteSQLParams", SessionNeed::Admitted, {{"SQL", ArgType::Text}, {"Params", ArgType::Any}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    ExecuteSQLParams(data(t), a[0].toString(), a[1]);
                    return Variant();
                });
    r.method("GetSQLValue", SessionNeed::Admitted, {{"SQL", ArgType::Text}},
             [](DispatchTarget& t, std::vector<Variant>& a) { return GetSQLValue(data(t), a[0].toString()); });
    r.method(
        "GetSQLValueParams", SessionNeed::Admitted, {{"SQL", ArgType::Text}, {"Params", ArgType::Any}},
        [](DispatchTarget& t, std::vector<Variant>& a) { return GetSQLValueParams(data(t), a[0].toString(), a[1]); });
    r.method("GetNSIValue", SessionNeed::Admitted,
             {{"NSI_NAME", ArgType::Text},
              {"num_value", ArgType::Integer},
              {"keyfield", ArgType::Text},
              {"lookfield", ArgType::Text}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return Variant(GetNSIValue(data(t), a[0].toString(), a[1].toInt(), a[2].toString(), a[3].toString()));
             });
    r.method("QueryExecute", SessionNeed::Admitted,
             {{"SQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
             [](DispatchTarget& t, std::vector<Variant>& a) { return QueryExecute(data(t), a[0].toString(), a[1]); });
    r.method("QueryExecuteZ", SessionNeed::Admitted,
             {{"aSQL", ArgType::Text}, {"aParams", ArgType::Any}, {"ZipResult", ArgType::Boolean}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return QueryExecuteZ(data(t), a[0].toString(), a[1], a[2].toBool());
             });
    r.method(
        "QueryExecuteSafe", SessionNeed::Admitted,
        {{"aSQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
        [](DispatchTarget& t, std::vector<Variant>& a) { return QueryExecuteSafe(data(t), a[0].toString(), a[1]); });
    r.method(
        "QueryExecuteLookup", SessionNeed::Admitted,
        {{"TableName", ArgType::Text}, {"SQLText", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
        [](DispatchTarget& t, std::vector<Variant>& a) {
            return QueryExecuteLookup(data(t), a[0].toString(), a[1].toString(), a[2]);
        });
    r.method(
        "QueryExecuteZuvo", SessionNeed::Admitted,
        {{"SQL", ArgType::Text}, {"aParams", ArgType::Any}, {"zuvotable", ArgType::Text}, {"basetable", ArgType::Text}},
        [](DispatchTarget& t, std::vector<Variant>& a) {
            return QueryExecuteZuvo(data(t), a[0].toString(), a[1], a[2].toString(), a[3].toString());
        });
    r.procedure("QueryExecute_P", SessionNeed::Admitted,
                {{"SQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    QueryExecute(data(t), a[0].toString(), a[1]);
                    return Variant();
                });
    r.procedure(
        "QueryExecuteLookup_P", SessionNeed::Admitted,
        {{"TableName", ArgType::Text}, {"SQLText", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
        [](DispatchTarget& t, std::vector<Variant>& a) {
            QueryExecuteLookup(data(t), a[0].toString(), a[1].toString(), a[2]);
            return Variant();
        });
    r.method(
        "DeleteTempTable", SessionNeed::Admitted, {{"TableName", ArgType::Text}},
        [](DispatchTarget& t, std::vector<Variant>& a) { return Variant(DeleteTempTable(data(t), a[0].toString())); });
}
