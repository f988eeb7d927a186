// Connection and authentication of a server object: ConnectAsEx, the clean-up after
// every database connection, the session's temporary tables and DirectConnect.
#include "core/data/db_helpers.h"
#include "core/data/table_data_session.h"
#include "core/users/open_sessions.h"
#include "core/users/user_desktop.h"
#include "core/users/users_module.h"
#include "core/process/error_report.h"
#include "core/process/globals.h"
#include "core/sql/query_prep.h"
#include "core/process/locale.h"
#include "core/process/monitor.h"
#include "remote/database_login.h"
#include "remote/server_application.h"
#include "structures/maintenance_providers.h"
#include "structures/structure_lists.h"
#include "remote/server_environment.h"
#include "remote/session_tables.h"
#include "structures/defects.h"
#include "structures/span_catalogues.h"
#include "core/process/server_instances.h"
#include "core/process/settings.h"
#include "platform/clock.h"
#include "platform/db/client_errors.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/regional.h"
#include "platform/registry.h"
#include "core/texts.h"
#include "remote/texts.h"

namespace {

// The directory's answers to a wrong password or an unknown user reach the client
// unchanged and are no server errors.
bool isCredentialFailure(const QString& message)
{
    return message.contains(textOf(RemoteText::WrongPassword)) || message.contains(textOf(RemoteText::UserNotFound));
}

// The step of the login reached, as the error report names it ("2,1" with the
// system's decimal separator).
QString stepText(const char* step)
{
    QString s = QString::fromLatin1(step);
    s.replace(QLatin1Char('.'), regionalSettings().decimalSeparator);
    return s;
}

Variant loginResult(const UserRecord& u)
{
    Variant r = Variant::createArray(varVariant, {{1, 5}});
    r.set(1, Variant(int(u.status)));
    r.set(2, Variant(u.levelId));
    r.set(3, Variant(u.statusId));
    r.set(4, Variant(u.userId));
    r.set(5, Variant(u.levelId > 10 ? u.extraId : -1));
    return r;
}

ConnectionParams paramsFor(ServerEnvironment& env, const Kem3Settings& settings, const DatabaseLogin& login)
{
    if (env.databaseParams)
        return env.databaseParams(settings, login);
    return DatabaseParamsFor(settings, env.homeDir, login);
}

}  // namespace

Variant TZuvoServerApplication::connectAsEx(const QString& userName, const QString& password, const QString& ip,
                                            const QString& host, int appId)
{
    log(textOf(RemoteText::LogLoginStart));
    // A second login on the same object starts again from a closed database: the
    // previous session row is closed and the object leaves the online list first.
    endLogin();
    const char* step = "0";
    try {
        Kem3Settings& s = *settings_;
        const DatabaseProvider provider = DatabaseProviderFromSettings(s);
        providerName_ = provider.providerName;
        // The engine belongs to this session: another session's login changes nothing here.
        sql_.setEngine(SqlEngine{provider.msSql,
                                 provider.msSql ? QStringLiteral("yyyy-mm-dd") : regionalSettings().shortDateFormat});
        usersModule_->changeLog().setSqlEngine(sql_.engine());

        DatabaseLogin dbl;
        if (env_.localMode) {
            const RegistryFile registry(env_.registryFile.isEmpty() ? RegistryFile::defaultFileName()
                                                                    : env_.registryFile);
            dbl = LocalDatabaseLogin(s, registry, provider, userName);
        } else {
            const QString address = s.grivonServerAddress();
            try {
                const QUrl url = DirectoryUrl(address);
                directory_ = env_.openDirectory ? env_.openDirectory(url) : std::make_unique<GrivonDirectory>(url);
                log(textOf(RemoteText::LogDirectoryConnecting).arg(address));
                directory_->open();
                log(textOf(RemoteText::LogDirectoryConnected).arg(address));
                log(textOf(RemoteText::LogDirectoryAuthenticating));
                DirectoryCredentials c;
                c.userName = userName;
                c.password = password;
                c.ip = ip + QLatin1Char(' ') + host;
                c.progName = GetLocalizedString(1);
                c.progVersion = Currency::fromDouble(3.451);
                c.progId = appId;
                directory_->connect(c);
                log(textOf(RemoteText::LogDirectoryAuthenticated));
                dbl = directory_->databaseLogin();
                if (provider.msSql && provider.osAuthentication) {
                    dbl.login.clear();
                    dbl.password.clear();
                }
            } catch (const std::exception& e) {
                if (!isCredentialFailure(ExceptionMessage(e)))
                    reportServerError(&e, textOf(RemoteText::GrivonConnectMethod), QString());
                throw;
            }
        }
        dbLogin_ = dbl;

        log(textOf(RemoteText::LogDatabaseConnecting).arg(dbLogin_.alias));
        step = "2.1";
        try {
            const ConnectionParams params = paramsFor(env_, s, dbl);
            database_->setAfterConnect([this](Connection&) { databaseAfterConnect(); });
            database_->open(params);
        } catch (const std::exception& e) {
            database_->close();
            log(textOf(RemoteText::LogDatabaseConnectFailed) + ExceptionMessage(e));
            throw EDatabaseError(textOf(CoreText::DatabaseConnectFailed) + ClientErrorText(e), QString(), e);
        }
        log(textOf(RemoteText::LogDatabaseConnected));
        step = "2.2";
        log(textOf(RemoteText::LogDb2Check));
        CheckDb2StringMode(*query_, sql_);
        log(textOf(RemoteText::LogDb2CheckPassed));

        UserIdentity who = env_.localMode ? usersModule_->identifyLocalUser(userName, password)
                                          : usersModule_->identifyDirectoryUser(*directory_, userName);
        user_ = who.user;
        user_.clientIp = ip;
        user_.clientHost = host;
        user_.login = userName;
        railwayCode_ = who.railwayCode;
        if (who.namesKnown) {
            names_.lastName = who.lastName;
            names_.firstName = who.firstName;
            names_.middleName = who.middleName;
            names_.login = userName;
            names_.loginTime = Clock::now();
        }
        const Variant result = loginResult(user_);

        if (user_.status == LoginStatus::Admitted) {
            // The clients' texts of the session write the users and their session rows
            // only when it is the administrator's.
            database_->setClientAdministrator(user_.statusId >= kStatusAdministrator);
            clientPassword_ = password;
            usersModule_->startUserSession(user_, env_.profilesFolder(), csOnline());
            if (env_.openSessions)
                env_.openSessions->opened(usersModule_->sessionId());
            module<UserDesktop>().setUser(user_.userId);
            admitted_ = true;
            if (env_.online) {
                TServerInstance entry;
                entry.Instance = this;
                entry.ThreadID = quint64(threadId_);
                entry.UserID = user_.userId;
                entry.LastName = names_.lastName;
                entry.FirstName = names_.firstName;
                entry.MiddleName = names_.middleName;
                entry.Login = names_.login;
                entry.IP = ip;
                entry.Host = host;
                entry.LoginTime = names_.loginTime;
                onlineIndex_ = env_.online->add(entry);
            }
            if (notATask_)
                declareSessionTables();
            chooseAssessmentMethod();
            module<DefectModuleSlot>().useGuide(assessmentMethod_);
            if (env_.monitor)
                monitor_ = CreateMonitorThread(env_.monitor);
        } else {
            // A refused or blocked login leaves no way to the database.
            dbLogin_ = DatabaseLogin();
            query_->close();
            database_->close();
            log(textOf(RemoteText::LogLoginDatabaseClosed));
        }
        closeDirectory();
        return result;
    } catch (const std::exception& e) {
        if (!isCredentialFailure(ExceptionMessage(e)))
            reportServerError(&e, QStringLiteral("ConnectAs_P ii=") + stepText(step), lastSqlInfo());
        // Whatever the failed login had opened is closed again: the database, the
        // session row, the place in the online list, the directory session.
        endLogin();
        closeDirectory();
        throw;
    }
}

void TZuvoServerApplication::endLogin() noexcept
{
    const bool hadLogin = admitted_ || database_->isOpen() || sessionId() >= 0;
    clientPassword_.clear();
    if (monitor_) {
        try {
            monitor_->stop();
        } catch (...) {
        }
        monitor_.reset();
    }
    admitted_ = false;
    if (!hadLogin) {
        if (user_.userId != -1 || user_.status != LoginStatus::Refused) {
            const QString ip = user_.clientIp;
            initUserInfo();
            user_.clientIp = ip;
        }
        return;
    }
    // The modules of the previous login first, newest first, while its connection is
    // still open: a table module deletes its selection rows, a document job is cancelled.
    dropModules();
    try {
        usersModule_->closeUserSession();
        if (env_.openSessions)
            env_.openSessions->closed(usersModule_->sessionId());
    } catch (const std::exception& e) {
        reportServerError(&e, QStringLiteral("CloseUserSession"), lastSqlInfo());
    }
    if (env_.online) {
        try {
            env_.online->remove(this);
        } catch (...) {
        }
    }
    onlineIndex_ = -1;
    dbLogin_ = DatabaseLogin();
    admitted_ = false;
    ballTableDeclared_ = false;
    try {
        query_->close();
        database_->close();
    } catch (...) {
    }
    usersModule_ =
        std::make_unique<TUsersDataModule>(*database_, treeCachingEnabled_, [this](const QString& text) { log(text); });
    usersModule_->changeLog().setCurrentDate(sql_.currentDate());
    usersModule_->changeLog().setSqlEngine(sql_.engine());
    // The standing providers of a session, for the next login.
    try {
        module<UserDesktop>();
        module<SpanCatalogues>();
        module<StructureLists>();
        module<DefectModuleSlot>();
        module<MaintenanceProviders>();
    } catch (...) {
    }
    const QString ip = user_.clientIp;
    initUserInfo();
    user_.clientIp = ip;
}

void TZuvoServerApplication::closeDirectory() noexcept
{
    if (!directory_)
        return;
    try {
        if (directory_->isOpen()) {
            log(textOf(RemoteText::LogDirectoryDisconnecting));
            directory_->disconnect();
            log(textOf(RemoteText::LogDirectoryDisconnected));
        }
    } catch (...) {
    }
    directory_.reset();
}

void TZuvoServerApplication::databaseAfterConnect()
{
    log(textOf(RemoteText::LogAfterConnectEnter));
    // The clean-up transaction: two objects connecting at once repair the name one
    // after the other. Whether there is anything to repair is asked first without the
    // process-wide lock: the first statement on a new connection also reads the
    // database's schema, and other logins must not wait for that.
    const auto namesToRepair = [this] {
        const Variant n =
            SelectValue(*database_, QStringLiteral("SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_ID = 15 "
                                                   "AND TABLE_NAME = 'SESS.I_ZUVO_BAL'"));
        return !n.isClear() && n.toInt() > 0;
    };
    bool repair = false;
    try {
        query_->setBeforeOpen(nullptr);
        repair = namesToRepair();
    } catch (const std::exception& e) {
        AttachQueryHook(*query_, sql_);
        throw EOleError(ExceptionMessage(e));
    }
    if (repair) {
        std::lock_guard<std::recursive_mutex> online(csOnline());
        log(QStringLiteral("csOnline.Acquire"));
        try {
            database_->beginTransaction();
            log(QStringLiteral("BeginTrans..."));
            log(QStringLiteral("DeleteInvalidRows..."));
            if (namesToRepair())
                ExecuteStatement(
                    *database_,
                    QStringLiteral("UPDATE IPI0.S_NAMES SET TABLE_NAME = 'IPI0.I_ZUVO_BAL' WHERE TABLE_ID = 15"));
            if (database_->inTransaction()) {
                log(QStringLiteral("CommitTrans..."));
                database_->commit();
                log(textOf(RemoteText::LogCommitDone));
            }
        } catch (const std::exception& e) {
            try {
                if (database_->inTransaction())
                    database_->rollback();
            } catch (...) {
            }
            AttachQueryHook(*query_, sql_);
            throw EOleError(ExceptionMessage(e));
        }
    }
    AttachQueryHook(*query_, sql_);
    initMetaData();
    const Variant kat =
        SelectValue(*database_, QStringLiteral("SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE COLNAME = 'KAT_1991' "
                                               "AND TABNAME = 'S_STEPR'"));
    guide1991_ = !kat.isClear() && kat.toInt() > 0;
    log(textOf(RemoteText::LogAfterConnectLeave));
}

void TZuvoServerApplication::declareSessionTables()
{
    const bool msSql = sql_.engine().msSql;
    for (const QString& statement :
         {DefectHistoryTableStatement(user_.userId, msSql), WeakElementsTableStatement(user_.userId, msSql)}) {
        try {
            query_->close();
            query_->setSql(statement);
            QueryBeforeOpen(sql_, *query_);
            query_->execSql();
        } catch (const std::exception& e) {
            reportServerError(&e, QStringLiteral("CreateTemporaryTable"), statement);
        }
    }
    // The score table's flag belongs to this session: another user's failed
    // declaration does not stop this one's score calculation.
    ballTableDeclared_ = DeclareBallTempTable(*query_, user_.userId, msSql);
}

void TZuvoServerApplication::chooseAssessmentMethod()
{
    int preference = 1;  // numeric preference 1: 0 the 1991 guide, otherwise the later instruction
    if (guide1991_) {
        const Variant v = SelectValue(
            *database_, QStringLiteral("SELECT ZAPUSH FROM IPI0.I_PREF_OTHER WHERE USER_ID = :USER_ID AND PREF_ID = 1"),
            {{QStringLiteral("USER_ID"), Variant(user_.userId)}});
        if (!v.isClear())
            preference = int(v.toDouble());
    }
    if (guide1991_ && preference == 0) {
        log(textOf(RemoteText::LogAssessment1991));
        assessmentMethod_ = 1991;
    } else {
        log(textOf(RemoteText::LogAssessment2006));
        assessmentMethod_ = 2003;
    }
}

QString TZuvoServerApplication::directConnect(const QString& dbName, const Variant& /*userInfo*/)
{
    log(textOf(RemoteText::LogDirectConnectEnter));
    QString result;
    try {
        // Only a session that logged in may reconnect, only to its own database, with
        // the server's own database login, and it keeps its own user: the client's
        // UserInfo cannot change the session's rights.
        if (!admitted_ || user_.status != LoginStatus::Admitted)
            throw EAccessDenied(textOf(RemoteText::DirectConnectNotLoggedIn));
        if (dbName.compare(dbLogin_.alias, Qt::CaseInsensitive) != 0)
            throw EAccessDenied(textOf(RemoteText::DatabaseNotForSession).arg(dbName));
        const ConnectionParams params = paramsFor(env_, *settings_, dbLogin_);
        query_->close();
        database_->detachAfterConnect();
        try {
            database_->open(params);
        } catch (...) {
            database_->setAfterConnect([this](Connection&) { databaseAfterConnect(); });
            throw;
        }
        database_->setAfterConnect([this](Connection&) { databaseAfterConnect(); });
        database_->setClientAdministrator(user_.statusId >= kStatusAdministrator);
    } catch (const std::exception& e) {
        // The client reads the system's words, the log the engine's text too.
        if (ExceptionMessage(e) != ClientErrorText(e))
            log(textOf(RemoteText::ReconnectFailed) + ExceptionMessage(e));
        result = textOf(RemoteText::ReconnectFailed) + ClientErrorText(e);
    }
    log(textOf(RemoteText::LogDirectConnectResult).arg(result));
    return result;
}
