// The embedded engine. The main database is in memory; each schema of the system
// is a database file in the data folder attached under the schema's name (WAL
// journal, busy timeout, foreign keys on). SESSION is a private temporary database
// of the connection, SYSCAT an in-memory database holding the DB2 catalogue views:
// virtual tables over the catalogue the connections of the process share, read again
// from the schemas whenever their structure changed (sqlite_catalog.h).
//
// A connection is used by one thread at a time under the Connection's own lock, so
// the engine's per-connection mutex is left out (SQLITE_OPEN_NOMUTEX): it was taken
// and released on every step and on every column read. The engine's process-wide
// memory statistics are off too: nothing reads them, and keeping them serialised
// every allocation of every session on one mutex.
#include "platform/db/client_errors.h"
#include "platform/db/driver.h"

#include "platform/db/dbdate.h"
#include "platform/db/sqlite_catalog.h"
#include "platform/db/sqlite_functions.h"
#include "platform/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>

namespace {

// Once per process, before the engine's first use.
void initializeEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Refused (SQLITE_MISUSE) when something initialised the engine before: it
        // then keeps its statistics, which costs time but changes no result.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // No page cache starts with a block of pages of its own: the engine's default
        // gives each cache (eight per connection: the five schema files, the session's,
        // the catalogue's and the main database) about 90 KB at its first page, most of
        // which an idle session never fills. Pages are allocated one by one instead.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_initialize();
    });
}

QString catalogTypeName(const QString& decl, int& length, int& scale);

// A statement the connection keeps prepared to run again, the one used last first.
struct KeptStmt {
    sqlite3_stmt* stmt = nullptr;
    bool blankTail = true;  // nothing but blanks and comments after the statement
    bool busy = false;      // running now: not handed out twice, not dropped
    // The descriptions of the columns its rows were read with last: they hold until
    // the engine prepares the statement again (a changed schema) or the rows are read
    // with the other decimal mapping.
    std::vector<ColumnDesc> columns;
    std::vector<uint8_t> columnKinds;
    int columnsPrepared = -1;  // the engine's count of re-preparations they were read at
    bool columnsBCD = false;
};
using KeptList = std::list<std::pair<QByteArray, KeptStmt>>;

// A prepared statement in use: one of its own, finalised at the end, or one the
// connection keeps, reset and its values cleared at the end for the next use.
class Stmt {
public:
    Stmt() = default;
    ~Stmt() { release(); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return s_; }
    sqlite3_stmt** addr() { return &s_; }
    void keep(KeptStmt* k)
    {
        kept_ = k;
        kept_->busy = true;
        blankTail_ = k->blankTail;
    }
    // Nothing but blanks and comments follows the statement in its text.
    bool blankTail() const { return blankTail_; }
    // The connection's slot of a kept statement; nullptr for one of its own.
    KeptStmt* kept() const { return kept_; }
    void setBlankTail(bool v) { blankTail_ = v; }

private:
    void release()
    {
        if (!s_)
            return;
        if (kept_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
            kept_->busy = false;
        } else {
            sqlite3_finalize(s_);
        }
        s_ = nullptr;
    }
    sqlite3_stmt* s_ = nullptr;
    KeptStmt* kept_ = nullptr;
    bool blankTail_ = true;
};

class SqliteDriver final : public DbDriver {
public:
    ~SqliteDriver() override { close(); }

    void open(const ConnectionParams& p) override
    {
        close();
        if (p.dataDir.isEmpty())
            throw EDatabaseError(textOf(PlatformText::NoDataFolder));
        if (!QDir().mkpath(p.dataDir))
            throw EDatabaseError(textOf(PlatformText::DataFolderNotCreated).arg(p.dataDir));
        makePool(p);
        keptCapacity_ = std::max(0, p.statementCacheSize);
        pageCacheKiB_ = std::max(0, p.pageCacheKiB);
        initializeEngine();
        const int rc = sqlite3_open_v2(":memory:", &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
            close();
            throw EDatabaseError(msg, QString(), EngineFailure{DbFailure::ConnectionFailed});
        }
        try {
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, p.busyTimeoutMs);
            timeoutMs_ = p.statementTimeoutMs;
            secrets_.clear();
            for (const QString& c : p.secretColumns) {
                const QStringList parts = c.split(u'.');
                if (parts.size() == 3)
                    secrets_.push_back({parts[0].toUtf8(), parts[1].toUtf8(), parts[2].toUtf8()});
            }
            adminTables_.clear();
            for (const QString& t : p.adminTables) {
                const QStringList parts = t.split(u'.');
                if (parts.size() == 2)
                    adminTables_.push_back({parts[0].toUtf8(), parts[1].toUtf8()});
            }
            if (timeoutMs_ > 0)
                sqlite3_progress_handler(db_, kProgressSteps, &SqliteDriver::progress, this);
            plain("PRAGMA foreign_keys = ON");
            plain("PRAGMA case_sensitive_like = ON");
            schemas_.clear();
            schemaFiles_.clear();
            for (const QString& s : p.schemas) {
                const QString schema = s.toUpper();
                const QString file = QDir(p.dataDir).filePath(schema + QStringLiteral(".sqlite"));
                schemaFiles_ << file;
                Stmt st;
                prepare("ATTACH DATABASE ?1 AS " + schema, st);
                const QByteArray f = file.toUtf8();
                sqlite3_bind_text(st.get(), 1, f.constData(), int(f.size()), SQLITE_TRANSIENT);
                stepDone(st, {});
                // Switching a new, empty file to WAL needs no flush to disk.
                plain("PRAGMA " + schema + ".synchronous = OFF");
                plain("PRAGMA " + schema + ".journal_mode = WAL");
                plain("PRAGMA " + schema + ".synchronous = NORMAL");
                setPageCache(schema.toUtf8());
                schemas_ << schema;
            }
            attachedFiles_ = int(schemas_.size());
            plain("ATTACH DATABASE '' AS SESSION");
            setPageCache("SESSION");
            plain("ATTACH DATABASE ':memory:' AS SYSCAT");
            plain("CREATE TABLE SYSCAT.SYSDUMMY1 (IBMREQD CHAR(1) NOT NULL)");
            plain("INSERT INTO SYSCAT.SYSDUMMY1 VALUES ('Y')");
            catalog_.current.reset();
            catalogKey_ = QFileInfo(p.dataDir).canonicalFilePath() + u'|' + schemas_.join(u',');
            if (sqlite_catalog::createViews(db_, &catalog_) != SQLITE_OK)
                throw engineError({});
            if (registerDb2Functions(db_) != SQLITE_OK)
                throw engineError({});
            sqlite3_set_authorizer(db_, &SqliteDriver::authorize, this);
        } catch (...) {
            close();
            throw;
        }
    }

    void close() override
    {
        for (auto& [sql, k] : kept_)
            sqlite3_finalize(k.stmt);
        kept_.clear();
        keptIndex_.clear();
        catalogChecked_ = false;
        schemaNames_.clear();
        decimalColumns_.clear();
        batchVersions_.clear();
        snapshot_ = false;
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        catalog_.current.reset();
        onCommitDelete_.clear();
        if (parked_) {
            sqlite3_close_v2(parked_);
            parked_ = nullptr;
        }
        attachedFiles_ = 0;
    }

    bool isOpen() const override { return db_ != nullptr; }

    void begin() override
    {
        endSnapshot();
        catalogChecked_ = false;
        batchVersions_.clear();
        plain("BEGIN IMMEDIATE");
    }

    void commit() override
    {
        catalogChecked_ = false;
        batchVersions_.clear();
        plain("COMMIT");
        transactionEnded();
        clearOnCommitTables();
    }

    void rollback() override
    {
        catalogChecked_ = false;
        batchVersions_.clear();
        transactionEnded();
        if (sqlite3_get_autocommit(db_))
            return;  // the engine already rolled back (e.g. after a full disk)
        plain("ROLLBACK");
    }

    uint64_t statementsPrepared() const override { return prepared_; }
    size_t statementsKept() const override { return size_t(keptIndex_.size()); }

    void releaseMemory() override
    {
        DbDriver::releaseMemory();
        // The kept statements not running now go too (prepared again when their text
        // comes back): they matter within a call that runs the same texts many times.
        for (auto it = kept_.begin(); it != kept_.end();) {
            if (it->second.busy) {
                ++it;
                continue;
            }
            sqlite3_finalize(it->second.stmt);
            keptIndex_.remove(it->first);
            it = kept_.erase(it);
        }
        if (db_)
            sqlite3_db_release_memory(db_);
    }

    void releaseFiles() override
    {
        releaseMemory();
        detachFiles();
        if (db_)
            sqlite3_db_release_memory(db_);
    }

    void savepointStep(const QString& sql) override
    {
        batchVersions_.clear();  // going back to a savepoint may take a change of the schema back
        plain(sql);
    }

    void run(const std::vector<EngineStep>& steps, const Connection::ExecRequest& req, bool inTransaction,
             Connection::ExecResult& out) override
    {
        // The caller's statement, all its steps and its rows, has the time-out once.
        // Outside run() (commits, the catalogue's refresh between calls) nothing is stopped.
        timedOut_ = false;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
        struct NoDeadlineAfter {
            std::chrono::steady_clock::time_point& d;
            ~NoDeadlineAfter() { d = std::chrono::steady_clock::time_point::max(); }
        } noDeadlineAfter{deadline_};
        // Several steps make one statement of the caller: all or nothing.
        const bool multi = steps.size() > 1;
        if (multi) {
            endSnapshot();  // the savepoint must not outlive a write's end of the snapshot
            plain("SAVEPOINT zuvo_statement");
        }
        try {
            for (size_t i = 0; i < steps.size(); ++i)
                runStep(steps[i], req, inTransaction, i + 1 == steps.size(), out);
            if (multi)
                plain("RELEASE zuvo_statement");
        } catch (...) {
            if (multi) {
                sqlite3_exec(db_, "ROLLBACK TO zuvo_statement", nullptr, nullptr, nullptr);
                sqlite3_exec(db_, "RELEASE zuvo_statement", nullptr, nullptr, nullptr);
            }
            if (sqlite3_get_autocommit(db_))
                transactionEnded();
            throw;
        }
        if (!inTransaction) {
            transactionEnded();
            clearOnCommitTables();
        }
    }

    QStringList primaryKey(const QString& schema, const QString& table) override
    {
        Stmt st;
        if (schema.isEmpty()) {
            prepare("SELECT name, pk FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", st, {}, true);
            bindText(st, 1, table);
        } else {
            prepare("SELECT name, pk FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk", st, {}, true);
            bindText(st, 1, table);
            bindText(st, 2, schema);
        }
        QStringList out;
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            out << columnText(st, 0).toUpper();
        return out;
    }

    // The indexes of an attached schema's file, from its own sqlite_master.
    QStringList indexNames(const QString& schema) override
    {
        QStringList out;
        if (!schemas_.contains(schema))
            return out;
        Stmt st;
        prepare("SELECT upper(name) FROM " + schema + ".sqlite_master WHERE type = 'index'", st);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            out << columnText(st, 0);
        if (rc != SQLITE_DONE)
            raise({});
        return out;
    }

    // What SYSCAT.TABLES would answer once refreshed: the file's own list of tables
    // and views, as fresh as the catalogue. The names are read once per version of the
    // file's schema; each question reads only that version (one kept statement).
    std::optional<bool> tableExists(const QString& schema, const QString& table) override
    {
        if (!schemas_.contains(schema))
            return false;
        const int64_t version = schemaVersion(schema);
        SchemaNames& names = schemaNames_[schema];
        if (names.version != version) {
            names.tables.clear();
            names.version = -1;
            Stmt st;
            prepare("SELECT upper(name) FROM " + schema +
                        ".sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'",
                    st);
            int rc;
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
                names.tables.insert(columnText(st, 0));
            if (rc != SQLITE_DONE)
                raise({});
            names.version = version;
        }
        return names.tables.contains(table);
    }

    // The DECIMAL columns of a table of a schema file are read once per version of the
    // file's schema (the adapted texts ask at every use).
    QHash<QString, int> decimalColumns(const QString& schema, const QString& table) override
    {
        if (!schemas_.contains(schema))
            return readDecimalColumns(schema, table);
        const int64_t version = schemaVersion(schema);
        DecimalColumns& known = decimalColumns_[schema + u'.' + table];
        if (known.version != version) {
            known.version = -1;
            known.columns = readDecimalColumns(schema, table);
            known.version = version;
        }
        return known.columns;
    }

    // A batch's reads share one read transaction of the engine (outside a
    // transaction of the caller's): the schema files are locked and their write-ahead
    // logs' read marks taken once for all of them, not once per statement, and they
    // all read the same committed state. The first statement that writes, a
    // transaction's start or the batch's end ends it.
    void setSchemaBatch(bool open) override
    {
        schemaBatch_ = open;
        batchVersions_.clear();
        if (!open) {
            endSnapshot();
        } else if (db_ && sqlite3_get_autocommit(db_)) {
            try {  // without it, each statement reads on its own as outside a batch
                Stmt st;
                prepare(QStringLiteral("BEGIN DEFERRED"), st, {}, true);
                observe(QByteArrayLiteral("BEGIN DEFERRED"));
                stepDone(st, {});
                snapshot_ = true;
            } catch (const EDatabaseError&) {
            }
        }
    }

private:
    // Ends the batch's read transaction, if it is open; never raises (a batch ends in
    // destructors). It has written nothing, so a failed COMMIT loses nothing.
    void endSnapshot() noexcept
    {
        if (!snapshot_)
            return;
        snapshot_ = false;
        if (!db_ || sqlite3_get_autocommit(db_))
            return;  // the engine ended it (an error that rolls back)
        try {
            Stmt st;
            prepare(QStringLiteral("COMMIT"), st, {}, true);
            observe(QByteArrayLiteral("COMMIT"));
            stepDone(st, {});
        } catch (...) {
        }
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // The schema version of a schema file as the connection sees it now; in a batch
    // of reading statements, as it saw it at the batch's first question.
    int64_t schemaVersion(const QString& schema)
    {
        if (schemaBatch_) {
            if (auto known = batchVersions_.constFind(schema); known != batchVersions_.cend())
                return *known;
        }
        Stmt st;
        prepare("PRAGMA " + schema + ".schema_version", st, {}, true);
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            raise({});
        const int64_t version = sqlite3_column_int64(st.get(), 0);
        if (schemaBatch_)
            batchVersions_.insert(schema, version);
        return version;
    }

    QHash<QString, int> readDecimalColumns(const QString& schema, const QString& table)
    {
        static const QRegularExpression decimal(
            QStringLiteral("^\\s*(?:DECIMAL|DEC|NUMERIC)\\s*\\(\\s*\\d+\\s*(?:,\\s*(\\d+)\\s*)?\\)"),
            QRegularExpression::CaseInsensitiveOption);
        QHash<QString, int> out;
        Stmt st;
        prepare("SELECT name, type FROM pragma_table_info(?1, ?2)", st, {}, true);
        bindText(st, 1, table);
        bindText(st, 2, schema);
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const auto m = decimal.match(columnText(st, 1));
            if (m.hasMatch())
                out.insert(columnText(st, 0).toUpper(), m.captured(1).isEmpty() ? 0 : m.captured(1).toInt());
        }
        return out;
    }

    // Virtual machine steps between two looks at the clock.
    static constexpr int kProgressSteps = 10000;

    static int progress(void* self)
    {
        auto* d = static_cast<SqliteDriver*>(self);
        if (std::chrono::steady_clock::now() < d->deadline_)
            return 0;
        d->timedOut_ = true;
        return 1;  // the engine stops the statement with SQLITE_INTERRUPT
    }

    // Clients' texts (a statement that must be one statement is a client's) are
    // prepared under these rules: no other database file is attached, detached or
    // written (ATTACH, DETACH and VACUUM INTO, which attaches its target), no PRAGMA
    // other than the reads of a table's description, and no function that reaches
    // files or loads code. The server's own statements are not limited.
    //
    // A text that holds a client's words (ExecRequest::clientText) reads no secret
    // column either, through a view as little as by itself; and it makes no trigger
    // and no temporary view: a trigger runs in the statements of the server's own
    // that fire it, and a temporary view of a table's name stands in that table's
    // place in the server's own statements that name it without its schema, where no
    // rule of a client's text holds. Unless it is the administrator's
    // (ExecRequest::administrator), it writes no row of the administrator's tables
    // and does not alter them (a rename would let another table take their place);
    // dropping one deletes its rows and is refused with them.
    static int authorize(void* self, int action, const char* a, const char* b, const char* database, const char*)
    {
        auto* d = static_cast<SqliteDriver*>(self);
        if (d->secretsHidden_) {
            const bool secret = action == SQLITE_READ && a && b && database && d->secret(database, a, b);
            if (secret || action == SQLITE_CREATE_TRIGGER || action == SQLITE_CREATE_TEMP_TRIGGER ||
                action == SQLITE_CREATE_TEMP_VIEW) {
                d->secretDenied_ = true;
                return SQLITE_DENY;
            }
            if (!d->administrator_) {
                const bool writes = action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
                // The table and its database: (a, database) for a write, (b, a) for ALTER TABLE.
                const char* table = writes ? a : action == SQLITE_ALTER_TABLE ? b : nullptr;
                const char* schema = writes ? database : a;
                if (table && schema && d->adminTable(schema, table)) {
                    d->adminTableDenied_ =
                        QString::fromUtf8(schema).toUpper() + u'.' + QString::fromUtf8(table).toUpper();
                    return SQLITE_DENY;
                }
            }
        }
        if (!d->clientText_)
            return SQLITE_OK;
        bool deny = false;
        switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH: deny = true; break;
        case SQLITE_PRAGMA: deny = !a || !harmlessPragma(a); break;
        case SQLITE_FUNCTION: deny = b && fileFunction(b); break;
        default: break;
        }
        d->denied_ = d->denied_ || deny;
        return deny ? SQLITE_DENY : SQLITE_OK;
    }

    bool secret(const char* database, const char* table, const char* column) const
    {
        for (const SecretColumn& c : secrets_)
            if (sqlite3_stricmp(database, c.schema.constData()) == 0 &&
                sqlite3_stricmp(table, c.table.constData()) == 0 && sqlite3_stricmp(column, c.column.constData()) == 0)
                return true;
        return false;
    }

    bool adminTable(const char* database, const char* table) const
    {
        for (const AdminTable& t : adminTables_)
            if (sqlite3_stricmp(database, t.schema.constData()) == 0 &&
                sqlite3_stricmp(table, t.table.constData()) == 0)
                return true;
        return false;
    }

    // Pragmas that only describe tables (also reached as pragma_table_info(...) in a
    // SELECT).
    static bool harmlessPragma(const char* name)
    {
        static const char* const names[] = {"table_info",  "table_xinfo",      "index_list",    "index_info",
                                            "index_xinfo", "foreign_key_list", "collation_list"};
        for (const char* n : names)
            if (sqlite3_stricmp(name, n) == 0)
                return true;
        return false;
    }

    // Functions of the engine and its usual extensions that read or write files or
    // load code.
    static bool fileFunction(const char* name)
    {
        static const char* const names[] = {"load_extension", "readfile",       "writefile",
                                            "edit",           "fts3_tokenizer", "lsmode",
                                            "zipfile",        "sqlar_compress", "sqlar_uncompress"};
        for (const char* n : names)
            if (sqlite3_stricmp(name, n) == 0)
                return true;
        return false;
    }

    // -- helpers ---------------------------------------------------------------
    [[noreturn]] void raise(const QString& sql) const
    {
        if (timedOut_ && sqlite3_errcode(db_) == SQLITE_INTERRUPT)
            throw EDatabaseError(statementTimeoutMessage(timeoutMs_), sql);
        if (secretsHidden_ && secretDenied_)
            throw EDatabaseError(textOf(PlatformText::ClientSqlNoRight), sql);
        if (secretsHidden_ && !adminTableDenied_.isEmpty())
            throw EDatabaseError(textOf(PlatformText::ClientSqlAdminTable).arg(adminTableDenied_), sql);
        if (clientText_ && denied_)
            throw EDatabaseError(textOf(PlatformText::ClientSqlRefused), sql);
        throw engineError(sql);
    }

    // The connection's last failure as the engine words it, with what it means to a
    // client (none when the text is the system's own: a function of ours refused).
    EDatabaseError engineError(const QString& sql, const QString& text = QString()) const
    {
        const QString msg = text.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db_)) : text;
        if (const auto failure = SqliteEngineFailure(sqlite3_extended_errcode(db_), msg))
            return EDatabaseError(msg, sql, *failure);
        return EDatabaseError(msg, sql);
    }

    // A client's text must be one statement: what SQLite leaves after the first
    // one may hold only blanks, ";" and comments.
    static bool onlyBlanksLeft(const char* p, const char* end)
    {
        while (p < end) {
            if (*p == ';' || std::isspace(static_cast<unsigned char>(*p))) {
                ++p;
            } else if (p + 1 < end && p[0] == '-' && p[1] == '-') {
                while (p < end && *p != '\n')
                    ++p;
            } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
                const char* close = std::strstr(p + 2, "*/");
                if (!close || close >= end)
                    return true;  // an unclosed comment runs to the end
                p = close + 2;
            } else {
                return false;
            }
        }
        return true;
    }

    // What the caller asked of the statement: one only, and when it only reads,
    // nothing that writes.
    void checkStatement(Stmt& st, const Connection::ExecRequest& req)
    {
        if (req.singleStatement && !st.blankTail())
            throw EDatabaseError(severalStatementsMessage(), req.originalSql);
        if (req.readOnly && !sqlite3_stmt_readonly(st.get()))
            throw EDatabaseError(readOnlyRefusalMessage(), req.originalSql);
    }

    void plain(const QString& sql)
    {
        attachFiles();
        ++statementsSent_;
        ++prepared_;
        if (observed())
            observe(sql.toUtf8());
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_free(err);
            throw engineError(sql, msg);
        }
    }

    // Prepares `sql` into st; with `keep`, takes the statement the connection keeps
    // for the text, or prepares it and keeps it (the least recently used one dropped
    // when the connection keeps as many as it may).
    void prepare(const QString& sql, Stmt& st, const QString& shownSql = {}, bool keep = false)
    {
        attachFiles();
        const QByteArray u = sql.toUtf8();
        ++statementsSent_;
        // A client's text is kept apart from the same text of the server's own: it was
        // prepared under the authorizer's rules.
        const char* whose = secretsHidden_ ? (administrator_ ? "a" : "p") : clientText_ ? "c" : "s";
        KeptStmt* k = keep ? keptFor(whose + u) : nullptr;
        if (k && k->stmt) {
            *st.addr() = k->stmt;
            st.keep(k);
            return;
        }
        const char* tail = nullptr;
        ++prepared_;
        if (sqlite3_prepare_v2(db_, u.constData(), int(u.size()), st.addr(), &tail) != SQLITE_OK) {
            if (k)
                dropKept(whose + u);
            raise(shownSql.isEmpty() ? sql : shownSql);
        }
        if (!st.get()) {
            if (k)
                dropKept(whose + u);
            throw EDatabaseError(textOf(PlatformText::EmptySql), shownSql.isEmpty() ? sql : shownSql);
        }
        st.setBlankTail(onlyBlanksLeft(tail, u.constData() + u.size()));
        if (k) {
            k->stmt = st.get();
            k->blankTail = st.blankTail();
            st.keep(k);
        }
    }

    // The kept slot of a text: the statement when it is kept and free, an empty new
    // slot (made the most recent) when it is not, nullptr when it runs now or
    // nothing is kept.
    KeptStmt* keptFor(const QByteArray& sql)
    {
        if (keptCapacity_ == 0)
            return nullptr;
        auto it = keptIndex_.find(sql);
        if (it != keptIndex_.end()) {
            if (it.value()->second.busy)
                return nullptr;
            kept_.splice(kept_.begin(), kept_, it.value());
            return &kept_.front().second;
        }
        // Room for one more: the least recently used free statements go.
        for (auto old = kept_.end(); size_t(keptIndex_.size()) >= size_t(keptCapacity_) && old != kept_.begin();) {
            --old;
            if (old->second.busy)
                continue;
            sqlite3_finalize(old->second.stmt);
            keptIndex_.remove(old->first);
            old = kept_.erase(old);
        }
        if (size_t(keptIndex_.size()) >= size_t(keptCapacity_))
            return nullptr;
        kept_.emplace_front(sql, KeptStmt{});
        keptIndex_.insert(sql, kept_.begin());
        return &kept_.front().second;
    }

    void dropKept(const QByteArray& sql)
    {
        auto it = keptIndex_.find(sql);
        if (it == keptIndex_.end())
            return;
        kept_.erase(it.value());
        keptIndex_.erase(it);
    }

    void stepDone(Stmt& st, const QString& shownSql)
    {
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) { }
        if (rc != SQLITE_DONE)
            raise(shownSql);
    }

    static void bindText(Stmt& st, int i, const QString& v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(st.get(), i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }

    static QString columnText(Stmt& st, int c)
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c)),
                                 sqlite3_column_bytes(st.get(), c));
    }

    void bindParams(Stmt& st, const Connection::ExecRequest& req, const EngineStep& step)
    {
        SentStatement sent;  // what the observer is given, when there is one
        // SQLite gives "?N" the index N (and a bare "?" the next one), so the index is
        // the parameter's number. Its name is not looked up: sqlite3_bind_parameter_name
        // walks the statement's list of names, which made binding quadratic.
        const int count = sqlite3_bind_parameter_count(st.get());
        for (int i = 1; i <= count; ++i) {
            const int n = i;
            if (!req.params || n < 1 || n > int(req.params->size()))
                throw EDatabaseError(textOf(PlatformText::ParamNotSet).arg(n), req.originalSql);
            BindValue b = toBindValue((*req.params)[size_t(n - 1)], n - 1);
            switch (b.kind) {
            case BindValue::Null: sqlite3_bind_null(st.get(), i); break;
            case BindValue::Int: sqlite3_bind_int64(st.get(), i, b.i); break;
            case BindValue::Double: sqlite3_bind_double(st.get(), i, b.d); break;
            case BindValue::Text:
                sqlite3_bind_text(st.get(), i, b.data.constData(), int(b.data.size()), SQLITE_TRANSIENT);
                break;
            case BindValue::Bytes:
                sqlite3_bind_blob(st.get(), i, b.data.constData(), int(b.data.size()), SQLITE_TRANSIENT);
                break;
            }
            if (observed())
                sent.values.push_back(std::move(b));
        }
        if (observed()) {
            sent.sql = step.sql.toUtf8();
            observe(sent);
        }
    }

    void runStep(const EngineStep& step, const Connection::ExecRequest& req, bool inTransaction, bool last,
                 Connection::ExecResult& out)
    {
        if (step.readsCatalog && !catalogChecked_) {
            refreshCatalog();
            // Inside a transaction (which holds the write lock: no other connection
            // changes the schema meanwhile) the catalogue stays fresh until a
            // statement of this one writes.
            catalogChecked_ = inTransaction;
        }
        // A client's text is prepared (and prepared again, should the engine need to
        // while it runs) under the authorizer's rules.
        struct ClientText {
            SqliteDriver& d;
            ClientText(SqliteDriver& driver, const Connection::ExecRequest& r) : d(driver)
            {
                d.clientText_ = r.singleStatement || r.clientText;
                d.secretsHidden_ = r.clientText;
                d.administrator_ = r.administrator;
                d.denied_ = d.secretDenied_ = false;
                d.adminTableDenied_.clear();
            }
            ~ClientText() { d.clientText_ = d.secretsHidden_ = d.administrator_ = false; }
        } clientText{*this, req};
        switch (step.kind) {
        case EngineStep::Kind::OnCommitDelete: onCommitDelete_.insert(step.table); return;
        case EngineStep::Kind::CreateTableAs: {
            if (req.readOnly)
                throw EDatabaseError(readOnlyRefusalMessage(), req.originalSql);
            endSnapshot();
            Stmt sel;
            prepare(step.sql, sel, req.originalSql);
            QStringList cols;
            const int n = sqlite3_column_count(sel.get());
            for (int c = 0; c < n; ++c) {
                const char* decl = sqlite3_column_decltype(sel.get(), c);
                cols << QStringLiteral("\"%1\" %2")
                            .arg(db2ColumnName(QString::fromUtf8(sqlite3_column_name(sel.get(), c))),
                                 decl ? QString::fromUtf8(decl) : QString());
            }
            Stmt create;
            const QString createSql = QStringLiteral("CREATE TABLE ") + step.table + QStringLiteral(" (") +
                                      cols.join(QStringLiteral(", ")) + u')';
            prepare(createSql, create, req.originalSql);
            if (observed())
                observe(createSql.toUtf8());
            stepDone(create, req.originalSql);
            batchVersions_.clear();
            out.rowsAffected = 0;
            return;
        }
        case EngineStep::Kind::Sql: break;
        }
        Stmt st;
        prepare(step.sql, st, req.originalSql, true);
        checkStatement(st, req);
        if (!sqlite3_stmt_readonly(st.get())) {
            endSnapshot();  // a write commits as it did outside the batch
            catalogChecked_ = false;
            batchVersions_.clear();
        }
        bindParams(st, req, step);
        const int ncol = sqlite3_column_count(st.get());
        if (ncol > 0 && last) {
            fetch(st, req, out);
            return;
        }
        stepDone(st, req.originalSql);
        out.rowsAffected = ncol > 0 ? -1 : sqlite3_changes(db_);
        out.hasRows = false;
    }

    void fetch(Stmt& st, const Connection::ExecRequest& req, Connection::ExecResult& out)
    {
        sqlite3_stmt* s = st.get();
        // The first step comes before the columns are described: a statement prepared
        // before another connection changed the tables it reads is prepared again by
        // it, and only then has the columns the tables have now.
        const int first = sqlite3_step(s);
        if (first != SQLITE_ROW && first != SQLITE_DONE)
            raise(req.originalSql);
        const int ncol = sqlite3_column_count(s);
        KeptStmt* k = st.kept();
        const int prepared = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (k && k->columnsPrepared == prepared && k->columnsBCD == req.enableBCD &&
            k->columns.size() == size_t(ncol)) {
            out.columns = k->columns;
            fetchRows(s, first, req, k->columnKinds, out);
            return;
        }
        out.columns.clear();
        out.columns.reserve(size_t(ncol));
        std::vector<uint8_t> kind(static_cast<size_t>(ncol));  // 0 any, 1 date, 2 fixed char, 3 bytes
        for (int c = 0; c < ncol; ++c) {
            ColumnDesc d;
            d.name = db2ColumnName(QString::fromUtf8(sqlite3_column_name(s, c)));
            const char* decl = sqlite3_column_decltype(s, c);
            const DeclaredType t = declaredFieldType(decl ? QString::fromUtf8(decl) : QString(), req.enableBCD);
            d.type = t.type;
            d.size = t.size;
            d.precision = t.precision;
            if (const char* tab = sqlite3_column_table_name(s, c)) {
                const char* dbn = sqlite3_column_database_name(s, c);
                d.baseSchema = QString::fromUtf8(dbn ? dbn : "").toUpper();
                if (d.baseSchema == u"MAIN")
                    d.baseSchema.clear();
                d.baseTable = QString::fromUtf8(tab).toUpper();
                d.baseColumn = QString::fromUtf8(sqlite3_column_origin_name(s, c)).toUpper();
                int notNull = 0, pk = 0;
                if (sqlite3_table_column_metadata(db_, dbn, tab, sqlite3_column_origin_name(s, c), nullptr, nullptr,
                                                  &notNull, &pk, nullptr) == SQLITE_OK)
                    d.notNull = notNull || pk;
            }
            kind[size_t(c)] = isDateFieldType(d.type)     ? 1
                              : d.type == ftFixedChar     ? 2
                              : isBinaryFieldType(d.type) ? 3
                                                          : 0;
            out.columns.push_back(std::move(d));
        }
        if (k) {
            k->columns = out.columns;
            k->columnKinds = kind;
            k->columnsPrepared = prepared;
            k->columnsBCD = req.enableBCD;
        }
        fetchRows(s, first, req, kind, out);
    }

    // The rows of a statement whose columns are described in `out`, from the first
    // step's outcome on.
    void fetchRows(sqlite3_stmt* s, int first, const Connection::ExecRequest& req, const std::vector<uint8_t>& kind,
                   Connection::ExecResult& out)
    {
        const int ncol = int(kind.size());
        auto rows = makeRows(ncol + req.extraColumns);
        std::string pad;
        // The last date text of each date column with its day: a result's dates repeat
        // (the validity dates of current rows, a survey's date), and the day of a text
        // like the one before it is not worked out again.
        struct LastDate {
            char text[10];
            TDateTime day;
            bool known = false;
        };
        std::vector<LastDate> lastDates(static_cast<size_t>(ncol));
        int rc;
        for (rc = first; rc == SQLITE_ROW; rc = sqlite3_step(s)) {
            RowStore::RowWriter row = rows->appendRowWriter();
            for (int c = 0; c < ncol; ++c) {
                // The column's value is looked up once; its type and contents are read
                // from it (the column_* calls each look the column up again). Safe here:
                // the connection has no mutex of its own and one thread holds it.
                sqlite3_value* v = sqlite3_column_value(s, c);
                switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER: row.setInt(c, sqlite3_value_int64(v)); break;
                case SQLITE_FLOAT: row.setDouble(c, sqlite3_value_double(v)); break;
                case SQLITE_TEXT: {
                    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                    if (!p)
                        throw EDatabaseError(QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM)), req.originalSql,
                                             EngineFailure{DbFailure::Other});
                    const int len = sqlite3_value_bytes(v);
                    const uint8_t k = kind[size_t(c)];
                    if (k == 1) {
                        LastDate& last = lastDates[size_t(c)];
                        if (len == int(sizeof last.text) && last.known &&
                            std::memcmp(last.text, p, sizeof last.text) == 0) {
                            row.setDate(c, last.day);
                            break;
                        }
                        TDateTime d;
                        if (dbdate::parseIso(p, len, d)) {
                            if (len == int(sizeof last.text)) {
                                std::memcpy(last.text, p, sizeof last.text);
                                last.day = d;
                                last.known = true;
                            }
                            row.setDate(c, d);
                            break;
                        }
                    } else if (k == 2) {
                        // CHAR(n) reads back blank-padded, as DB2 keeps it.
                        int chars = 0;
                        for (int b = 0; b < len; ++b)
                            if ((uint8_t(p[b]) & 0xC0) != 0x80)
                                ++chars;
                        const int want = out.columns[size_t(c)].size;
                        if (chars < want) {
                            pad.assign(p, size_t(len));
                            pad.append(size_t(want - chars), ' ');
                            row.setUtf8(c, pad.data(), int(pad.size()));
                            break;
                        }
                    } else if (k == 3) {
                        row.setBytes(c, p, len);
                        break;
                    }
                    row.setUtf8(c, p, len);
                    break;
                }
                case SQLITE_BLOB: {
                    const char* p = static_cast<const char*>(sqlite3_value_blob(v));
                    row.setBytes(c, p, sqlite3_value_bytes(v));
                    break;
                }
                default: break;
                }
            }
        }
        if (rc != SQLITE_DONE)
            raise(req.originalSql);
        out.rows = std::move(rows);
        out.hasRows = true;
        out.rowsAffected = -1;
    }

    void clearOnCommitTables()
    {
        if (onCommitDelete_.isEmpty() || !db_)
            return;
        for (auto it = onCommitDelete_.begin(); it != onCommitDelete_.end();) {
            const QByteArray sql = ("DELETE FROM " + *it).toUtf8();
            observe(sql);
            if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                it = onCommitDelete_.erase(it);  // dropped meanwhile
            else
                ++it;
        }
    }

    // -- the schema files of an idle connection ---------------------------------------
    // A connection idle for long (Connection::releaseFiles) gives its schema files back:
    // the descriptors of each file and of its write-ahead log, and the engine's parsed
    // schema and pages of each (ten descriptors and about 240 KB a session), and
    // attaches them again before its next statement (5-14 ms, most of it the engine
    // parsing the files' schemas again). Names without a schema are looked
    // for in the attached databases in the order they were attached, so the databases
    // attached after the files (SESSION, with the session's tables and their rows, and
    // SYSCAT) are not left before them: their pages are copied into a database in
    // memory meanwhile (the engine's backup) and copied back after the files. Nothing
    // is given back inside a transaction or a batch's read transaction, nor while a
    // statement runs.
    void detachFiles() noexcept
    {
        if (!db_ || parked_ || attachedFiles_ == 0 || !sqlite3_get_autocommit(db_) || snapshot_)
            return;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
            if (sqlite3_stmt_busy(s))
                return;
        sqlite3* park = nullptr;
        if (sqlite3_open_v2(":memory:", &park, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            sqlite3_close_v2(park);
            return;
        }
        sqlite3_db_config(park, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0);
        bool copied =
            sqlite3_exec(park, "ATTACH DATABASE ':memory:' AS SYSCAT", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const char* name : kParkedDatabases)
            copied = copied && copyDatabase(park, std::strcmp(name, "SESSION") == 0 ? "main" : name, db_, name);
        if (!copied) {
            sqlite3_close_v2(park);
            return;
        }
        // The last attached first; a file that cannot go stays, with those before it,
        // in their order, and the others come back after it.
        if (sqlite3_exec(db_, "DETACH DATABASE SYSCAT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(park);
            return;
        }
        if (sqlite3_exec(db_, "DETACH DATABASE SESSION", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // SYSCAT back from its copy; SESSION stays where it was.
            const bool back =
                sqlite3_exec(db_, "ATTACH DATABASE ':memory:' AS SYSCAT", nullptr, nullptr, nullptr) == SQLITE_OK &&
                copyDatabase(db_, "SYSCAT", park, "SYSCAT");
            sqlite3_close_v2(park);
            if (!back)
                qWarning("zuvo: the catalogue of an idle connection could not be attached again");
            return;
        }
        parked_ = park;
        while (attachedFiles_ > 0) {
            const QByteArray sql = "DETACH DATABASE " + schemas_.at(attachedFiles_ - 1).toUtf8();
            if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                break;
            --attachedFiles_;
        }
        schemaNames_.clear();
        decimalColumns_.clear();
    }

    // Attaches the schema files an idle connection gave back, then the session's own
    // databases after them; raises EDatabaseError when a file cannot be attached (the
    // next statement tries again).
    void attachFiles()
    {
        if (!parked_)
            return;
        const bool clientText = std::exchange(clientText_, false);  // the server's own statements
        struct Restore {
            bool& flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{clientText_, clientText};
        while (attachedFiles_ < int(schemas_.size())) {
            const QString& schema = schemas_.at(attachedFiles_);
            const QByteArray attach = "ATTACH DATABASE ?1 AS " + schema.toUtf8();
            sqlite3_stmt* st = nullptr;
            const QByteArray file = schemaFiles_.at(attachedFiles_).toUtf8();
            int rc = sqlite3_prepare_v2(db_, attach.constData(), -1, &st, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(st, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
                rc = sqlite3_step(st);
            }
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE && rc != SQLITE_OK)
                raise(QString::fromUtf8(attach));
            ++attachedFiles_;
            const QByteArray sync = "PRAGMA " + schema.toUtf8() + ".synchronous = NORMAL";
            sqlite3_exec(db_, sync.constData(), nullptr, nullptr, nullptr);
            setPageCache(schema.toUtf8());
        }
        for (const char* name : kParkedDatabases) {
            const QByteArray attach = QByteArray("ATTACH DATABASE '") +
                                      (std::strcmp(name, "SESSION") == 0 ? "" : ":memory:") + "' AS " + name;
            if (sqlite3_exec(db_, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                raise(QString::fromUtf8(attach));
            if (!copyDatabase(db_, name, parked_, std::strcmp(name, "SESSION") == 0 ? "main" : name))
                raise(QString::fromUtf8(attach));
            if (std::strcmp(name, "SESSION") == 0)
                setPageCache("SESSION");
        }
        sqlite3_close_v2(parked_);
        parked_ = nullptr;
    }

    // The pages of an attached database the connection keeps in memory
    // (ConnectionParams::pageCacheKiB; 0 leaves the engine's own size). A document reads
    // the same tables statement after statement: with the engine's 2 MB the pages of a
    // register of 10,000 structures were read from the file again by each of them.
    void setPageCache(const QByteArray& schema)
    {
        if (pageCacheKiB_ <= 0)
            return;
        const QByteArray sql = "PRAGMA " + schema + ".cache_size = -" + QByteArray::number(pageCacheKiB_);
        sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
    }

    // Copies every page of database `fromName` of `from` over database `toName` of `to`.
    static bool copyDatabase(sqlite3* to, const char* toName, sqlite3* from, const char* fromName)
    {
        sqlite3_backup* b = sqlite3_backup_init(to, toName, from, fromName);
        if (!b)
            return false;
        const int rc = sqlite3_backup_step(b, -1);
        return sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
    }

    // The databases attached after the schema files, in their order.
    static constexpr const char* kParkedDatabases[] = {"SESSION", "SYSCAT"};

    // -- the DB2 catalogue ---------------------------------------------------------
    // The schema version of each schema file, as this connection sees them now.
    std::vector<int64_t> schemaVersions()
    {
        std::vector<int64_t> out;
        out.reserve(size_t(schemas_.size()));
        for (const QString& s : schemas_) {
            Stmt st;
            prepare("PRAGMA " + s + ".schema_version", st, {}, true);
            if (sqlite3_step(st.get()) != SQLITE_ROW)
                raise({});
            out.push_back(sqlite3_column_int64(st.get(), 0));
        }
        return out;
    }

    // The catalogue views read the copy of the schema versions this connection sees;
    // outside a transaction what it sees is committed, and the copy is shared.
    void refreshCatalog()
    {
        std::vector<int64_t> versions = schemaVersions();
        if (catalog_.current && catalog_.current->versions == versions)
            return;
        catalog_.current.reset();
        // A batch's read transaction holds no changes of its own.
        const bool shared = sqlite3_get_autocommit(db_) != 0 || snapshot_;
        catalog_.current =
            sqlite_catalog::catalogFor(catalogKey_, versions, shared, [&] { return readCatalog(versions); });
        catalogOwn_ = !shared;
    }

    // A catalogue read inside a transaction may hold the transaction's own changes of
    // the schema: once it ends, the schema versions it was read at may come again with
    // other changes (a rollback takes them back), so it is not used any more.
    void transactionEnded()
    {
        if (catalogOwn_)
            catalog_.current.reset();
        catalogOwn_ = false;
    }

    std::shared_ptr<sqlite_catalog::Catalog> readCatalog(const std::vector<int64_t>& versions)
    {
        using sqlite_catalog::Cell;
        auto cat = std::make_shared<sqlite_catalog::Catalog>();
        cat->versions = versions;
        for (const QString& schema : schemas_) {
            Stmt tabs;
            prepare("SELECT name, type FROM " + schema +
                        ".sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%' ORDER BY name",
                    tabs);
            int rc;
            while ((rc = sqlite3_step(tabs.get())) == SQLITE_ROW) {
                const QString table = columnText(tabs, 0);
                const bool view = columnText(tabs, 1) == u"view";
                const int ncols = catalogColumns(schema, table, *cat);
                cat->tables.add({Cell::string(schema), Cell::string(table.toUpper()),
                                 Cell::string(view ? QStringLiteral("V") : QStringLiteral("T")), Cell::integer(ncols),
                                 Cell::null()},
                                1);
                if (!view)
                    catalogReferences(schema, table, *cat);
            }
            if (rc != SQLITE_DONE)
                raise({});
        }
        return cat;
    }

    int catalogColumns(const QString& schema, const QString& table, sqlite_catalog::Catalog& cat)
    {
        using sqlite_catalog::Cell;
        Stmt cols;
        prepare("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1, ?2) ORDER BY cid", cols,
                {}, true);
        bindText(cols, 1, table);
        bindText(cols, 2, schema);
        int n = 0;
        int rc;
        while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW) {
            int length = 0, scale = 0;
            const QString typeName = catalogTypeName(columnText(cols, 2), length, scale);
            const int pk = sqlite3_column_int(cols.get(), 5);
            cat.columns.add(
                {Cell::string(schema), Cell::string(table.toUpper()), Cell::string(columnText(cols, 1).toUpper()),
                 Cell::integer(sqlite3_column_int(cols.get(), 0)), Cell::string(QStringLiteral("SYSIBM")),
                 Cell::string(typeName), Cell::integer(length), Cell::integer(scale),
                 sqlite3_column_type(cols.get(), 4) == SQLITE_NULL ? Cell::null() : Cell::string(columnText(cols, 4)),
                 Cell::string(sqlite3_column_int(cols.get(), 3) || pk ? QStringLiteral("N") : QStringLiteral("Y")),
                 pk > 0 ? Cell::integer(pk) : Cell::null(), Cell::null()},
                1);
            ++n;
        }
        if (rc != SQLITE_DONE)
            raise({});
        return n;
    }

    static QString nameSlots(const QStringList& names)
    {
        QString s;
        for (const QString& n : names)
            s += u' ' + n.leftJustified(19, u' ', true);
        return s;
    }

    static QString ruleLetter(const QString& action, bool update)
    {
        const QString a = action.toUpper();
        if (a == u"RESTRICT")
            return QStringLiteral("R");
        if (!update && a == u"CASCADE")
            return QStringLiteral("C");
        if (!update && a == u"SET NULL")
            return QStringLiteral("N");
        return QStringLiteral("A");
    }

    void catalogReferences(const QString& schema, const QString& table, sqlite_catalog::Catalog& cat)
    {
        Stmt fks;
        prepare(
            "SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete FROM pragma_foreign_key_list(?1, ?2) "
            "ORDER BY id, seq",
            fks, {}, true);
        bindText(fks, 1, table);
        bindText(fks, 2, schema);
        struct Fk {
            QString refTable, onUpdate, onDelete;
            QStringList from, to;
        };
        std::vector<std::pair<int, Fk>> list;
        while (sqlite3_step(fks.get()) == SQLITE_ROW) {
            const int id = sqlite3_column_int(fks.get(), 0);
            if (list.empty() || list.back().first != id) {
                Fk f;
                f.refTable = columnText(fks, 2).toUpper();
                f.onUpdate = columnText(fks, 5);
                f.onDelete = columnText(fks, 6);
                list.emplace_back(id, f);
            }
            list.back().second.from << columnText(fks, 3).toUpper();
            if (sqlite3_column_type(fks.get(), 4) != SQLITE_NULL)
                list.back().second.to << columnText(fks, 4).toUpper();
        }
        // Declaration order (the engine lists the last declared first).
        std::reverse(list.begin(), list.end());
        for (auto& [id, f] : list) {
            if (f.to.isEmpty())
                f.to = primaryKey(schema, f.refTable);
            using sqlite_catalog::Cell;
            cat.references.add({Cell::string(table.toUpper() + u'_' + f.from.join(u'_') + QStringLiteral("_FKEY")),
                                Cell::string(schema), Cell::string(table.toUpper()),
                                Cell::string(f.refTable + QStringLiteral("_PKEY")), Cell::string(schema),
                                Cell::string(f.refTable), Cell::integer(f.from.size()),
                                Cell::string(ruleLetter(f.onDelete, false)), Cell::string(ruleLetter(f.onUpdate, true)),
                                Cell::string(nameSlots(f.from)), Cell::string(nameSlots(f.to))},
                               2);
        }
    }

    int timeoutMs_ = 0;
    int keptCapacity_ = 0;
    int pageCacheKiB_ = 0;
    KeptList kept_;
    QHash<QByteArray, KeptList::iterator> keptIndex_;
    uint64_t prepared_ = 0;
    // The catalogue was found fresh in the open transaction and nothing wrote since.
    bool catalogChecked_ = false;
    // The catalogue the views read, and the data folder and schemas it is shared by.
    sqlite_catalog::Source catalog_;
    QString catalogKey_;
    bool catalogOwn_ = false;  // read inside a transaction, for this connection alone
    // The tables and views of each schema file (upper case) at one version of its schema.
    struct SchemaNames {
        int64_t version = -1;
        QSet<QString> tables;
    };
    QHash<QString, SchemaNames> schemaNames_;
    struct DecimalColumns {
        int64_t version = -1;
        QHash<QString, int> columns;
    };
    QHash<QString, DecimalColumns> decimalColumns_;  // by SCHEMA.TABLE
    bool schemaBatch_ = false;
    bool snapshot_ = false;                  // the batch's read transaction is open
    QHash<QString, int64_t> batchVersions_;  // read in the open batch
    bool timedOut_ = false;
    bool clientText_ = false;     // a client's text is being prepared or run (authorize)
    bool denied_ = false;         // the authorizer refused something of that text
    bool secretsHidden_ = false;  // ... and it holds a client's words: no secret column is read
    bool secretDenied_ = false;   // the authorizer refused a secret column
    bool administrator_ = false;  // ... and it is the administrator's (writes the administrator's tables)
    QString adminTableDenied_;    // the administrator's table ("SCHEMA.TABLE") the authorizer refused to write
    struct SecretColumn {
        QByteArray schema, table, column;
    };
    std::vector<SecretColumn> secrets_;  // ConnectionParams::secretColumns
    struct AdminTable {
        QByteArray schema, table;
    };
    std::vector<AdminTable> adminTables_;  // ConnectionParams::adminTables
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    sqlite3* db_ = nullptr;
    QStringList schemas_;
    QStringList schemaFiles_;    // the file of each schema
    int attachedFiles_ = 0;      // the schema files attached now: the first ones, in their order
    sqlite3* parked_ = nullptr;  // SESSION and SYSCAT while the files are away (detachFiles)
    QSet<QString> onCommitDelete_;
};

// DB2's catalogue name, length and scale of a declared type.
QString catalogTypeName(const QString& decl, int& length, int& scale)
{
    const DeclaredType d = declaredFieldType(decl, true);
    length = 0;
    scale = 0;
    switch (d.type) {
    case ftInteger: length = 4; return QStringLiteral("INTEGER");
    case ftSmallint: length = 2; return QStringLiteral("SMALLINT");
    case ftLargeint: length = 8; return QStringLiteral("BIGINT");
    case ftBCD:
    case ftFMTBcd:
        length = d.precision;
        scale = d.scale;
        return QStringLiteral("DECIMAL");
    case ftFloat: length = 8; return QStringLiteral("DOUBLE");
    case ftString: length = d.size; return QStringLiteral("VARCHAR");
    case ftFixedChar: length = d.size; return QStringLiteral("CHARACTER");
    case ftBytes: length = d.size; return QStringLiteral("CHARACTER");
    case ftVarBytes: length = d.size; return QStringLiteral("VARCHAR");
    case ftDate: length = 4; return QStringLiteral("DATE");
    case ftTime: length = 3; return QStringLiteral("TIME");
    case ftDateTime:
        length = 10;
        scale = 6;
        return QStringLiteral("TIMESTAMP");
    case ftBlob: length = 1048576; return QStringLiteral("BLOB");
    case ftMemo: length = 1048576; return QStringLiteral("CLOB");
    case ftBoolean: length = 2; return QStringLiteral("SMALLINT");
    default: return decl.toUpper();
    }
}

}  // namespace

std::unique_ptr<DbDriver> makeSqliteDriver()
{
    return std::make_unique<SqliteDriver>();
}
