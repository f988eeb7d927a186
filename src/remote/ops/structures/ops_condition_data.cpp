// The condition figures of a set of structures, and the images of a structure.
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/condition_data.h"

void registerConditionDataOperations(OperationRegistry& r)
{
    // The call's own module, with the session's user and current date; its report
    // quotes the module's last statement.
    r.method(
        "GetOTSInformation", SessionNeed::Admitted, {{"Zuvo", ArgType::Any}},
        [](TZuvoServerApplication& s, const Variant& zuvo) {
            QString lastSql;
            try {
                return GetOTSInformation(s.documentContext(), zuvo, lastSql);
            } catch (const std::exception& e) {
                s.reportServerError(&e, QStringLiteral("GetOTSInformation"), lastSql);
                throw;
            }
        },
        reportedByHandler());
    // Part of the interface; it has nothing to give.
    r.method("GetImages", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}},
             [](TZuvoServerApplication&, int) { return Variant(); });
}
