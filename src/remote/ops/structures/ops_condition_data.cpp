// The condition figures of a set of structures, and the images of a structure.
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/condition_data.h"

void registerConditionDataOperations(OperationRegistry& r)
{
    // The call's own module, with the session's user and current date.
    r.method("GetOTSInformation", SessionNeed::Admitted, {{"Zuvo", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 QString lastSql;
                 try {
                     return GetOTSInformation(s.documentContext(), a[0], lastSql);
                 } catch (const std::exception& e) {
                     s.reportServerError(&e, QStringLiteral("GetOTSInformation"), lastSql);
                     throw;
                 }
             });
    r.setReportsOwnErrors(QStringLiteral("GetOTSInformation"));
    // Part of the interface; it has nothing to give.
    r.method("GetImages", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}},
             [](TZuvoServerApplication&, std::vector<Variant>&) { return Variant(); });
}
