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
    TQueriesInterface& d = s.module<TQueriesInterface>();
    d.setMaxRows(s.settings().maxQueryRows());
    return d;
}

}  // namespace

void registerQueryDesignerOperations(OperationRegistry& r)
{
    r.method(
        "QueryTreeRequest", SessionNeed::Admitted, {{"full", ArgType::Boolean}},
        [](TZuvoServerApplication& s, std::vector<Variant>& a) { return designer(s).QueryTreeRequest(a[0].toBool()); });
    r.method("AvailableValuesRequest", SessionNeed::Admitted,
             {{"field", ArgType::Text}, {"table", ArgType::Text}, {"ProjectData", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return designer(s).AvailableValuesRequest(a[0].toString(), a[1].toString(), a[2], false);
             });
    r.method("AddFieldToQueryProject", SessionNeed::Admitted,
             {{"field", ArgType::Text},
              {"table", ArgType::Text},
              {"fieldList", ArgType::Any},
              {"tableList", ArgType::Any},
              {"linksList", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return designer(s).AddFieldToQueryProject(a[0].toString(), a[1].toString(), a[2], a[3], a[4]);
             });
    r.method("AvailableValuesRequestEx", SessionNeed::Admitted,
             {{"field", ArgType::Text},
              {"table", ArgType::Text},
              {"ProjectData", ArgType::Any},
              {"UseQueryCondtitions", ArgType::Boolean}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return designer(s).AvailableValuesRequest(a[0].toString(), a[1].toString(), a[2], a[3].toBool());
             });
    // Building the text needs no database.
    r.method("CreateSQLText", SessionNeed::Admitted, {{"ProjectData", ArgType::Any}, {"Distinct", ArgType::Boolean}},
             [](TZuvoServerApplication&, std::vector<Variant>& a) { return CreateSQLText(a[0], a[1].toBool()); });
    r.method("ExecuteQuery", SessionNeed::Admitted, {{"SQL", ArgType::Text}, {"ParamsData", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return designer(s).ExecuteQuery(a[0].toString(), a[1]);
             });
    r.method(
        "TranslateSQL", SessionNeed::Admitted, {{"SQL", ArgType::Text}},
        [](TZuvoServerApplication& s, std::vector<Variant>& a) { return designer(s).TranslateSQL(a[0].toString()); });
    r.procedure("SetProviderSQL", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}, {"SQL", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    SetProviderSQL(s.module<TableDataSession>(), a[0].toString(), a[1].toString());
                    return Variant();
                });
}
