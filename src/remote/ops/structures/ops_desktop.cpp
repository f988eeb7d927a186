// The desktop and selections of structures: GetDesktopData, GetDesktopData1,
// UpdateDesktopData, SetZuvoSelection and GetDataForZuvo.
#include "core/data/table_data_session.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/desktop.h"
#include "structures/selections.h"

namespace {

TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

}  // namespace

void registerDesktopOperations(OperationRegistry& r)
{
    r.method("GetDesktopData", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}, {"LevelID", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return GetDesktopData(data(s), s.documentContext(), a[0].toString(), a[1].toInt());
             });
    r.method("GetDesktopData1", SessionNeed::Admitted,
             {{"Zuvo", ArgType::Any, ArgMode::Var}, {"LevelID", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return GetDesktopData1(data(s), s.documentContext(), a[0], a[1].toInt());
             });
    r.procedure("UpdateDesktopData", SessionNeed::Admitted, {{"Dataset", ArgType::Any}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    UpdateDesktopData(data(s), s.documentContext(), a[0]);
                    return Variant();
                });
    r.procedure("SetZuvoSelection", SessionNeed::Admitted,
                {{"ZuvoArray", ArgType::Any}, {"Modifier", ArgType::Integer}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    SetZuvoSelection(s.documentContext(), a[0], a[1].toInt());
                    return Variant();
                });
    // Its report names the reference table.
    r.method("GetDataForZuvo", SessionNeed::Admitted,
             {{"Zuvo", ArgType::Any}, {"SQL", ArgType::Text}, {"REF_TBL", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 try {
                     return GetDataForZuvo(data(s), s.documentContext(), a[0], a[1].toString(), a[2].toString());
                 } catch (const std::exception& e) {
                     s.reportServerError(&e, QStringLiteral("GetDataForZuvo"),
                                         QStringLiteral("REF_TBL ") + a[2].toString());
                     throw;
                 }
             });
    r.setReportsOwnErrors(QStringLiteral("GetDataForZuvo"));
}
