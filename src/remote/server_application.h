#pragma once
// TZuvoServerApplication: the server object of one client connection. It lives in
// the connection's thread from the moment the connection opens until it closes, and
// owns the client's database connection, its scratch query, its users module (users,
// session row, change log, profiles), its settings handle, its error texts and its
// monitor thread. Its operations are registered in the operation registry (ops_*.cpp).
//
// The way to the database opens only with an admitted login (status 2): before it,
// and after a refused or blocked login, the connection is closed and every operation
// that needs it fails with a clear message.
//
// Operation handlers receive it as it is. It is the host of its table-data services
// (providers, queries, metadata, preferences, lookups: its TableDataSession module)
// and hands its queries an SqlContext of its own; the state of each later subsystem
// lives in a module of its own (module<T>()), never in one more member here.
#include "core/data/table_data_host.h"
#include "core/sql/sql_context.h"
#include "core/users/change_log.h"
#include "core/users/user_directory.h"
#include "core/users/user_record.h"
#include "remote/operation_registry.h"
#include "platform/variant.h"

#include <QString>

#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

struct DocumentContext;
class DocumentKindRegistry;
struct ServerEnvironment;
class Connection;
class IUserDirectory;
class Kem3Settings;
class ObjectRegistry;
class Query;
class SessionErrors;
class TMonitorThread;
class TUsersDataModule;

ZUVO_DECLARE_EXCEPTION(EOleError, Exception)

// How a per-session module is made on first use: from the session. A module whose
// constructor takes something else specialises this.
class TZuvoServerApplication;
template <class T> struct SessionModuleFactory {
    static std::unique_ptr<T> create(TZuvoServerApplication& session) { return std::make_unique<T>(session); }
};

// The user's desktop providers follow the table-data module.
class UserDesktop;
template <> struct SessionModuleFactory<UserDesktop> {
    static std::unique_ptr<UserDesktop> create(TZuvoServerApplication& session);
};

// The span catalogues of the object register their providers with its table data.
struct SpanCatalogues;
template <> struct SessionModuleFactory<SpanCatalogues> {
    static std::unique_ptr<SpanCatalogues> create(TZuvoServerApplication& session);
};

// The lists of structures served by provider name follow the table-data module and
// the deployment.
class StructureLists;
template <> struct SessionModuleFactory<StructureLists> {
    static std::unique_ptr<StructureLists> create(TZuvoServerApplication& session);
};

// The maintenance providers of the object register with its table data.
class MaintenanceProviders;
template <> struct SessionModuleFactory<MaintenanceProviders> {
    static std::unique_ptr<MaintenanceProviders> create(TZuvoServerApplication& session);
};

// The names the online list and the server window show for the session's user.
struct SessionUserNames {
    QString lastName, firstName, middleName, login;
    TDateTime loginTime = 0;
};

// The defects module of the object (the base one, or the 1991 variant the login
// chooses) registers its providers with the object's table data.
class DefectModuleSlot;
template <> struct SessionModuleFactory<DefectModuleSlot> {
    static std::unique_ptr<DefectModuleSlot> create(TZuvoServerApplication& session);
};

class TZuvoServerApplication : public TableDataHost {
public:
    // RemoteDataModuleCreate. peerAddress: the client's IP as the socket sees it.
    TZuvoServerApplication(ServerEnvironment& env, const QString& peerAddress);
    // RemoteDataModuleDestroy; never raises.
    ~TZuvoServerApplication() override;
    TZuvoServerApplication(const TZuvoServerApplication&) = delete;
    TZuvoServerApplication& operator=(const TZuvoServerApplication&) = delete;

    ServerEnvironment& environment() { return env_; }
    // The session's database connection (the same object for the session's whole
    // life; open only after an admitted login).
    Connection& database() override { return *database_; }
    // What the database layer needs of the session: the engine chosen at login, the
    // current date, LastSqlInfo and the trace of its queries.
    SqlContext& sql() override { return sql_; }
    // LastSqlInfo: the last statement prepared, quoted by error reports.
    QString lastSqlInfo() const { return sql_.lastSqlInfo(); }

    // The session's module of type T (the table-data state, and whatever later
    // subsystems keep per session): made from the session on first use
    // (SessionModuleFactory), destroyed with the session or at its next login, in
    // the reverse order of their making.
    template <class T> T& module()
    {
        const std::type_index key(typeid(T));
        for (const auto& m : modules_)
            if (m.type == key)
                return *static_cast<T*>(m.object.get());
        std::unique_ptr<T> made = SessionModuleFactory<T>::create(*this);
        T& ref = *made;
        modules_.push_back({key, std::shared_ptr<void>(std::move(made))});
        return ref;
    }

    Query& scratchQuery() { return *query_; }
    Kem3Settings& settings() { return *settings_; }
    const Kem3Settings* kem3Settings() const override { return settings_.get(); }
    SessionErrors& errors() { return *errors_; }
    TUsersDataModule& usersModule() { return *usersModule_; }
    TMonitorThread* monitorThread() const { return monitor_.get(); }

    // --- the logged-in user -------------------------------------------------------
    const UserRecord& userRecord() const { return user_; }
    const SessionUserNames& userNames() const { return names_; }
    // An admitted login whose database is open.
    bool isAdmitted() const;
    // The client's login name, password and address as it logged in: what the older
    // AGO-1 statistics server's login takes. The password is kept in memory for that
    // login alone, never logged, reported or shown; it is gone with the login.
    struct ClientCredentials {
        QString login, password, ip;
    };
    ClientCredentials clientCredentials() const { return {user_.login, clientPassword_, user_.clientIp}; }
    int sessionId() const;
    // The client has made no call for a while: the database connection gives back the
    // memory it keeps for the next statements.
    void releaseIdleMemory();
    // The client has made no call for long: the database connection gives back besides
    // what takes longer to get again (Connection::releaseFiles).
    void releaseIdleFiles();

    // --- session fields -----------------------------------------------------------
    // IAmNotATask: the client is an interactive one; its next logins declare the
    // session's temporary tables.
    bool notATask() const { return notATask_; }
    void setNotATask() { notATask_ = true; }
    bool treeCachingEnabled() const { return treeCachingEnabled_; }
    void setTreeCachingEnabled(bool on);
    // The score table of this session was declared at its last login.
    bool ballTableDeclared() const override { return ballTableDeclared_; }
    // 1991 or 2003: the assessment method chosen at login.
    int assessmentMethod() const { return assessmentMethod_; }
    // The progress of the session's background job (-9999: none has run).
    int threadProgress() const { return threadProgress_; }
    // The operating-system id of the object's thread (session rows, row tags).
    qint64 threadId() const { return threadId_; }

    // --- logging and error reports ----------------------------------------------
    // LogAndNotifyMonitor: the debug log, and a wake-up of the monitor thread.
    void log(const QString& text) const;
    // A server error report (the session's last error and the debug log); never raises.
    void reportServerError(const std::exception* e, const QString& method, const QString& extra);
    // The client error report (sent to the message service of Connection/Messages);
    // answers its text.
    QString reportClientError(const QString& msg, const QString& method);

    // TableDataHost.
    int32_t userId() const override { return user_.userId; }
    int32_t userStatusId() const override { return user_.statusId; }
    // The user's railway code; "*" for all railways.
    QString railwayCode() const override { return railwayCode_; }
    void debugLog(const QString& text) override;
    void notifyMonitor() override;
    void logDataChange(const QByteArray& delta, const QString& tableName, int eventKind,
                       const Variant& zuvoIds) override;
    QString userPrefString(const QString& key, const QString& defaultValue) override;
    void setUserPrefString(const QString& key, const QString& value) override;
    void assessmentMethodChanged(int method) override;
    // The track text of the structure anew (UpdatePUTString), reported under that name.
    void trackDataChanged(int32_t zuvoId) override;
    bool assessmentByGuide1991Available() const override { return guide1991_; }
    double elementValue(int32_t zuvoId, double cElem, int32_t nEl, int32_t nPut) override;
    void fillUserSelection(const Variant& zuvo) override;
    void prepareSelectionSql(QStringList& lines) override;
    // What a document module made for this session starts with: its connection, user
    // and current date.
    DocumentContext documentContext();
    // The document kinds this server builds (remote/document_kinds.h).
    DocumentKindRegistry& documentKinds();

    // --- small properties ---------------------------------------------------------
    int dorKod() const;            // RailwayCode as an integer, -1 when not one
    static QString versionText();  // "3.45.1000"
    bool checkForLocal() const;
    bool checkForXuq() const;

    // --- references handed to the client -----------------------------------------
    // Keeps a server-side module that the client may later release with FreeMe;
    // returns the reference the client gets (not an address: a number this object
    // chose, unknown to any other session).
    qint64 handOut(std::shared_ptr<void> module);
    // FreeMe: destroys the module of a reference this object handed out; any other
    // value raises EAccessDenied.
    void freeHandedOut(qint64 reference);
    int handedOutCount() const { return int(handedOut_.size()); }
    // The automation objects the client refers to on the wire (a module of the session).
    ObjectRegistry* objectReferences();

    // --- login (login.cpp) --------------------------------------------------------
    // ConnectAsEx: returns the login result [1..5]: status, level id, status id, user
    // id, extra id (or -1).
    Variant connectAsEx(const QString& userName, const QString& password, const QString& ip, const QString& host,
                        int appId);
    // DirectConnect: reopens the database with the server's own login; never raises,
    // returns "" or the error text.
    QString directConnect(const QString& dbName, const Variant& userInfo);
    // The provider setting and the database alias of the last login.
    QString providerName() const { return providerName_; }
    QString databaseAlias() const { return dbLogin_.alias; }
    // The database login the session itself connected with (the settings', or the one
    // the user directory gave): the server's own, never handed to a client.
    const DatabaseLogin& serverDatabaseLogin() const { return dbLogin_; }
    // RequestUserInfo: the database login meant for clients (Database/ClientLogin and
    // ClientPassword of the settings, a role of least rights), with the session's
    // database alias; empty login and password on the embedded engine, which has no
    // logins, and where the settings name none. Never the server's own login, nor a
    // user's password. Handed only to an admitted session (EAccessDenied otherwise).
    DatabaseLogin clientDatabaseLogin() const;

    // DatabaseAfterConnect: the clean-up transaction, the metadata, the 1991 check.
    void databaseAfterConnect();
    // MetaDataQuery: the TABLE_ID values of the registered tables with a DATE_ND column.
    bool isVersionedTable(int tableId) const;

    // RegisterEvent of the interface; returns the new EVENT_ID.
    int registerEvent(int cEvent, const Variant& timestamp, const QString& message, const Variant& ids);
    // LogDataChange with the provider's delta read into records: one event for the
    // saved changes (registered whether or not the change log is on), then the change
    // rows of its records while the change log is on, and the change stamps.
    void logDataChange(const std::vector<ChangeLogRecord>& delta, const QString& tableName, int eventKind,
                       const Variant& zuvoIds);

private:
    struct ModuleSlot {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    void initUserInfo();
    void initProperties();
    void endLogin() noexcept;
    void dropModules() noexcept;
    void closeDirectory() noexcept;
    void declareSessionTables();
    void chooseAssessmentMethod();
    void initMetaData();

    ServerEnvironment& env_;
    UserRecord user_;
    SessionUserNames names_;
    bool admitted_ = false;
    bool notATask_ = false;
    bool treeCachingEnabled_ = true;
    bool ballTableDeclared_ = false;
    bool guide1991_ = false;
    int assessmentMethod_ = 2003;
    int threadProgress_ = -9999;
    int onlineIndex_ = -1;
    qint64 threadId_ = 0;
    SqlContext sql_;
    std::unique_ptr<Connection> database_;
    std::unique_ptr<Query> query_;
    std::unique_ptr<Kem3Settings> settings_;
    std::unique_ptr<SessionErrors> errors_;
    std::unique_ptr<TUsersDataModule> usersModule_;
    std::vector<ModuleSlot> modules_;  // in the order they were made
    std::unique_ptr<TMonitorThread> monitor_;
    std::unique_ptr<IUserDirectory> directory_;
    std::map<qint64, std::shared_ptr<void>> handedOut_;
    std::vector<int> versionedTables_;
    QString railwayCode_ = QStringLiteral("*");
    QString providerName_;
    // The database login of the last login: opens the database again (DirectConnect)
    // and goes to an admitted client that asks for it; never logged.
    DatabaseLogin dbLogin_;
    QString clientPassword_;  // see clientCredentials()
};
