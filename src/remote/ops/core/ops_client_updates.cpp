// Client updates: whether a newer client exists, its size and its packets, and the
// installation of the server's own update. A client asks before it logs in (an old
// client may not be able to), so only the installation needs an admitted login.
#include "core/process/client_updates.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"

#include <QDir>

namespace {

ClientUpdates updatesOf(TZuvoServerApplication& s)
{
    ServerEnvironment& env = s.environment();
    const QString temp = env.homeDir + QStringLiteral("TEMP/");
    if (QDir().mkpath(temp))
        QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return ClientUpdates(s.settings(), {.homeDir = env.homeDir,
                                        .tempDir = temp,
                                        .serverLogFile = env.homeDir + QStringLiteral("zuvo_updsrv.log"),
                                        .log = [&s](const QString& text) { s.log(text); },
                                        .closeServer = env.closeServer});
}

}  // namespace

void registerClientUpdateOperations(OperationRegistry& r)
{
    r.method("IsNewer", SessionNeed::Any, {{"Version", ArgType::Integer}},
             [](TZuvoServerApplication& s, int version) { return updatesOf(s).checkClientUpdate(0, version); });
    r.method("IsNewerEx", SessionNeed::Any, {{"ClientApp", ArgType::Integer}, {"Version", ArgType::Integer}},
             [](TZuvoServerApplication& s, int clientApp, int version) {
                 return updatesOf(s).checkClientUpdate(clientApp, version);
             });
    r.method("GetUpdateSize", SessionNeed::Any, {{"ClientApp", ArgType::Integer}},
             [](TZuvoServerApplication& s, int clientApp) { return updatesOf(s).updateSize(clientApp); });
    r.method("GetUpdatePacket", SessionNeed::Any, {{"pos", ArgType::Integer}},
             [](TZuvoServerApplication& s, int pos) { return updatesOf(s).updatePacket(0, pos); });
    r.method(
        "GetUpdatePacketEx", SessionNeed::Any, {{"ClientApp", ArgType::Integer}, {"pos", ArgType::Integer}},
        [](TZuvoServerApplication& s, int clientApp, int pos) { return updatesOf(s).updatePacket(clientApp, pos); });
    r.procedure("InstallUpdates", SessionNeed::Administrator, {{"UpdateFileName", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& fileName) { updatesOf(s).installUpdates(fileName); });
}
