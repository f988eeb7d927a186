// Versions, deletion and saved history of structure data.
#include "core/data/table_data_session.h"
#include "core/process/settings.h"
#include "platform/clock.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/element_tree.h"
#include "structures/maintenance_history.h"
#include "structures/maintenance_versions.h"
#include "structures/texts.h"

#include <exception>

namespace {

// The same file-local helper as in ops_maintenance.cpp; both sit in unnamed namespaces, so the two
// definitions do not clash at link time.
TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

}  // namespace

void registerMaintenanceVersionOperations(OperationRegistry& r)
{
    // date_kd comes before date_nd, and both are TDateTime: exchanging them in the list, the
    // lambda or the call would still compile.
    r.method("SetDateOverForZuvo", SessionNeed::Editor,
             {{"i_zuvo", ArgType::Integer},
              {"date_kd", ArgType::Date},
              {"date_nd", ArgType::Date},
              {"duplicate", ArgType::Boolean}},
             [](TZuvoServerApplication& s, int zuvoId, TDateTime dateKd, TDateTime dateNd, bool duplicate) {
                 SetDateOverForZuvo(data(s), zuvoId, dateKd, dateNd, duplicate);
             });
    r.method(
        "SetDateOverForRecords", SessionNeed::Editor,
        {{"i_zuvo", ArgType::Integer},
         {"date_kd", ArgType::Date},
         {"date_nd", ArgType::Date},
         {"duplicate", ArgType::Boolean},
         {"TableName", ArgType::Text}},
        [](TZuvoServerApplication& s, int zuvoId, TDateTime dateKd, TDateTime dateNd, bool duplicate,
           const QString& tableName) { SetDateOverForRecords(data(s), zuvoId, dateKd, dateNd, duplicate, tableName); });
    // The table name comes first here but last in SetDateOverForRecords, so an argument list
    // cannot be carried over from one to the other.
    r.method("DuplicateData", SessionNeed::Editor,
             {{"TableName", ArgType::Text}, {"i_zuvo", ArgType::Integer}, {"date_nd", ArgType::Date}},
             [](TZuvoServerApplication& s, const QString& tableName, int zuvoId, TDateTime dateNd) {
                 DuplicateData(data(s), tableName, zuvoId, dateNd);
             });
    r.method("DeleteNotMatchingRecords", SessionNeed::Editor,
             {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo"}, {"date_nd", ArgType::Date}},
             [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey, TDateTime dateNd) {
                 DeleteNotMatchingRecords(data(s), zuvoId, versionKey, dateNd);
             });
    r.method("DeleteNotMatchingDefects", SessionNeed::Editor, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo"}},
             [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey) {
                 // The element tree anew, as DefectTreeRequest with Rebuild builds it.
                 ElementTreeOptions options;
                 // The same node limit as for DefectTreeRequest, so both trees are built under one
                 // bound.
                 options.maxNodes = s.settings().maxTreeNodes();
                 // The `true` asks for a rebuild: the deletion below is given this tree to go by,
                 // and a saved copy could be behind the current rows.
                 const Variant tree = BuildDefectTree(
                     data(s), zuvoId, true, versionKey,
                     [&s](const std::exception& e, const QString& method) {
                         s.reportServerError(&e, method, s.lastSqlInfo());
                     },
                     options);
                 // Reached only when the build has returned; an exception from it leaves the
                 // handler before DeleteNotMatchingDefects runs.
                 DeleteNotMatchingDefects(data(s), zuvoId, versionKey, tree);
             });
    r.method("DeleteNotMatchingVolumes", SessionNeed::Editor, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo"}},
             [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey) {
                 DeleteNotMatchingVolumes(data(s), zuvoId, versionKey);
             });
    // Zuvo is a Var argument, hence the non-const reference: DeleteCards can change it for the
    // caller.
    r.method("DeleteCards", SessionNeed::Editor, {{"Zuvo", ArgType::Any, ArgMode::Var}},
             [](TZuvoServerApplication& s, Variant& zuvo) {
                 // The callback registers one event 1004 per call, with a single id: calls for 7
                 // and 9 would give two events, each with its own time.
                 DeleteCards(data(s), zuvo, [&s](int id) {
                     // The bounds are 1 to 1, one element whose index is 1; that is why set()
                     // below uses 1 and not 0.
                     Variant ids = Variant::createArray(varVariant, {{1, 1}});
                     ids.set(1, Variant(id));
                     s.registerEvent(1004, Variant::fromDate(Clock::now()),
                                     textOf(StructText::CardDeletedEvent).arg(id), ids);
                 });
             });
    // Target first, then source. The five arguments are all integers, so the compiler would not
    // notice a wrong order.
    r.method("InsertThisDefect", SessionNeed::Editor,
             {{"i_zuvo", ArgType::Integer},
              {"n_el", ArgType::Integer},
              {"n_put", ArgType::Integer},
              {"source_i_zuvo", ArgType::Integer},
              {"source_i_def", ArgType::Integer}},
             [](TZuvoServerApplication& s, int zuvoId, int nEl, int nPut, int sourceZuvo, int sourceDefect) {
                 InsertThisDefect(data(s), zuvoId, nEl, nPut, sourceZuvo, sourceDefect);
             });
    r.method("GetHistoryData", SessionNeed::Admitted, {{"Zuvo"}},
             [](TZuvoServerApplication& s, const Variant& zuvo) { return GetHistoryData(data(s), zuvo); });
    // Needs an editor, while GetHistoryData is open to an admitted session; the result of the
    // restore goes back to the client.
    r.method("RestoreSavedHistory", SessionNeed::Editor,
             {{"Zuvo"}, {"date_h", ArgType::Date}, {"event_id", ArgType::Integer}},
             [](TZuvoServerApplication& s, const Variant& zuvo, TDateTime dateH, int eventId) {
                 return RestoreSavedHistory(data(s), zuvo, dateH, eventId);
             });
}
