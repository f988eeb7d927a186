#include "remote/client_service.h"

#include "core/schema/demo_data.h"
#include "core/process/globals.h"
#include "core/process/monitor.h"
#include "remote/database_login.h"
#include "remote/server_session.h"
#include "core/process/server_window_model.h"
#include "core/process/settings.h"
#include "platform/paths.h"
#include "platform/registry.h"

ClientService::ClientService(ServerEnvironment env, WsServerOptions options) : env_(std::move(env))
{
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
    return env;
}

QString PrepareEmbeddedDatabase(const ServerEnvironment& env)
{
    const Kem3Settings settings(env.settingsFile);
    if (settings.databaseEngine() != DatabaseEngine::SQLite)
        return QStringLiteral("база данных PostgreSQL: подготовка не требуется");
    const DatabaseLogin login{settings.databaseAlias(), settings.databaseLogin(), settings.databasePassword()};
    const ConnectionParams params =
        env.databaseParams ? env.databaseParams(settings, login) : DatabaseParamsFor(settings, env.homeDir, login);
    Connection c;
    c.open(params);
    DemoDataOptions options;
    options.adminPassword = settings.databasePassword();
    const bool filled = PrepareDatabase(c, options);
    c.close();
    return filled ? QStringLiteral("база данных %1 создана и заполнена демонстрационными данными").arg(login.alias)
                  : QStringLiteral("база данных %1 готова").arg(login.alias);
}
