#pragma once
// Internal: what the connection asks of an engine driver, and the pieces both
// drivers share (parameter values, column types, inference of expression types).
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/rowstore.h"

#include <QByteArray>

class DbDriver {
public:
    virtual ~DbDriver() = default;
    virtual void open(const ConnectionParams& params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // A savepoint statement inside the open transaction ("SAVEPOINT x", "RELEASE
    // SAVEPOINT x", "ROLLBACK TO SAVEPOINT x": both engines speak the same words).
    virtual void savepointStep(const QString& sql) = 0;
    // Runs the adapted steps; the last step that reads rows fills out's columns/rows.
    virtual void run(const std::vector<EngineStep>& steps, const Connection::ExecRequest& req, bool inTransaction,
                     Connection::ExecResult& out) = 0;
    // Reads outside a transaction that run together (see Connection::runReads): each
    // read's adapted steps, its request and its result. Here one after another, as run()
    // runs each.
    struct Read {
        const std::vector<EngineStep>* steps;
        const Connection::ExecRequest* req;
        Connection::ExecResult* out;
    };
    virtual void runReads(const std::vector<Read>& reads)
    {
        for (const Read& r : reads)
            run(*r.steps, *r.req, false, *r.out);
    }
    virtual QStringList primaryKey(const QString& schema, const QString& table) = 0;
    // The names of the indexes of a schema's tables (upper case), the engine's own
    // indexes of the keys among them; empty for a schema the engine does not have.
    virtual QStringList indexNames(const QString& schema) = 0;
    // Whether the schema of the system has the table or view (upper-case names);
    // nullopt where the engine's answer is the catalogue views' (SYSCAT.TABLES).
    virtual std::optional<bool> tableExists(const QString& schema, const QString& table)
    {
        Q_UNUSED(schema);
        Q_UNUSED(table);
        return std::nullopt;
    }
    // The DECIMAL columns of a table (upper-case name -> declared scale), for engines
    // whose values do not keep their scale (see DialectContext::decimalColumns).
    virtual QHash<QString, int> decimalColumns(const QString& schema, const QString& table)
    {
        Q_UNUSED(schema);
        Q_UNUSED(table);
        return {};
    }

    // Has the engine's planner statistics of a table read anew (see
    // Connection::refreshStatistics); names already checked.
    virtual void refreshStatistics(const QString& schema, const QString& table)
    {
        Q_UNUSED(schema);
        Q_UNUSED(table);
    }
    // Has the engine take back the room of a table's deleted rows where it keeps them
    // until told (see Connection::reclaimSpace); names already checked.
    virtual void reclaimSpace(const QString& schema, const QString& table)
    {
        Q_UNUSED(schema);
        Q_UNUSED(table);
    }
    // Writes rows into a table at once where the engine has a way of its own (see
    // Connection::insertRows; names already checked, upper case); false, having done
    // nothing, where it has none and the connection inserts them with statements.
    virtual bool copyRows(const QString& schema, const QString& table, const QStringList& columns,
                          const std::vector<BoundParam>& values, bool inTransaction)
    {
        Q_UNUSED(schema);
        Q_UNUSED(table);
        Q_UNUSED(columns);
        Q_UNUSED(values);
        Q_UNUSED(inTransaction);
        return false;
    }
    // See Connection::prepareClientSql.
    virtual QString prepareClientSql() { return {}; }
    // Whether a batch of reading statements is open (see Connection::SchemaBatch).
    virtual void setSchemaBatch(bool open) { Q_UNUSED(open); }

    // Statements sent to the engine since the driver was made (on PostgreSQL each is
    // a round trip to the server).
    uint64_t statementsSent() const { return statementsSent_; }
    // Times the driver waited on the network for the engine's answers: on PostgreSQL
    // one per statement sent alone and one per pipeline of statements sent together;
    // the embedded engine never waits on a network.
    uint64_t roundTrips() const { return roundTrips_; }
    // Statements compiled by the engine (see Connection::statementsPrepared).
    virtual uint64_t statementsPrepared() const { return statementsSent_; }
    // Prepared statements the driver keeps now (see Connection::statementsKept).
    virtual size_t statementsKept() const { return 0; }
    // Frees what is kept only for the next statements (see Connection::releaseMemory).
    virtual void releaseMemory()
    {
        if (pool_)
            pool_->clear();
    }
    // Frees besides what takes longer to get again (see Connection::releaseFiles).
    virtual void releaseFiles() { releaseMemory(); }
    // See Connection::setStatementObserver.
    void setObserver(const StatementObserver* observer) { observer_ = observer && *observer ? observer : nullptr; }

protected:
    // A store for the rows of a result, its blocks from the connection's pool.
    std::unique_ptr<RowStore> makeRows(int columns) { return std::make_unique<RowStore>(columns, pool_); }
    void makePool(const ConnectionParams& params) { pool_ = std::make_shared<RowBlockPool>(params.keptResultBytes); }

    // Whether statements are observed, and the observer given one (see
    // Connection::setStatementObserver).
    bool observed() const { return observer_ != nullptr; }
    void observe(const SentStatement& s) const
    {
        if (observer_)
            (*observer_)(s);
    }
    // A statement without parameters.
    void observe(const QByteArray& sql) const
    {
        if (observer_)
            (*observer_)(SentStatement{sql, {}, {}, {}});
    }

    uint64_t statementsSent_ = 0;
    uint64_t roundTrips_ = 0;

private:
    std::shared_ptr<RowBlockPool> pool_;
    const StatementObserver* observer_ = nullptr;  // the connection's, when one is set
};

std::unique_ptr<DbDriver> makeSqliteDriver();
std::unique_ptr<DbDriver> makePgDriver();

// Raises EDatabaseError when the value does not convert to the parameter's type.
BindValue toBindValue(const BoundParam& p, int index);

// The field type of a DB2 type name as declared ("DECIMAL(6,3)", "CHAR_FOR_BIT_DATA(13)",
// "VARCHAR(64)", ...); ftUnknown for an unknown or empty name.
struct DeclaredType {
    FieldType type = ftUnknown;
    int size = 0;
    int precision = 0;
    int scale = 0;
};
DeclaredType declaredFieldType(const QString& decl, bool enableBCD);
// DECIMAL(p, s) as the platform's ADO mapped it.
void decimalFieldType(int precision, int scale, bool enableBCD, DeclaredType& out);

// Columns the engine could not type (expressions) get the type their values show.
void inferExpressionTypes(std::vector<ColumnDesc>& columns, RowStore& rows);

// The refusals both engines give in the system's words: a statement that would
// change the database where the caller only reads, and one that ran past the time-out.
QString readOnlyRefusalMessage();
QString statementTimeoutMessage(int timeoutMs);

// Lower-case ASCII identifiers are the engine's folding of upper-case DB2 names.
QString db2ColumnName(const QString& engineName);
