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
// It is the host of its table-data services (providers, queries, metadata,
// preferences, lookups: TableDataSession) and the hook owner of its queries.
#include "core/users/change_log.h"
#include "core/data/table_data_host.h"
#include "core/users/user_record.h"
#include "core/sql/query_prep.h"
#include "remote/operation_registry.h"
#include "platform/variant.h"

#include <QString>

#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

struct DocumentContext;
struct ServerEnvironment;
class Connection;
class IUserDirectory;
class Kem3Settings;
class Query;
class SessionErrors;
class TableDataSession;
class TMonitorThread;
class TUsersDataModule;
class UserDesktop;

ZUVO_DECLARE_EXCEPTION(EOleError, Exception)

class TZuvoServerApplication : public DispatchTarget, public SqlSessionContext, public TableDataHost {
public:
    // RemoteDataModuleCreate. peerAddress: the client's IP as the socket sees it.
    TZuvoServerApplication(ServerEnvironment& env, const QString& peerAddress);
    // RemoteDataModuleDestroy; never raises.
    ~TZuvoServerApplication() override;
    TZuvoServerApplication(const TZuvoServerApplication&) = delete;
    TZuvoServerApplication& operator=(const TZuvoServerApplication&) = delete;

    ServerEnvironment& environment() { return env_; }
    Connection& database() override { return *database_; }
    Connection& connection() override { return *database_; }
    // The providers, the scratch query of the query operations and the other
    // table-data state of the object.
    TableDataSession& tableData() { return *tableData_; }
    // The user's desktop (the users module's desktop providers).
    UserDesktop& desktop() { return *desktop_; }
    Query& scratchQuery() { return *query_; }
    Kem3Settings& settings() { return *settings_; }
    SessionErrors& errors() { return *errors_; }
    TUsersDataModule& usersModule() { return *usersModule_; }
    TMonitorThread* monitorThread() const { return monitor_.get(); }

    // The state of a subsystem in this session (its jobs, its documents...): made from
    // the session on first use, destroyed with the session before its database closes.
    template <class T> T& module()
    {
        for (auto& [type, state] : modules_)
            if (type == std::type_index(typeid(T)))
                return *static_cast<T*>(state.get());
        auto made = std::make_shared<T>(*this);
        modules_.emplace_back(std::type_index(typeid(T)), made);
        return *made;
    }

    // --- the logged-in user -------------------------------------------------------
    const UserRecord& userRecord() const { return user_; }
    // An admitted login whose database is open.
    bool isAdmitted() const override;
    QString lastName, firstName, middleName, login;
    TDateTime loginTime = 0;
    int onlineIndex = -1;
    int sessionId() const;

    // --- session fields -----------------------------------------------------------
    bool notATask = false;
    bool treeCachingEnabled() const { return treeCachingEnabled_; }
    void setTreeCachingEnabled(bool on);
    CurrentDateProperty& currentDateProperty() { return currentDate_; }
    // The score table of this session was declared at its last login.
    bool ballTableDeclared() const { return ballTableDeclared_; }
    // 1991 or 2003: the assessment method chosen at login.
    int assessmentMethod() const { return assessmentMethod_; }
    int threadProgress = -9999;
    Variant threadResult;
    QString threadPending, lastThread;
    // The operating-system id of the object's thread (session rows, row tags).
    qint64 threadId() const { return threadId_; }

    // --- logging and error reports ----------------------------------------------
    // LogAndNotifyMonitor: the debug log, and a wake-up of the monitor thread.
    void log(const QString& text) const;
    void reportServerError(const std::exception* e, const QString& method, const QString& extra) override;
    QString lastSqlText() const override { return lastSqlInfo_; }

    // QueryHookHost: the object's current date, LastSqlInfo and the SQL trace.
    TDateTime queryDate() override { return currentDate_.get(); }
    void setLastSqlInfo(const QString& info) override { lastSqlInfo_ = info; }
    void traceQuery(Query& query) override;

    // TableDataHost.
    TDateTime currentDate() override { return currentDate_.get(); }
    int32_t userId() const override { return user_.userId; }
    int32_t userStatusId() const override { return user_.statusId; }
    // The user's railway code; "*" for all railways.
    QString railwayCode() const override { return railwayCode_; }
    void queryBeforeOpen(DataSet& ds) override;
    QString lastSqlInfo() const override { return lastSqlInfo_; }
    void debugLog(const QString& text) override;
    void notifyMonitor() override;
    void reportServerError(const std::exception& e, const QString& method, const QString& extra) override;
    void logDataChange(const QByteArray& delta, const QString& tableName, int eventKind,
                       const Variant& zuvoIds) override;
    QString userPrefString(const QString& key, const QString& defaultValue) override;
    void setUserPrefString(const QString& key, const QString& value) override;
    void assessmentMethodChanged(int method) override;
    double elementValue(int32_t zuvoId, double cElem, int32_t nEl, int32_t nPut) override;
    void fillUserSelection(const Variant& zuvo) override;
    void prepareSelectionSql(QStringList& lines) override;
    // What a document module made for this session starts with: its connection, user
    // and current date.
    DocumentContext documentContext();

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

    // --- login (login.cpp) --------------------------------------------------------
    // ConnectAsEx: returns the login result [1..5]: status, level id, status id, user
    // id, extra id (or -1).
    Variant connectAsEx(const QString& userName, const QString& password, const QString& ip, const QString& host,
                        int appId);
    // DirectConnect: reopens the database with the server's own login; never raises,
    // returns "" or the error text.
    QString directConnect(const QString& dbName, const Variant& userInfo);
    QString providerName, connectionString, dbLogin, dbPassword, dbAlias;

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
    void initUserInfo();
    void initProperties();
    void endLogin() noexcept;
    void closeDirectory() noexcept;
    void declareSessionTables();
    void chooseAssessmentMethod();
    void initMetaData();
    void openDatabase(const QString& alias);

    ServerEnvironment& env_;
    UserRecord user_;
    bool admitted_ = false;
    bool treeCachingEnabled_ = true;
    bool ballTableDeclared_ = false;
    int assessmentMethod_ = 2003;
    qint64 threadId_ = 0;
    CurrentDateProperty currentDate_;
    std::unique_ptr<Connection> database_;
    std::unique_ptr<Query> query_;
    std::unique_ptr<Kem3Settings> settings_;
    std::unique_ptr<SessionErrors> errors_;
    std::unique_ptr<TUsersDataModule> usersModule_;
    std::unique_ptr<TableDataSession> tableData_;
    std::unique_ptr<UserDesktop> desktop_;
    std::unique_ptr<TMonitorThread> monitor_;
    std::unique_ptr<IUserDirectory> directory_;
    std::map<qint64, std::shared_ptr<void>> handedOut_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> modules_;
    std::vector<int> versionedTables_;
    QString lastSqlInfo_;
    QString railwayCode_ = QStringLiteral("*");
};
