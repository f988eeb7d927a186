// Exports of the register: started and deleted by the client; the export program
// writes the files, the exports FTP server hands them out.
#include "core/exports/exports.h"
#include "core/process/settings.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"

namespace {

SessionExports exportsOf(TZuvoServerApplication& s)
{
    const Kem3Settings& settings = s.settings();
    return SessionExports(s.database(), s.userId(),
                          {.exportsDir = s.environment().homeDir + QStringLiteral("exports/"),
                           .program = settings.exportProgram(),
                           .maxStructures = settings.maxExportStructures()});
}

}  // namespace

void registerExportOperations(OperationRegistry& r)
{
    r.procedure("startExport", SessionNeed::Admitted, {{"zuvoList", ArgType::Any}, {"Params", ArgType::Any}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    exportsOf(s).startExport(a[0], a[1]);
                    return Variant();
                });
    r.procedure("deleteExport", SessionNeed::Admitted, {{"exportID", ArgType::Integer}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    exportsOf(s).deleteExport(a[0].toInt());
                    return Variant();
                });
}
