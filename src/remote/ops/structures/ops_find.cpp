// The search form: FindCard and CloseFind.
#include "platform/clock.h"
#include "remote/operation_registry.h"
#include "remote/ops/structures/structure_modules.h"

void registerFindOperations(OperationRegistry& r)
{
    // Every search is an event 1002 with the structures found, or with the failure's text.
    r.method(
        "FindCard", SessionNeed::Admitted, {{"FindParams", ArgType::Any}},
        [](TZuvoServerApplication& s, const Variant& findParams) {
            // Cleared parameters mean no search: the answer is an empty Variant and no event is
            // registered.
            if (findParams.isClear())
                return Variant();
            Variant found;
            try {
                found = s.module<StructureFinder>().FindCard(findParams);
            } catch (const std::exception& e) {
                const QString text = QString::fromUtf8(e.what());
                s.reportServerError(&e, QStringLiteral("FindCard"), s.lastSqlInfo());
                // The event has a try of its own with a catch-all, so a failure to register it
                // cannot take the place of the search's exception, which the throw below passes
                // on.
                try {
                    s.registerEvent(1002, Variant::fromDate(Clock::now()), text, Variant());
                } catch (...) {
                }
                throw;
            }
            s.registerEvent(1002, Variant::fromDate(Clock::now()), QString(), found);
            return found;
        },
        reportedByHandler());
    // Goes to the session's StructureFinder, the same module type FindCard searches with.
    r.procedure("CloseFind", SessionNeed::Admitted, {},
                [](TZuvoServerApplication& s) { s.module<StructureFinder>().CloseFind(); });
}
