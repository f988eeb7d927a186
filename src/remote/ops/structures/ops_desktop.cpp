// The desktop and selections of structures: GetDesktopData, GetDesktopData1,
// UpdateDesktopData, SetZuvoSelection and GetDataForZuvo.
#include "core/data/table_data_session.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/desktop.h"
#include "structures/selections.h"

namespace {

// Fetches the session's table-data module at the moment of a call, so the handlers below capture
// nothing and work on whichever session calls them.
TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

}  // namespace

void registerDesktopOperations(OperationRegistry& r)
{
    r.method("GetDesktopData", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}, {"LevelID", ArgType::Integer}},
             [](TZuvoServerApplication& s, const QString& providerName, int levelId) {
                 return GetDesktopData(data(s), s.documentContext(), providerName, levelId);
             });
    // Zuvo is a Var argument, so the lambda takes it by non-const reference: GetDesktopData1 can
    // change it for the caller. The mode and the reference belong together.
    r.method("GetDesktopData1", SessionNeed::Admitted,
             {{"Zuvo", ArgType::Any, ArgMode::Var}, {"LevelID", ArgType::Integer}},
             [](TZuvoServerApplication& s, Variant& zuvo, int levelId) {
                 return GetDesktopData1(data(s), s.documentContext(), zuvo, levelId);
             });
    r.procedure("UpdateDesktopData", SessionNeed::Admitted, {{"Dataset", ArgType::Any}},
                [](TZuvoServerApplication& s, const Variant& dataset) {
                    UpdateDesktopData(data(s), s.documentContext(), dataset);
                });
    // Works through the document context alone, without the table-data module its neighbours use.
    r.procedure("SetZuvoSelection", SessionNeed::Admitted,
                {{"ZuvoArray", ArgType::Any}, {"Modifier", ArgType::Integer}},
                [](TZuvoServerApplication& s, const Variant& zuvo, int modifier) {
                    SetZuvoSelection(s.documentContext(), zuvo, modifier);
                });
    // Its report names the reference table.
    r.method(
        "GetDataForZuvo", SessionNeed::Admitted,
        {{"Zuvo", ArgType::Any}, {"SQL", ArgType::Text}, {"REF_TBL", ArgType::Text}},
        [](TZuvoServerApplication& s, const Variant& zuvo, const QString& sql, const QString& refTable) {
            try {
                return GetDataForZuvo(data(s), s.documentContext(), zuvo, sql, refTable);
            } catch (const std::exception& e) {
                // The table name takes the place of the last SQL text that other reports quote:
                // for a refTable T1 the line is REF_TBL T1.
                s.reportServerError(&e, QStringLiteral("GetDataForZuvo"), QStringLiteral("REF_TBL ") + refTable);
                // Rethrown after the report, so the client still sees the failure;
                // reportedByHandler() goes with this, marking the report as already written here.
                throw;
            }
        },
        reportedByHandler());
}
