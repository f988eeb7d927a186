// The query designer: the catalogue of what may be queried, the query project built
// field by field, the values a field can take, and the running of designer SQL.
#include "core/data/query_designer.h"
#include "core/data/table_data_session.h"
#include "core/process/settings.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

namespace {

// The session's designer, with the row limit of the settings as they are now.
TQueriesInterface& designer(TZuvoServerApplication& s)
{
    // Held by reference, so the limit set next lands on the module's own object and not on a copy.
    TQueriesInterface& d = s.module<TQueriesInterface>();
    // Set on each fetch, before the handler makes its call. If the setting changes from 500 to 200
    // between two requests, the second one already works with 200; setting it once would leave the
    // designer at 500.
    d.setMaxRows(s.settings().maxQueryRows());
    return d;
}

}  // namespace

// Six of the eight entries go through designer() and so refresh the row limit first. CreateSQLText
// uses no session object, and SetProviderSQL works on the TableDataSession instead.
void registerQueryDesignerOperations(OperationRegistry& r)
{
    r.method("QueryTreeRequest", SessionNeed::Admitted, {{"full", ArgType::Boolean}},
             [](TZuvoServerApplication& s, bool full) { return designer(s).QueryTreeRequest(full); });
    // The fixed false is the argument that AvailableValuesRequestEx leaves to the client. Both
    // names share one designer method, so this call equals the Ex form with its flag off, and a
    // change to that method shows in both.
    r.method("AvailableValuesRequest", SessionNeed::Admitted,
             {{"field", ArgType::Text}, {"table", ArgType::Text}, {"ProjectData", ArgType::Any}},
             [](TZuvoServerApplication& s, const QString& field, const QString& table, const Variant& project) {
                 return designer(s).AvailableValuesRequest(field, table, project, false);
             });
    // The three lists arrive as const Variants, so the client's own values are not altered in
    // place. What the step produces is in the returned value.
    r.method("AddFieldToQueryProject", SessionNeed::Admitted,
             {{"field", ArgType::Text},
              {"table", ArgType::Text},
              {"fieldList", ArgType::Any},
              {"tableList", ArgType::Any},
              {"linksList", ArgType::Any}},
             [](TZuvoServerApplication& s, const QString& field, const QString& table, const Variant& fieldList,
                const Variant& tableList, const Variant& linksList) {
                 return designer(s).AddFieldToQueryProject(field, table, fieldList, tableList, linksList);
             });
    r.method(
        "AvailableValuesRequestEx", SessionNeed::Admitted,
        {{"field", ArgType::Text},
         {"table", ArgType::Text},
         {"ProjectData", ArgType::Any},
         {"UseQueryCondtitions", ArgType::Boolean}},
        [](TZuvoServerApplication& s, const QString& field, const QString& table, const Variant& project,
           bool useConditions) { return designer(s).AvailableValuesRequest(field, table, project, useConditions); });
    // Building the text needs no database.
    r.method("CreateSQLText", SessionNeed::Admitted, {{"ProjectData", ArgType::Any}, {"Distinct", ArgType::Boolean}},
             [](TZuvoServerApplication&, const Variant& project, bool distinct) {
                 return CreateSQLText(project, distinct);
             });
    // The SQL arrives as finished text, not as project data, so it need not come from
    // CreateSQLText. The row limit has been renewed just before it runs.
    r.method("ExecuteQuery", SessionNeed::Admitted, {{"SQL", ArgType::Text}, {"ParamsData", ArgType::Any}},
             [](TZuvoServerApplication& s, const QString& sql, const Variant& paramsData) {
                 return designer(s).ExecuteQuery(sql, paramsData);
             });
    r.method("TranslateSQL", SessionNeed::Admitted, {{"SQL", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& sql) { return designer(s).TranslateSQL(sql); });
    // Named providers are reached through the TableDataSession, so the module is fetched directly
    // and designer() would not serve here.
    r.procedure("SetProviderSQL", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}, {"SQL", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& providerName, const QString& sql) {
                    SetProviderSQL(s.module<TableDataSession>(), providerName, sql);
                });
}
