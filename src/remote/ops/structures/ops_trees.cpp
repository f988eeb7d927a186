// Structure trees: the tables of one structure with their row counts.
#include "core/data/table_data_session.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/texts.h"
#include "structures/trees.h"

void registerTreeOperations(OperationRegistry& r)
{
    // `full` reaches only the error report.
    r.method("TreeRequest", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer}, {"full", ArgType::Boolean}, {"h_i_zuvo", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 try {
                     return BuildTreeTableList(s.module<TableDataSession>(), a[0].toInt(), a[2],
                                               [&s](int tableId) { return s.isVersionedTable(tableId); });
                 } catch (const std::exception& e) {
                     s.reportServerError(
                         &e, textOf(StructText::TreeRequestMethod).arg(a[0].toInt()).arg(a[1].toBool() ? 1 : 0),
                         s.lastSqlInfo());
                     throw;
                 }
             });
    r.setReportsOwnErrors(QStringLiteral("TreeRequest"));
    // The tables holding rows of a selection, through a table module the client keeps.
    r.method("TableTreeRequest", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Any, ArgMode::Var}, {"full", ArgType::Boolean}, {"ProviderName", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return TableTreeRequest(s.module<TableDataSession>(), a[0], a[1].toBool(), a[2].toString(),
                                         [&s](int tableId) { return s.isVersionedTable(tableId); });
             });
}
