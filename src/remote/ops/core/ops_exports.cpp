// Exports of the register: started and deleted by the client; the export program
// writes the files, the exports FTP server hands them out.
#include "core/exports/exports.h"
#include "core/process/settings.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"

namespace {

// Made anew for each call, so the database, the user id and the limits are those the session has
// at that moment.
SessionExports exportsOf(TZuvoServerApplication& s)
{
    const Kem3Settings& settings = s.settings();
    // homeDir is joined without a separator and must end with one: "/srv/app/" gives
    // "/srv/app/exports/", while "/srv/app" would give "/srv/appexports/".
    return SessionExports(s.database(), s.userId(),
                          {.exportsDir = s.environment().homeDir + QStringLiteral("exports/"),
                           .program = settings.exportProgram(),
                           .maxStructures = settings.maxExportStructures(),
                           .maxPerUser = settings.maxUserExports(),
                           .maxInAll = settings.maxExports()});
}

}  // namespace

void registerExportOperations(OperationRegistry& r)
{
    // Admitted is enough, so a user who only views the register (status 10) may call this too.
    r.procedure("startExport", SessionNeed::Admitted, {{"zuvoList", ArgType::Any}, {"Params", ArgType::Any}},
                [](TZuvoServerApplication& s, const Variant& zuvoList, const Variant& params) {
                    exportsOf(s).startExport(zuvoList, params);
                });
    // The client sends only the export's number; the user id comes from the session through
    // exportsOf().
    r.procedure("deleteExport", SessionNeed::Admitted, {{"exportID", ArgType::Integer}},
                [](TZuvoServerApplication& s, int exportId) { exportsOf(s).deleteExport(exportId); });
}
