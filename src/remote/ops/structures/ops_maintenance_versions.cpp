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

TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

Variant none()
{
    return Variant();
}

}  // namespace

void registerMaintenanceVersionOperations(OperationRegistry& r)
{
    r.method("SetDateOverForZuvo", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer},
              {"date_kd", ArgType::Date},
              {"date_nd", ArgType::Date},
              {"duplicate", ArgType::Boolean}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 SetDateOverForZuvo(data(s), a[0].toInt(), a[1].toDate(), a[2].toDate(), a[3].toBool());
                 return none();
             });
    r.method("SetDateOverForRecords", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer},
              {"date_kd", ArgType::Date},
              {"date_nd", ArgType::Date},
              {"duplicate", ArgType::Boolean},
              {"TableName", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 SetDateOverForRecords(data(s), a[0].toInt(), a[1].toDate(), a[2].toDate(), a[3].toBool(),
                                       a[4].toString());
                 return none();
             });
    r.method("DuplicateData", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"i_zuvo", ArgType::Integer}, {"date_nd", ArgType::Date}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 DuplicateData(data(s), a[0].toString(), a[1].toInt(), a[2].toDate());
                 return none();
             });
    r.method("DeleteNotMatchingRecords", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo"}, {"date_nd", ArgType::Date}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 DeleteNotMatchingRecords(data(s), a[0].toInt(), a[1], a[2].toDate());
                 return none();
             });
    r.method("DeleteNotMatchingDefects", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo"}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 // The element tree anew, as DefectTreeRequest with Rebuild builds it.
                 ElementTreeOptions options;
                 options.maxNodes = s.settings().maxTreeNodes();
                 const Variant tree = BuildDefectTree(
                     data(s), a[0].toInt(), true, a[1],
                     [&s](const std::exception& e, const QString& method) {
                         s.reportServerError(&e, method, s.lastSqlInfo());
                     },
                     options);
                 DeleteNotMatchingDefects(data(s), a[0].toInt(), a[1], tree);
                 return none();
             });
    r.method("DeleteNotMatchingVolumes", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo"}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 DeleteNotMatchingVolumes(data(s), a[0].toInt(), a[1]);
                 return none();
             });
    r.method("DeleteCards", SessionNeed::Admitted, {{"Zuvo", ArgType::Any, ArgMode::Var}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 try {
                     DeleteCards(data(s), a[0], [&s](int id) {
                         Variant ids = Variant::createArray(varVariant, {{1, 1}});
                         ids.set(1, Variant(id));
                         s.registerEvent(1004, Variant::fromDate(Clock::now()),
                                         textOf(StructText::CardDeletedEvent).arg(id), ids);
                     });
                 } catch (const std::exception& e) {
                     s.reportServerError(&e, QStringLiteral("DeleteCards"), s.lastSqlInfo());
                     throw;
                 }
                 return none();
             });
    r.setReportsOwnErrors(QStringLiteral("DeleteCards"));
    r.method("InsertThisDefect", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer},
              {"n_el", ArgType::Integer},
              {"n_put", ArgType::Integer},
              {"source_i_zuvo", ArgType::Integer},
              {"source_i_def", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 InsertThisDefect(data(s), a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt());
                 return none();
             });
    r.method("GetHistoryData", SessionNeed::Admitted, {{"Zuvo"}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 try {
                     return Variant(GetHistoryData(data(s), a[0]));
                 } catch (const std::exception& e) {
                     s.reportServerError(&e, QStringLiteral("GetHistoryData"), s.lastSqlInfo());
                     throw;
                 }
             });
    r.setReportsOwnErrors(QStringLiteral("GetHistoryData"));
    r.method("RestoreSavedHistory", SessionNeed::Admitted,
             {{"Zuvo"}, {"date_h", ArgType::Date}, {"event_id", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(RestoreSavedHistory(data(s), a[0], a[1].toDate(), a[2].toInt()));
             });
}
