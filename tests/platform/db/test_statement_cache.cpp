// Statements run again: the adapted texts the process keeps, the prepared statements a
// connection keeps, and what must stay exactly as if every statement were new.
#include "dbtest.h"

#include "platform/db/dialect.h"
#include "platform/datetime.h"
#include "platform/texts.h"

#include <QDir>

#include <atomic>
#include <thread>

namespace {

class StatementCacheTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE TABLE IPI0.I_KEPT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), SUM DECIMAL(9,2))");
        exec("INSERT INTO IPI0.I_KEPT VALUES (1, 'один', 1.5)");
        exec("INSERT INTO IPI0.I_KEPT VALUES (2, 'два', 2.25)");
    }

    // NAME of row ID through a query with a bound parameter.
    QString nameOf(Connection& c, int id)
    {
        Query q(c);
        q.setSql(QStringLiteral("SELECT NAME FROM IPI0.I_KEPT WHERE ID = :ID"));
        q.paramByName(QStringLiteral("ID")).setValue(Variant(id));
        q.open();
        return q.eof() ? QStringLiteral("<none>") : q.field(0).asString();
    }
};

}  // namespace

TEST_P(StatementCacheTest, ARepeatedStatementIsPreparedOnceAndRebound)
{
    EXPECT_EQ(nameOf(conn, 1), "один");
    const uint64_t prepared = conn.statementsPrepared();
    const uint64_t sent = conn.statementsSent();
    // Every value bound anew: each run answers for its own, none for the one before.
    EXPECT_EQ(nameOf(conn, 2), "два");
    EXPECT_EQ(nameOf(conn, 3), "<none>");
    EXPECT_EQ(nameOf(conn, 1), "один");
    EXPECT_GT(conn.statementsSent(), sent);
    if (!pg()) {
        EXPECT_EQ(conn.statementsPrepared(), prepared);  // the embedded engine compiled it once
    } else {
        // The server prepared it at its second run; each read's transaction control
        // is parsed anew.
        EXPECT_EQ((conn.statementsSent() - sent) - (conn.statementsPrepared() - prepared), 2u);
    }
}

TEST_P(StatementCacheTest, AStatementReadToItsEndOrStoppedByAnErrorLeavesNothingOpen)
{
    // A kept statement must not keep its read open: another connection writes and
    // the next run sees the change, and the table can be dropped and made anew.
    EXPECT_EQ(nameOf(conn, 1), "один");
    Connection other;
    other.open(db->params());
    other.execute("UPDATE IPI0.I_KEPT SET NAME = 'единица' WHERE ID = 1");
    EXPECT_EQ(nameOf(conn, 1), "единица");
    // A failing run (a value that does not convert) leaves the statement reusable.
    exec("INSERT INTO IPI0.I_KEPT VALUES (3, 'три', 3)");
    std::vector<Variant> bad{Variant(QStringLiteral("не число"))};
    EXPECT_THROW(conn.execute("UPDATE IPI0.I_KEPT SET SUM = SUM + 1 WHERE ID = CAST(? AS INTEGER)", bad),
                 EDatabaseError);
    EXPECT_EQ(conn.execute("UPDATE IPI0.I_KEPT SET SUM = SUM + 1 WHERE ID = CAST(? AS INTEGER)", {Variant(3)}), 1);
    EXPECT_EQ(scalar("SELECT CAST(SUM AS INTEGER) FROM IPI0.I_KEPT WHERE ID = 3").toInt(), 4);
    // The table dropped and made again with other columns: the kept statement reads
    // the new table, or fails as a new one would.
    exec("DROP TABLE IPI0.I_KEPT");
    EXPECT_THROW(nameOf(conn, 1), EDatabaseError);
    exec("CREATE TABLE IPI0.I_KEPT (NAME VARCHAR(20), ID INTEGER NOT NULL PRIMARY KEY, EXTRA INTEGER)");
    exec("INSERT INTO IPI0.I_KEPT VALUES ('снова', 1, 7)");
    EXPECT_EQ(nameOf(conn, 1), "снова");
}

TEST_P(StatementCacheTest, TheBoundIsKeptAndZeroKeepsNothing)
{
    const QString byId = QStringLiteral("SELECT NAME FROM IPI0.I_KEPT WHERE ID = :V");
    const QString byName = QStringLiteral("SELECT ID FROM IPI0.I_KEPT WHERE NAME = :V");
    const QString counted = QStringLiteral("SELECT COUNT(*) FROM IPI0.I_KEPT WHERE ID >= :V");
    for (int keep : {0, 2}) {
        SCOPED_TRACE(keep);
        ConnectionParams p = db->params();
        p.statementCacheSize = keep;
        Connection c;
        c.open(p);
        auto value = [&](const QString& sql, const Variant& v) {
            Query q(c);
            q.setSql(sql);
            q.paramByName(QStringLiteral("V")).setValue(v);
            q.open();
            return q.eof() ? Variant() : q.field(0).value();
        };
        // Two texts in turn fit in two places; three texts in turn do not.
        uint64_t before = c.statementsPrepared();
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(value(byId, Variant(2)).toString(), "два");
            EXPECT_EQ(value(byName, Variant(QStringLiteral("один"))).toInt(), 1);
        }
        if (!pg()) {
            EXPECT_EQ(c.statementsPrepared() - before, keep == 0 ? 6u : 2u);
        }
        before = c.statementsPrepared();
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(value(byId, Variant(1)).toString(), "один");
            EXPECT_EQ(value(byName, Variant(QStringLiteral("два"))).toInt(), 2);
            EXPECT_EQ(value(counted, Variant(round + 1)).toInt(), 2 - round);
        }
        if (!pg()) {
            // Kept: the first two runs only; from then on the least recently used
            // text is the one that comes next.
            EXPECT_EQ(c.statementsPrepared() - before, keep == 0 ? 6u : 4u);
        }
    }
}

// SQLite: every database a connection attaches keeps the pages its settings give it,
// the schema files and the session's own tables alike, also once an idle connection
// has given its files back and attached them again; 0 leaves the engine's own size.
TEST_P(StatementCacheTest, EveryAttachedDatabaseKeepsTheConfiguredPages)
{
    if (pg())
        GTEST_SKIP() << "the embedded engine's page cache";
    for (int kib : {0, 12345}) {
        SCOPED_TRACE(kib);
        ConnectionParams p = db->params();
        p.pageCacheKiB = kib;
        Connection c;
        c.open(p);
        // The engine answers a pragma to the server's own script, not to a query: the
        // answer goes through a table of the session.
        c.execute(QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE I_PAGES (N INTEGER) ON COMMIT PRESERVE ROWS NOT "
                                 "LOGGED WITH REPLACE"));
        auto pages = [&](const QString& schema) {
            c.execute(QStringLiteral("DELETE FROM SESSION.I_PAGES"));
            c.execute(QStringLiteral("INSERT INTO SESSION.I_PAGES SELECT cache_size FROM pragma_cache_size WHERE "
                                     "schema = '%1'")
                          .arg(schema));
            Query q(c);
            q.setSql(QStringLiteral("SELECT N FROM SESSION.I_PAGES"));
            q.open();
            return q.eof() ? 0 : q.field(0).asInteger();
        };
        // The engine's own size, as a database attached without a setting has it.
        const int engine = pages(QStringLiteral("SYSCAT"));
        const int expected = kib == 0 ? engine : -kib;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            for (const QString& schema : p.schemas)
                EXPECT_EQ(pages(schema), expected) << schema.toStdString();
            EXPECT_EQ(pages(QStringLiteral("SESSION")), expected);
            EXPECT_TRUE(c.releaseFiles());
        }
    }
}

TEST_P(StatementCacheTest, KeptStatementsAreStillCheckedAsNewOnes)
{
    // A text of two statements is refused every time, and a read that would write
    // too, however often it comes.
    for (int i = 0; i < 3; ++i) {
        Query q(conn);
        q.setSql(QStringLiteral("SELECT ID FROM IPI0.I_KEPT; DELETE FROM IPI0.I_KEPT"));
        EXPECT_THROW(q.open(), EDatabaseError);
        Query w(conn);
        w.setSql(QStringLiteral("DELETE FROM IPI0.I_KEPT WHERE ID = 1 RETURNING ID"));
        EXPECT_THROW(w.open(), EDatabaseError);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_KEPT").toInt(), 2);
}

TEST_P(StatementCacheTest, AdaptedTextsFollowTheClockTheTableFunctionsAndTheCatalogue)
{
    // CURRENT DATE is the connection clock's value at every run, never a kept one.
    double today = EncodeDate(2024, 3, 15);
    conn.setClock([&] { return today; });
    const QString sql = QStringLiteral("SELECT CHAR(CURRENT DATE) FROM IPI0.I_KEPT WHERE ID = 1");
    EXPECT_EQ(scalar(sql).toString(), "2024-03-15");
    today = EncodeDate(2024, 3, 16);
    EXPECT_EQ(scalar(sql).toString(), "2024-03-16");

    // A table function registered anew with another body: the text that calls it runs
    // the new body (on this connection; another connection keeps its own).
    const QString call = QStringLiteral("SELECT X.V FROM TABLE(IPI0.F_KEPT(2)) AS X");
    conn.registerTableFunction({QStringLiteral("IPI0.F_KEPT"),
                                {QStringLiteral("N")},
                                QStringLiteral("SELECT NAME AS V FROM IPI0.I_KEPT WHERE ID = :N")});
    EXPECT_EQ(scalar(call).toString(), "два");
    conn.registerTableFunction({QStringLiteral("IPI0.F_KEPT"),
                                {QStringLiteral("N")},
                                QStringLiteral("SELECT NAME AS V FROM IPI0.I_KEPT WHERE ID = :N - 1")});
    EXPECT_EQ(scalar(call).toString(), "один");

    // A DECIMAL column made text keeps the scale the table declares now.
    const QString text = QStringLiteral("SELECT CHAR(SUM) FROM IPI0.I_KEPT WHERE ID = 1");
    EXPECT_EQ(scalar(text).toString().trimmed(), "1.50");
    exec("DROP TABLE IPI0.I_KEPT");
    exec("CREATE TABLE IPI0.I_KEPT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), SUM DECIMAL(9,3))");
    exec("INSERT INTO IPI0.I_KEPT VALUES (1, 'один', 1.5)");
    EXPECT_EQ(scalar(text).toString().trimmed(), "1.500");
}

TEST_P(StatementCacheTest, AKeptStatementDescribesTheColumnsTheTableHasNow)
{
    // The same text read again after another connection made the table anew with
    // other columns: the rows come with the columns, types and scales of the new one.
    const QString all = QStringLiteral("SELECT * FROM IPI0.I_KEPT WHERE ID = 1");
    const QString text = QStringLiteral("SELECT CHAR(SUM) FROM IPI0.I_KEPT WHERE ID = 1");
    for (int run = 0; run < 2; ++run) {
        Query q(conn);
        q.setSql(all);
        q.open();
        ASSERT_EQ(q.fieldCount(), 3);
        EXPECT_EQ(q.fieldByName(QStringLiteral("NAME")).asString(), "один");
        EXPECT_EQ(scalar(text).toString().trimmed(), "1.50");
    }
    Connection other;
    other.open(db->params());
    other.execute(QStringLiteral("DROP TABLE IPI0.I_KEPT"));
    other.execute(QStringLiteral("CREATE TABLE IPI0.I_KEPT (ID INTEGER NOT NULL PRIMARY KEY, NAME CHAR(6), "
                                 "SUM DECIMAL(9,3), SEEN DATE)"));
    other.execute(QStringLiteral("INSERT INTO IPI0.I_KEPT VALUES (1, 'один', 1.5, '2024-03-15')"));
    for (int run = 0; run < 2; ++run) {
        Query q(conn);
        q.setSql(all);
        q.open();
        ASSERT_EQ(q.fieldCount(), 4);
        EXPECT_EQ(q.fieldByName(QStringLiteral("NAME")).asString(), "один  ");  // CHAR(6) reads back padded
        EXPECT_EQ(q.fieldByName(QStringLiteral("SEEN")).dataType(), ftDate);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("SEEN")).value().toDate(), EncodeDate(2024, 3, 15));
        EXPECT_EQ(scalar(text).toString().trimmed(), "1.500");
    }
}

TEST_P(StatementCacheTest, TablesAreKnownAsSoonAsAConnectionMakesOrDropsThem)
{
    // The engine's own answer where it has one, else the catalogue view's.
    auto exists = [&](const QString& schema, const QString& table) {
        if (const std::optional<bool> known = conn.tableExists(schema, table))
            return *known;
        Query q(conn);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = :S AND TABNAME = :T"));
        q.paramByName(QStringLiteral("S")).setValue(Variant(schema.toUpper()));
        q.paramByName(QStringLiteral("T")).setValue(Variant(table.toUpper()));
        q.open();
        return q.field(0).asInteger() > 0;
    };
    EXPECT_TRUE(exists(QStringLiteral("IPI0"), QStringLiteral("I_KEPT")));
    EXPECT_TRUE(exists(QStringLiteral("ipi0"), QStringLiteral("i_kept")));
    EXPECT_FALSE(exists(QStringLiteral("IPI0"), QStringLiteral("I_OTHER")));
    EXPECT_FALSE(exists(QStringLiteral("NOSUCH"), QStringLiteral("I_KEPT")));
    Connection other;
    other.open(db->params());
    other.execute(QStringLiteral("CREATE TABLE IPI0.I_OTHER (ID INTEGER)"));
    EXPECT_TRUE(exists(QStringLiteral("IPI0"), QStringLiteral("I_OTHER")));
    other.execute(QStringLiteral("DROP TABLE IPI0.I_OTHER"));
    EXPECT_FALSE(exists(QStringLiteral("IPI0"), QStringLiteral("I_OTHER")));
    // The connection's own transaction: its table is there until rolled back.
    conn.beginTransaction();
    conn.execute(QStringLiteral("CREATE TABLE IPI0.I_MINE (ID INTEGER)"));
    EXPECT_TRUE(exists(QStringLiteral("IPI0"), QStringLiteral("I_MINE")));
    conn.rollback();
    EXPECT_FALSE(exists(QStringLiteral("IPI0"), QStringLiteral("I_MINE")));
}

TEST_P(StatementCacheTest, ABatchOfReadsSeesItsOwnChangesOfTheSchemaAndOthersAfterIt)
{
    auto exists = [&](const char* table) {
        if (const std::optional<bool> known = conn.tableExists(QStringLiteral("IPI0"), QLatin1String(table)))
            return *known;
        return scalar(QStringLiteral("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = 'IPI0' AND TABNAME = '%1'")
                          .arg(QLatin1String(table)))
                   .toInt() > 0;
    };
    const QString text = QStringLiteral("SELECT CHAR(SUM) FROM IPI0.I_KEPT WHERE ID = 1");
    Connection other;
    other.open(db->params());
    {
        Connection::SchemaBatch batch(conn);
        Connection::SchemaBatch inner(conn);  // batches nest
        EXPECT_TRUE(exists("I_KEPT"));
        EXPECT_FALSE(exists("I_MINE"));
        EXPECT_EQ(scalar(text).toString().trimmed(), "1.50");
        // The connection's own changes of the schema are seen at once.
        conn.execute(QStringLiteral("CREATE TABLE IPI0.I_MINE (ID INTEGER)"));
        EXPECT_TRUE(exists("I_MINE"));
        conn.execute(QStringLiteral("DROP TABLE IPI0.I_KEPT"));
        conn.execute(QStringLiteral("CREATE TABLE IPI0.I_KEPT (ID INTEGER NOT NULL PRIMARY KEY, SUM DECIMAL(9,3))"));
        conn.execute(QStringLiteral("INSERT INTO IPI0.I_KEPT VALUES (1, 1.5)"));
        EXPECT_EQ(scalar(text).toString().trimmed(), "1.500");
        other.execute(QStringLiteral("CREATE TABLE IPI0.I_OTHER (ID INTEGER)"));
    }
    // Once the batch has ended, another connection's are seen too.
    EXPECT_TRUE(exists("I_OTHER"));
    other.execute(QStringLiteral("DROP TABLE IPI0.I_OTHER"));
    EXPECT_FALSE(exists("I_OTHER"));
    other.execute(QStringLiteral("DROP TABLE IPI0.I_KEPT"));
    other.execute(QStringLiteral("CREATE TABLE IPI0.I_KEPT (ID INTEGER NOT NULL PRIMARY KEY, SUM DECIMAL(9,1))"));
    other.execute(QStringLiteral("INSERT INTO IPI0.I_KEPT VALUES (1, 1.5)"));
    EXPECT_EQ(scalar(text).toString().trimmed(), "1.5");
}

TEST_P(StatementCacheTest, ABatchOfReadsNeitherHoldsBackWritesNorTheirCommits)
{
    auto count = [](Connection& c) {
        Query q(c);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_KEPT"));
        q.open();
        return q.field(0).value().toInt();
    };
    Connection other;
    other.open(db->params());
    {
        Connection::SchemaBatch batch(conn);
        EXPECT_EQ(count(conn), 2);
        // Another connection writes while the batch reads: it is not kept waiting.
        other.execute(QStringLiteral("INSERT INTO IPI0.I_KEPT VALUES (3, 'три', 3)"));
        EXPECT_EQ(count(other), 3);
        // The batch's reads see the state of its first read on the embedded engine
        // (one read transaction), each statement's own on PostgreSQL.
        EXPECT_EQ(count(conn), pg() ? 3 : 2);
        EXPECT_EQ(nameOf(conn, 3), pg() ? "три" : "<none>");
        // A write of the batch's connection is committed at once and reads the latest.
        conn.execute(QStringLiteral("UPDATE IPI0.I_KEPT SET NAME = 'раз' WHERE ID = 1"));
        EXPECT_EQ(nameOf(other, 1), "раз");
        EXPECT_EQ(count(conn), 3);
        // A transaction inside the batch: its rollback undoes what it wrote.
        conn.beginTransaction();
        conn.execute(QStringLiteral("DELETE FROM IPI0.I_KEPT WHERE ID = 2"));
        EXPECT_EQ(count(conn), 2);
        conn.rollback();
        EXPECT_EQ(count(conn), 3);
        other.execute(QStringLiteral("DELETE FROM IPI0.I_KEPT WHERE ID = 3"));
    }
    EXPECT_EQ(count(conn), 2);
    EXPECT_EQ(nameOf(conn, 1), "раз");
    // A batch that only read leaves no transaction behind: another connection's
    // transaction takes the write lock at once.
    {
        Connection::SchemaBatch batch(conn);
        EXPECT_EQ(count(conn), 2);
    }
    other.beginTransaction();
    other.execute(QStringLiteral("DELETE FROM IPI0.I_KEPT"));
    other.commit();
    EXPECT_EQ(count(conn), 0);
}

TEST_P(StatementCacheTest, ReleasingMemoryKeepsTransactionsAndAnswers)
{
    EXPECT_EQ(nameOf(conn, 1), "один");
    EXPECT_EQ(nameOf(conn, 2), "два");
    const uint64_t prepared = conn.statementsPrepared();
    EXPECT_TRUE(conn.releaseMemory());
    EXPECT_EQ(nameOf(conn, 2), "два");
    EXPECT_EQ(nameOf(conn, 1), "один");
    if (!pg()) {
        EXPECT_EQ(conn.statementsPrepared(), prepared + 1);  // prepared again once, then kept again
    }

    // Inside a transaction: its own change stays, the rollback still undoes it.
    conn.beginTransaction();
    exec("UPDATE IPI0.I_KEPT SET NAME = 'три' WHERE ID = 2");
    EXPECT_TRUE(conn.releaseMemory());
    EXPECT_EQ(nameOf(conn, 2), "три");
    conn.rollback();
    EXPECT_EQ(nameOf(conn, 2), "два");

    // While another thread uses the connection nothing is touched.
    std::atomic<bool> held{false}, done{false};
    std::thread user([&] {
        std::lock_guard<std::recursive_mutex> g(conn.lock());
        held = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(conn.releaseMemory());
    done = true;
    user.join();
    EXPECT_TRUE(conn.releaseMemory());
}

namespace {

// The descriptors the process has open.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

}  // namespace

// A connection of the embedded engine idle for long gives back its schema files (a
// descriptor for each file and for its log) and finds everything as it was at its next
// statement: the session's tables and their rows, the catalogue, names without a schema
// found in the same place, a transaction or a read batch untouched while they are open.
// Releasing its memory alone keeps them.
TEST_P(StatementCacheTest, AnIdleConnectionGivesItsFilesBackAndFindsEverythingAsItWas)
{
    exec("CREATE TABLE IPI0.I_TWIN (ID INTEGER NOT NULL, NAME VARCHAR(20))");
    exec("INSERT INTO IPI0.I_TWIN VALUES (1, 'файл')");
    exec("DECLARE GLOBAL TEMPORARY TABLE I_TWIN (ID INTEGER NOT NULL, NAME VARCHAR(20)) ON COMMIT PRESERVE ROWS NOT "
         "LOGGED WITH REPLACE");
    exec("INSERT INTO SESSION.I_TWIN VALUES (1, 'сессия')");
    exec("DECLARE GLOBAL TEMPORARY TABLE I_GONE (ID INTEGER) ON COMMIT DELETE ROWS NOT LOGGED WITH REPLACE");
    // What a connection answers, read through every kind of name.
    auto answers = [&] {
        QStringList out;
        for (const char* sql :
             {"SELECT NAME FROM I_TWIN", "SELECT NAME FROM SESSION.I_TWIN", "SELECT NAME FROM IPI0.I_TWIN",
              "SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = 'IPI0' AND TABNAME IN ('I_TWIN', 'I_KEPT')",
              "SELECT IBMREQD FROM SYSIBM.SYSDUMMY1", "SELECT COUNT(*) FROM SESSION.I_GONE"})
            out << scalar(QString::fromLatin1(sql)).toString();
        return out;
    };
    const QStringList before = answers();
    ASSERT_EQ(before.mid(1), (QStringList{"сессия", "файл", "2", "Y", "0"}));
    if (!pg())
        EXPECT_EQ(before.at(0), "файл");  // the schema files come before the session's tables
    const int busy = openDescriptors();
    // The files' descriptors: each schema file and its log.
    const int files = 2 * int(ConnectionParams::defaultSchemas().size());
    EXPECT_TRUE(conn.releaseMemory());
    EXPECT_EQ(openDescriptors(), busy);

    // Inside a transaction, and in a batch of reads, nothing is given back.
    conn.beginTransaction();
    exec("INSERT INTO IPI0.I_TWIN VALUES (2, 'в транзакции')");
    exec("INSERT INTO SESSION.I_GONE VALUES (1)");
    EXPECT_TRUE(conn.releaseFiles());
    EXPECT_EQ(openDescriptors(), busy);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_TWIN").toInt(), 2);
    conn.rollback();
    {
        const Connection::SchemaBatch batch(conn);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_TWIN").toInt(), 1);
        EXPECT_TRUE(conn.releaseFiles());
        EXPECT_EQ(openDescriptors(), busy);
        EXPECT_EQ(scalar("SELECT NAME FROM IPI0.I_TWIN").toString(), "файл");
    }

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(conn.releaseFiles());
        EXPECT_TRUE(conn.releaseFiles());  // given back once
        if (!pg())
            EXPECT_LE(openDescriptors(), busy - files);
        EXPECT_EQ(answers(), before);
        EXPECT_EQ(openDescriptors(), busy);
    }

    // Written after it: committed for every connection, the session's table of ON
    // COMMIT DELETE ROWS emptied at the commit as before.
    EXPECT_TRUE(conn.releaseFiles());
    conn.beginTransaction();
    exec("INSERT INTO SESSION.I_GONE VALUES (1)");
    exec("INSERT INTO IPI0.I_TWIN VALUES (3, 'после')");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SESSION.I_GONE").toInt(), 1);
    conn.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SESSION.I_GONE").toInt(), 0);
    EXPECT_TRUE(conn.releaseFiles());
    Connection other;  // it has the files open: the engine keeps their descriptors meanwhile
    other.open(db->params());
    Query q(other);
    q.setSql(QStringLiteral("SELECT NAME FROM IPI0.I_TWIN WHERE ID = 3"));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asString(), "после");
    EXPECT_EQ(answers(), before);
}

ZUVO_DB_TEST_P(StatementCacheTest);

TEST(AdaptedSqlCache, KeepsAtMostItsSizeAndAnswersAsTheAdapterDoes)
{
    DialectContext ctx;
    ctx.engine = DbEngine::PostgreSQL;
    setAdaptedSqlCacheSize(3);
    const AdaptedSqlCacheStats start = adaptedSqlCacheStats();
    EXPECT_LE(start.kept, 3u);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 5; ++i) {
            const QString sql =
                QStringLiteral("SELECT VALUE(A, %1) FROM IPI0.T WHERE D = '15.03.2024' AND B = ?1").arg(i);
            const AdaptedSql kept = adaptDb2SqlCached(sql, ctx);
            const std::vector<EngineStep> fresh = adaptDb2Sql(sql, ctx);
            ASSERT_EQ(kept->size(), fresh.size());
            EXPECT_EQ(kept->front().sql, fresh.front().sql);
            EXPECT_LE(adaptedSqlCacheStats().kept, 3u);
        }
    // Five texts in turn through three places: none was found again.
    EXPECT_EQ(adaptedSqlCacheStats().hits, start.hits);
    const QString again = QStringLiteral("SELECT VALUE(A, 4) FROM IPI0.T WHERE D = '15.03.2024' AND B = ?1");
    adaptDb2SqlCached(again, ctx);
    EXPECT_EQ(adaptedSqlCacheStats().hits, start.hits + 1);
    // The engine and the one-statement rule are part of the key.
    ctx.singleStatement = true;
    EXPECT_THROW(adaptDb2SqlCached(QStringLiteral("SELECT 1 FROM T; SELECT 2 FROM T"), ctx), EDatabaseError);
    EXPECT_THROW(adaptDb2SqlCached(QStringLiteral("SELECT 1 FROM T; SELECT 2 FROM T"), ctx), EDatabaseError);
    ctx.singleStatement = false;
    EXPECT_EQ(adaptDb2SqlCached(QStringLiteral("SELECT 1 FROM T; SELECT 2 FROM T"), ctx)->size(), 2u);
    ctx.engine = DbEngine::SQLite;
    EXPECT_EQ(adaptDb2SqlCached(again, ctx)->front().sql, adaptDb2Sql(again, ctx).front().sql);
    setAdaptedSqlCacheSize(0);
    EXPECT_EQ(adaptedSqlCacheStats().kept, 0u);
    setAdaptedSqlCacheSize(kDefaultAdaptedSqlCacheSize);
}

TEST(AdaptedSqlCache, ThreadsShareItSafely)
{
    DialectContext ctx;
    ctx.engine = DbEngine::SQLite;
    setAdaptedSqlCacheSize(8);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                const QString sql = QStringLiteral("SELECT UCASE(N) FROM IPI0.T WHERE ID = %1").arg((i * 7 + t) % 13);
                if (adaptDb2SqlCached(sql, ctx)->front().sql != adaptDb2Sql(sql, ctx).front().sql)
                    ++wrong;
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(adaptedSqlCacheStats().kept, 8u);
    setAdaptedSqlCacheSize(kDefaultAdaptedSqlCacheSize);
}

// The server's own statement kept prepared is not a client's: the same text from a
// query is prepared anew under the rules for clients' texts, and refused.
TEST(StatementCacheRules, AClientsTextIsNeverTheServersKeptStatement)
{
    TestDatabase db(DbEngine::SQLite);
    Connection conn;
    conn.open(db.params());
    const QString sql = QStringLiteral("PRAGMA IPI0.JOURNAL_MODE = WAL");
    for (int i = 0; i < 2; ++i) {
        EXPECT_NO_THROW(conn.execute(sql));
        Query q(conn);
        q.setSql(sql);
        try {
            q.execSql();
            ADD_FAILURE() << "the client's pragma ran";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), textOf(PlatformText::ClientSqlRefused));
        }
    }
}
