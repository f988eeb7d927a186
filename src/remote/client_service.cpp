#include "remote/client_service.h"

#include "core/data/db_helpers.h"
#include "platform/db/query.h"
#include "core/data/schema_names.h"
#include "core/schema/demo_data.h"
#include "core/users/open_sessions.h"
#include "core/schema/schema_install.h"
#include "core/process/globals.h"
#include "core/process/monitor.h"
#include "remote/database_login.h"
#include "remote/object_dispatch.h"
#include "remote/operation_registry.h"
#include "remote/server_session.h"
#include "core/process/server_window_model.h"
#include "core/process/settings.h"
#include "platform/db/dialect.h"
#include "platform/db/param.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "remote/texts.h"

#include <QRegularExpression>

#include <algorithm>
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
    o.loginTimeoutMs = settings.loginTimeoutSeconds() * 1000;
    o.maxPending = settings.maxPendingConnections();
    o.maxPendingPerAddress = settings.maxPendingPerAddress();
    o.handshakeTimeoutMs = settings.handshakeTimeoutSeconds() * 1000;
    o.maxQueuedPerAddress = settings.maxQueuedPerAddress();
    o.pingIntervalMs = settings.pingIntervalSeconds() * 1000;
    o.idleTimeoutMs = settings.idleTimeoutSeconds() * 1000;
    o.minFreeDescriptors = settings.minFreeDescriptors();
    o.idleReleaseMs = settings.idleReleaseSeconds() * 1000;
    o.longIdleMs = settings.idleFilesReleaseSeconds() * 1000;
    return o;
}

QString RaiseDescriptorLimit(const WsServerOptions& options)
{
    const int limit = raiseDescriptorLimit();
    if (options.maxSessions <= 0 || options.minFreeDescriptors <= 0)
        return {};
    const int allowed =
        std::max(0, (limit - descriptorsInUse() - options.minFreeDescriptors) / kDescriptorsPerConnection);
    if (options.maxSessions <= allowed)
        return {};
    return textOf(RemoteText::SessionsAboveDescriptors).arg(options.maxSessions).arg(limit).arg(allowed);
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
    env.openSessions = std::make_shared<OpenSessionList>(env.homeDir + QStringLiteral("open-sessions.lst"));
    return env;
}

QString PrepareServerDatabase(const ServerEnvironment& env)
{
    const Kem3Settings settings(env.settingsFile);
    const DatabaseLogin login{settings.databaseAlias(), settings.databaseLogin(), settings.databasePassword()};
    const ConnectionParams params =
        env.databaseParams ? env.databaseParams(settings, login) : DatabaseParamsFor(settings, env.homeDir, login);
    const QString engine = dbEngineName(params.engine);
    // The SQL texts the process keeps in their engine form and parsed, for every session.
    setAdaptedSqlCacheSize(size_t(settings.sqlTextCache()));
    setParsedSqlCacheSize(size_t(settings.sqlTextCache()));
    Connection c;
    c.open(params);
    QString warning;
    // Sessions a killed run of this server left open are closed before any client
    // comes (after the schema is in place: a new database has none).
    auto closeLeftOpen = [&] {
        if (!env.openSessions)
            return QString();
        const int closed = env.openSessions->closeSessionsLeftOpen(c);
        return closed > 0 ? textOf(RemoteText::SessionsLeftOpenClosed).arg(closed) + QLatin1Char('\n') : QString();
    };
    if (params.engine == DbEngine::PostgreSQL) {
        const QString role = PowerfulPgLogin(c);
        if (!role.isEmpty())
            warning = textOf(RemoteText::DatabaseLoginTooPowerful).arg(role) + QLatin1Char('\n');
    }
    // The clients' login, and the role clients' SQL texts run as (a start that cannot
    // prepare it says why: clients' texts are refused then).
    auto grantClients = [&] {
        if (params.engine != DbEngine::PostgreSQL)
            return QString();
        QString text = GrantClientReads(c, settings.clientLogin());
        const QString sandbox = c.prepareClientSql();
        if (!sandbox.isEmpty())
            text += sandbox + QLatin1Char('\n');
        return text;
    };
    // What the schema step added to a database an earlier version made (a new one gets
    // every table and is not told of them).
    auto grown = [&](const SchemaInstallResult& r) {
        QString text;
        if (r.wasEmpty())
            return text;
        if (!r.createdTables.isEmpty())
            text += textOf(RemoteText::SchemaTablesAdded).arg(login.alias, r.createdTables.join(QStringLiteral(", "))) +
                    QLatin1Char('\n');
        if (!r.addedColumns.isEmpty())
            text += textOf(RemoteText::SchemaColumnsAdded).arg(login.alias, r.addedColumns.join(QStringLiteral(", "))) +
                    QLatin1Char('\n');
        return text;
    };
    if (!env.localMode) {
        // The register comes from the railway's own database; only the tables are made.
        warning += grown(InstallSchema(c));
        return warning + closeLeftOpen() + grantClients() + textOf(RemoteText::DatabaseReady).arg(login.alias, engine);
    }
    DemoDataOptions options;
    options.adminPassword = settings.adminPassword();
    SchemaInstallResult installed;
    const bool filled = PrepareDatabase(c, options, &installed);
    warning += grown(installed);
    warning += grantClients();
    return warning + closeLeftOpen() +
           (filled ? textOf(RemoteText::DatabaseCreatedWithDemo).arg(login.alias, engine)
                   : textOf(RemoteText::DatabaseReady).arg(login.alias, engine));
}

QString GrantClientReads(Connection& c, const QString& role)
{
    if (role.isEmpty())
        return {};
    // The name goes into the statements quoted, so it must be a plain one.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plain.match(role).hasMatch() ||
        SelectValue(c, QStringLiteral("SELECT 1 FROM PG_CATALOG.PG_ROLES R WHERE R.ROLNAME = :R"),
                    {{QStringLiteral("R"), Variant(role)}})
            .isClear())
        return textOf(RemoteText::ClientRoleMissing).arg(role) + QLatin1Char('\n');
    const QString grantee = QLatin1Char('"') + role + QLatin1Char('"');
    QStringList schemas;
    {
        Query q(c);
        q.setSql(QStringLiteral("SELECT N.NSPNAME FROM PG_CATALOG.PG_NAMESPACE N, PG_CATALOG.PG_ROLES R WHERE "
                                "N.NSPOWNER = R.OID AND R.ROLNAME = SESSION_USER AND N.NSPNAME NOT LIKE 'pg\\_%' "
                                "ORDER BY 1"));
        q.open();
        for (; !q.eof(); q.next())
            schemas << q.field(0).asString();
        q.close();
    }
    for (const QString& schema : schemas) {
        const QString quoted =
            QLatin1Char('"') + QString(schema).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"');
        ExecuteStatement(c, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(quoted, grantee));
        ExecuteStatement(c, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(quoted, grantee));
    }
    if (TableExists(c, QStringLiteral("IPI0"), QStringLiteral("I_USERS")))
        ExecuteStatement(c, QStringLiteral("REVOKE ALL ON IPI0.I_USERS FROM %1").arg(grantee));
    // Temporary tables of its own, as every role had them before the database's were
    // taken from the clients' texts (Connection::prepareClientSql).
    ExecuteStatement(c, QStringLiteral("GRANT TEMPORARY ON DATABASE \"%1\" TO %2")
                            .arg(SelectValue(c, QStringLiteral("SELECT CURRENT_DATABASE() FROM SYSIBM.SYSDUMMY1"))
                                     .toString()
                                     .replace(u'"', QStringLiteral("\"\"")),
                                 grantee));
    return {};
}

QString PowerfulPgLogin(Connection& c)
{
    // Clients' SQL texts run on the server's own connection: whatever this role may
    // do, a client's text may do too.
    const Variant role =
        SelectValue(c, QStringLiteral("SELECT R.ROLNAME FROM PG_CATALOG.PG_ROLES R WHERE R.ROLNAME = SESSION_USER AND "
                                      "(R.ROLSUPER OR R.ROLCREATEROLE "
                                      "OR PG_HAS_ROLE(SESSION_USER, 'pg_execute_server_program', 'MEMBER') "
                                      "OR PG_HAS_ROLE(SESSION_USER, 'pg_read_server_files', 'MEMBER') "
                                      "OR PG_HAS_ROLE(SESSION_USER, 'pg_write_server_files', 'MEMBER'))"));
    return role.isClear() ? QString() : role.toString();
}
