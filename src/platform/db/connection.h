#pragma once
// A connection to the system's database, in place of the platform's ADO
// connection. The system's SQL is written in the DB2 dialect; the connection runs
// it on the embedded SQLite engine or on PostgreSQL through the engine adapter
// (dialect.h), so callers never write engine-specific SQL.
//
// One connection holds at most one transaction. It is used by one thread at a time:
// every call takes the connection's recursive lock, and a caller that needs several
// statements to run without another thread in between holds lock() around them.
// A lost connection is reported (EDatabaseConnectionLost) and stays closed until it
// is opened again; nothing is retried behind the caller's back.
#include "platform/db/dberror.h"
#include "platform/db/fieldtype.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

enum class DbEngine { SQLite, PostgreSQL };

// "SQLite" or "PostgreSQL".
QString dbEngineName(DbEngine e);
// Reads the engine setting: "PostgreSQL", "Postgres", "PG" (any case) choose
// PostgreSQL; anything else, the empty text included, the embedded SQLite engine.
DbEngine dbEngineFromSetting(const QString& value);

struct ConnectionParams {
    DbEngine engine = DbEngine::SQLite;
    // SQLite: the folder that holds one database file per schema ("IPI0.sqlite", ...);
    // created when missing.
    QString dataDir;
    // PostgreSQL: a libpq connection string ("host=... port=... dbname=... user=...").
    QString conninfo;
    // SQLite: how long a statement waits for another connection's write lock.
    int busyTimeoutMs = 10000;
    // How long one statement may run before the engine stops it (0: no limit).
    // PostgreSQL: statement_timeout; SQLite: checked by a progress handler.
    int statementTimeoutMs = 0;
    // How much of the memory of the results it has freed a connection keeps for its
    // next ones (0: none); the rest goes back to the allocator.
    size_t keptResultBytes = 16 * 1024 * 1024;
    // How many prepared statements the connection keeps to run again (reset and
    // bound anew) when the same text comes back; 0: every statement prepared anew.
    // PostgreSQL keeps a text from its second run on, and only statements that read or
    // write rows.
    int statementCacheSize = kDefaultStatementCacheSize;
    static constexpr int kDefaultStatementCacheSize = 64;
    // SQLite: the KiB of pages of each attached database the connection keeps in memory
    // (allocated as pages are read; 0: the engine's own size, 2 MB).
    int pageCacheKiB = kDefaultPageCacheKiB;
    static constexpr int kDefaultPageCacheKiB = 65536;
    // The tables ([SCHEMA.]NAME) whose rows a statement reads in numbers that vary from
    // one run to the next (the users' selections). PostgreSQL plans a statement with
    // parameters that names one for its values at every run: it keeps no such statement
    // prepared, which the server could come to run with a plan made for any values.
    QStringList valuePlannedTables = defaultValuePlannedTables();
    // The schemas of the system. SESSION (the connection's temporary tables) is
    // always there besides them.
    QStringList schemas = defaultSchemas();

    // Clients' texts (ExecRequest::clientText). The columns no client text reads
    // ("SCHEMA.TABLE.COLUMN"; the users' password hashes), on either engine.
    QStringList secretColumns = defaultSecretColumns();
    // The administrator's tables ("SCHEMA.TABLE": the users and their session rows):
    // a client's text writes them only with the administrator's rights
    // (Connection::setClientAdministrator), on either engine; it reads them as any
    // other table.
    QStringList adminTables = defaultAdminTables();
    // PostgreSQL: the role a client's text runs as (see Connection::prepareClientSql):
    // made by the installation, a role without login and rights of its own that the
    // server's login is a member of; it does not write the administrator's tables.
    // Empty: clients' texts are refused.
    QString clientSqlRole = QStringLiteral("zuvo_client_sql");
    // PostgreSQL: the role the administrator's texts run as: made as the clients' role
    // is, and shut in as it is, but it writes the administrator's tables. Empty: the
    // administrator's texts are refused.
    QString adminSqlRole = QStringLiteral("zuvo_admin_sql");
    // PostgreSQL: the schemas where a client's text may make tables of its own (the
    // users' work tables).
    QStringList clientWorkSchemas = {QStringLiteral("TEMPO")};

    static QStringList defaultSchemas();
    static QStringList defaultSecretColumns();
    static QStringList defaultAdminTables();
    static QStringList defaultValuePlannedTables();
};

// A value bound to a positional parameter of a statement.
struct BoundParam {
    FieldType type = ftUnknown;  // ftUnknown: taken from the value's own type
    Variant value;
};

// A parameter value in the form the engines bind.
struct BindValue {
    enum Kind { Null, Int, Double, Text, Bytes } kind = Null;
    int64_t i = 0;
    double d = 0;
    QByteArray data;  // UTF-8 text or raw bytes
};

// A statement as the connection sent it to the engine (Connection::setStatementObserver):
// its text in the engine's own SQL, as the adapter made it, and the values bound to
// its parameters ("?N" on SQLite, "$N" on PostgreSQL: values[N - 1]).
struct SentStatement {
    QByteArray sql;
    std::vector<BindValue> values;
    // PostgreSQL: the type each value was sent as (its oid; 0 where the server infers
    // it), bytes sent in binary, every other value as its text. Empty on SQLite.
    std::vector<uint32_t> pgTypes;
    // PostgreSQL: the rows of a COPY ... FROM STDIN in COPY's text form.
    QByteArray copyData;
};
using StatementObserver = std::function<void(const SentStatement&)>;

class DbDriver;
class RowStore;
struct EngineStep;
struct ColumnDesc;

// A table function of the DB2 texts (TABLE(SCHEMA.F(a, b)) AS X): its body is a
// SELECT in the DB2 dialect whose :NAME parameters are the function's arguments;
// the adapter puts the body in the call's place with the arguments filled in.
struct TableFunction {
    QString name;           // schema-qualified, e.g. "IPI0.F_METAL_PAINT"
    QStringList arguments;  // parameter names in call order
    QString body;           // SELECT ... with :ARGUMENT references
};

class Connection {
public:
    using AfterConnect = std::function<void(Connection&)>;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the database; on SQLite the schema files are created and attached, on
    // PostgreSQL the schemas, functions and catalogue views are made ready. Runs the
    // after-connect hook when one is attached. Raises EDatabaseError on failure.
    void open(const ConnectionParams& params);
    void close();
    bool isOpen() const;
    const ConnectionParams& params() const { return params_; }
    DbEngine engine() const { return params_.engine; }
    // The dialect the connection's SQL is written in: always "DB2".
    QString dialect() const { return QStringLiteral("DB2"); }

    // The after-connect hook runs after every successful open.
    void setAfterConnect(AfterConnect hook) { afterConnect_ = std::move(hook); }
    void detachAfterConnect() { afterConnect_ = nullptr; }
    bool hasAfterConnect() const { return bool(afterConnect_); }

    // One transaction at a time: beginTransaction while one is open raises.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }
    // Savepoints inside the open transaction (raise when none is open): a piece of
    // work that joins someone else's transaction undoes only its own statements.
    // savepoint() returns the new savepoint's name; the others take it.
    QString savepoint();
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    // A batch of statements that read (a tree, a document's rows): the engine's schema
    // versions behind tableExists and the scales of DECIMAL columns are read once in
    // it instead of once per question. A statement of the connection that writes, a
    // transaction's start or end and the batch's end read them again. Batches nest.
    class SchemaBatch {
    public:
        explicit SchemaBatch(Connection& c);
        ~SchemaBatch();
        SchemaBatch(const SchemaBatch&) = delete;
        SchemaBatch& operator=(const SchemaBatch&) = delete;

    private:
        Connection& c_;
    };

    // Runs a DB2-dialect statement (or several separated by ";") without parameters;
    // returns the rows affected by the last one (-1 when it reads rows).
    int execute(const QString& sql);
    // The same with positional parameters "?" (bound in order of appearance).
    int execute(const QString& sql, const std::vector<Variant>& params);
    // The same for a statement the server makes of what a client sent (the rows of a
    // provider's delta): it runs as a client's text runs (ExecRequest::clientText), so
    // that the client's rights on the table it writes hold.
    int executeForClient(const QString& sql, const std::vector<Variant>& params);

    // The last statement text that was run or that failed, as the caller gave it.
    QString lastSql() const;

    // The one-thread-at-a-time lock; every call of the connection and of its
    // datasets takes it.
    std::recursive_mutex& lock() const { return mutex_; }

    // Table functions of the DB2 texts (see TableFunction).
    void registerTableFunction(const TableFunction& f);
    const std::vector<TableFunction>& tableFunctions() const { return tableFunctions_; }

    // The date and time that CURRENT DATE and CURRENT TIMESTAMP stand for; the
    // process clock unless set (tests).
    void setClock(std::function<TDateTime()> clock) { clock_ = std::move(clock); }
    TDateTime now() const;

    // Statement execution for datasets: `sql` is DB2 text whose positional
    // parameters are written "?N" (N from 1). Fills columns/rows when the statement
    // reads rows (rows gets `extraColumns` empty columns after the result's own);
    // returns the rows affected otherwise.
    struct ExecRequest {
        QString sql;          // DB2 dialect with ?N placeholders
        QString originalSql;  // the caller's text, for errors and lastSql
        const std::vector<BoundParam>* params = nullptr;
        bool wantRows = false;
        bool enableBCD = true;
        int extraColumns = 0;
        // The text must be exactly one statement (texts that come from clients): a
        // second statement after ";" is refused before anything runs.
        bool singleStatement = false;
        // The statement only reads: it runs in a read-only transaction, and one that
        // would change the database is refused.
        bool readOnly = false;
        // The text holds a client's words: it reads no secret column
        // (ConnectionParams::secretColumns) on either engine, and on PostgreSQL it runs
        // as the clients' role, shut in, so that it neither signals, cancels nor
        // watches another session and changes no setting beyond itself (see
        // prepareClientSql).
        bool clientText = false;
        // A client's text of the administrator: it may write the administrator's tables
        // (ConnectionParams::adminTables). Set by the connection from
        // setClientAdministrator, whatever the caller gave.
        bool administrator = false;
    };
    struct ExecResult {
        int rowsAffected = -1;
        bool hasRows = false;
        std::vector<ColumnDesc> columns;
        std::unique_ptr<RowStore> rows;
        ExecResult();
        ~ExecResult();
        ExecResult(ExecResult&&) noexcept;
        ExecResult& operator=(ExecResult&&) noexcept;
    };
    ExecResult run(const ExecRequest& request);
    // Several reads (ExecRequest::readOnly) that run as run() runs each, their results
    // in the order of the requests. On PostgreSQL, outside a transaction, they go to
    // the server together: one read-only transaction sent in one pipeline, one round
    // trip for all of them instead of one each; a failure of any raises it and gives
    // no result. Inside a transaction, on the embedded engine, and when one of them is
    // a client's text or may write, they run one after another.
    std::vector<ExecResult> runReads(const std::vector<ExecRequest>& requests);

    // The key columns of a table (upper case, key order); the empty list when the
    // table has no primary key.
    QStringList primaryKey(const QString& schema, const QString& table);
    // The names of the indexes of a schema's tables (upper case, in no order); besides
    // those the schema scripts declare, the engine's own of the keys. Empty for a schema
    // the engine does not have.
    QStringList indexNames(const QString& schema);
    // Whether a schema of the system has the table or view (names in any case) when
    // the engine answers it without the catalogue views, at the cost of one short
    // statement it keeps prepared; nullopt where SYSCAT.TABLES must be read.
    std::optional<bool> tableExists(const QString& schema, const QString& table);
    // Has the server's planner read the statistics of a table again, after many of its
    // rows were written at once (a selection of thousands of structures read at once
    // right after): ANALYZE on PostgreSQL; nothing on the embedded engine, whose plans
    // do not rest on such statistics. Names that are no plain identifiers raise
    // EDatabaseError.
    void refreshStatistics(const QString& schema, const QString& table);
    // Has the engine take back the room of a table's deleted rows, so that the rows
    // written next take it and a read of the whole table does not go through it:
    // VACUUM on PostgreSQL, which keeps deleted rows in the table's pages until then
    // (left out while a transaction is open or another session vacuums or analyzes the
    // table); nothing on the embedded engine, which reuses a page once its rows are
    // deleted. Names that are no plain identifiers raise EDatabaseError.
    void reclaimSpace(const QString& schema, const QString& table);
    // Writes rows into a table of the system's schemas or of the session's (SESSION):
    // `values` holds them one after another, a value for each of `columns`. On
    // PostgreSQL they go to the server in one COPY; on the embedded engine in INSERT
    // statements of up to `rowsPerStatement` rows each (one text, prepared once). In the
    // open transaction, else in one of its own; a row the table refuses fails the call,
    // and nothing of it is written. Names that are no plain identifiers, and values that
    // are not whole rows, raise EDatabaseError.
    void insertRows(const QString& schema, const QString& table, const QStringList& columns,
                    const std::vector<BoundParam>& values, int rowsPerStatement);
    // Statements sent to the engine since the connection last opened: on PostgreSQL
    // each is a round trip to the server.
    uint64_t statementsSent() const;
    // Network waits for the engine's answers since the connection last opened: on
    // PostgreSQL several statements may go in one (see the driver); none on SQLite.
    uint64_t roundTrips() const;
    // Statements the engine compiled since the connection last opened: a statement the
    // connection keeps prepared and runs again is compiled once (on PostgreSQL a named
    // statement of the server's session), every other statement sent is compiled anew
    // (on PostgreSQL transaction control and DEALLOCATE included).
    uint64_t statementsPrepared() const;
    // The prepared statements the connection keeps now to run again (at most
    // ConnectionParams::statementCacheSize; on PostgreSQL those of the server's session).
    size_t statementsKept() const;
    // Gives `observer` every statement the connection sends to the engine from now on,
    // before it runs, on the thread that runs it: the caller's statements as adapted,
    // the transactions' and savepoints' own, a batch's read transaction, the rows
    // written by insertRows (on PostgreSQL the COPY with its rows), and on PostgreSQL the
    // reads of the catalogue that describe a result's columns. Not given: the
    // DEALLOCATE of statements PostgreSQL kept prepared, the engine's own questions of
    // the catalogue on SQLite (the schema versions, the declared columns), and the
    // statements a failure sends to undo a statement's work. A null observer (the
    // default) stops it; it costs nothing then. Kept when the connection opens again.
    void setStatementObserver(StatementObserver observer);

    // Frees what the connection keeps only to run its next statements sooner: the
    // blocks of the results it has freed and, on the embedded engine, the kept
    // prepared statements that are not running and the pages its caches hold that no
    // statement uses now (read again from the files when needed). Open datasets and
    // the transaction are not touched. Does nothing while another thread uses the
    // connection; false then.
    bool releaseMemory();
    // The same, and besides what takes longer to get again, for a connection idle for
    // long: on the embedded engine its schema files (a descriptor for each and for its
    // log, the engine's parsed schema and pages of each), attached again before its
    // next statement, its own databases (SESSION, with the session's tables and rows,
    // and SYSCAT) kept as they are and after them; nothing more on PostgreSQL. Nothing
    // is given back inside a transaction or a batch of reads, or while a statement
    // runs. False while another thread uses the connection.
    bool releaseFiles();

    // The engine-native text the adapter makes of a DB2 statement (for logs and
    // tests); several statements are joined with ";\n".
    QString engineSql(const QString& db2Sql) const;

    // Makes the database ready for clients' texts, as the first of them would: on
    // PostgreSQL the functions that shut a client's text in, owned by the clients'
    // role (ConnectionParams::clientSqlRole), and that role's rights: it reads and
    // writes the tables of the schemas the server's login owns, all but the secret
    // columns and the administrator's tables (which it reads), makes tables in the
    // work schemas and nothing else (no temporary tables, no other schema); the same
    // for the administrator's role (ConnectionParams::adminSqlRole), which writes the
    // administrator's tables too. Returns an empty text, or why clients' texts (or the
    // administrator's) cannot run (the role is missing, has rights of its own, or the
    // server's login is not a member of it), one line a role. Nothing to do on the
    // embedded engine.
    QString prepareClientSql();

    // Whether the clients' texts of this connection are the administrator's (the
    // session's user has the administrator's status): only then do they write the
    // administrator's tables (ConnectionParams::adminTables). Off after every open
    // and close.
    void setClientAdministrator(bool on);
    bool clientAdministrator() const;

private:
    void ensureOpen(const QString& sql) const;
    // The engine's steps of a request, and in `req` the request as the driver runs it.
    std::shared_ptr<const std::vector<EngineStep>> adapt(const ExecRequest& request, ExecRequest& req);
    void setLastSql(const QString& sql) const;
    // Runs a driver's action on a table named by plain identifiers (upper case), the
    // connection open and held; other names raise EDatabaseError.
    void onTable(const QString& schema, const QString& table, void (DbDriver::*action)(const QString&, const QString&));

    ConnectionParams params_;
    std::unique_ptr<DbDriver> driver_;
    StatementObserver observer_;
    AfterConnect afterConnect_;
    bool inTransaction_ = false;
    bool clientAdministrator_ = false;
    int schemaBatches_ = 0;  // open SchemaBatch guards
    int savepoints_ = 0;     // made in the open transaction, for unique names
    std::vector<TableFunction> tableFunctions_;
    size_t tableFunctionsKey_ = 0;
    std::function<TDateTime()> clock_;
    // The last INSERT text insertRows made on the embedded engine: its head (table and
    // columns), its number of rows and the text.
    struct InsertText {
        QString head;
        size_t rows = 0;
        QString sql;
    } insertText_;
    mutable QString lastSql_;
    mutable std::recursive_mutex mutex_;
};

// A transaction that rolls back unless committed. When the connection already has a
// transaction open (a client's, or an outer guard's) the guard joins it under a
// savepoint: its commit keeps its statements for the outer owner to commit, its
// rollback undoes only them. With `onlyIfNone` it begins one only when the
// connection has none open, and otherwise commits/rolls back nothing (the outer
// owner decides).
class Transaction {
public:
    explicit Transaction(Connection& c, bool onlyIfNone = false);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    // The guard began the transaction (false when it joined one).
    bool owns() const { return owns_; }

private:
    Connection& c_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool owns_ = false;
    QString savepoint_;  // set while a joined guard's savepoint is open
};
