// Structure trees: the tables of one structure with their row counts.
#include "core/data/table_data_session.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/texts.h"
#include "structures/trees.h"

void registerTreeOperations(OperationRegistry& r)
{
    // `full` reaches only the error report, which the operation writes itself.
    r.method(
        "TreeRequest", SessionNeed::Admitted,
        {{"i_zuvo", ArgType::Integer}, {"full", ArgType::Boolean}, {"h_i_zuvo", ArgType::Any}},
        [](TZuvoServerApplication& s, int zuvoId, bool full, const Variant& versionKey) {
            try {
                return BuildTreeTableList(s.module<TableDataSession>(), zuvoId, versionKey,
                                          [&s](int tableId) { return s.isVersionedTable(tableId); });
            } catch (const std::exception& e) {
                s.reportServerError(&e, textOf(StructText::TreeRequestMethod).arg(zuvoId).arg(full ? 1 : 0),
                                    s.lastSqlInfo());
                throw;
            }
        },
        reportedByHandler());
    // The tables holding rows of a selection, through a table module the client keeps.
    r.method("TableTreeRequest", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Any, ArgMode::Var}, {"full", ArgType::Boolean}, {"ProviderName", ArgType::Text}},
             [](TZuvoServerApplication& s, Variant& zuvo, bool full, const QString& providerName) {
                 return TableTreeRequest(s.module<TableDataSession>(), zuvo, full, providerName,
                                         [&s](int tableId) { return s.isVersionedTable(tableId); });
             });
}
