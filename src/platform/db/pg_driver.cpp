// The server engine: one PostgreSQL database whose schemas are the system's
// schemas; SESSION tables are the session's temporary tables. Results are read in
// text form and stored in the compact row store.
//
// DB2 keeps a transaction usable after a failed statement, PostgreSQL aborts it; so
// inside a transaction every statement runs under a savepoint that a failure rolls
// back to, and the transaction goes on as DB2's would.
//
// A read outside a transaction runs in a read-only transaction of its own, sent in
// one pipeline (BEGIN READ ONLY, the statement, COMMIT): one round trip, not three.
//
// A statement that reads or writes rows and comes back is kept prepared on the server
// under a name of its own (the connection's statement cache, at most
// ConnectionParams::statementCacheSize of them, the least recently used deallocated):
// its first run is parsed and planned as an unnamed statement, its second is prepared
// in the pipeline that runs it, the later ones are only bound and run. A text run once
// (literal values in it) never takes a place, nor does DDL or transaction control.
//
// Nor does a text with parameters that reads one of the tables whose rows a statement
// reads in numbers that vary from run to run (ConnectionParams::valuePlannedTables,
// the users' selections): the server plans a kept statement for its values at its
// first five runs, then may plan it once for any values (a generic plan) if that plan
// looks no dearer, and it looks again whenever the statistics of a table it reads
// change, whoever changed them. A generic plan knows neither how many structures the
// selection holds nor how many rows a date keeps: after another session's ANALYZE of
// the selections the score statement of 10,000 structures took 9-15 s instead of
// 1.1-1.4 s. Run unnamed, such a text is planned for its values at every run, at the
// cost of its parse (a few milliseconds against the hundreds of its run).
// The server keeps a prepared statement whatever becomes of the transaction it was
// prepared in, and deallocates none of ours by itself; what it says of a kept
// statement that no longer fits the tables (a table made anew with other columns, a
// parameter whose type it inferred from a column that changed, the statement gone) is
// not the caller's answer: the statement is dropped and the whole request runs again,
// everything unnamed, as a new text would.
//
// Not every such change makes the server refuse a kept statement: a parameter keeps
// the type the server inferred from its column when the statement was prepared, and a
// value bound to it is converted to that type first, silently when the conversion
// exists ("007" for a column made VARCHAR from INTEGER is stored "7"). So every change
// of the schema made through a connection of the process (CREATE, ALTER, DROP or
// RENAME of a table or view; indexes change no type) is told to the others: a
// connection that finds changes it has not seen forgets, before it runs its next
// statement, the kept statements whose text names a table changed (all of them for a
// change of anything else, or when it missed too many). A change made inside a
// transaction is told again when the transaction ends, for the other connections see
// it only then. A session table declared anew, dropped or altered is the connection's
// own and told to no other. A change made by another client of the database is not
// told: only the failures above catch it.
#include "platform/db/client_errors.h"
#include "platform/db/driver.h"

#include "platform/db/dbdate.h"
#include "platform/db/pg_script.h"
#include "platform/db/sqllexer.h"
#include "platform/texts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Type OIDs of the built-in types (pg_type.h).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kUnknown = 705,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
    kTextArray = 1009,
};

class Result {
public:
    explicit Result(PGresult* r = nullptr) : r_(r) { }
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) { }
    Result& operator=(Result&& o) noexcept
    {
        std::swap(r_, o.r_);
        return *this;
    }
    PGresult* get() const { return r_; }
    PGresult* release() { return std::exchange(r_, nullptr); }
    ExecStatusType status() const { return PQresultStatus(r_); }

private:
    PGresult* r_;
};

// A kept statement's run failed in a way a new statement of the same text might not:
// the request runs again without kept statements.
struct StaleStatement { };

// The changes of the schema made through the connections of the process (see the
// top): the tables changed lately (lower case; empty: anything may have changed), each
// with its number in the count of changes.
struct SchemaChanges {
    std::mutex lock;
    std::deque<std::pair<uint64_t, QByteArray>> recent;
    static constexpr size_t kRecent = 256;
};
SchemaChanges& schemaChanges()
{
    static SchemaChanges changes;
    return changes;
}
// The count of changes, read without the lock by every request.
std::atomic<uint64_t> g_schemaChangeCount{0};

void tellSchemaChange(const QByteArray& table)
{
    SchemaChanges& c = schemaChanges();
    std::lock_guard<std::mutex> guard(c.lock);
    c.recent.emplace_back(g_schemaChangeCount.load() + 1, table);
    if (c.recent.size() > SchemaChanges::kRecent)
        c.recent.pop_front();
    ++g_schemaChangeCount;
}

struct ColumnInfo {
    QString schema, table, column;
    QString typeName;
    bool notNull = false;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Exact decimal text to value x 10000 (false when it does not fit).
bool parseCurrency(const char* s, int len, int64_t& raw)
{
    bool neg = false;
    int i = 0;
    if (i < len && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    __int128 v = 0;
    int frac = -1;
    for (; i < len; ++i) {
        if (s[i] == '.') {
            frac = 0;
            continue;
        }
        if (s[i] < '0' || s[i] > '9')
            return false;
        if (frac >= 0) {
            if (frac == 4) {
                if (s[i] >= '5')
                    v += 1;  // round half away (scale > 4 does not reach here)
                break;
            }
            ++frac;
        }
        v = v * 10 + (s[i] - '0');
        if (v > (__int128(1) << 62))
            return false;
    }
    for (int k = frac < 0 ? 0 : frac; k < 4; ++k)
        v *= 10;
    raw = int64_t(neg ? -v : v);
    return true;
}

// Whether a clients' role and its functions are as the setup left them (see
// PgDriver::runClientText): $1 the role, $2 the secret columns, $3 the work schemas, $4
// and $5 its functions, $6 the tables it may not write.
#define ZUVO_CLIENT_SQL_CHECK                                                                                          \
    "SELECT (SELECT pg_catalog.count(*) FROM pg_catalog.pg_proc p WHERE p.oid IN "                                     \
    "(pg_catalog.to_regprocedure($4::pg_catalog.text), pg_catalog.to_regprocedure($5::pg_catalog.text)) "              \
    "AND p.prosecdef AND p.proconfig IS NULL AND p.proowner = r.oid) = 2 "                                             \
    "AND NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls) "                  \
    "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m WHERE m.member = r.oid) "                              \
    "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace n WHERE n.nspname <> ALL ($3::pg_catalog.text[]) "          \
    "AND pg_catalog.has_schema_privilege(r.oid, n.oid, 'CREATE')) "                                                    \
    "AND NOT pg_catalog.has_database_privilege(r.oid, pg_catalog.current_database(), 'TEMPORARY') "                    \
    "AND NOT EXISTS (SELECT 1 FROM pg_catalog.unnest($2::pg_catalog.text[]) c(name) "                                  \
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = pg_catalog.to_regclass(pg_catalog.split_part(c.name, '.', 1) "     \
    "|| '.' || pg_catalog.split_part(c.name, '.', 2)) AND a.attname = pg_catalog.split_part(c.name, '.', 3) "          \
    "AND NOT a.attisdropped WHERE pg_catalog.has_column_privilege(r.oid, a.attrelid, a.attnum, 'SELECT')) "            \
    "AND NOT EXISTS (SELECT 1 FROM pg_catalog.unnest($6::pg_catalog.text[]) w(name) "                                  \
    "WHERE pg_catalog.has_any_column_privilege(r.oid, pg_catalog.to_regclass(w.name), 'INSERT, UPDATE') "              \
    "OR pg_catalog.has_table_privilege(r.oid, pg_catalog.to_regclass(w.name), 'DELETE, TRUNCATE')) "                   \
    "FROM pg_catalog.pg_roles r WHERE r.rolname = $1"

class PgDriver final : public DbDriver {
public:
    ~PgDriver() override { close(); }

    void open(const ConnectionParams& p) override
    {
        close();
        if (p.conninfo.trimmed().isEmpty())
            throw EDatabaseError(textOf(PlatformText::NoPgConnectionString));
        makePool(p);
        keptCapacity_ = std::max(0, p.statementCacheSize);
        valuePlanned_.clear();
        for (const QString& table : p.valuePlannedTables)
            valuePlanned_.insert(table.section(u'.', -1).toUpper());
        conn_ = PQconnectdb(p.conninfo.toUtf8().constData());
        if (PQstatus(conn_) != CONNECTION_OK) {
            const QString msg = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
            close();
            throw EDatabaseError(msg, QString(), EngineFailure{DbFailure::ConnectionFailed});
        }
        try {
            // No JIT compiling: the server compiles a statement whose estimated cost passes
            // jit_above_cost for every run, prepared or not, and the documents' statements
            // over a selection (estimated at one row a structure, with their correlated
            // subqueries) pass it while they run in a fraction of a second: the score
            // statement's defects of 10,000 structures took 240-300 ms with JIT, 120 ms
            // of it compiling, and 150-170 ms without.
            timeoutMs_ = std::max(0, p.statementTimeoutMs);
            settings_ = {"SET client_encoding = 'UTF8'",
                         "SET DateStyle = 'ISO, YMD'",
                         "SET IntervalStyle = 'iso_8601'",
                         "SET client_min_messages = warning",
                         "SET jit = off",
                         "SET statement_timeout = " + QByteArray::number(timeoutMs_)};
            plain(settings_.join("; ").constData());
            prepareDatabase(p.schemas);
            // A table named without a schema is looked for in IPI0 last, as the embedded
            // engine finds it in its first attached schema: the user tables the system
            // names without a prefix (I_PREF_REGWORKS, I_PREF_ECONOMICS) live there.
            settings_.push_back("SET search_path = \"$user\", public, ipi0");
            plain(settings_.back().constData());
            clientSql_ = ClientSqlSetup(p);
        } catch (...) {
            close();
            throw;
        }
    }

    void close() override
    {
        if (conn_) {
            PQfinish(conn_);
            conn_ = nullptr;
        }
        columnInfo_.clear();
        typeTexts_.clear();
        descriptions_.clear();
        primaryKeys_.clear();
        broken_ = false;
        // The server's session has gone, and its prepared statements with it.
        kept_.clear();
        keptIndex_.clear();
        unprepare_.clear();
        texts_.clear();
        oldTexts_.clear();
        steps_ = 0;
        schemaSeen_ = g_schemaChangeCount.load();
        changedInTransaction_.clear();
    }

    uint64_t statementsPrepared() const override { return prepared_; }
    size_t statementsKept() const override { return size_t(keptIndex_.size()); }

    bool isOpen() const override { return conn_ && !broken_; }

    void begin() override { plain("BEGIN"); }
    void commit() override
    {
        const TransactionEnd end(*this);
        Result r(send("COMMIT"));
        check(r, QStringLiteral("COMMIT"));
        // A transaction the server had to abort commits as a rollback.
        if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw EDatabaseError(textOf(PlatformText::TransactionAborted), QStringLiteral("COMMIT"));
    }
    void rollback() override
    {
        const TransactionEnd end(*this);
        plain("ROLLBACK");
    }
    void savepointStep(const QString& sql) override
    {
        plain(sql);
        // What the connection prepared after a change of the schema that is now undone
        // was typed by that change.
        if (sql.startsWith(QLatin1String("ROLLBACK")))
            for (const QByteArray& table : changedInTransaction_)
                forgetKeptNaming(table);
    }

    void run(const std::vector<EngineStep>& steps, const Connection::ExecRequest& req, bool inTransaction,
             Connection::ExecResult& out) override
    {
        if (req.clientText) {
            runClientText(steps, req, inTransaction, out);
            return;
        }
        try {
            runSteps(steps, req, inTransaction, true, out);
        } catch (const StaleStatement&) {
            // Everything the request did was undone with its failure: it runs again
            // as new texts run.
            out = Connection::ExecResult();
            runSteps(steps, req, inTransaction, false, out);
        }
    }

    // Reads outside a transaction, all in one read-only transaction sent in one pipeline.
    void runReads(const std::vector<Read>& reads) override
    {
        for (const Read& r : reads)
            if (r.req->clientText || !r.req->readOnly) {
                DbDriver::runReads(reads);
                return;
            }
        try {
            catchUpWithSchema();
            const TransactionEnd end(*this);
            readInPipeline(reads, true);
        } catch (const StaleStatement&) {
            for (const Read& r : reads)
                *r.out = Connection::ExecResult();
            catchUpWithSchema();
            const TransactionEnd end(*this);
            readInPipeline(reads, false);
        }
    }

    void runSteps(const std::vector<EngineStep>& steps, const Connection::ExecRequest& req, bool inTransaction,
                  bool useKept, Connection::ExecResult& out)
    {
        catchUpWithSchema();
        // Steps run together outside a transaction run in one of their own.
        std::optional<TransactionEnd> end;
        if (!inTransaction)
            end.emplace(*this);
        if (req.readOnly && !inTransaction) {
            readInPipeline({Read{&steps, &req, &out}}, useKept);
            return;
        }
        if (!conn_ || broken_)
            throw EDatabaseError(textOf(PlatformText::NoDatabaseConnection), req.originalSql);
        // Statements dropped from the cache are deallocated between transactions,
        // several at a time (reads do it in their own pipeline).
        if (!unprepare_.empty() && unprepare_.size() >= std::min(kUnprepareBatch, size_t(keptCapacity_)) &&
            PQtransactionStatus(conn_) == PQTRANS_IDLE)
            deallocateDropped();
        // Inside the open transaction a read runs under a savepoint made read-only and
        // rolled back afterwards (which also ends the read-only mode; a read leaves
        // nothing to keep). Each of these statements is a round trip of its own: the
        // savepoint's answer decides what follows, and transactions are rarer than
        // single reads.
        const bool guard = inTransaction || steps.size() > 1;
        if (guard)
            plain(inTransaction ? "SAVEPOINT zuvo_statement" : "BEGIN");
        try {
            if (inTransaction && req.readOnly)
                plain("SET LOCAL transaction_read_only = on");
            for (size_t i = 0; i < steps.size(); ++i) {
                const BoundStep b = bindStep(steps[i], req);
                const Kept use = keptFor(b, useKept);
                Result r(execute(b, use, req.originalSql));
                if (failedAsKept(r.get(), use))
                    throw StaleStatement();
                takeStepResult(r.get(), req, i + 1 == steps.size(), out);
                if (b.schemaChange != TextInfo::NoChange)
                    schemaChanged(b);
            }
            if (inTransaction && req.readOnly) {
                plain("ROLLBACK TO SAVEPOINT zuvo_statement");
                plain("RELEASE SAVEPOINT zuvo_statement");
            } else if (guard) {
                plain(inTransaction ? "RELEASE SAVEPOINT zuvo_statement" : "COMMIT");
            }
        } catch (const EDatabaseConnectionLost&) {
            throw;
        } catch (...) {
            if (guard)
                undoStatement(inTransaction);
            throw;
        }
    }

    // Undoes a failed statement begun under "SAVEPOINT zuvo_statement" in the open
    // transaction, or under a BEGIN of its own; its failure is the one raised.
    void undoStatement(bool inTransaction)
    {
        if (!conn_ || broken_)
            return;
        if (inTransaction) {
            Result a(send("ROLLBACK TO SAVEPOINT zuvo_statement"));
            Result b(send("RELEASE SAVEPOINT zuvo_statement"));
        } else {
            Result a(send("ROLLBACK"));
        }
    }

    // The rows in COPY's text form: values separated by tabs, rows ended by a newline,
    // "\N" for a null, a backslash, tab, newline and carriage return in a text escaped,
    // bytes as bytea's hex form (its backslash escaped in turn).
    bool copyRows(const QString& schema, const QString& table, const QStringList& columns,
                  const std::vector<BoundParam>& values, bool inTransaction) override
    {
        // The SESSION tables are the session's temporary tables.
        const QString into = schema.toUpper() == u"SESSION" ? QStringLiteral("pg_temp") : schema.toLower();
        const QString sql = QStringLiteral("COPY ") + into + u'.' + table.toLower() + QStringLiteral(" (") +
                            columns.join(QStringLiteral(", ")).toLower() + QStringLiteral(") FROM STDIN");
        if (!conn_ || broken_)
            throw EDatabaseError(textOf(PlatformText::NoDatabaseConnection), sql);
        const size_t width = size_t(columns.size());
        // Written in place: a selection of 10,000 structures is 40,000 values, and a
        // number or a key made into a text of its own before it is appended took longer
        // than the server's reading of the rows.
        QByteArray data;
        data.reserve(qsizetype(values.size() * 12));
        static constexpr char kHex[] = "0123456789abcdef";
        for (size_t i = 0; i < values.size(); ++i) {
            const BindValue b = toBindValue(values[i], int(i % width));
            switch (b.kind) {
            case BindValue::Null: data.append("\\N", 2); break;
            case BindValue::Int: {
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits, b.i).ptr;
                data.append(digits, qsizetype(end - digits));
                break;
            }
            case BindValue::Double: data += QByteArray::number(b.d, 'g', 17); break;
            case BindValue::Text: {
                // Runs of plain characters at once, each escaped one apart.
                const char* from = b.data.constData();
                const char* const end = from + b.data.size();
                for (const char* c = from; c != end; ++c) {
                    const char* escaped = *c == '\\'   ? "\\\\"
                                          : *c == '\t' ? "\\t"
                                          : *c == '\n' ? "\\n"
                                          : *c == '\r' ? "\\r"
                                                       : nullptr;
                    if (!escaped)
                        continue;
                    data.append(from, qsizetype(c - from));
                    data.append(escaped, 2);
                    from = c + 1;
                }
                data.append(from, qsizetype(end - from));
                break;
            }
            case BindValue::Bytes: {
                const qsizetype at = data.size();
                data.resize(at + 3 + 2 * b.data.size());
                char* out = data.data() + at;
                *out++ = '\\';
                *out++ = '\\';
                *out++ = 'x';
                for (const char c : b.data) {
                    *out++ = kHex[(uchar(c) >> 4) & 0xF];
                    *out++ = kHex[uchar(c) & 0xF];
                }
                break;
            }
            }
            data += (i + 1) % width == 0 ? '\n' : '\t';
        }
        catchUpWithSchema();
        // Outside a transaction the COPY, sent alone, is a transaction of its own: the
        // server writes its rows whole or not at all, and commits them when it ends.
        // Inside one it runs under a savepoint, as every statement there does.
        if (!inTransaction) {
            const TransactionEnd end(*this);
            copyIn(nullptr, sql, data, nullptr);
            return true;
        }
        try {
            copyIn("SAVEPOINT zuvo_statement", sql, data, "RELEASE SAVEPOINT zuvo_statement");
        } catch (const EDatabaseConnectionLost&) {
            throw;
        } catch (...) {
            undoStatement(true);
            throw;
        }
        return true;
    }

    void refreshStatistics(const QString& schema, const QString& table) override
    {
        plain(QStringLiteral("ANALYZE ") + schema.toLower() + u'.' + table.toLower());
    }

    void reclaimSpace(const QString& schema, const QString& table) override
    {
        // VACUUM runs in no transaction; one busy with another session's VACUUM or
        // ANALYZE is left to it rather than waited for.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
            return;
        plain(QStringLiteral("VACUUM (SKIP_LOCKED) ") + schema.toLower() + u'.' + table.toLower());
    }

    QStringList indexNames(const QString& schema) override
    {
        const QByteArray name = schema.toLower().toUtf8();
        const char* values[] = {name.constData()};
        Result r(sendParams("SELECT upper(indexname) FROM pg_indexes WHERE schemaname = $1", 1, nullptr, values,
                            nullptr, nullptr, 0));
        check(r, QStringLiteral("indexes"));
        QStringList out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        return out;
    }

    QStringList primaryKey(const QString& schema, const QString& table) override
    {
        const QString s = schema.isEmpty()                 ? QString()
                          : schema.toUpper() == u"SESSION" ? QStringLiteral("pg_temp")
                                                           : schema.toLower();
        const QByteArray rel = ((s.isEmpty() ? QString() : s + u'.') + table.toLower()).toUtf8();
        catchUpWithSchema();
        if (const auto known = primaryKeys_.constFind(rel); known != primaryKeys_.cend())
            return *known;
        const char* values[] = {rel.constData()};
        Result r(sendParams("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                            "AND a.attnum = ANY(i.indkey::int2[]) WHERE i.indrelid = to_regclass($1) "
                            "AND i.indisprimary ORDER BY array_position(i.indkey::int2[], a.attnum)",
                            1, nullptr, values, nullptr, nullptr, 0));
        check(r, QStringLiteral("primary key"));
        QStringList out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out << QString::fromUtf8(PQgetvalue(r.get(), i, 0)).toUpper();
        // Kept only when read outside a transaction: one rolled back takes with it the
        // tables it made or dropped, and with them the changes that made the
        // connection forget their keys.
        if (PQtransactionStatus(conn_) == PQTRANS_IDLE)
            primaryKeys_.insert(rel, out);
        return out;
    }

private:
    // Every statement sent alone goes to the server through these two, which count
    // it and its round trip; the server parses and plans each of them.
    PGresult* send(const char* sql)
    {
        if (observed())
            observe(QByteArray(sql));
        ++statementsSent_;
        ++prepared_;
        ++roundTrips_;
        return PQexec(conn_, sql);
    }
    PGresult* sendParams(const char* sql, int n, const Oid* types, const char* const* values, const int* lengths,
                         const int* formats, int resultFormat)
    {
        observeParams(sql, n, types, values, lengths, formats);
        ++statementsSent_;
        ++prepared_;
        ++roundTrips_;
        return PQexecParams(conn_, sql, n, types, values, lengths, formats, resultFormat);
    }

    // The observer's view of a statement sent with parameters (see
    // Connection::setStatementObserver): texts as sent, bytes in binary.
    void observeParams(const char* sql, int n, const Oid* types, const char* const* values, const int* lengths,
                       const int* formats) const
    {
        if (!observed())
            return;
        SentStatement sent;
        sent.sql = sql;
        for (int k = 0; k < n; ++k) {
            BindValue v;
            if (values && values[k]) {
                const bool binary = formats && formats[k];
                v.kind = binary ? BindValue::Bytes : BindValue::Text;
                v.data = binary ? QByteArray(values[k], lengths[k]) : QByteArray(values[k]);
            }
            sent.values.push_back(std::move(v));
            sent.pgTypes.push_back(types ? types[k] : 0);
        }
        observe(sent);
    }

    // One COPY ... FROM STDIN with its data, sent in one query with the statements that
    // open and close its transaction or savepoint (two round trips in all, where each
    // statement apart took one); the server's refusal raises. A failed COPY ends the
    // query there: the closing statement is not run, and the caller undoes the rest.
    void copyIn(const char* open, const QString& sql, const QByteArray& data, const char* close)
    {
        // The COPY alone, or between an opening and a closing statement (both or neither).
        const QByteArray text = open ? QByteArray(open) + "; " + sql.toUtf8() + "; " + close : sql.toUtf8();
        if (observed()) {
            if (open)
                observe(QByteArray(open));
            observe(SentStatement{sql.toUtf8(), {}, {}, data});
            if (close)
                observe(QByteArray(close));
        }
        statementsSent_ += open ? 3 : 1;
        prepared_ += open ? 3 : 1;
        roundTrips_ += 2;  // the copy's start, then its result and the closing one's
        if (!PQsendQuery(conn_, text.constData()))
            lose(nullptr, sql);
        // The opening statement's result, if any, then the copy's start.
        for (;;) {
            Result r(PQgetResult(conn_));
            if (!r.get())
                lose(nullptr, sql);
            if (r.status() == PGRES_COPY_IN)
                break;
            if (r.status() != PGRES_COMMAND_OK) {
                skipResults();
                raise(r.get(), sql);
            }
        }
        constexpr qsizetype kChunk = 1 << 20;
        bool sent = true;
        for (qsizetype at = 0; sent && at < data.size(); at += kChunk)
            sent = PQputCopyData(conn_, data.constData() + at, int(std::min(kChunk, data.size() - at))) == 1;
        if (PQputCopyEnd(conn_, sent ? nullptr : "the rows could not be sent") != 1)
            lose(nullptr, sql);
        // The COPY's own result, the closing statement's, then the end of the results.
        Result done(PQgetResult(conn_));
        Result closed(close ? PQgetResult(conn_) : nullptr);
        skipResults();
        if (!sent)
            lose(done.get(), sql);
        check(done, sql);
        if (close)
            check(closed, QString::fromLatin1(close));
    }

    // The rest of the current query's results, up to their end, left unread.
    void skipResults()
    {
        while (PGresult* more = PQgetResult(conn_))
            PQclear(more);
    }

    [[noreturn]] void raise(PGresult* r, const QString& sql)
    {
        const QString msg = messageOf(r);
        if (PQstatus(conn_) == CONNECTION_BAD)
            lose(r, sql);
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        // The engine's text, unless messageOf gave the system's words for it or a function
        // of ours raised it in them.
        const char* source = r ? PQresultErrorField(r, PG_DIAG_SOURCE_FUNCTION) : nullptr;
        if (!state || !primary || !msg.startsWith(QString::fromUtf8(primary)) ||
            (source && std::strcmp(source, "exec_stmt_raise") == 0))
            throw EDatabaseError(msg, sql);
        auto field = [r](int code) {
            const char* v = PQresultErrorField(r, code);
            return v ? QString::fromUtf8(v) : QString();
        };
        throw EDatabaseError(msg, sql,
                             PgEngineFailure(QByteArray(state), QString::fromUtf8(primary), field(PG_DIAG_TABLE_NAME),
                                             field(PG_DIAG_COLUMN_NAME)));
    }

    // The connection is in no state to go on (lost, or its pipeline out of step):
    // it is not used again until it is opened anew.
    [[noreturn]] void lose(PGresult* r, const QString& sql)
    {
        broken_ = true;
        throw EDatabaseConnectionLost(textOf(PlatformText::DatabaseConnectionLost) + messageOf(r), sql,
                                      EngineFailure{DbFailure::ConnectionLost});
    }

    // The failure's text; the connection's last error when there is no result.
    QString messageOf(PGresult* r) const
    {
        QString msg;
        if (r && PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) {
            msg = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
            if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL))
                msg += u'\n' + QString::fromUtf8(detail);
        } else {
            msg = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        }
        // The refusals the engine words for itself get the system's words.
        if (const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr) {
            if (std::strcmp(state, "25006") == 0)  // read_only_sql_transaction
                msg = readOnlyRefusalMessage();
            else if (std::strcmp(state, "57014") == 0 && timeoutMs_ > 0)  // query_canceled
                msg = statementTimeoutMessage(timeoutMs_);
            else if (std::strcmp(state, "42601") == 0 && msg.contains(QLatin1String("multiple commands")))
                msg = severalStatementsMessage();
            else if (std::strcmp(state, "42501") == 0 && clientText_)  // insufficient_privilege
                msg = noRightMessage(msg);
        }
        return msg;
    }

    // A client's text refused a right: a text below the administrator's that writes is
    // refused the administrator's table when the engine's words name that table and no
    // secret column (the names are in them whatever the server's language); anything
    // else is the general refusal.
    QString noRightMessage(const QString& engineWords) const
    {
        if (!clientAdministrator_ && !clientReadOnly_) {
            static const QRegularExpression word(QStringLiteral("[a-z0-9_]+"));
            QSet<QString> named;
            for (auto it = word.globalMatch(engineWords.toLower()); it.hasNext();)
                named.insert(it.next().captured());
            const bool secret = std::any_of(clientSql_.secretColumns.begin(), clientSql_.secretColumns.end(),
                                            [&named](const QString& c) { return named.contains(c); });
            for (const QString& table : clientSql_.adminTables)
                if (!secret && named.contains(table.mid(table.indexOf(u'.') + 1)))
                    return textOf(PlatformText::ClientSqlAdminTable).arg(table.toUpper());
        }
        return textOf(PlatformText::ClientSqlNoRight);
    }

    void check(const Result& r, const QString& sql)
    {
        const ExecStatusType st = r.status();
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            raise(r.get(), sql);
    }

    void plain(const char* sql)
    {
        if (!conn_ || broken_)
            throw EDatabaseError(textOf(PlatformText::NoDatabaseConnection), QString::fromUtf8(sql));
        Result r(send(sql));
        check(r, QString::fromUtf8(sql));
    }

    void plain(const QString& sql) { plain(sql.toUtf8().constData()); }

    // Functions, catalogue views and schemas, made once per database (and again
    // when the adapter's version changes), under a lock against other sessions.
    void prepareDatabase(const QStringList& schemas)
    {
        bool current = false;
        {
            Result r(send("SELECT public.zuvo_db2_adapter_version()"));
            current = r.status() == PGRES_TUPLES_OK && std::atoi(PQgetvalue(r.get(), 0, 0)) == kPgAdapterVersion;
        }
        QStringList missing;
        for (const QString& s : schemas) {
            const QByteArray n = s.toLower().toUtf8();
            const char* v[] = {n.constData()};
            Result r(sendParams("SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr, v, nullptr, nullptr, 0));
            check(r, QStringLiteral("schemas"));
            if (PQntuples(r.get()) == 0)
                missing << s;
        }
        if (current && missing.isEmpty())
            return;
        plain("BEGIN");
        try {
            plain("SELECT pg_advisory_xact_lock(7405550)");
            for (const QString& s : missing) {
                static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
                if (!ident.match(s).hasMatch())
                    throw EDatabaseError(textOf(PlatformText::BadSchemaName).arg(s));
                plain(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(s.toLower()));
            }
            if (!current) {
                plain(pgAdapterScript());
                plain(QStringLiteral("CREATE OR REPLACE FUNCTION public.zuvo_db2_adapter_version() RETURNS integer "
                                     "LANGUAGE sql IMMUTABLE AS $$ SELECT %1 $$")
                          .arg(kPgAdapterVersion));
            }
            plain("COMMIT");
        } catch (...) {
            Result r(send("ROLLBACK"));
            throw;
        }
    }

    // A step's text and parameter values in the form libpq sends them.
    struct BoundStep {
        QByteArray sql;
        std::vector<BindValue> binds;
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        std::vector<Oid> types;
        bool keepable = false;     // see TextInfo
        uint8_t schemaChange = 0;  // TextInfo::SchemaChange
        QByteArray changedTable;
        uint64_t run = 0;        // when it runs, and when its text ran before (0: never), in
        uint64_t ranBefore = 0;  // the driver's count of the steps it has bound
        int count() const { return int(values.size()); }
    };

    // What the driver reads once from an engine text: the parameters it refers to,
    // whether it may be kept prepared (a statement that reads or writes rows: DDL and
    // transaction control are not worth a place; nor one with parameters that names a
    // table of `valuePlanned`, see the top), and when it ran last.
    struct TextInfo {
        QByteArray utf8;
        std::vector<bool> used;  // [n]: $n appears in the text
        bool keepable = false;
        uint64_t lastRun = 0;
        // What the text changes of the schema: nothing, a session table of its own, or
        // the schema of every connection; `changedTable` names the table or view
        // (lower case, unquoted; empty: anything may have changed).
        enum SchemaChange : uint8_t { NoChange, SessionTable, Shared } schemaChange = NoChange;
        QByteArray changedTable;
    };

    static TextInfo describe(const QString& sql, const QSet<QString>& valuePlanned)
    {
        TextInfo t;
        t.utf8 = sql.toUtf8();
        bool first = true;
        bool namesValuePlanned = false;
        const SqlTokens tokens = tokenizeSql(sql);
        std::vector<const SqlToken*> head;  // the first words of DDL
        for (const SqlToken& tok : tokens) {
            if (first && !tok.isSpace() && !tok.isOp(u"(")) {
                const QString w = tok.upper();
                t.keepable = w == u"SELECT" || w == u"WITH" || w == u"INSERT" || w == u"UPDATE" || w == u"DELETE" ||
                             w == u"VALUES";
                if (w == u"CREATE" || w == u"ALTER" || w == u"DROP" || w == u"RENAME")
                    t.schemaChange = TextInfo::Shared;
                first = false;
            }
            if (t.schemaChange != TextInfo::NoChange && head.size() < 12 && !tok.isSpace())
                head.push_back(&tok);
            if (!namesValuePlanned && !valuePlanned.isEmpty()) {
                if (tok.kind == SqlTok::Word)
                    namesValuePlanned = valuePlanned.contains(tok.upper());
                else if (tok.kind == SqlTok::QuotedIdent)
                    namesValuePlanned = valuePlanned.contains(tok.text.mid(1, tok.text.size() - 2).toUpper());
            }
            if (tok.kind != SqlTok::Placeholder || !tok.text.startsWith(u'$'))
                continue;
            const int n = tok.text.mid(1).toInt();
            if (n < 1)
                continue;
            if (size_t(n) >= t.used.size())
                t.used.resize(size_t(n) + 1, false);
            t.used[size_t(n)] = true;
        }
        if (t.schemaChange != TextInfo::NoChange)
            describeChange(head, t);
        if (namesValuePlanned && std::find(t.used.begin(), t.used.end(), true) != t.used.end())
            t.keepable = false;
        return t;
    }

    // What a statement of CREATE, ALTER, DROP or RENAME (its first words in `head`)
    // changes: the table or view it names ([schema.]name, pg_temp the session's), no
    // type for an index, anything for the rest.
    static void describeChange(const std::vector<const SqlToken*>& head, TextInfo& t)
    {
        size_t i = 1;
        auto word = [&](QStringView w) { return i < head.size() && head[i]->isWord(w); };
        bool session = false;
        if (head[0]->isWord(u"CREATE")) {
            if (word(u"OR"))  // OR REPLACE
                i += 2;
            if (word(u"GLOBAL") || word(u"LOCAL"))
                ++i;
            if (word(u"TEMP") || word(u"TEMPORARY")) {
                session = true;
                ++i;
            }
            if (word(u"UNIQUE"))
                ++i;
        }
        if (word(u"INDEX")) {
            t.schemaChange = TextInfo::NoChange;
            return;
        }
        if (!word(u"TABLE") && !word(u"VIEW"))
            return;
        ++i;
        if (word(u"IF")) {  // IF [NOT] EXISTS
            ++i;
            if (word(u"NOT"))
                ++i;
            ++i;
        }
        if (i + 2 < head.size() && head[i + 1]->isOp(u".")) {
            session = session || head[i]->isWord(u"PG_TEMP");
            i += 2;
        }
        // One name, not a list of them.
        if (i >= head.size() || (i + 1 < head.size() && head[i + 1]->isOp(u",")))
            return;
        QString name = head[i]->text;
        if (head[i]->kind == SqlTok::QuotedIdent)
            name = name.mid(1, name.size() - 2);
        else if (head[i]->kind != SqlTok::Word)
            return;
        t.changedTable = name.toLower().toUtf8();
        if (session)
            t.schemaChange = TextInfo::SessionTable;
    }

    // The text's entry, valid until the next call. The entries of the texts not seen
    // for a while go: two generations, the older dropped when the newer is full.
    TextInfo& textInfo(const QString& sql)
    {
        auto it = texts_.find(sql);
        if (it != texts_.end())
            return *it;
        TextInfo info;
        auto old = oldTexts_.find(sql);
        if (old != oldTexts_.end()) {
            info = std::move(*old);
            oldTexts_.erase(old);
        } else {
            info = describe(sql, valuePlanned_);
        }
        if (size_t(texts_.size()) >= std::max<size_t>(kTextsKept, 4 * size_t(keptCapacity_))) {
            oldTexts_ = std::move(texts_);
            texts_ = {};
        }
        return *texts_.insert(sql, std::move(info));
    }

    BoundStep bindStep(const EngineStep& step, const Connection::ExecRequest& req)
    {
        // The same statement with other blanks around it (one of several in a text)
        // is the same text.
        TextInfo& info = textInfo(step.sql.trimmed());
        const uint64_t ranBefore = std::exchange(info.lastRun, ++steps_);
        // Parameters the step refers to ($N); the others are not sent.
        const std::vector<bool>& used = info.used;
        const int maxN = used.empty() ? 0 : int(used.size()) - 1;
        BoundStep out;
        out.binds.resize(size_t(maxN));
        out.values.assign(size_t(maxN), nullptr);
        out.lengths.assign(size_t(maxN), 0);
        out.formats.assign(size_t(maxN), 0);
        out.types.assign(size_t(maxN), kText);
        std::vector<Oid>& types = out.types;
        for (int n = 1; n <= maxN; ++n) {
            if (!used[size_t(n)])
                continue;  // unreferenced: typed text so that the server accepts it
            if (!req.params || n > int(req.params->size()))
                throw EDatabaseError(textOf(PlatformText::ParamNotSet).arg(n), req.originalSql);
            BindValue& b = out.binds[size_t(n - 1)];
            b = toBindValue((*req.params)[size_t(n - 1)], n - 1);
            const size_t k = size_t(n - 1);
            switch (b.kind) {
            case BindValue::Null: types[k] = 0; break;
            case BindValue::Int:
                b.data = QByteArray::number(qlonglong(b.i));
                types[k] = (b.i >= INT32_MIN && b.i <= INT32_MAX) ? kInt4 : kInt8;
                break;
            case BindValue::Double:
                b.data = QByteArray::number(b.d, 'g', 17);
                types[k] = kFloat8;
                break;
            case BindValue::Text: {
                // Dates travel typed; other texts take the type of their place.
                const FieldType ft = (*req.params)[k].type;
                Oid t = 0;
                if (ft == ftDate)
                    t = kDate;
                else if (ft == ftDateTime || ft == ftTimeStamp)
                    t = kTimestamp;
                else if (ft == ftTime)
                    t = kTime;
                types[k] = t;
                if (ft == ftUnknown && (*req.params)[k].value.baseType() == varDate)
                    types[k] = kTimestamp;
                break;
            }
            case BindValue::Bytes:
                types[k] = kBytea;
                out.formats[k] = 1;
                break;
            }
            if (b.kind != BindValue::Null) {
                out.values[k] = b.data.constData();
                out.lengths[k] = int(b.data.size());
            }
        }
        out.sql = info.utf8;
        out.keepable = info.keepable;
        out.schemaChange = info.schemaChange;
        out.changedTable = info.changedTable;
        out.run = steps_;
        out.ranBefore = ranBefore;
        return out;
    }

    // How a step runs: unnamed, as a kept statement, or prepared now to be kept.
    struct Kept {
        enum How { None, Run, Prepare } how = None;
        QByteArray key;  // the text and its parameters' types
        QByteArray name;
        uint64_t run = 0;  // BoundStep::run
    };

    // The statement the connection keeps for a step, or the name to prepare it under
    // when its text comes back and is worth keeping.
    //
    // When the connection keeps as many as it may, a text that comes back takes the
    // place of the statement used least recently only if that one has not run since
    // the text's own run before: a document that cycles through more texts than the
    // bound keeps the same ones from one cycle to the next and runs the others
    // unnamed, rather than preparing and deallocating every one of them in turn.
    Kept keptFor(const BoundStep& b, bool useKept)
    {
        Kept k;
        if (!useKept || keptCapacity_ == 0 || !b.keepable || b.ranBefore == 0)
            return k;
        k.key.reserve(b.sql.size() + 1 + qsizetype(b.types.size() * sizeof(Oid)));
        k.key.append(b.sql).append('\0').append(reinterpret_cast<const char*>(b.types.data()),
                                                qsizetype(b.types.size() * sizeof(Oid)));
        k.run = b.run;
        auto it = keptIndex_.find(k.key);
        if (it != keptIndex_.end()) {
            kept_.splice(kept_.begin(), kept_, it.value());
            kept_.front().lastUse = b.run;
            k.how = Kept::Run;
            k.name = kept_.front().name;
            return k;
        }
        if (size_t(keptIndex_.size()) >= size_t(keptCapacity_) && kept_.back().lastUse > b.ranBefore)
            return Kept();
        // Statements dropped inside a long transaction wait for its end to be
        // deallocated: the server holds at most twice the bound meanwhile (and
        // between transactions, fewer than the bound besides the kept ones).
        if (unprepare_.size() >= size_t(keptCapacity_))
            return Kept();
        k.how = Kept::Prepare;
        k.name = "zuvo_kept_" + QByteArray::number(++lastName_);
        return k;
    }

    // -- the schema's changes (see the top) --------------------------------------------
    // The kept statements that the changes told since the connection last looked are
    // forgotten.
    void catchUpWithSchema()
    {
        if (g_schemaChangeCount.load() == schemaSeen_)
            return;
        std::vector<QByteArray> tables;
        bool all = false;
        {
            SchemaChanges& c = schemaChanges();
            std::lock_guard<std::mutex> guard(c.lock);
            all = c.recent.empty() || c.recent.front().first > schemaSeen_ + 1;  // some missed
            for (auto it = c.recent.rbegin(); !all && it != c.recent.rend() && it->first > schemaSeen_; ++it) {
                all = it->second.isEmpty();
                tables.push_back(it->second);
            }
            schemaSeen_ = g_schemaChangeCount.load();
        }
        columnInfo_.clear();
        descriptions_.clear();
        primaryKeys_.clear();
        if (all) {
            forgetKept();
            return;
        }
        for (const QByteArray& table : tables)
            forgetKeptNaming(table);
    }

    // A step that changed the schema has run.
    void schemaChanged(const BoundStep& b)
    {
        if (b.schemaChange == TextInfo::SessionTable) {
            forgetKeptNaming(b.changedTable);
            forgetColumnsOf(b.changedTable);
            forgetPrimaryKeysOf(b.changedTable);
            descriptions_.clear();
            return;
        }
        tellSchemaChange(b.changedTable);
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
            changedInTransaction_.push_back(b.changedTable);
        catchUpWithSchema();
    }

    // The end of a transaction (committed or not) that changed the schema: the other
    // connections see it now, and what this one prepared since was typed by it.
    struct TransactionEnd {
        PgDriver& d;
        explicit TransactionEnd(PgDriver& driver) : d(driver) { }
        ~TransactionEnd()
        {
            if (d.changedInTransaction_.empty() || (d.conn_ && PQtransactionStatus(d.conn_) != PQTRANS_IDLE))
                return;
            for (const QByteArray& table : d.changedInTransaction_)
                tellSchemaChange(table);
            d.changedInTransaction_.clear();
            d.catchUpWithSchema();
        }
        TransactionEnd(const TransactionEnd&) = delete;
        TransactionEnd& operator=(const TransactionEnd&) = delete;
    };

    // Every kept statement is forgotten (deallocated with the next ones dropped).
    void forgetKept()
    {
        for (const KeptStatement& old : kept_)
            unprepare_.push_back(old.name);
        kept_.clear();
        keptIndex_.clear();
    }

    // The kept statements whose text names a table (or has its name in a longer one:
    // forgetting one too many costs a preparation); all of them for an empty name.
    void forgetKeptNaming(const QByteArray& table)
    {
        if (table.isEmpty()) {
            forgetKept();
            return;
        }
        for (auto it = kept_.begin(); it != kept_.end();) {
            const QByteArray key = (it++)->key;
            if (key.left(key.indexOf('\0')).toLower().contains(table))
                drop(key);
        }
    }

    // A statement the server has prepared: kept as the most recent one, the least
    // recently used dropped when the connection keeps as many as it may.
    void keep(const Kept& k)
    {
        if (keptIndex_.contains(k.key)) {  // prepared twice by one request
            unprepare_.push_back(k.name);
            return;
        }
        while (!kept_.empty() && size_t(keptIndex_.size()) >= size_t(keptCapacity_)) {
            unprepare_.push_back(kept_.back().name);
            keptIndex_.remove(kept_.back().key);
            kept_.pop_back();
        }
        kept_.push_front(KeptStatement{k.key, k.name, k.run});
        keptIndex_.insert(k.key, kept_.begin());
    }

    void drop(const QByteArray& key)
    {
        auto it = keptIndex_.find(key);
        if (it == keptIndex_.end())
            return;
        unprepare_.push_back(it.value()->name);
        kept_.erase(it.value());
        keptIndex_.erase(it);
    }

    // Whether a failed step that ran as a kept statement (or was prepared to be kept)
    // is to run again unnamed; the statement is dropped then.
    bool failedAsKept(PGresult* r, const Kept& k)
    {
        if (k.how == Kept::None || PQresultStatus(r) != PGRES_FATAL_ERROR || PQstatus(conn_) == CONNECTION_BAD)
            return false;
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        if (!state)
            return false;
        if (k.how == Kept::Prepare)  // the name taken by a statement a client's text prepared
            return std::strcmp(state, "42P05") == 0;
        if (std::strcmp(state, "26000") == 0) {
            // Not there: a client's text deallocated the session's statements
            // (DEALLOCATE ALL, DISCARD ALL). None of the others is trusted either.
            forgetKept();
            return true;
        }
        // The tables changed under the statement: the server's plan cannot give rows
        // of another form ("cached plan must not change result type"), or a parameter
        // keeps the type the server inferred from a column that now has another one
        // (the text's analysis or the value's conversion fails where a new statement's
        // would not).
        if (std::strcmp(state, "0A000") == 0 || std::strncmp(state, "42", 2) == 0 ||
            std::strncmp(state, "22", 2) == 0) {
            drop(k.key);
            return true;
        }
        return false;
    }

    // Runs a step outside a pipeline; a statement prepared to be kept is prepared and
    // run in one (one round trip).
    PGresult* execute(const BoundStep& b, const Kept& k, const QString& shown)
    {
        switch (k.how) {
        case Kept::None:
            return sendParams(b.sql.constData(), b.count(), b.types.data(), b.values.data(), b.lengths.data(),
                              b.formats.data(), 0);
        case Kept::Run:
            observeParams(b.sql.constData(), b.count(), b.types.data(), b.values.data(), b.lengths.data(),
                          b.formats.data());
            ++statementsSent_;
            ++roundTrips_;
            return PQexecPrepared(conn_, k.name.constData(), b.count(), b.values.data(), b.lengths.data(),
                                  b.formats.data(), 0);
        case Kept::Prepare: break;
        }
        if (!PQenterPipelineMode(conn_))
            lose(nullptr, shown);
        observeParams(b.sql.constData(), b.count(), b.types.data(), b.values.data(), b.lengths.data(),
                      b.formats.data());
        ++statementsSent_;
        ++prepared_;
        ++roundTrips_;
        if (!PQsendPrepare(conn_, k.name.constData(), b.sql.constData(), b.count(), b.types.data()) ||
            !PQsendQueryPrepared(conn_, k.name.constData(), b.count(), b.values.data(), b.lengths.data(),
                                 b.formats.data(), 0) ||
            !PQpipelineSync(conn_))
            lose(nullptr, shown);
        auto answer = [&] {
            Result r(PQgetResult(conn_));
            if (!r.get() || PQstatus(conn_) == CONNECTION_BAD)
                lose(r.get(), shown);
            skipResults();
            return r.release();
        };
        Result prepared(answer());
        Result ran(answer());
        Result sync(PQgetResult(conn_));
        if (!sync.get() || sync.status() != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(conn_))
            lose(sync.get(), shown);
        if (prepared.status() != PGRES_COMMAND_OK)
            return prepared.release();  // its failure is the step's
        keep(k);
        return ran.release();
    }

    // Deallocates the statements dropped from the cache, each in a transaction of its
    // own (one that is gone already fails alone), in one round trip.
    void deallocateDropped()
    {
        std::vector<QByteArray> names;
        names.swap(unprepare_);
        if (!PQenterPipelineMode(conn_))
            lose(nullptr, QStringLiteral("DEALLOCATE"));
        for (const QByteArray& name : names)
            queueDeallocate(name);
        ++roundTrips_;
        for (size_t i = 0; i < names.size(); ++i)
            skipDeallocated();
        if (!PQexitPipelineMode(conn_))
            lose(nullptr, QStringLiteral("DEALLOCATE"));
    }

    void queueDeallocate(const QByteArray& name)
    {
        ++statementsSent_;
        ++prepared_;
        if (!PQsendQueryParams(conn_, ("DEALLOCATE " + name).constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) ||
            !PQpipelineSync(conn_))
            lose(nullptr, QStringLiteral("DEALLOCATE"));
    }

    // The answer of a queued DEALLOCATE and its sync point; whether it failed does not
    // matter.
    void skipDeallocated()
    {
        Result r(PQgetResult(conn_));
        if (!r.get() || PQstatus(conn_) == CONNECTION_BAD)
            lose(r.get(), QStringLiteral("DEALLOCATE"));
        skipResults();
        Result sync(PQgetResult(conn_));
        if (!sync.get() || sync.status() != PGRES_PIPELINE_SYNC)
            lose(sync.get(), QStringLiteral("DEALLOCATE"));
    }

    // A step's answer: the rows of the last step, or the rows it changed.
    void takeStepResult(PGresult* r, const Connection::ExecRequest& req, bool last, Connection::ExecResult& out)
    {
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_TUPLES_OK) {
            if (last)
                fetch(r, req, out);
            return;
        }
        if (st != PGRES_COMMAND_OK)
            raise(r, req.originalSql);
        const char* n = PQcmdTuples(r);
        out.rowsAffected = n && *n ? std::atoi(n) : 0;
        out.hasRows = false;
    }

    // The results a pipeline collected, cleared together.
    class Results {
    public:
        Results() = default;
        Results(const Results&) = delete;
        Results& operator=(const Results&) = delete;
        ~Results()
        {
            for (PGresult* r : list_)
                PQclear(r);
        }
        PGresult* add(PGresult* r)
        {
            list_.push_back(r);
            return r;
        }

    private:
        std::vector<PGresult*> list_;
    };

    // A read outside a transaction: BEGIN READ ONLY, the steps, COMMIT and a sync
    // point go to the server in one write, and their answers come back in one. Several
    // reads (Connection::runReads) go in the same way, their steps one after another in
    // the one transaction.
    //
    // A failed step makes the server skip what follows up to the sync point, COMMIT
    // too, which leaves the transaction failed: a ROLLBACK then ends it, a second
    // round trip that only a failure costs. (A sync point before the COMMIT would
    // spare it, COMMIT of a failed transaction being a rollback, but would make every
    // read two writes and two answers.)
    //
    // Every result is read whole, as a statement sent alone is read; the statement's
    // rows are taken once the pipeline has ended, so that the catalogue can be asked
    // for their columns. A large result cannot stall the pipeline: libpq reads what
    // arrives while it waits to write.
    void readInPipeline(const std::vector<Read>& reads, bool useKept)
    {
        const QString& firstSql = reads.front().req->originalSql;
        if (!conn_ || broken_)
            throw EDatabaseError(textOf(PlatformText::NoDatabaseConnection), firstSql);
        // The steps of every read in order, each with the read it belongs to.
        std::vector<BoundStep> bound;  // a value that does not convert stops the read before it is sent
        std::vector<size_t> readOf;
        for (size_t r = 0; r < reads.size(); ++r)
            for (const EngineStep& step : *reads[r].steps) {
                bound.push_back(bindStep(step, *reads[r].req));
                readOf.push_back(r);
            }
        std::vector<Kept> uses;
        uses.reserve(bound.size());
        for (const BoundStep& b : bound)
            uses.push_back(keptFor(b, useKept));
        // The statements dropped from the cache are deallocated first, in the same
        // write, each in a transaction of its own.
        std::vector<QByteArray> dropped;
        if (PQtransactionStatus(conn_) == PQTRANS_IDLE)
            dropped.swap(unprepare_);

        if (!PQenterPipelineMode(conn_))
            lose(nullptr, firstSql);
        auto queue = [&](const char* sql, int n = 0, const Oid* types = nullptr, const char* const* values = nullptr,
                         const int* lengths = nullptr, const int* formats = nullptr) {
            observeParams(sql, n, types, values, lengths, formats);
            ++statementsSent_;
            ++prepared_;
            if (!PQsendQueryParams(conn_, sql, n, types, values, lengths, formats, 0))
                lose(nullptr, firstSql);
        };
        for (const QByteArray& name : dropped)
            queueDeallocate(name);
        queue("BEGIN READ ONLY");
        for (size_t i = 0; i < bound.size(); ++i) {
            const BoundStep& b = bound[i];
            const Kept& k = uses[i];
            if (k.how == Kept::None) {
                queue(b.sql.constData(), b.count(), b.types.data(), b.values.data(), b.lengths.data(),
                      b.formats.data());
                continue;
            }
            observeParams(b.sql.constData(), b.count(), b.types.data(), b.values.data(), b.lengths.data(),
                          b.formats.data());
            ++statementsSent_;
            if (k.how == Kept::Prepare) {
                ++prepared_;
                if (!PQsendPrepare(conn_, k.name.constData(), b.sql.constData(), b.count(), b.types.data()))
                    lose(nullptr, firstSql);
            }
            if (!PQsendQueryPrepared(conn_, k.name.constData(), b.count(), b.values.data(), b.lengths.data(),
                                     b.formats.data(), 0))
                lose(nullptr, firstSql);
        }
        queue("COMMIT");
        if (!PQpipelineSync(conn_))  // sends it all
            lose(nullptr, firstSql);
        ++roundTrips_;

        // The answers in the order sent; a lost server ends the read at once.
        for (size_t i = 0; i < dropped.size(); ++i)
            skipDeallocated();
        Results results;
        PGresult* failed = nullptr;  // the first failure
        auto next = [&]() -> PGresult* {
            PGresult* r = results.add(PQgetResult(conn_));
            if (!failed && r && PQresultStatus(r) == PGRES_FATAL_ERROR)
                failed = r;
            if (PQstatus(conn_) == CONNECTION_BAD)
                lose(failed ? failed : r, firstSql);
            return r;
        };
        auto answer = [&]() -> PGresult* {
            PGresult* r = next();
            if (!r)
                lose(nullptr, firstSql);
            while (next())  // the end of this statement's results
                ;
            return r;
        };
        PGresult* begin = answer();
        std::vector<PGresult*> answers;
        answers.reserve(bound.size());
        size_t failedStep = bound.size();  // the step whose statement failed, if one did
        for (size_t i = 0; i < bound.size(); ++i) {
            if (uses[i].how == Kept::Prepare) {
                // The server keeps what it prepared, whatever happens to the read.
                PGresult* prepared = answer();
                if (PQresultStatus(prepared) == PGRES_COMMAND_OK)
                    keep(uses[i]);
                else if (prepared == failed)
                    failedStep = i;
            }
            answers.push_back(answer());
            if (answers.back() == failed)
                failedStep = i;
        }
        PGresult* commit = answer();
        if (PGresult* r = next(); !r || PQresultStatus(r) != PGRES_PIPELINE_SYNC)
            lose(r, firstSql);
        if (!PQexitPipelineMode(conn_))
            lose(nullptr, firstSql);
        // A failure leaves the transaction failed; a step that ended ours and began
        // another (a client's text of transaction control) would leave that one open.
        // Nothing stays open behind the read.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            Result r(send("ROLLBACK"));
            if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
                lose(r.get(), QStringLiteral("ROLLBACK"));
        }

        if (failed && failedStep < bound.size() && failedAsKept(failed, uses[failedStep]))
            throw StaleStatement();
        if (failed)
            raise(failed, failed == begin             ? QStringLiteral("BEGIN READ ONLY")
                          : failed == commit          ? QStringLiteral("COMMIT")
                          : failedStep < bound.size() ? reads[readOf[failedStep]].req->originalSql
                                                      : firstSql);
        if (std::strcmp(PQcmdStatus(commit), "ROLLBACK") == 0)
            throw EDatabaseError(textOf(PlatformText::TransactionAborted), QStringLiteral("COMMIT"));
        for (size_t i = 0; i < answers.size(); ++i) {
            const Read& r = reads[readOf[i]];
            takeStepResult(answers[i], *r.req, i + 1 == answers.size() || readOf[i + 1] != readOf[i], *r.out);
        }
    }

    // -- clients' texts -------------------------------------------------------------
    //
    // The server's login is the role of every session's connection, and PostgreSQL lets
    // a role signal, cancel and watch the other sessions of the same role and change
    // its own settings for good. A client's text (ExecRequest::clientText) therefore runs
    // inside a SECURITY DEFINER function owned by the clients' role
    // (ConnectionParams::clientSqlRole): as that role, which is not the sessions' role
    // and may not signal or watch them, and shut in, for PostgreSQL refuses inside such
    // a function every change of the role or the session's authorization (SET ROLE,
    // RESET ROLE, set_config('role', ...), however written, called by whatever the text
    // calls). The role has no rights of its own; the setup gives it the tables of the
    // schemas the server's login owns, without the secret columns, and tables of its
    // own in the work schemas; no temporary tables, nothing in another schema, so that
    // nothing of its making is ever run by the server as the server (what the server
    // writes of a client's delta or document runs as a client's text for that reason).
    // The clients' role reads the administrator's tables (the users and their session
    // rows) and does not write them; the administrator's texts run as a role of their
    // own (ConnectionParams::adminSqlRole), made and shut in the same way, with
    // functions of its own, which writes them as well.
    //
    // A text runs in two round trips. The first opens its transaction (read-only for a
    // read), checks that the functions are still the ones the setup made (the role owns
    // them, and an earlier text of the role could have altered them: it is made again
    // then) and has the server describe the text: its parameters' types and its
    // columns. The second runs it through the function: its rows with a column
    // definition list from that description (the columns' tables and types are the
    // description's, as if the text had run alone), its parameters as an array of texts
    // each cast to the type the server inferred; then ends the transaction so that no
    // setting the text changed outlives it: a read is rolled back, a write resets every
    // setting to the session's own before its commit. Locks the text took on the
    // session (advisory ones) are let go. The statement time-out is the session's: the
    // text cannot have lifted it.

    // A text's description by the server (its parameters' and columns' types).
    using Described = std::shared_ptr<Result>;

    // A role clients' texts run as, and the functions it owns.
    struct ClientRole {
        QByteArray name;          // a plain name, or empty: its texts are refused
        QByteArray rowsFunction;  // the function that answers a text's rows
        QByteArray runFunction;   // the function that runs a text without rows
        QByteArray unwritten;     // text[] literal of the tables it reads and does not write
        QByteArray signature(const QByteArray& function) const { return function + "(text,text[])"; }
    };

    struct ClientSqlSetup {
        ClientRole users;           // every user's texts but the administrator's
        ClientRole admin;           // the administrator's
        QByteArray secrets;         // text[] literal of "schema.table.column", lower case
        QByteArray workSchemas;     // text[] literal of schema names, lower case
        QStringList adminTables;    // "schema.table", lower case
        QStringList secretColumns;  // the secret columns' names alone, lower case
        ClientSqlSetup() = default;
        explicit ClientSqlSetup(const ConnectionParams& p)
        {
            static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
            auto plain = [](const QString& n) { return plainName.match(n).hasMatch(); };
            if (plain(p.clientSqlRole))
                users.name = p.clientSqlRole.toUtf8();
            if (plain(p.adminSqlRole))
                admin.name = p.adminSqlRole.toUtf8();
            users.rowsFunction = "zuvo_sandbox.run_rows";
            users.runFunction = "zuvo_sandbox.run";
            admin.rowsFunction = "zuvo_sandbox.run_rows_admin";
            admin.runFunction = "zuvo_sandbox.run_admin";
            QStringList secretList, workList;
            for (const QString& c : p.secretColumns) {
                const QStringList parts = c.split(u'.');
                if (parts.size() == 3 && std::all_of(parts.begin(), parts.end(), plain)) {
                    secretList << c.toLower();
                    secretColumns << parts[2].toLower();
                }
            }
            for (const QString& w : p.clientWorkSchemas)
                if (plain(w))
                    workList << w.toLower();
            for (const QString& t : p.adminTables) {
                const QStringList parts = t.split(u'.');
                if (parts.size() == 2 && std::all_of(parts.begin(), parts.end(), plain))
                    adminTables << t.toLower();
            }
            secrets = ('{' + secretList.join(u',') + '}').toUtf8();
            workSchemas = ('{' + workList.join(u',') + '}').toUtf8();
            users.unwritten = ('{' + adminTables.join(u',') + '}').toUtf8();
            admin.unwritten = "{}";
        }
        const ClientRole& roleOf(bool administrator) const { return administrator ? admin : users; }
    };

    // Whether a role's functions and the role are as the setup left them (the values
    // of clientSqlCheckValues): the role owns both functions, each a SECURITY DEFINER
    // function without settings of its own; it is no superuser and has no other right
    // of its own nor membership; it makes nothing outside the work schemas, no
    // temporary table, reads no secret column and writes none of the tables it may
    // not write.
    static constexpr const char* kClientSqlCheck = ZUVO_CLIENT_SQL_CHECK;
    // The same, failing (division by zero) where it would answer false or nothing: in
    // a pipeline, what follows it does not run then.
    static constexpr const char* kClientSqlCheckOrFail =
        "SELECT 1 / (SELECT pg_catalog.count(*)::pg_catalog.int4 FROM (" ZUVO_CLIENT_SQL_CHECK ") AS c(ok) WHERE c.ok)";

    // The check's six values for a role (they live as long as the role and the setup).
    struct CheckValues {
        QByteArray rows, run;
        std::array<const char*, 6> values{};
    };
    CheckValues clientSqlCheckValues(const ClientRole& role) const
    {
        CheckValues v;
        v.rows = role.signature(role.rowsFunction);
        v.run = role.signature(role.runFunction);
        v.values = {role.name.constData(),
                    clientSql_.secrets.constData(),
                    clientSql_.workSchemas.constData(),
                    v.rows.constData(),
                    v.run.constData(),
                    role.unwritten.constData()};
        return v;
    }

    // The setup of a role (see Connection::prepareClientSql), one block run by the
    // server's login as it is: the role's name and the lists were checked to be plain
    // names, the functions' names are ours.
    QByteArray clientSqlSetupBlock(const ClientRole& role) const
    {
        const ClientSqlSetup& c = clientSql_;
        return "DO $zuvo$\n"
               "DECLARE\n"
               "  r pg_catalog.text := '" +
               role.name +
               "';\n"
               "  secrets pg_catalog.text[] := '" +
               c.secrets +
               "';\n"
               "  work pg_catalog.text[] := '" +
               c.workSchemas +
               "';\n"
               "  unwritten pg_catalog.text[] := '" +
               role.unwritten +
               "';\n"
               "  s pg_catalog.text;\n"
               "  t pg_catalog.regclass;\n"
               "  cols pg_catalog.text;\n"
               "BEGIN\n"
               "  PERFORM pg_catalog.pg_advisory_xact_lock(7405551);\n"
               "  CREATE SCHEMA IF NOT EXISTS zuvo_sandbox;\n"
               "  REVOKE ALL ON SCHEMA zuvo_sandbox FROM PUBLIC;\n"
               "  EXECUTE pg_catalog.format('GRANT USAGE, CREATE ON SCHEMA zuvo_sandbox TO %I', r);\n"
               "  CREATE OR REPLACE FUNCTION " +
               role.rowsFunction +
               "(q pg_catalog.text, p pg_catalog.text[]) "
               "RETURNS SETOF record LANGUAGE plpgsql SECURITY DEFINER AS $f$ BEGIN RETURN QUERY "
               "EXECUTE q USING p; END $f$;\n"
               "  CREATE OR REPLACE FUNCTION " +
               role.runFunction +
               "(q pg_catalog.text, p pg_catalog.text[]) "
               "RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER AS $f$ DECLARE n bigint; BEGIN "
               "EXECUTE q USING p; GET DIAGNOSTICS n = ROW_COUNT; RETURN n; END $f$;\n"
               "  EXECUTE pg_catalog.format('ALTER FUNCTION " +
               role.rowsFunction +
               "(pg_catalog.text, pg_catalog.text[]) OWNER TO %I', r);\n"
               "  EXECUTE pg_catalog.format('ALTER FUNCTION " +
               role.runFunction +
               "(pg_catalog.text, pg_catalog.text[]) OWNER TO %I', r);\n"
               "  REVOKE ALL ON FUNCTION " +
               role.rowsFunction +
               "(pg_catalog.text, pg_catalog.text[]) FROM PUBLIC;\n"
               "  REVOKE ALL ON FUNCTION " +
               role.runFunction +
               "(pg_catalog.text, pg_catalog.text[]) FROM PUBLIC;\n"
               "  EXECUTE pg_catalog.format('REVOKE CREATE ON SCHEMA zuvo_sandbox FROM %I', r);\n"
               // The tables of the server's schemas, now and later ones.
               "  FOR s IN SELECT n.nspname FROM pg_catalog.pg_namespace n, pg_catalog.pg_roles o "
               "WHERE o.oid = n.nspowner AND o.rolname = SESSION_USER AND n.nspname NOT LIKE 'pg\\_%' "
               "AND n.nspname NOT IN ('information_schema', 'zuvo_sandbox') LOOP\n"
               "    EXECUTE pg_catalog.format('GRANT USAGE ON SCHEMA %I TO %I', s, r);\n"
               "    EXECUTE pg_catalog.format('GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON ALL "
               "TABLES IN SCHEMA %I TO %I', s, r);\n"
               "    EXECUTE pg_catalog.format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA "
               "%I TO %I', s, r);\n"
               "  END LOOP;\n"
               "  IF pg_catalog.pg_my_temp_schema() <> 0 THEN\n"
               "    EXECUTE pg_catalog.format('GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON ALL "
               "TABLES IN SCHEMA %I TO %I', (SELECT n.nspname FROM pg_catalog.pg_namespace n WHERE "
               "n.oid = pg_catalog.pg_my_temp_schema()), r);\n"
               "  END IF;\n"
               "  EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES GRANT SELECT, INSERT, UPDATE, "
               "DELETE, TRUNCATE ON TABLES TO %I', r);\n"
               "  EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES GRANT USAGE, SELECT, UPDATE ON "
               "SEQUENCES TO %I', r);\n"
               "  FOREACH s IN ARRAY work LOOP\n"
               "    IF pg_catalog.to_regnamespace(s) IS NOT NULL THEN\n"
               "      EXECUTE pg_catalog.format('GRANT USAGE, CREATE ON SCHEMA %I TO %I', s, r);\n"
               "    END IF;\n"
               "  END LOOP;\n"
               // No temporary tables, nothing in the public schema.
               "  EXECUTE pg_catalog.format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', "
               "pg_catalog.current_database());\n"
               "  EXECUTE pg_catalog.format('REVOKE TEMPORARY ON DATABASE %I FROM %I', "
               "pg_catalog.current_database(), r);\n"
               "  REVOKE CREATE ON SCHEMA public FROM PUBLIC;\n"
               // The secret columns: the rest of their tables only.
               "  FOREACH s IN ARRAY secrets LOOP\n"
               "    t := pg_catalog.to_regclass(pg_catalog.split_part(s, '.', 1) || '.' || "
               "pg_catalog.split_part(s, '.', 2));\n"
               "    CONTINUE WHEN t IS NULL;\n"
               "    EXECUTE pg_catalog.format('REVOKE SELECT ON %s FROM %I', t, r);\n"
               "    SELECT pg_catalog.string_agg(pg_catalog.quote_ident(a.attname), ', ' ORDER BY "
               "a.attnum) INTO cols FROM pg_catalog.pg_attribute a WHERE a.attrelid = t AND a.attnum > "
               "0 AND NOT a.attisdropped AND NOT EXISTS (SELECT 1 FROM pg_catalog.unnest(secrets) x "
               "WHERE pg_catalog.to_regclass(pg_catalog.split_part(x, '.', 1) || '.' || "
               "pg_catalog.split_part(x, '.', 2)) = t AND pg_catalog.split_part(x, '.', 3) = "
               "a.attname);\n"
               "    EXECUTE pg_catalog.format('REVOKE SELECT (%I) ON %s FROM %I', "
               "pg_catalog.split_part(s, '.', 3), t, r);\n"
               "    IF cols IS NOT NULL THEN\n"
               "      EXECUTE pg_catalog.format('GRANT SELECT (%s) ON %s TO %I', cols, t, r);\n"
               "    END IF;\n"
               "  END LOOP;\n"
               // The tables it reads and does not write (with its columns' rights).
               "  FOREACH s IN ARRAY unwritten LOOP\n"
               "    t := pg_catalog.to_regclass(s);\n"
               "    CONTINUE WHEN t IS NULL;\n"
               "    EXECUTE pg_catalog.format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON %s FROM %I', t, r);\n"
               "  END LOOP;\n"
               "END $zuvo$";
    }

    // Why a role's texts cannot run (empty: they can), from the role as it is.
    QString clientRoleProblem(const ClientRole& role)
    {
        if (role.name.isEmpty())
            return textOf(PlatformText::ClientSqlRoleUnnamed);
        if (&role == &clientSql_.admin && role.name == clientSql_.users.name)
            return textOf(PlatformText::ClientSqlRoleShared);
        const char* v[] = {role.name.constData()};
        Result r(sendParams("SELECT r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR "
                            "r.rolbypassrls OR EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m WHERE m.member = "
                            "r.oid), pg_catalog.pg_has_role(SESSION_USER, r.oid, 'MEMBER'), SESSION_USER "
                            "FROM pg_catalog.pg_roles r WHERE r.rolname = $1",
                            1, nullptr, v, nullptr, nullptr, 0));
        check(r, QStringLiteral("clients' role"));
        if (PQntuples(r.get()) == 0)
            return textOf(PlatformText::ClientSqlRoleMissing);
        if (PQgetvalue(r.get(), 0, 0)[0] == 't')
            return textOf(PlatformText::ClientSqlRolePowerful);
        if (PQgetvalue(r.get(), 0, 1)[0] != 't')
            return textOf(PlatformText::ClientSqlRoleNotMember).arg(QString::fromUtf8(PQgetvalue(r.get(), 0, 2)));
        return {};
    }

    static QString notPrepared(const ClientRole& role, const QString& why)
    {
        return textOf(PlatformText::ClientSqlNotPrepared).arg(QString::fromUtf8(role.name), why);
    }

    // Makes one role ready (see prepareClientSql); why it cannot be, or empty.
    QString prepareClientRole(const ClientRole& role)
    {
        const QString problem = clientRoleProblem(role);
        if (!problem.isEmpty())
            return notPrepared(role, problem);
        // In the open transaction under a savepoint of its own, else in one of its own.
        const bool inTransaction = PQtransactionStatus(conn_) != PQTRANS_IDLE;
        plain(inTransaction ? "SAVEPOINT zuvo_client_sql" : "BEGIN");
        Result r(send(clientSqlSetupBlock(role).constData()));
        const bool ok = r.status() == PGRES_COMMAND_OK;
        const QString failure = ok ? QString() : messageOf(r.get());
        if (PQstatus(conn_) == CONNECTION_BAD)
            lose(r.get(), QStringLiteral("zuvo_sandbox"));
        if (ok) {
            plain(inTransaction ? "RELEASE SAVEPOINT zuvo_client_sql" : "COMMIT");
            return {};
        }
        if (inTransaction) {
            plain("ROLLBACK TO SAVEPOINT zuvo_client_sql");
            plain("RELEASE SAVEPOINT zuvo_client_sql");
        } else {
            plain("ROLLBACK");
        }
        return notPrepared(role, textOf(PlatformText::ClientSqlRoleSetupFailed).arg(failure));
    }

public:
    QString prepareClientSql() override
    {
        if (!conn_ || broken_)
            throw EDatabaseError(textOf(PlatformText::NoDatabaseConnection));
        QStringList problems;
        for (const ClientRole* role : {&clientSql_.users, &clientSql_.admin}) {
            const QString problem = prepareClientRole(*role);
            if (!problem.isEmpty())
                problems << problem;
        }
        return problems.join(u'\n');
    }

private:
    // The type of a described column or parameter as the text of a cast or a column
    // definition list; the types the system uses are known, others are asked once.
    QByteArray typeText(Oid type, int mod)
    {
        switch (type) {
        case kBool: return "pg_catalog.bool";
        case kBytea: return "pg_catalog.bytea";
        case kInt8: return "pg_catalog.int8";
        case kInt2: return "pg_catalog.int2";
        case kInt4: return "pg_catalog.int4";
        case kText: return "pg_catalog.text";
        case kOid: return "pg_catalog.oid";
        case kFloat4: return "pg_catalog.float4";
        case kFloat8: return "pg_catalog.float8";
        case kDate: return "pg_catalog.date";
        default: break;
        }
        const quint64 key = (quint64(type) << 32) | quint32(mod);
        auto known = typeTexts_.constFind(key);
        if (known != typeTexts_.cend())
            return *known;
        const QByteArray t = QByteArray::number(type), m = QByteArray::number(mod);
        const char* v[] = {t.constData(), m.constData()};
        Result r(sendParams("SELECT pg_catalog.format_type($1::pg_catalog.oid, $2::pg_catalog.int4)", 2, nullptr, v,
                            nullptr, nullptr, 0));
        check(r, QStringLiteral("format_type"));
        const QByteArray text = PQgetvalue(r.get(), 0, 0);
        typeTexts_.insert(key, text);
        return text;
    }

    // A step's text with its parameters $N made ($1[N])::type, the array the function
    // passes on.
    QByteArray clientTextWithArray(const BoundStep& b, PGresult* described)
    {
        SqlTokens tokens = tokenizeSql(QString::fromUtf8(b.sql));
        for (SqlToken& tok : tokens) {
            if (tok.kind != SqlTok::Placeholder || !tok.text.startsWith(u'$'))
                continue;
            const int n = tok.text.mid(1).toInt();
            if (n < 1 || n > PQnparams(described))
                continue;
            tok.text =
                QStringLiteral("($1[%1])::").arg(n) + QString::fromUtf8(typeText(PQparamtype(described, n - 1), -1));
        }
        return joinTokens(tokens).toUtf8();
    }

    // The values of a step as a text[] literal (NULL for a null, bytes in bytea's hex
    // form).
    static QByteArray valuesArray(const BoundStep& b)
    {
        QByteArray out = "{";
        for (int k = 0; k < b.count(); ++k) {
            if (k > 0)
                out += ',';
            if (!b.values[size_t(k)]) {
                out += "NULL";
                continue;
            }
            QByteArray v(b.values[size_t(k)], b.lengths[size_t(k)]);
            if (b.formats[size_t(k)] == 1)
                v = "\\x" + v.toHex();
            out += '"';
            for (const char c : v) {
                if (c == '"' || c == '\\')
                    out += '\\';
                out += c;
            }
            out += '"';
        }
        return out + '}';
    }

    // Whether a described step's rows are read through run_rows: a read of rows
    // (statements whose rows nobody reads run through run, which counts them).
    static bool readsClientRows(PGresult* described, const Connection::ExecRequest& req)
    {
        return req.wantRows && PQnfields(described) > 0;
    }

    // Whether an engine text is a query (SELECT, WITH, VALUES, TABLE), which may be
    // read as a subquery.
    static bool isQueryText(const QByteArray& sql)
    {
        for (const SqlToken& tok : tokenizeSql(QString::fromUtf8(sql))) {
            if (tok.isSpace() || tok.kind == SqlTok::Comment || tok.isOp(u"("))
                continue;
            return tok.isWord(u"SELECT") || tok.isWord(u"WITH") || tok.isWord(u"VALUES") || tok.isWord(u"TABLE");
        }
        return false;
    }

    // The statement that runs a described step through the function ($1 the text, $2
    // its values). Its rows come back with a column definition list of the described
    // types: the description gives a domain's column as its base type, so a query's
    // columns are cast to what the description says (inside the function, around the
    // client's query as a subquery).
    QByteArray wrappedClientStep(PGresult* described, const Connection::ExecRequest& req)
    {
        const ClientRole& role = clientSql_.roleOf(req.administrator);
        if (!readsClientRows(described, req))
            return "SELECT " + role.runFunction + "($1::pg_catalog.text, $2::pg_catalog.text[])";
        QByteArray sql = "SELECT * FROM " + role.rowsFunction +
                         "($1::pg_catalog.text, $2::pg_catalog.text[]) AS "
                         "zuvo_rows(";
        for (int c = 0; c < PQnfields(described); ++c) {
            if (c > 0)
                sql += ", ";
            sql += "c" + QByteArray::number(c + 1) + ' ' + typeText(PQftype(described, c), PQfmod(described, c));
        }
        return sql + ')';
    }

    // A query's text as run_rows runs it: its columns cast to the described types.
    QByteArray castClientColumns(const QByteArray& text, PGresult* described)
    {
        QByteArray select = "SELECT ", names;
        for (int c = 0; c < PQnfields(described); ++c) {
            const QByteArray column = "c" + QByteArray::number(c + 1);
            if (c > 0) {
                select += ", ";
                names += ", ";
            }
            select += "zuvo_rows." + column + "::" + typeText(PQftype(described, c), PQfmod(described, c));
            names += column;
        }
        // The line ends keep a comment at the end of the text inside the parentheses.
        return select + " FROM (\n" + text + "\n) AS zuvo_rows(" + names + ')';
    }

    // Undoes the client's text begun under a savepoint of the open transaction, or
    // under a BEGIN of its own, and lets go of the session locks it may have taken.
    void undoClientText(bool inTransaction)
    {
        if (!conn_ || broken_)
            return;
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            if (inTransaction) {
                Result a(send("ROLLBACK TO SAVEPOINT zuvo_statement"));
                Result b(send("RELEASE SAVEPOINT zuvo_statement"));
            } else {
                Result a(send("ROLLBACK"));
            }
        }
        Result c(send("SELECT pg_catalog.pg_advisory_unlock_all()"));
    }

    // Reads the answers of a pipeline up to its sync point: each statement's first
    // result (the rest of its results skipped); the first failure is noted.
    struct PipelineAnswers {
        std::vector<Result> results;
        int failed = -1;  // index of the first failed answer
    };
    void readPipeline(size_t count, PipelineAnswers& a, const QString& shown)
    {
        a.results.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            PGresult* r = PQgetResult(conn_);
            if (!r || PQstatus(conn_) == CONNECTION_BAD)
                lose(r, shown);
            a.results.emplace_back(r);
            while (PGresult* more = PQgetResult(conn_))
                PQclear(more);
            const ExecStatusType st = PQresultStatus(r);
            if (a.failed < 0 && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
                a.failed = int(i);
        }
        Result sync(PQgetResult(conn_));
        if (!sync.get() || sync.status() != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(conn_))
            lose(sync.get(), shown);
    }

    void runClientText(const std::vector<EngineStep>& steps, const Connection::ExecRequest& req, bool inTransaction,
                       Connection::ExecResult& out)
    {
        if (!conn_ || broken_)
            throw EDatabaseError(textOf(PlatformText::NoDatabaseConnection), req.originalSql);
        const ClientRole& role = clientSql_.roleOf(req.administrator);
        if (role.name.isEmpty())
            throw EDatabaseError(notPrepared(role, textOf(PlatformText::ClientSqlRoleUnnamed)), req.originalSql);
        catchUpWithSchema();
        std::optional<TransactionEnd> end;
        if (!inTransaction)
            end.emplace(*this);
        std::vector<BoundStep> bound;
        bound.reserve(steps.size());
        for (const EngineStep& step : steps)
            bound.push_back(bindStep(step, req));
        clientText_ = true;
        clientAdministrator_ = req.administrator;
        clientReadOnly_ = req.readOnly;
        const auto done = qScopeGuard([this] { clientText_ = clientAdministrator_ = clientReadOnly_ = false; });
        for (int attempt = 0;; ++attempt) {
            // A text described before runs in one round trip.
            ClientRun run = ClientRun::Stale;
            std::vector<Described> described = describedBefore(bound);
            if (!described.empty())
                run = runDescribedClientText(bound, described, req, inTransaction, out, true);
            if (run == ClientRun::Done)
                return;
            if (run == ClientRun::Stale) {
                forgetDescriptions(bound);
                described.clear();
                if (describeClientText(bound, req, inTransaction, described)) {
                    runDescribedClientText(bound, described, req, inTransaction, out, false);
                    keepDescriptions(bound, described);
                    return;
                }
            }
            // The functions or the role's rights are not as the setup leaves them: made
            // again once. What the setup cannot mend are rights given to the role by
            // others.
            const QString problem =
                attempt == 0 ? prepareClientRole(role) : notPrepared(role, textOf(PlatformText::ClientSqlRolePowerful));
            if (!problem.isEmpty())
                throw EDatabaseError(problem, req.originalSql);
        }
    }

    // The first round trip (see above). False, with the transaction undone, when the
    // setup is to be made again; raises the text's own failure.
    bool describeClientText(const std::vector<BoundStep>& bound, const Connection::ExecRequest& req, bool inTransaction,
                            std::vector<Described>& described)
    {
        if (!PQenterPipelineMode(conn_))
            lose(nullptr, req.originalSql);
        size_t sent = 0;
        auto queue = [&](const char* sql, int n = 0, const char* const* values = nullptr) {
            ++statementsSent_;
            ++prepared_;
            ++sent;
            if (!PQsendQueryParams(conn_, sql, n, nullptr, values, nullptr, nullptr, 0))
                lose(nullptr, req.originalSql);
        };
        queue(inTransaction ? "SAVEPOINT zuvo_statement" : req.readOnly ? "BEGIN READ ONLY" : "BEGIN");
        if (inTransaction && req.readOnly)
            queue("SET LOCAL transaction_read_only = on");
        const CheckValues checkValues = clientSqlCheckValues(clientSql_.roleOf(req.administrator));
        const size_t checkAt = sent;
        queue(kClientSqlCheck, int(checkValues.values.size()), checkValues.values.data());
        const size_t stepsAt = sent;
        for (const BoundStep& b : bound) {
            ++statementsSent_;
            ++prepared_;
            sent += 2;
            if (!PQsendPrepare(conn_, "", b.sql.constData(), b.count(), b.types.data()) ||
                !PQsendDescribePrepared(conn_, ""))
                lose(nullptr, req.originalSql);
        }
        if (!PQpipelineSync(conn_))
            lose(nullptr, req.originalSql);
        ++roundTrips_;
        PipelineAnswers a;
        readPipeline(sent, a, req.originalSql);
        PGresult* checked = a.results[checkAt].get();
        const bool ready = PQresultStatus(checked) == PGRES_TUPLES_OK && PQntuples(checked) == 1 &&
                           PQgetvalue(checked, 0, 0)[0] == 't';
        if (a.failed >= 0 || !ready) {
            undoClientText(inTransaction);
            if (!ready)
                return false;
            raise(a.results[size_t(a.failed)].get(), req.originalSql);
        }
        for (size_t i = 0; i < bound.size(); ++i)
            described.push_back(std::make_shared<Result>(std::move(a.results[stepsAt + 2 * i + 1])));
        return true;
    }

    // The second round trip (see above), in the transaction the first one opened; or,
    // `opening`, the only one of a text described before, which opens its transaction
    // and checks the functions itself (their check fails the rest of it). Stale when
    // the description no longer fits the tables (the text runs as a new one then),
    // NotReady when the functions are to be made again; the text's own failure raises.
    enum class ClientRun { Done, NotReady, Stale };
    ClientRun runDescribedClientText(const std::vector<BoundStep>& bound, const std::vector<Described>& described,
                                     const Connection::ExecRequest& req, bool inTransaction,
                                     Connection::ExecResult& out, bool opening)
    {
        std::vector<QByteArray> texts, values, wrapped;
        try {
            for (size_t i = 0; i < bound.size(); ++i) {
                PGresult* d = described[i]->get();
                QByteArray text = clientTextWithArray(bound[i], d);
                if (readsClientRows(d, req) && isQueryText(bound[i].sql))
                    text = castClientColumns(text, d);
                texts.push_back(text);
                values.push_back(valuesArray(bound[i]));
                wrapped.push_back(wrappedClientStep(d, req));
            }
        } catch (const EDatabaseConnectionLost&) {
            throw;
        } catch (...) {
            if (!opening)
                undoClientText(inTransaction);
            throw;
        }
        if (!PQenterPipelineMode(conn_))
            lose(nullptr, req.originalSql);
        size_t sent = 0;
        auto queue = [&](const char* sql, int n = 0, const Oid* types = nullptr, const char* const* v = nullptr) {
            ++statementsSent_;
            ++prepared_;
            ++sent;
            if (!PQsendQueryParams(conn_, sql, n, types, v, nullptr, nullptr, 0))
                lose(nullptr, req.originalSql);
        };
        if (opening) {
            queue(inTransaction ? "SAVEPOINT zuvo_statement" : req.readOnly ? "BEGIN READ ONLY" : "BEGIN");
            if (inTransaction && req.readOnly)
                queue("SET LOCAL transaction_read_only = on");
            const CheckValues checkValues = clientSqlCheckValues(clientSql_.roleOf(req.administrator));
            queue(kClientSqlCheckOrFail, int(checkValues.values.size()), nullptr, checkValues.values.data());
        }
        const size_t stepsAt = sent;
        static const Oid types[] = {kText, kTextArray};
        for (size_t i = 0; i < bound.size(); ++i) {
            const char* v[] = {texts[i].constData(), values[i].constData()};
            queue(wrapped[i].constData(), 2, types, v);
        }
        size_t endAt = 0;
        if (req.readOnly) {
            queue(inTransaction ? "ROLLBACK TO SAVEPOINT zuvo_statement" : "ROLLBACK");
            if (inTransaction)
                queue("RELEASE SAVEPOINT zuvo_statement");
        } else {
            // Every setting back to the session's own, committed with the text's writes.
            queue("RESET ALL");
            for (const QByteArray& setting : settings_)
                queue(setting.constData());
            endAt = sent;
            queue(inTransaction ? "RELEASE SAVEPOINT zuvo_statement" : "COMMIT");
        }
        queue("SELECT pg_catalog.pg_advisory_unlock_all()");
        if (!PQpipelineSync(conn_))
            lose(nullptr, req.originalSql);
        ++roundTrips_;
        PipelineAnswers a;
        readPipeline(sent, a, req.originalSql);
        if (a.failed >= 0) {
            undoClientText(inTransaction);
            PGresult* failed = a.results[size_t(a.failed)].get();
            if (opening && size_t(a.failed) < stepsAt)
                return ClientRun::NotReady;
            if (opening && size_t(a.failed) < stepsAt + bound.size() && describedStale(failed))
                return ClientRun::Stale;
            raise(failed, size_t(a.failed) < stepsAt + bound.size() ? req.originalSql : QStringLiteral("COMMIT"));
        }
        if (!req.readOnly && !inTransaction && std::strcmp(PQcmdStatus(a.results[endAt].get()), "ROLLBACK") == 0)
            throw EDatabaseError(textOf(PlatformText::TransactionAborted), QStringLiteral("COMMIT"));
        for (size_t i = 0; i < bound.size(); ++i) {
            PGresult* r = a.results[stepsAt + i].get();
            PGresult* d = described[i]->get();
            const bool last = i + 1 == bound.size();
            if (readsClientRows(d, req)) {
                if (last)
                    fetch(r, req, out, d);
                else
                    out.rowsAffected = PQntuples(r);
            } else {
                out.rowsAffected = int(std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10));
                out.hasRows = false;
            }
            if (bound[i].schemaChange != TextInfo::NoChange)
                schemaChanged(bound[i]);
        }
        return ClientRun::Done;
    }

    // A failure of a text described before that a new description may mend: the text's
    // columns or parameters no longer have the described types, or what it names has
    // gone (a new description says so in the text's own words).
    static bool describedStale(PGresult* failed)
    {
        const char* state = PQresultErrorField(failed, PG_DIAG_SQLSTATE);
        if (!state)
            return false;
        for (const char* s : {"42804", "42P01", "42703", "42883", "22P02"})
            if (std::strcmp(state, s) == 0)
                return true;
        return false;
    }

    // The descriptions of the texts run lately, by text and parameters' types: the
    // server's answer to a text's description does not change while the tables it
    // reads do not (a change of the schema forgets them all).
    static QByteArray descriptionKey(const BoundStep& b)
    {
        return b.sql + '\0' +
               QByteArray(reinterpret_cast<const char*>(b.types.data()), qsizetype(b.types.size() * sizeof(Oid)));
    }
    std::vector<Described> describedBefore(const std::vector<BoundStep>& bound) const
    {
        std::vector<Described> out;
        for (const BoundStep& b : bound) {
            auto it = descriptions_.find(descriptionKey(b));
            if (it == descriptions_.end())
                return {};
            out.push_back(it->second);
        }
        return out;
    }
    void keepDescriptions(const std::vector<BoundStep>& bound, const std::vector<Described>& described)
    {
        if (keptCapacity_ == 0)
            return;
        if (descriptions_.size() + bound.size() > size_t(keptCapacity_))
            descriptions_.clear();
        for (size_t i = 0; i < bound.size(); ++i)
            descriptions_[descriptionKey(bound[i])] = described[i];
    }
    void forgetDescriptions(const std::vector<BoundStep>& bound)
    {
        for (const BoundStep& b : bound)
            descriptions_.erase(descriptionKey(b));
    }

    // What is known of the columns of a session table (lower-case name) is forgotten
    // when the table is declared, dropped or altered: those of the other tables stay
    // (a table's columns are known by its oid, which a table declared anew does not
    // keep), so that a document that declares its working tables does not have the
    // catalogue asked again for every table it reads.
    void forgetColumnsOf(const QByteArray& table)
    {
        for (auto it = columnInfo_.begin(); it != columnInfo_.end();) {
            if (it->schema == u"SESSION" && it->table.toLower().toUtf8() == table)
                it = columnInfo_.erase(it);
            else
                ++it;
        }
    }

    // The primary keys known of a session table (lower-case name) are forgotten when it
    // is declared, dropped or altered, under its own name and without a schema (a
    // session table hides a table of the same name found by the search path).
    void forgetPrimaryKeysOf(const QByteArray& table)
    {
        if (table.isEmpty()) {
            primaryKeys_.clear();
            return;
        }
        for (auto it = primaryKeys_.begin(); it != primaryKeys_.end();) {
            const qsizetype dot = it.key().lastIndexOf('.');
            if (it.key().mid(dot + 1) == table)
                it = primaryKeys_.erase(it);
            else
                ++it;
        }
    }

    // Schema, table, column and declared type name of result columns read from tables.
    void loadColumnInfo(PGresult* r)
    {
        QStringList oids;
        for (int c = 0; c < PQnfields(r); ++c) {
            const Oid t = PQftable(r, c);
            if (t != 0 && !columnInfo_.contains(qulonglong(t) << 16) && !oids.contains(QString::number(t)))
                oids << QString::number(t);
        }
        if (oids.isEmpty())
            return;
        const QByteArray arr = ('{' + oids.join(u',') + '}').toUtf8();
        const char* v[] = {arr.constData()};
        Result info(sendParams("SELECT c.oid, n.nspname, c.relname, a.attnum, a.attname, t.typname, a.attnotnull "
                               "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                               "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 "
                               "JOIN pg_type t ON t.oid = a.atttypid WHERE c.oid = ANY($1::oid[])",
                               1, nullptr, v, nullptr, nullptr, 0));
        check(info, QStringLiteral("column metadata"));
        for (int i = 0; i < PQntuples(info.get()); ++i) {
            ColumnInfo ci;
            QString nsp = QString::fromUtf8(PQgetvalue(info.get(), i, 1));
            ci.schema = nsp.startsWith(QStringLiteral("pg_temp")) ? QStringLiteral("SESSION") : nsp.toUpper();
            ci.table = QString::fromUtf8(PQgetvalue(info.get(), i, 2)).toUpper();
            ci.column = QString::fromUtf8(PQgetvalue(info.get(), i, 4)).toUpper();
            ci.typeName = QString::fromUtf8(PQgetvalue(info.get(), i, 5));
            ci.notNull = PQgetvalue(info.get(), i, 6)[0] == 't';
            const qulonglong table = qulonglong(std::strtoul(PQgetvalue(info.get(), i, 0), nullptr, 10)) << 16;
            // The table itself: seen, with its name (and no column) so that it can be
            // forgotten by it.
            columnInfo_.insert(table, ColumnInfo{ci.schema, ci.table, {}, {}, false});
            columnInfo_.insert(table | qulonglong(std::atoi(PQgetvalue(info.get(), i, 3))), ci);
        }
    }

    enum Parse : uint8_t { AsText, AsInt, AsFloat, AsNumeric, AsCurrency, AsBool, AsDate, AsBytes };

    // The rows of a result; `described` (a client's text run through the function)
    // gives the columns' names, types and tables in place of the result's own.
    void fetch(PGresult* r, const Connection::ExecRequest& req, Connection::ExecResult& out,
               PGresult* described = nullptr)
    {
        PGresult* m = described ? described : r;
        const int ncol = PQnfields(m);
        const int nrow = PQntuples(r);
        loadColumnInfo(m);
        out.columns.clear();
        std::vector<Parse> parse(static_cast<size_t>(ncol), AsText);
        for (int c = 0; c < ncol; ++c) {
            ColumnDesc d;
            d.name = db2ColumnName(QString::fromUtf8(PQfname(m, c)));
            const Oid type = PQftype(m, c);
            const int mod = PQfmod(m, c);
            const Oid table = PQftable(m, c);
            const bool fromTable = table != 0;
            const ColumnInfo* ci = nullptr;
            if (fromTable) {
                auto it = columnInfo_.find((qulonglong(table) << 16) | qulonglong(PQftablecol(m, c)));
                if (it != columnInfo_.end() && !it->column.isEmpty()) {
                    ci = &*it;
                    d.baseSchema = ci->schema;
                    d.baseTable = ci->table;
                    d.baseColumn = ci->column;
                    d.notNull = ci->notNull;
                }
            }
            Parse& p = parse[size_t(c)];
            switch (type) {
            case kBool:
                d.type = ftBoolean;
                p = AsBool;
                break;
            case kInt2:
                d.type = fromTable ? ftSmallint : ftUnknown;
                p = AsInt;
                break;
            case kInt4:
            case kOid:
                d.type = fromTable ? ftInteger : ftUnknown;
                p = AsInt;
                break;
            case kInt8:
                d.type = fromTable ? ftLargeint : ftUnknown;
                p = AsInt;
                break;
            case kFloat4:
            case kFloat8:
                d.type = ftFloat;
                p = AsFloat;
                break;
            case kNumeric:
                if (mod >= 4) {
                    DeclaredType dt;
                    decimalFieldType(((mod - 4) >> 16) & 0xFFFF, (mod - 4) & 0xFFFF, req.enableBCD, dt);
                    d.type = dt.type;
                    d.size = dt.size;
                    d.precision = dt.precision;
                    p = dt.type == ftBCD ? AsCurrency : AsFloat;
                } else {
                    d.type = ftUnknown;
                    p = AsNumeric;
                }
                break;
            case kDate:
                d.type = ftDate;
                p = AsDate;
                break;
            case kTimestamp:
            case kTimestampTz:
                d.type = ftDateTime;
                p = AsDate;
                break;
            case kTime:
                d.type = ftTime;
                p = AsDate;
                break;
            case kBpchar:
            case kChar:
                d.type = ftFixedChar;
                d.size = mod >= 4 ? mod - 4 : 1;
                break;
            case kVarchar:
                d.type = (mod >= 4 || fromTable) ? ftString : ftUnknown;
                d.size = mod >= 4 ? mod - 4 : 0;
                break;
            case kName:
                d.type = ftString;
                d.size = 64;
                break;
            case kText: d.type = fromTable ? ftMemo : ftUnknown; break;
            case kBytea: {
                p = AsBytes;
                d.type = fromTable ? ftBlob : ftUnknown;
                static const QRegularExpression bit(QStringLiteral("^db2_(var)?char_bit_(\\d+)$"));
                if (ci) {
                    const auto m = bit.match(ci->typeName);
                    if (m.hasMatch()) {
                        d.type = m.captured(1).isEmpty() ? ftBytes : ftVarBytes;
                        d.size = m.captured(2).toInt();
                    }
                }
                break;
            }
            default: d.type = ftUnknown; break;
            }
            out.columns.push_back(std::move(d));
        }
        auto rows = makeRows(ncol + req.extraColumns);
        rows->reserveRows(nrow);
        std::string buf;
        for (int i = 0; i < nrow; ++i) {
            const int row = rows->appendRow();
            for (int c = 0; c < ncol; ++c) {
                if (PQgetisnull(r, i, c))
                    continue;
                const char* v = PQgetvalue(r, i, c);
                const int len = PQgetlength(r, i, c);
                switch (parse[size_t(c)]) {
                case AsInt: rows->setInt(row, c, std::strtoll(v, nullptr, 10)); break;
                case AsBool: rows->setInt(row, c, v[0] == 't' ? 1 : 0); break;
                case AsFloat: rows->setDouble(row, c, std::strtod(v, nullptr)); break;
                case AsCurrency: {
                    int64_t raw;
                    if (parseCurrency(v, len, raw))
                        rows->setCurrency(row, c, raw);
                    else
                        rows->setDouble(row, c, std::strtod(v, nullptr));
                    break;
                }
                case AsNumeric:
                    // Whole numbers read as integers, as the embedded engine keeps them.
                    if (!std::memchr(v, '.', size_t(len)) && !std::memchr(v, 'e', size_t(len)) && len < 19)
                        rows->setInt(row, c, std::strtoll(v, nullptr, 10));
                    else
                        rows->setDouble(row, c, std::strtod(v, nullptr));
                    break;
                case AsDate: {
                    TDateTime d;
                    if (dbdate::parseIso(v, len, d))
                        rows->setDate(row, c, d);
                    else
                        rows->setUtf8(row, c, v, len);
                    break;
                }
                case AsBytes: {
                    // Text form: \x followed by hexadecimal digits.
                    if (len >= 2 && v[0] == '\\' && v[1] == 'x') {
                        buf.resize(size_t(len - 2) / 2);
                        for (int k = 0; k + 1 < len - 2; k += 2)
                            buf[size_t(k / 2)] = char(hexValue(v[2 + k]) << 4 | hexValue(v[3 + k]));
                        rows->setBytes(row, c, buf.data(), int(buf.size()));
                    } else {
                        size_t n = 0;
                        unsigned char* u = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
                        rows->setBytes(row, c, reinterpret_cast<const char*>(u), int(n));
                        PQfreemem(u);
                    }
                    break;
                }
                case AsText: rows->setUtf8(row, c, v, len); break;
                }
            }
        }
        out.rows = std::move(rows);
        out.hasRows = true;
        out.rowsAffected = -1;
    }

    // A request outside a transaction deallocates the dropped statements once this
    // many wait, or as many as the bound (a read does it at once, in its own
    // pipeline).
    static constexpr size_t kUnprepareBatch = 16;
    // The texts the driver remembers at least (see textInfo).
    static constexpr size_t kTextsKept = 256;

    int timeoutMs_ = 0;
    // The settings of the session, set at its open and again after a client's text
    // that wrote (see runClientText).
    QByteArrayList settings_;
    ClientSqlSetup clientSql_;
    bool clientText_ = false;                       // a client's text runs: its refusals in the system's words
    bool clientAdministrator_ = false;              // ... and it is the administrator's
    bool clientReadOnly_ = false;                   // ... and it only reads
    QHash<quint64, QByteArray> typeTexts_;          // format_type of (type << 32 | modifier)
    std::map<QByteArray, Described> descriptions_;  // clients' texts described lately
    PGconn* conn_ = nullptr;
    uint64_t prepared_ = 0;
    // The kept statements, the one used last first.
    struct KeptStatement {
        QByteArray key;   // the text and its parameters' types
        QByteArray name;  // the server's
        uint64_t lastUse = 0;
    };
    using KeptList = std::list<KeptStatement>;
    KeptList kept_;
    QHash<QByteArray, KeptList::iterator> keptIndex_;
    int keptCapacity_ = 0;
    QSet<QString> valuePlanned_;  // ConnectionParams::valuePlannedTables, upper case, without their schemas
    uint64_t lastName_ = 0;
    // Steps bound since the connection opened.
    uint64_t steps_ = 0;
    std::vector<QByteArray> unprepare_;             // dropped, still on the server
    uint64_t schemaSeen_ = 0;                       // g_schemaChangeCount when last looked at
    std::vector<QByteArray> changedInTransaction_;  // tables changed by the open transaction
    QHash<QString, TextInfo> texts_, oldTexts_;
    bool broken_ = false;
    QHash<qulonglong, ColumnInfo> columnInfo_;
    // The primary keys read, by the name asked for ([schema.]table, lower case):
    // forgotten with the changes of the schema the connection learns of, as the kept
    // statements are.
    QHash<QByteArray, QStringList> primaryKeys_;
};

}  // namespace

std::unique_ptr<DbDriver> makePgDriver()
{
    return std::make_unique<PgDriver>();
}
