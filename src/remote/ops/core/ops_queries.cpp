// Query execution and SQL values.
#include "core/data/queries.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

// QueryExecuteUser reports its own failures, under its own name also when it is called
// as QueryExecuteUser_P, with the session's last query.
Variant queryExecuteUser(TZuvoServerApplication& s, const std::vector<Variant>& a)
{
    try {
        return QueryExecuteUser(data(s), a[0].toString(), a[1]);
    } catch (const std::exception& e) {
        s.reportServerError(&e, QStringLiteral("QueryExecuteUser"), s.lastSqlInfo());
        throw;
    }
}

}  // namespace

void registerQueryOperations(OperationRegistry& r)
{
    r.procedure("ExecuteSQL", SessionNeed::Admitted, {{"SQL", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    ExecuteSQL(data(s), a[0].toString());
                    return Variant();
                });
    r.procedure("ExecuteSQLParams", SessionNeed::Admitted, {{"SQL", ArgType::Text}, {"Params", ArgType::Any}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    ExecuteSQLParams(data(s), a[0].toString(), a[1]);
                    return Variant();
                });
    r.method("GetSQLValue", SessionNeed::Admitted, {{"SQL", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) { return GetSQLValue(data(s), a[0].toString()); });
    r.method("GetSQLValueParams", SessionNeed::Admitted, {{"SQL", ArgType::Text}, {"Params", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return GetSQLValueParams(data(s), a[0].toString(), a[1]);
             });
    r.method("GetElementValue", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer},
              {"c_elem", ArgType::Double},
              {"n_el", ArgType::Integer},
              {"n_put", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(GetElementValue(data(s), a[0].toInt(), a[1].toDouble(), a[2].toInt(), a[3].toInt()));
             });
    r.method("GetNSIValue", SessionNeed::Admitted,
             {{"NSI_NAME", ArgType::Text},
              {"num_value", ArgType::Integer},
              {"keyfield", ArgType::Text},
              {"lookfield", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(GetNSIValue(data(s), a[0].toString(), a[1].toInt(), a[2].toString(), a[3].toString()));
             });
    r.method("QueryExecute", SessionNeed::Admitted,
             {{"SQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return QueryExecute(data(s), a[0].toString(), a[1]);
             });
    r.method("QueryExecuteZ", SessionNeed::Admitted,
             {{"aSQL", ArgType::Text}, {"aParams", ArgType::Any}, {"ZipResult", ArgType::Boolean}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return QueryExecuteZ(data(s), a[0].toString(), a[1], a[2].toBool());
             });
    r.method("QueryExecuteSafe", SessionNeed::Admitted,
             {{"aSQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return QueryExecuteSafe(data(s), a[0].toString(), a[1]);
             });
    r.method("QueryExecuteUser", SessionNeed::Admitted, {{"aSQL", ArgType::Text}, {"Zuvo", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) { return queryExecuteUser(s, a); });
    r.setReportsOwnErrors(QStringLiteral("QueryExecuteUser"));
    r.method(
        "QueryExecuteLookup", SessionNeed::Admitted,
        {{"TableName", ArgType::Text}, {"SQLText", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
        [](TZuvoServerApplication& s, std::vector<Variant>& a) {
            return QueryExecuteLookup(data(s), a[0].toString(), a[1].toString(), a[2]);
        });
    r.method(
        "QueryExecuteZuvo", SessionNeed::Admitted,
        {{"SQL", ArgType::Text}, {"aParams", ArgType::Any}, {"zuvotable", ArgType::Text}, {"basetable", ArgType::Text}},
        [](TZuvoServerApplication& s, std::vector<Variant>& a) {
            return QueryExecuteZuvo(data(s), a[0].toString(), a[1], a[2].toString(), a[3].toString());
        });
    r.procedure("QueryExecute_P", SessionNeed::Admitted,
                {{"SQL", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    QueryExecute(data(s), a[0].toString(), a[1]);
                    return Variant();
                });
    r.procedure("QueryExecuteUser_P", SessionNeed::Admitted, {{"aSQL", ArgType::Text}, {"Zuvo", ArgType::Any}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    queryExecuteUser(s, a);
                    return Variant();
                });
    r.setReportsOwnErrors(QStringLiteral("QueryExecuteUser_P"));
    r.procedure(
        "QueryExecuteLookup_P", SessionNeed::Admitted,
        {{"TableName", ArgType::Text}, {"SQLText", ArgType::Text}, {"aParams", ArgType::Any, ArgMode::In, Variant()}},
        [](TZuvoServerApplication& s, std::vector<Variant>& a) {
            QueryExecuteLookup(data(s), a[0].toString(), a[1].toString(), a[2]);
            return Variant();
        });
    r.method(
        "CreateTempTable", SessionNeed::Admitted, {{"Zuvo", ArgType::Any}},
        [](TZuvoServerApplication& s, std::vector<Variant>& a) { return Variant(CreateTempTable(data(s), a[0])); });
    r.method("DeleteTempTable", SessionNeed::Admitted, {{"TableName", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(DeleteTempTable(data(s), a[0].toString()));
             });
}
