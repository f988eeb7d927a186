#include "remote/client_service.h"

#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "core/process/globals.h"
#include "core/process/monitor.h"
#include "remote/database_login.h"
#include "remote/object_dispatch.h"
#include "remote/operation_registry.h"
#include "remote/server_session.h"
#include "core/process/server_window_model.h"
#include "core/process/settings.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "remote/texts.h"

#include <signal.h>
#include <unistd.h>

ClientService::ClientService(ServerEnvironment env, WsServerOptions options) : env_(std::move(env))
{
    // The dispatch tables are made before the first client: a handler that does not fit
    // its declaration stops the start here, not a session later.
    operationRegistry();
    automationClasses();
    server_ = std::make_unique<WsRpcServer>(ServerSession::factory(env_), options);
}

ClientService::~ClientService()
{
    shutdown();
}

void ClientService::start(const QHostAddress& address, quint16 port)
{
    server_->start(address, port);
}

quint16 ClientService::port() const
{
    return server_->serverPort();
}

int ClientService::sessionCount() const
{
    return server_->sessionCount();
}

bool ClientService::shutdown(int waitMs)
{
    return server_->shutdown(waitMs);
}

WsServerOptions ClientConnectionOptions(const Kem3Settings& settings)
{
    WsServerOptions o;
    o.maxMessageBytes = settings.maxMessageSize();
    o.maxSessions = settings.maxSessions();
    return o;
}

ServerEnvironment ServerEnvironmentFor(ServerWindowModel& window)
{
    ServerEnvironment env;
    env.homeDir = GetExeDir();
    env.settingsFile = SettingsFileName();
    env.registryFile = RegistryFile::defaultFileName();
    env.localMode = window.localMode();
    env.xuqEdition = window.xuqEdition();
    env.online = &window.instances();
    env.window = &window;
    env.monitor = std::make_shared<SystemdServiceMonitor>();
    // The server stops as on SIGTERM: the window closes and saves the settings.
    env.closeServer = [] { ::kill(::getpid(), SIGTERM); };
    return env;
}

QString PrepareServerDatabase(const ServerEnvironment& env)
{
    const Kem3Settings settings(env.settingsFile);
    const DatabaseLogin login{settings.databaseAlias(), settings.databaseLogin(), settings.databasePassword()};
    const ConnectionParams params =
        env.databaseParams ? env.databaseParams(settings, login) : DatabaseParamsFor(settings, env.homeDir, login);
    const QString engine = dbEngineName(params.engine);
    Connection c;
    c.open(params);
    if (!env.localMode) {
        // The register comes from the railway's own database; only the tables are made.
        InstallSchema(c);
        return textOf(RemoteText::DatabaseReady).arg(login.alias, engine);
    }
    DemoDataOptions options;
    options.adminPassword = settings.adminPassword();
    const bool filled = PrepareDatabase(c, options);
    return filled ? textOf(RemoteText::DatabaseCreatedWithDemo).arg(login.alias, engine)
                  : textOf(RemoteText::DatabaseReady).arg(login.alias, engine);
}
