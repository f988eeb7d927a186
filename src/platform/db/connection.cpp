/*
 * Runs SQL on SQLite or PostgreSQL behind one interface. A request goes through adapt, which turns
 * its text into engine steps and records it as the last SQL, then to the DbDriver chosen in open,
 * and completeColumns settles the result's column types. mutex_ guards the driver, the transaction
 * flag and the counters, and is taken again by methods that call one another, so it has to be
 * recursive. Statements need open first: ensureOpen throws otherwise. Transaction sits on top and
 * makes a block of calls one unit, as a real transaction or as a savepoint inside an open one.
 */
#include "platform/db/connection.h"

#include "platform/clock.h"
#include "platform/db/dialect.h"
#include "platform/db/driver.h"
#include "platform/db/rowstore.h"
#include "platform/db/sqllexer.h"
#include "platform/texts.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include <utility>

QString dbEngineName(DbEngine e)
{
    return e == DbEngine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

DbEngine dbEngineFromSetting(const QString& value)
{
    const QString v = value.trimmed().toUpper();
    if (v == u"POSTGRESQL" || v == u"POSTGRES" || v == u"PG" || v == u"PGSQL")
        return DbEngine::PostgreSQL;
    return DbEngine::SQLite;
}

QStringList ConnectionParams::defaultSchemas()
{
    return {QStringLiteral("IPI0"), QStringLiteral("IC00"), QStringLiteral("ICP0"), QStringLiteral("IC01"),
            QStringLiteral("TEMPO")};
}

QStringList ConnectionParams::defaultSecretColumns()
{
    return {QStringLiteral("IPI0.I_USERS.PASSWORD")};
}

QStringList ConnectionParams::defaultAdminTables()
{
    return {QStringLiteral("IPI0.I_USERS"), QStringLiteral("IPI0.I_SESSIONS")};
}

QStringList ConnectionParams::defaultValuePlannedTables()
{
    return {QStringLiteral("IPI0.I_USER_EXT")};
}

Connection::ExecResult::ExecResult() = default;
Connection::ExecResult::~ExecResult() = default;
Connection::ExecResult::ExecResult(ExecResult&&) noexcept = default;
Connection::ExecResult& Connection::ExecResult::operator=(ExecResult&&) noexcept = default;

Connection::Connection() = default;

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
    }
}

// Closes the previous session first, so after a failed open there is no session at all: the driver
// is dropped and isOpen answers false.
void Connection::open(const ConnectionParams& params)
{
    std::lock_guard g(mutex_);
    close();
    clientAdministrator_ = false;
    params_ = params;
    driver_ = params.engine == DbEngine::PostgreSQL ? makePgDriver() : makeSqliteDriver();
    driver_->setObserver(&observer_);
    try {
        driver_->open(params);
    } catch (...) {
        driver_.reset();
        throw;
    }
    inTransaction_ = false;
    // A SchemaBatch may have been made before this driver existed, and its constructor tells a
    // driver only on the step from 0 to 1, so the new one is told here.
    if (schemaBatches_ > 0)
        driver_->setSchemaBatch(true);
    if (afterConnect_)
        afterConnect_(*this);
}

void Connection::close()
{
    std::lock_guard g(mutex_);
    // The administrator mark belongs to one session and must not carry over to the next; it is
    // cleared even when no driver is left.
    clientAdministrator_ = false;
    if (!driver_)
        return;
    if (inTransaction_ && driver_->isOpen()) {
        try {
            driver_->rollback();
        } catch (...) {
        }
    }
    inTransaction_ = false;
    driver_->close();
    driver_.reset();
}

void Connection::setClientAdministrator(bool on)
{
    std::lock_guard g(mutex_);
    clientAdministrator_ = on;
}

bool Connection::clientAdministrator() const
{
    std::lock_guard g(mutex_);
    return clientAdministrator_;
}

bool Connection::isOpen() const
{
    std::lock_guard g(mutex_);
    return driver_ && driver_->isOpen();
}

void Connection::ensureOpen(const QString& sql) const
{
    if (!driver_ || !driver_->isOpen())
        throw EDatabaseError(textOf(PlatformText::NoDatabaseConnection), sql);
}

void Connection::setLastSql(const QString& sql) const
{
    lastSql_ = sql;
}

QString Connection::lastSql() const
{
    std::lock_guard g(mutex_);
    return lastSql_;
}

// Transactions do not nest here: a second begin throws, and Transaction uses a savepoint instead.
// The savepoint counter restarts, as the names need to be unique only within one transaction.
void Connection::beginTransaction()
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    if (inTransaction_)
        throw EDatabaseError(textOf(PlatformText::TransactionStarted));
    driver_->begin();
    inTransaction_ = true;
    savepoints_ = 0;
}

void Connection::commit()
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    if (!inTransaction_)
        throw EDatabaseError(textOf(PlatformText::NoTransaction));
    try {
        driver_->commit();
    } catch (...) {
        // A failed commit leaves nothing applied: the engine rolled back or we do.
        try {
            driver_->rollback();
        } catch (...) {
        }
        // The flag falls even if the rollback fails too, so the connection no longer counts as in
        // a transaction, and the caller sees the commit's error, not the rollback's.
        inTransaction_ = false;
        throw;
    }
    inTransaction_ = false;
}

void Connection::rollback()
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    if (!inTransaction_)
        throw EDatabaseError(textOf(PlatformText::NoTransaction));
    inTransaction_ = false;
    driver_->rollback();
}

QString Connection::savepoint()
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    if (!inTransaction_)
        throw EDatabaseError(textOf(PlatformText::NoTransaction));
    // The counter only grows within a transaction: after zuvo_guard_1 is released the next is
    // zuvo_guard_2, so nested guards do not share a name.
    const QString name = QStringLiteral("zuvo_guard_%1").arg(++savepoints_);
    driver_->savepointStep(QStringLiteral("SAVEPOINT ") + name);
    return name;
}

// Ends the savepoint and keeps its work, which still depends on the outer commit. The name goes
// into the statement as it is, so pass one that savepoint() returned.
void Connection::releaseSavepoint(const QString& name)
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    if (!inTransaction_)
        throw EDatabaseError(textOf(PlatformText::NoTransaction));
    driver_->savepointStep(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void Connection::rollbackToSavepoint(const QString& name)
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    if (!inTransaction_)
        throw EDatabaseError(textOf(PlatformText::NoTransaction));
    // Rolling back keeps the savepoint on both engines: it is released after.
    driver_->savepointStep(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    driver_->savepointStep(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

TDateTime Connection::now() const
{
    return clock_ ? clock_() : Clock::now();
}

void Connection::registerTableFunction(const TableFunction& f)
{
    std::lock_guard g(mutex_);
    bool replaced = false;
    for (TableFunction& existing : tableFunctions_) {
        if (existing.name.compare(f.name, Qt::CaseInsensitive) == 0) {
            existing = f;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        tableFunctions_.push_back(f);
    // The digest that tells the adapted texts of one set of table functions from
    // those of another (connections with the same functions share their texts).
    size_t key = 0x5a17;
    // Recomputed over the whole list, in order, because a replaced body has to change the key too.
    for (const TableFunction& t : tableFunctions_)
        key = qHashMulti(key, t.name.toUpper(), t.arguments, t.body);
    tableFunctionsKey_ = key;
}

// Fills req with a copy of the request ready for the driver and returns the steps; the caller
// holds the lock. The last SQL is set before the connection is checked, so a statement refused for
// lack of a connection is still shown.
AdaptedSql Connection::adapt(const ExecRequest& request, ExecRequest& req)
{
    const QString& shown = request.originalSql.isEmpty() ? request.sql : request.originalSql;
    setLastSql(shown);
    ensureOpen(shown);
    DialectContext ctx;
    ctx.engine = params_.engine;
    ctx.clock = [this] { return now(); };
    ctx.tableFunctions = &tableFunctions_;
    if (params_.engine == DbEngine::SQLite)
        ctx.decimalColumns = [this](const QString& schema, const QString& table) {
            return driver_->decimalColumns(schema, table);
        };
    ctx.singleStatement = request.singleStatement;
    ctx.tableFunctionsKey = tableFunctionsKey_;
    AdaptedSql adapted;
    // Failures are thrown again with the caller's text as their SQL, and the engine failure, when
    // there is one, goes along so that ClientErrorText can still word it.
    try {
        adapted = adaptDb2SqlCached(request.sql, ctx);
    } catch (const EDatabaseError& e) {
        if (e.engineFailure())
            throw EDatabaseError(e.message(), shown, *e.engineFailure());
        throw EDatabaseError(e.message(), shown);
    }
    // This also assures completeColumns of a last step to read.
    if (adapted->empty())
        throw EDatabaseError(textOf(PlatformText::EmptySql), shown);
    req = request;
    req.originalSql = shown;
    req.administrator = clientAdministrator_;
    return adapted;
}

namespace {
// The types of a result's columns the engine left open, from the adapted text and the
// rows read.
void completeColumns(const std::vector<EngineStep>& steps, Connection::ExecResult& out)
{
    if (out.hasRows && out.rows) {
        for (int c : steps.back().textColumns)
            if (c < int(out.columns.size()) && out.columns[size_t(c)].type == ftUnknown)
                out.columns[size_t(c)].textExpression = true;
        inferExpressionTypes(out.columns, *out.rows);
    }
}
}  // namespace

Connection::ExecResult Connection::run(const ExecRequest& request)
{
    std::lock_guard g(mutex_);
    ExecRequest req;
    const AdaptedSql adapted = adapt(request, req);
    const std::vector<EngineStep>& steps = *adapted;
    ExecResult out;
    // A lost connection takes its transaction with it, so the flag falls and a Transaction that
    // holds a savepoint skips its rollback. Other errors leave the flag as it was, and the caller
    // ends the transaction.
    try {
        driver_->run(steps, req, inTransaction_, out);
    } catch (const EDatabaseConnectionLost&) {
        inTransaction_ = false;
        throw;
    }
    completeColumns(steps, out);
    return out;
}

std::vector<Connection::ExecResult> Connection::runReads(const std::vector<ExecRequest>& requests)
{
    std::lock_guard g(mutex_);
    std::vector<ExecResult> out(requests.size());
    // Reads go out together just on PostgreSQL, outside a transaction, when there are at least two
    // and each is read-only and not client text; one client text among three makes it three calls
    // of run. The results keep the order of the requests either way.
    bool together = requests.size() > 1 && params_.engine == DbEngine::PostgreSQL && !inTransaction_;
    for (const ExecRequest& r : requests)
        together = together && r.readOnly && !r.clientText;
    if (!together) {
        for (size_t i = 0; i < requests.size(); ++i)
            out[i] = run(requests[i]);
        return out;
    }
    std::vector<AdaptedSql> adapted;
    std::vector<ExecRequest> reqs(requests.size());
    std::vector<DbDriver::Read> reads;
    adapted.reserve(requests.size());
    reads.reserve(requests.size());
    // Every text is adapted before any is sent, so one that does not adapt stops the batch with
    // none of the reads run. The reads hold pointers into reqs, out and the adapted steps, so
    // those are sized beforehand or kept alive until the end.
    for (size_t i = 0; i < requests.size(); ++i) {
        adapted.push_back(adapt(requests[i], reqs[i]));
        reads.push_back(DbDriver::Read{adapted.back().get(), &reqs[i], &out[i]});
    }
    try {
        driver_->runReads(reads);
    } catch (const EDatabaseConnectionLost&) {
        inTransaction_ = false;
        throw;
    } catch (const EDatabaseError& e) {
        // The text that failed is the last one run.
        if (!e.sql().isEmpty())
            setLastSql(e.sql());
        throw;
    }
    for (size_t i = 0; i < requests.size(); ++i)
        completeColumns(*adapted[i], out[i]);
    return out;
}

namespace {
// "?" placeholders numbered in order of appearance.
QString numberPlaceholders(const QString& sql)
{
    // Only placeholder tokens are touched: "A = ? AND B = ?" gets ?1 and ?2. A placeholder with
    // other text keeps it and does not move the count.
    SqlTokens t = tokenizeSql(sql);
    int n = 0;
    for (SqlToken& tok : t)
        if (tok.kind == SqlTok::Placeholder && tok.text == u"?")
            tok.text = u'?' + QString::number(++n);
    return joinTokens(t);
}
}  // namespace

int Connection::execute(const QString& sql)
{
    ExecRequest r;
    r.sql = sql;
    r.originalSql = sql;
    return run(r).rowsAffected;
}

namespace {
// The statement's values bound by their own types.
std::vector<BoundParam> bindsOf(const std::vector<Variant>& params)
{
    std::vector<BoundParam> binds;
    binds.reserve(params.size());
    for (const Variant& v : params)
        binds.push_back(BoundParam{ftUnknown, v});
    return binds;
}
}  // namespace

int Connection::execute(const QString& sql, const std::vector<Variant>& params)
{
    // The request keeps a pointer to binds, so it must live until run returns. originalSql keeps
    // the bare question marks, so errors and lastSql show the text as the caller wrote it.
    const std::vector<BoundParam> binds = bindsOf(params);
    ExecRequest r;
    r.sql = numberPlaceholders(sql);
    r.originalSql = sql;
    r.params = &binds;
    return run(r).rowsAffected;
}

int Connection::executeForClient(const QString& sql, const std::vector<Variant>& params)
{
    const std::vector<BoundParam> binds = bindsOf(params);
    ExecRequest r;
    r.sql = numberPlaceholders(sql);
    r.originalSql = sql;
    r.params = &binds;
    r.singleStatement = true;
    r.clientText = true;
    return run(r).rowsAffected;
}

QStringList Connection::primaryKey(const QString& schema, const QString& table)
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    return driver_->primaryKey(schema, table);
}

QStringList Connection::indexNames(const QString& schema)
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    return driver_->indexNames(schema.toUpper());
}

namespace {
// A name put into a statement as it is: a plain identifier, never other text.
bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}
}  // namespace

// The statistics and space calls differ just in the driver method, passed as a member pointer.
// Names are checked before the lock is taken and go to the driver upper-cased; there is no SQL
// text here, so schema.table takes its place in lastSql and in errors.
void Connection::onTable(const QString& schema, const QString& table,
                         void (DbDriver::*action)(const QString&, const QString&))
{
    const QString shown = schema + u'.' + table;
    if (!isPlainIdentifier(schema) || !isPlainIdentifier(table))
        throw EDatabaseError(textOf(PlatformText::BadTableName).arg(shown), shown);
    std::lock_guard g(mutex_);
    setLastSql(shown);
    ensureOpen(shown);
    (driver_.get()->*action)(schema.toUpper(), table.toUpper());
}

void Connection::refreshStatistics(const QString& schema, const QString& table)
{
    onTable(schema, table, &DbDriver::refreshStatistics);
}

void Connection::reclaimSpace(const QString& schema, const QString& table)
{
    onTable(schema, table, &DbDriver::reclaimSpace);
}

// values holds the rows one after another, each as long as columns. The driver's bulk copy is
// tried first; if it declines, the rows go in as INSERT statements of up to rowsPerStatement rows.
void Connection::insertRows(const QString& schema, const QString& table, const QStringList& columns,
                            const std::vector<BoundParam>& values, int rowsPerStatement)
{
    const QString shown = schema + u'.' + table;
    const bool plain = isPlainIdentifier(schema) && isPlainIdentifier(table) && !columns.isEmpty() &&
                       std::all_of(columns.begin(), columns.end(), isPlainIdentifier);
    if (!plain) {
        const QString named = shown + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')';
        throw EDatabaseError(textOf(PlatformText::BadTableName).arg(named), named);
    }
    const size_t width = size_t(columns.size());
    // With 3 columns and 7 values the last row has one value, so parameter 2 is named as missing.
    if (values.size() % width != 0)
        throw EDatabaseError(textOf(PlatformText::ParamNotSet).arg(int(values.size() % width) + 1), shown);
    // Nothing to insert returns before the connection is looked at, so it succeeds on a closed
    // one.
    if (values.empty())
        return;
    std::lock_guard g(mutex_);
    setLastSql(shown);
    ensureOpen(shown);
    QStringList upper;
    for (const QString& c : columns)
        upper << c.toUpper();
    if (driver_->copyRows(schema.toUpper(), table.toUpper(), upper, values, inTransaction_))
        return;
    // Statements of up to rowsPerStatement rows, all of them under one transaction.
    const size_t perStatement = size_t(std::max(1, rowsPerStatement));
    const size_t rows = values.size() / width;
    // The text of n rows, kept for the next call that writes as many rows into the same
    // columns: a selection writes batch after batch of one size, and the text of 500
    // rows is 2,000 placeholders. SQLite's are bare ("?", the next number each): it
    // looks each "?N" up among the numbers the text named before it, which made the
    // prepare of 2,000 of them quadratic (5 ms against 0.5 ms).
    const QString head = QStringLiteral("INSERT INTO ") + shown.toUpper() + QStringLiteral(" (") + upper.join(u", ") +
                         QStringLiteral(") VALUES ");
    const bool bare = engine() == DbEngine::SQLite;
    auto insertSql = [&](size_t n) {
        // The head holds table and columns, so together with the row count it identifies the text;
        // one text is kept, and a shorter last statement replaces it.
        if (insertText_.rows == n && insertText_.head == head)
            return insertText_.sql;
        QString sql = head;
        sql.reserve(sql.size() + qsizetype(n * width * 8));
        for (size_t r = 0, p = 0; r < n; ++r) {
            sql += r == 0 ? u"(" : u", (";
            for (size_t v = 0; v < width; ++v) {
                if (v > 0)
                    sql += u", ";
                sql += u'?';
                ++p;
                if (!bare)
                    sql += QString::number(p);
            }
            sql += u')';
        }
        insertText_ = {head, n, sql};
        return sql;
    };
    // A statement fails as a whole; several are made one under a transaction (or a
    // savepoint of the open one).
    std::optional<Transaction> tx;
    // If a statement throws, leaving the function destroys tx before its commit, and that undoes
    // the statements already run.
    if (rows > perStatement)
        tx.emplace(*this);
    // The rows of one statement are bound from `values` itself (a selection's batch);
    // those of several are copied a statement at a time.
    std::vector<BoundParam> part;
    // 1200 rows at 500 go as 500, 500 and 200; perStatement is at least 1, so the loop moves on
    // even for a rowsPerStatement of 0.
    for (size_t first = 0; first < rows; first += perStatement) {
        const size_t n = std::min(perStatement, rows - first);
        if (n < rows)
            part.assign(values.begin() + ptrdiff_t(first * width), values.begin() + ptrdiff_t((first + n) * width));
        ExecRequest r;
        r.sql = insertSql(n);
        r.originalSql = r.sql;
        r.params = n < rows ? &part : &values;
        run(r);
    }
    if (tx)
        tx->commit();
}

// Batches nest by count: the first tells the driver, the last to end tells it again, and the inner
// ones change nothing. The connection must outlive the object, which keeps a reference to it.
Connection::SchemaBatch::SchemaBatch(Connection& c) : c_(c)
{
    std::lock_guard g(c_.mutex_);
    if (c_.schemaBatches_++ == 0 && c_.driver_)
        c_.driver_->setSchemaBatch(true);
}

Connection::SchemaBatch::~SchemaBatch()
{
    std::lock_guard g(c_.mutex_);
    if (--c_.schemaBatches_ == 0 && c_.driver_)
        c_.driver_->setSchemaBatch(false);
}

std::optional<bool> Connection::tableExists(const QString& schema, const QString& table)
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    return driver_->tableExists(schema.toUpper(), table.toUpper());
}

void Connection::setStatementObserver(StatementObserver observer)
{
    std::lock_guard g(mutex_);
    observer_ = std::move(observer);
    if (driver_)
        driver_->setObserver(&observer_);
}

uint64_t Connection::statementsSent() const
{
    std::lock_guard g(mutex_);
    return driver_ ? driver_->statementsSent() : 0;
}

uint64_t Connection::statementsPrepared() const
{
    std::lock_guard g(mutex_);
    return driver_ ? driver_->statementsPrepared() : 0;
}

size_t Connection::statementsKept() const
{
    std::lock_guard g(mutex_);
    return driver_ ? driver_->statementsKept() : 0;
}

bool Connection::releaseMemory()
{
    // Does not wait: while another thread uses the connection it returns false and releases
    // nothing. True means the lock was got, even if there was no driver.
    std::unique_lock g(mutex_, std::try_to_lock);
    if (!g.owns_lock())
        return false;
    if (driver_)
        driver_->releaseMemory();
    return true;
}

bool Connection::releaseFiles()
{
    std::unique_lock g(mutex_, std::try_to_lock);
    if (!g.owns_lock())
        return false;
    if (driver_)
        driver_->releaseFiles();
    return true;
}

uint64_t Connection::roundTrips() const
{
    std::lock_guard g(mutex_);
    return driver_ ? driver_->roundTrips() : 0;
}

// Shows the text the engine would get without running the statement; it also works without a
// connection, then without the decimal column lookup. Steps that are no plain SQL are written out
// in a readable form, so the result is for reading rather than for running.
QString Connection::engineSql(const QString& db2Sql) const
{
    DialectContext ctx;
    ctx.engine = params_.engine;
    ctx.now = now();
    ctx.tableFunctions = &tableFunctions_;
    if (params_.engine == DbEngine::SQLite && driver_ && driver_->isOpen())
        ctx.decimalColumns = [this](const QString& schema, const QString& table) {
            std::lock_guard g(mutex_);
            return driver_->decimalColumns(schema, table);
        };
    QStringList parts;
    for (const EngineStep& s : adaptDb2Sql(db2Sql, ctx)) {
        switch (s.kind) {
        case EngineStep::Kind::Sql: parts << s.sql; break;
        case EngineStep::Kind::CreateTableAs:
            parts << QStringLiteral("CREATE TABLE %1 AS %2").arg(s.table, s.sql);
            break;
        case EngineStep::Kind::OnCommitDelete:
            parts << QStringLiteral("-- ON COMMIT DELETE ROWS %1").arg(s.table);
            break;
        }
    }
    return parts.join(QStringLiteral(";\n"));
}

QString Connection::prepareClientSql()
{
    std::lock_guard g(mutex_);
    ensureOpen({});
    return driver_->prepareClientSql();
}

// There are three cases: no transaction open, so one is begun and owned; one open, so a savepoint
// guards this part; one open and onlyIfNone set, so commit and rollback here do nothing and the
// outer owner decides. The connection's lock is kept in lock_, so other threads' statements stay
// out of it.
Transaction::Transaction(Connection& c, bool onlyIfNone) : c_(c), lock_(c.lock())
{
    if (c.inTransaction()) {
        if (!onlyIfNone)
            savepoint_ = c.savepoint();
        return;
    }
    c.beginTransaction();
    owns_ = true;
}

Transaction::~Transaction()
{
    try {
        // After a commit both savepoint_ and owns_ are clear and this does nothing; otherwise the
        // guarded work is undone.
        rollback();
    } catch (...) {
    }
}

void Transaction::commit()
{
    if (!savepoint_.isEmpty()) {
        // The name is taken out first, so if the release throws, the destructor does not touch the
        // savepoint a second time.
        const QString name = std::exchange(savepoint_, QString());
        if (c_.inTransaction())
            c_.releaseSavepoint(name);
        return;
    }
    if (!owns_)
        return;
    // Connection::commit rolls back by itself when the engine's commit fails, so ownership is
    // given up beforehand and the destructor does not roll back again.
    owns_ = false;
    c_.commit();
}

void Transaction::rollback()
{
    if (!savepoint_.isEmpty()) {
        const QString name = std::exchange(savepoint_, QString());
        // The outer transaction may have ended meanwhile (a lost connection).
        if (c_.inTransaction())
            c_.rollbackToSavepoint(name);
        return;
    }
    if (!owns_)
        return;
    owns_ = false;
    c_.rollback();
}
