// Connections: opening, the after-connect hook, one transaction at a time, refused
// statements, a lost server, and use from several threads.
#include "dbtest.h"

#include "platform/db/dialect.h"
#include "platform/db/driver.h"
#include "platform/texts.h"
#include "support/pg_test_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

class ConnectionTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE TABLE IPI0.I_EVENTS (EVENT_ID INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(20) NOT NULL)");
    }
    int count() { return scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS").toInt(); }
};

TEST_P(ConnectionTest, AfterConnectHookRunsOnEveryOpenUntilDetached)
{
    int calls = 0;
    Connection c;
    c.setAfterConnect([&](Connection& self) {
        ++calls;
        EXPECT_TRUE(self.isOpen());
        self.execute("INSERT INTO IPI0.I_EVENTS VALUES (" + QString::number(calls) + ", 'connected')");
    });
    c.open(db->params());
    c.close();
    EXPECT_FALSE(c.isOpen());
    c.open(db->params());
    EXPECT_EQ(calls, 2);
    c.detachAfterConnect();
    c.open(db->params());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(c.engine(), engine());
    EXPECT_EQ(c.dialect(), "DB2");
}

TEST_P(ConnectionTest, OneTransactionAtATime)
{
    EXPECT_FALSE(conn.inTransaction());
    conn.beginTransaction();
    EXPECT_TRUE(conn.inTransaction());
    EXPECT_THROW(conn.beginTransaction(), EDatabaseError);
    exec("INSERT INTO IPI0.I_EVENTS VALUES (1, 'a')");
    conn.rollback();
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(count(), 0);
    EXPECT_THROW(conn.commit(), EDatabaseError);
    EXPECT_THROW(conn.rollback(), EDatabaseError);

    conn.beginTransaction();
    exec("INSERT INTO IPI0.I_EVENTS VALUES (1, 'a')");
    conn.commit();
    EXPECT_EQ(count(), 1);

    {
        Transaction t(conn);  // rolls back unless committed
        exec("INSERT INTO IPI0.I_EVENTS VALUES (2, 'b')");
    }
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(count(), 1);
    {
        Transaction t(conn);
        exec("INSERT INTO IPI0.I_EVENTS VALUES (2, 'b')");
        Transaction inner(conn, true);  // joins the open one
        EXPECT_FALSE(inner.owns());
        inner.commit();
        EXPECT_TRUE(conn.inTransaction());
        t.commit();
    }
    EXPECT_EQ(count(), 2);
}

// A guard inside an open transaction works under a savepoint: its rollback undoes its
// own statements and nothing of the outer transaction, its commit leaves its
// statements to the outer owner's decision, and a failed statement inside it leaves
// the outer transaction usable.
TEST_P(ConnectionTest, GuardInsideAnOpenTransactionJoinsItUnderASavepoint)
{
    conn.beginTransaction();
    exec("INSERT INTO IPI0.I_EVENTS VALUES (1, 'outer')");
    {
        Transaction inner(conn);
        EXPECT_FALSE(inner.owns());
        exec("INSERT INTO IPI0.I_EVENTS VALUES (2, 'inner')");
        EXPECT_THROW(conn.execute("INSERT INTO IPI0.I_EVENTS VALUES (1, 'again')"), EDatabaseError);
    }  // rolled back to its savepoint
    EXPECT_TRUE(conn.inTransaction());
    EXPECT_EQ(count(), 1);
    {
        Transaction inner(conn);
        exec("INSERT INTO IPI0.I_EVENTS VALUES (3, 'kept')");
        {
            Transaction innermost(conn);
            exec("INSERT INTO IPI0.I_EVENTS VALUES (4, 'undone')");
            innermost.rollback();
        }
        inner.commit();
    }
    EXPECT_EQ(count(), 2);
    conn.rollback();  // the outer owner decides: nothing stays
    EXPECT_EQ(count(), 0);

    conn.beginTransaction();
    {
        Transaction inner(conn);
        exec("INSERT INTO IPI0.I_EVENTS VALUES (5, 'joined')");
        inner.commit();
    }
    conn.commit();
    EXPECT_EQ(count(), 1);
    EXPECT_THROW(conn.savepoint(), EDatabaseError);
}

TEST_P(ConnectionTest, RefusedStatementRaisesWithTheEngineMessageAndKeepsTheText)
{
    const QString bad = "INSERT INTO IPI0.I_EVENTS VALUES (1, NULL)";
    try {
        conn.execute(bad);
        FAIL() << "a NOT NULL violation was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_TRUE(e.message().contains("null", Qt::CaseInsensitive) ||
                    e.message().contains("NOT NULL", Qt::CaseInsensitive))
            << e.message().toStdString();
        EXPECT_EQ(e.sql(), bad);
    }
    EXPECT_EQ(conn.lastSql(), bad);

    Query q(conn);
    q.setSql("SELECT NO_SUCH_COLUMN FROM IPI0.I_EVENTS WHERE EVENT_ID = :ID");
    try {
        q.open();
        FAIL() << "an unknown column was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("NO_SUCH_COLUMN", Qt::CaseInsensitive)) << e.message().toStdString();
        EXPECT_EQ(e.sql(), q.sqlText());
    }
    EXPECT_FALSE(q.isActive());
    EXPECT_EQ(conn.lastSql(), q.sqlText());
    EXPECT_THROW(conn.execute("SELEKT 1"), EDatabaseError);
    EXPECT_THROW(conn.execute("   "), EDatabaseError);
}

TEST_P(ConnectionTest, NothingIsHalfAppliedInsideATransaction)
{
    conn.beginTransaction();
    exec("INSERT INTO IPI0.I_EVENTS VALUES (1, 'kept')");
    // One statement that fails on its third row adds none of its rows...
    EXPECT_THROW(conn.execute("INSERT INTO IPI0.I_EVENTS VALUES (2, 'x'), (3, 'y'), (1, 'duplicate')"), EDatabaseError);
    // ...and the transaction goes on, as DB2's does.
    EXPECT_TRUE(conn.inTransaction());
    EXPECT_EQ(count(), 1);
    exec("INSERT INTO IPI0.I_EVENTS VALUES (4, 'after')");
    // A statement the adapter runs in several steps is one statement too.
    EXPECT_THROW(conn.execute("DECLARE GLOBAL TEMPORARY TABLE T1 (A INTEGER) WITH REPLACE; "
                              "INSERT INTO IPI0.I_EVENTS VALUES (5, NULL)"),
                 EDatabaseError);
    EXPECT_EQ(count(), 2);
    conn.commit();
    EXPECT_EQ(count(), 2);

    conn.beginTransaction();
    exec("DELETE FROM IPI0.I_EVENTS");
    exec("INSERT INTO IPI0.I_EVENTS VALUES (9, 'z')");
    conn.rollback();
    auto q = open("SELECT EVENT_ID FROM IPI0.I_EVENTS ORDER BY 1");
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->field(0).asInteger(), 1);
}

TEST_P(ConnectionTest, MissingParameterValueAndBadValueAreReported)
{
    EXPECT_THROW(conn.execute("INSERT INTO IPI0.I_EVENTS VALUES (?, ?)", {Variant(1)}), EDatabaseError);
    Query q(conn);
    q.setSql("INSERT INTO IPI0.I_EVENTS VALUES (:ID, :T)");
    q.paramByName("ID").setDataType(ftInteger);
    q.paramByName("ID").setValue("not a number");
    q.paramByName("T").setValue("x");
    EXPECT_THROW(q.execSql(), EDatabaseError);
    EXPECT_EQ(count(), 0);
}

TEST_P(ConnectionTest, StatisticsOfATableAreReadAgainWhenAsked)
{
    exec("CREATE TABLE IPI0.I_COUNTED (ID INTEGER NOT NULL PRIMARY KEY)");
    for (int i = 1; i <= 300; ++i)
        conn.execute(QStringLiteral("INSERT INTO IPI0.I_COUNTED VALUES (%1)").arg(i));
    conn.refreshStatistics(QStringLiteral("ipi0"), QStringLiteral("i_counted"));
    if (pg()) {
        // The server's planner counts the rows written (it had never looked at the table).
        EXPECT_EQ(scalar("SELECT CAST(RELTUPLES AS INTEGER) FROM PG_CATALOG.PG_CLASS WHERE OID = "
                         "TO_REGCLASS('ipi0.i_counted')")
                      .toInt(),
                  300);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_COUNTED").toInt(), 300);
    // Names are identifiers, never text put into a statement.
    for (const char* bad : {"I_COUNTED; DROP TABLE IPI0.I_COUNTED", "", "I COUNTED"})
        EXPECT_THROW(conn.refreshStatistics(QStringLiteral("IPI0"), QLatin1String(bad)), EDatabaseError) << bad;
    EXPECT_THROW(conn.refreshStatistics(QStringLiteral("IPI0.X"), QStringLiteral("I_COUNTED")), EDatabaseError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_COUNTED").toInt(), 300);
}

TEST_P(ConnectionTest, ThreadsTakeTurnsOnOneConnection)
{
    std::atomic<int> failures{0};
    auto worker = [&](int base) {
        for (int i = 0; i < 40; ++i) {
            try {
                std::lock_guard g(conn.lock());
                Transaction t(conn);
                conn.execute("INSERT INTO IPI0.I_EVENTS VALUES (?, 'w')", {Variant(base + i)});
                Query q(conn);
                q.setSql("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE EVENT_ID >= :B AND EVENT_ID < :E");
                q.paramByName("B").setValue(base);
                q.paramByName("E").setValue(base + 1000);
                q.open();
                if (q.field(0).asInteger() != i + 1)
                    ++failures;
                t.commit();
            } catch (const Exception&) {
                ++failures;
            }
        }
    };
    std::thread a(worker, 0), b(worker, 1000), c(worker, 2000);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(count(), 120);
}

namespace {
// The message of the refusal a query raises (empty when it ran).
QString refusal(const std::function<void()>& run)
{
    try {
        run();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return {};
}
}  // namespace

// A query's text (what clients send: conditions, command texts, designer SQL) runs as
// exactly one statement: a second one after ";" is refused before anything runs.
// Semicolons in literals and comments, and a closing ";", are no second statement.
TEST_P(ConnectionTest, QueryTextRunsAsExactlyOneStatement)
{
    exec("INSERT INTO IPI0.I_EVENTS VALUES (1, 'a;b')");
    Query q(conn);
    const struct {
        const char* sql;
        bool opens;  // else executed
        bool refused;
    } cases[] = {
        {"SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE 1=1; DROP TABLE IPI0.I_EVENTS", true, true},
        {"SELECT COUNT(*) FROM IPI0.I_EVENTS;DELETE FROM IPI0.I_EVENTS;", true, true},
        {"DELETE FROM IPI0.I_EVENTS WHERE EVENT_ID = 9; DROP TABLE IPI0.I_EVENTS", false, true},
        {"UPDATE IPI0.I_EVENTS SET TEXT = 'x' WHERE 1=0 ; INSERT INTO IPI0.I_EVENTS VALUES (2, 'b')", false, true},
        {"SELECT TEXT FROM IPI0.I_EVENTS WHERE TEXT = 'a;b';", true, false},
        {"SELECT TEXT FROM IPI0.I_EVENTS -- ; DROP TABLE IPI0.I_EVENTS", true, false},
        {"UPDATE IPI0.I_EVENTS SET TEXT = 'a;b' WHERE EVENT_ID = 1 /* ; DELETE */", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        q.close();
        q.setSql(QString::fromUtf8(c.sql));
        const QString why = refusal([&] { c.opens ? q.open() : void(q.execSql()); });
        if (c.refused)
            EXPECT_EQ(why, severalStatementsMessage());
        else
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(scalar("SELECT TEXT FROM IPI0.I_EVENTS WHERE EVENT_ID = 1"), Variant(QStringLiteral("a;b")));
    }
    // Scripts of the server's own keep their several statements.
    conn.execute("INSERT INTO IPI0.I_EVENTS VALUES (2, 'b'); INSERT INTO IPI0.I_EVENTS VALUES (3, 'c')");
    EXPECT_EQ(count(), 3);
}

// A query's text reaches no file and no program of the machine: on SQLite the
// authorizer refuses attaching or writing another database file, pragmas that set
// the engine and the functions that load code; on PostgreSQL the server's role has
// no right to the cluster's files and programs. Nothing is created, the table is
// unchanged, and the reads of a table's description still work. The connection's own
// scripts keep their pragmas.
TEST_P(ConnectionTest, QueryTextReachesNoFileOrProgram)
{
    exec("INSERT INTO IPI0.I_EVENTS VALUES (1, 'a')");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("x"));
    struct Case {
        QString sql;
        bool opens;
    };
    std::vector<Case> cases;
    if (pg()) {
        cases = {
            {QStringLiteral("COPY (SELECT 1) TO PROGRAM 'touch %1'").arg(target), false},
            {QStringLiteral("COPY IPI0.I_EVENTS TO '%1'").arg(target), false},
            {QStringLiteral("COPY IPI0.I_EVENTS FROM '/etc/hostname'"), false},
            {QStringLiteral("SELECT PG_READ_FILE('/etc/hostname')"), true},
            {QStringLiteral("SELECT PG_LS_DIR('.')"), true},
            {QStringLiteral("SELECT LO_IMPORT('/etc/hostname')"), false},
            {QStringLiteral("SELECT LO_EXPORT(LO_CREATE(0), '%1')").arg(target), false},
            {QStringLiteral("ALTER SYSTEM SET LOG_MIN_MESSAGES = 'debug5'"), false},
            {QStringLiteral("CREATE ROLE ZUVO_INTRUDER SUPERUSER LOGIN"), false},
        };
    } else {
        cases = {
            {QStringLiteral("ATTACH DATABASE '%1' AS Y").arg(target), false},
            {QStringLiteral("DETACH DATABASE IPI0"), false},
            {QStringLiteral("VACUUM IPI0 INTO '%1'").arg(target), false},
            {QStringLiteral("PRAGMA IPI0.JOURNAL_MODE = DELETE"), false},
            {QStringLiteral("PRAGMA WRITABLE_SCHEMA = 1"), false},
            {QStringLiteral("SELECT LOAD_EXTENSION('%1')").arg(target), true},
        };
    }
    Query q(conn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        q.close();
        q.setSql(c.sql);
        const QString why = refusal([&] { c.opens ? q.open() : void(q.execSql()); });
        if (pg())
            EXPECT_TRUE(why.contains(QLatin1String("permission denied")) || why.contains(QLatin1String("must be")))
                << why.toStdString();
        else
            EXPECT_EQ(why, textOf(PlatformText::ClientSqlRefused));
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(scalar("SELECT TEXT FROM IPI0.I_EVENTS WHERE EVENT_ID = 1"), Variant(QStringLiteral("a")));
    }
    if (!pg()) {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PRAGMA_TABLE_INFO('I_EVENTS', 'IPI0')").toInt(), 2);
        EXPECT_NO_THROW(conn.execute(QStringLiteral("PRAGMA IPI0.JOURNAL_MODE = WAL")));
    }
    EXPECT_EQ(count(), 1);
}

// Opening a query reads: a statement that would write is refused by the engine and
// changes nothing, outside a transaction and inside one, which then goes on writing.
TEST_P(ConnectionTest, OpeningAQueryIsReadOnly)
{
    exec("INSERT INTO IPI0.I_EVENTS VALUES (1, 'a')");
    const char* writes[] = {
        "DELETE FROM IPI0.I_EVENTS RETURNING EVENT_ID",
        "UPDATE IPI0.I_EVENTS SET TEXT = 'x' RETURNING TEXT",
        "INSERT INTO IPI0.I_EVENTS VALUES (5, 'e') RETURNING EVENT_ID",
    };
    for (bool inTransaction : {false, true}) {
        for (const char* sql : writes) {
            SCOPED_TRACE(std::string(sql) + (inTransaction ? " (in a transaction)" : ""));
            if (inTransaction)
                conn.beginTransaction();
            Query q(conn);
            q.setSql(QString::fromUtf8(sql));
            EXPECT_EQ(refusal([&] { q.open(); }), readOnlyRefusalMessage());
            if (inTransaction) {
                exec("INSERT INTO IPI0.I_EVENTS VALUES (7, 'in')");
                conn.commit();
                exec("DELETE FROM IPI0.I_EVENTS WHERE EVENT_ID = 7");
            }
            EXPECT_EQ(count(), 1);
            EXPECT_EQ(scalar("SELECT TEXT FROM IPI0.I_EVENTS"), Variant(QStringLiteral("a")));
        }
    }
    // Reading inside a transaction leaves it writable.
    conn.beginTransaction();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS").toInt(), 1);
    exec("INSERT INTO IPI0.I_EVENTS VALUES (2, 'b')");
    conn.commit();
    EXPECT_EQ(count(), 2);
}

// A statement that runs past the connection's time-out is stopped by the engine with
// the system's message; the connection goes on serving.
TEST_P(ConnectionTest, StatementTimeOutStopsARunawayStatement)
{
    ConnectionParams p = db->params();
    p.statementTimeoutMs = 300;
    Connection c;
    c.open(p);
    const QString endless = "WITH RECURSIVE N (X) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL "
                            "SELECT X + 1 FROM N WHERE X < 2000000000) SELECT COUNT(*) FROM N";
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction);
        if (inTransaction)
            c.beginTransaction();
        Query q(c);
        q.setSql(endless);
        EXPECT_EQ(refusal([&] { q.open(); }), QStringLiteral("Запрос выполнялся дольше допустимого (0.3 с) и прерван"));
        Query quick(c);
        quick.setSql("SELECT COUNT(*) FROM IPI0.I_EVENTS");
        quick.open();
        EXPECT_EQ(quick.field(0).asInteger(), 0);
        if (inTransaction)
            c.commit();
    }
    // Without a time-out the same connection settings run long statements through.
    p.statementTimeoutMs = 0;
    c.open(p);
    Query bounded(c);
    bounded.setSql("WITH RECURSIVE N (X) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL "
                   "SELECT X + 1 FROM N WHERE X < 20000) SELECT COUNT(*) FROM N");
    bounded.open();
    EXPECT_EQ(bounded.field(0).asInteger(), 20000);
}

// On PostgreSQL a read outside a transaction waits for the server once: BEGIN READ
// ONLY, the statement and COMMIT go together. A read that fails (refused as a write,
// wrong, stopped at the time-out) waits once more, for the ROLLBACK of its failed
// transaction, and leaves the connection outside any transaction: the next read and
// the next write go through, and the write is committed where another connection
// sees it. The embedded engine waits on no network at all.
TEST_P(ConnectionTest, AReadWaitsOnceAndAFailedOneLeavesNothingOpen)
{
    exec("INSERT INTO IPI0.I_EVENTS VALUES (1, 'a')");
    // The time-out case runs on a connection of its own, the others where a loaded
    // machine cannot stop them.
    Connection plain, timed;
    plain.open(db->params());
    ConnectionParams p = db->params();
    p.statementTimeoutMs = 300;
    timed.open(p);
    const uint64_t trip = pg() ? 1 : 0, failedTrips = pg() ? 2 : 0;
    const QString timeOut = QStringLiteral("Запрос выполнялся дольше допустимого (0.3 с) и прерван");
    const struct {
        const char* sql;
        int rows;         // read; -1: fails
        QString refusal;  // the failure's text; empty: the engine's own
        uint64_t roundTrips;
        bool timed = false;
    } cases[] = {
        {"SELECT TEXT FROM IPI0.I_EVENTS WHERE EVENT_ID = 1", 1, {}, trip},
        // More than the network holds in flight: the rows are read whole.
        {"WITH RECURSIVE N (X) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT X + 1 FROM N WHERE X < 100000) "
         "SELECT X, 'сооружение' AS T FROM N",
         100000,
         {},
         trip},
        {"DELETE FROM IPI0.I_EVENTS RETURNING EVENT_ID", -1, readOnlyRefusalMessage(), failedTrips},
        {"INSERT INTO IPI0.I_EVENTS VALUES (5, 'e') RETURNING EVENT_ID", -1, readOnlyRefusalMessage(), failedTrips},
        {"SELECT NOPE FROM IPI0.I_EVENTS", -1, {}, failedTrips},
        {"WITH RECURSIVE N (X) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT X + 1 FROM N "
         "WHERE X < 2000000000) SELECT COUNT(*) FROM N",
         -1, timeOut, failedTrips, true},
        // Refused before anything is sent.
        {"SELECT TEXT FROM IPI0.I_EVENTS; DELETE FROM IPI0.I_EVENTS", -1, severalStatementsMessage(), 0},
    };
    for (Connection* each : {&plain, &timed}) {
        Query learn(*each);  // the connection learns the table's columns once
        learn.setSql("SELECT * FROM IPI0.I_EVENTS");
        learn.open();
    }
    int round = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        Connection& c = k.timed ? timed : plain;
        const uint64_t trips = c.roundTrips(), statements = c.statementsSent();
        Query q(c);
        q.setSql(QString::fromUtf8(k.sql));
        const QString why = refusal([&] { q.open(); });
        EXPECT_EQ(c.roundTrips() - trips, k.roundTrips);
        if (k.rows >= 0) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            EXPECT_EQ(q.recordCount(), k.rows);
            if (pg()) {
                EXPECT_EQ(c.statementsSent() - statements, 3u);  // BEGIN READ ONLY, the read, COMMIT
            }
            if (k.rows > 1) {
                q.last();
                EXPECT_EQ(q.field(0).asInteger(), k.rows);
                EXPECT_EQ(q.field(1).asString(), QStringLiteral("сооружение"));
            }
        } else if (k.refusal.isEmpty()) {
            EXPECT_FALSE(why.isEmpty());
        } else {
            EXPECT_EQ(why, k.refusal);
        }
        // The connection goes on: outside a transaction, reading and writing.
        EXPECT_FALSE(c.inTransaction());
        const uint64_t next = c.roundTrips();
        Query after(c);
        after.setSql("SELECT COUNT(*) FROM IPI0.I_EVENTS");
        after.open();
        EXPECT_EQ(after.field(0).asInteger(), 1);
        EXPECT_EQ(c.roundTrips() - next, trip);
        const QString text = QString::number(++round);
        EXPECT_EQ(c.execute("UPDATE IPI0.I_EVENTS SET TEXT = '" + text + "' WHERE EVENT_ID = 1"), 1);
        EXPECT_EQ(scalar("SELECT TEXT FROM IPI0.I_EVENTS WHERE EVENT_ID = 1"), Variant(text));
    }
}

ZUVO_DB_TEST_P(ConnectionTest);

TEST(ConnectionOpen, FailuresAreReportedInTheSystemsWords)
{
    Connection c;
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.execute("SELECT 1 FROM SYSIBM.SYSDUMMY1"), EDatabaseError);
    ConnectionParams p;
    EXPECT_THROW(c.open(p), EDatabaseError);  // no data folder
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    p.dataDir = dir.path() + "/file/DATA";  // under a file: cannot be made
    EXPECT_THROW(c.open(p), EDatabaseError);
    EXPECT_FALSE(c.isOpen());
    ConnectionParams pg;
    pg.engine = DbEngine::PostgreSQL;
    pg.conninfo = "host=/nonexistent/socket/dir port=1 user=nobody dbname=none connect_timeout=2";
    try {
        c.open(pg);
        FAIL() << "connected to nothing";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(dbEngineFromSetting("PostgreSQL"), DbEngine::PostgreSQL);
    EXPECT_EQ(dbEngineFromSetting("pg"), DbEngine::PostgreSQL);
    EXPECT_EQ(dbEngineFromSetting(""), DbEngine::SQLite);
    EXPECT_EQ(dbEngineFromSetting("SQLite"), DbEngine::SQLite);
}

TEST(ConnectionOpen, EmbeddedSchemasAreFilesOfTheDataFolder)
{
    QTemporaryDir dir;
    ConnectionParams p;
    p.dataDir = dir.path() + "/DATA";
    Connection c;
    c.open(p);
    c.execute("CREATE TABLE IC00.DOR (DOR_KOD SMALLINT NOT NULL PRIMARY KEY, NAME VARCHAR(50))");
    c.execute("INSERT INTO IC00.DOR VALUES (88, 'Свердловская')");
    c.close();
    for (const QString& s : ConnectionParams::defaultSchemas())
        EXPECT_TRUE(QFile::exists(p.dataDir + "/" + s + ".sqlite")) << s.toStdString();
    // Another connection sees the data; foreign keys are enforced.
    c.open(p);
    Query q(c);
    q.setSql("SELECT NAME FROM IC00.DOR");
    q.open();
    EXPECT_EQ(q.field(0).asString(), QString::fromUtf8("Свердловская"));
    c.execute("CREATE TABLE IC00.PRED (PRED_ID INTEGER NOT NULL PRIMARY KEY, DOR_KOD SMALLINT REFERENCES IC00.DOR)");
    EXPECT_THROW(c.execute("INSERT INTO IC00.PRED VALUES (1, 99)"), EDatabaseError);
    // A foreign key into another schema cannot be kept by the embedded engine: refused.
    EXPECT_THROW(c.execute("CREATE TABLE IPI0.X (DOR_KOD SMALLINT REFERENCES IC00.DOR)"), EDatabaseError);
}

// A server that goes away is reported, and the connection is not reopened behind
// the caller's back.
TEST(ConnectionLost, PostgreSQLServerSideTerminationIsReported)
{
    ZUVO_REQUIRE_PG();
    TestDatabase db(DbEngine::PostgreSQL);
    ASSERT_TRUE(db.available());
    Connection c;
    c.open(db.params());
    c.execute("CREATE TABLE IPI0.T (A INTEGER)");
    c.beginTransaction();
    Query pid(c);
    pid.setSql("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1");
    pid.open();
    const int backend = pid.field(0).asInteger();
    zuvo_test::pgExec(db.params().conninfo, QString("SELECT pg_terminate_backend(%1)").arg(backend));
    try {
        c.execute("INSERT INTO IPI0.T VALUES (1)");
        FAIL() << "a statement on a terminated connection succeeded";
    } catch (const EDatabaseConnectionLost& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Соединение с базой данных потеряно")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(c.inTransaction());
    EXPECT_THROW(c.execute("SELECT 1 FROM SYSIBM.SYSDUMMY1"), EDatabaseError);
    c.open(db.params());
    EXPECT_EQ(c.execute("INSERT INTO IPI0.T VALUES (1)"), 1);
}

// A read outside a transaction on a connection the server has dropped reports the
// lost connection in the system's words, and the connection is opened anew.
TEST(ConnectionLost, PostgreSQLReadOnATerminatedConnectionIsReported)
{
    ZUVO_REQUIRE_PG();
    TestDatabase db(DbEngine::PostgreSQL);
    ASSERT_TRUE(db.available());
    Connection c;
    c.open(db.params());
    c.execute("CREATE TABLE IPI0.T (A INTEGER)");
    Query pid(c);
    pid.setSql("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1");
    pid.open();
    const int backend = pid.field(0).asInteger();
    pid.close();
    zuvo_test::pgExec(db.params().conninfo, QString("SELECT pg_terminate_backend(%1)").arg(backend));
    Query read(c);
    read.setSql("SELECT COUNT(*) FROM IPI0.T");
    try {
        read.open();
        FAIL() << "a read on a terminated connection succeeded";
    } catch (const EDatabaseConnectionLost& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Соединение с базой данных потеряно: ")))
            << e.message().toStdString();
        EXPECT_GT(e.message().size(), QString::fromUtf8("Соединение с базой данных потеряно: ").size());
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(read.open(), EDatabaseError);
    c.open(db.params());
    read.open();
    EXPECT_EQ(read.field(0).asInteger(), 0);
}

// Two sessions of the embedded engine: a writer waits for the other's transaction
// instead of failing at once.
TEST(ConnectionOpen, EmbeddedWritersWaitForEachOther)
{
    QTemporaryDir dir;
    ConnectionParams p;
    p.dataDir = dir.path() + "/DATA";
    Connection a, b;
    a.open(p);
    b.open(p);
    a.execute("CREATE TABLE IPI0.T (A INTEGER)");
    a.beginTransaction();
    a.execute("INSERT INTO IPI0.T VALUES (1)");
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        a.commit();
    });
    EXPECT_EQ(b.execute("INSERT INTO IPI0.T VALUES (2)"), 1);  // waits for the commit
    committer.join();
    Query q(b);
    q.setSql("SELECT COUNT(*) FROM IPI0.T");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

// Rows written at once (a COPY on PostgreSQL, INSERTs of several rows on the embedded
// engine) read back as they were given: texts with the characters COPY's form escapes,
// bytes of every value, nulls, whole and fractional numbers. A refused row fails the
// call and writes nothing of it; the open transaction goes on.
TEST_P(ConnectionTest, RowsWrittenAtOnceReadBackAsGivenAndARefusedRowWritesNothing)
{
    exec("CREATE TABLE IPI0.I_COPIED (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
         "DATA CHAR(13) FOR BIT DATA, SHARE DOUBLE)");
    const QStringList columns{"ID", "NAME", "DATA", "SHARE"};
    const QString texts[] = {"Мост\tчерез\nреку", "a\\b\\\\c", "строка\r\nдве", "\\N", "", "'кавычки'"};
    std::vector<BoundParam> values;
    std::vector<QByteArray> bytes;
    for (int i = 0; i < 20; ++i) {
        QByteArray b(13, '\0');
        for (int k = 0; k < 13; ++k)
            b[k] = char((i * 13 + k) % 256);
        bytes.push_back(b);
        values.push_back({ftUnknown, Variant(i + 1)});
        values.push_back({ftUnknown, i == 7 ? Variant() : Variant(texts[i % std::size(texts)])});
        values.push_back({ftUnknown, Variant::fromBytes(b)});
        values.push_back({ftUnknown, Variant(i / 4.0 - 1.1)});
    }
    const uint64_t trips = conn.roundTrips(), statements = conn.statementsSent();
    conn.insertRows("IPI0", "I_COPIED", columns, values, 3);
    // On PostgreSQL the COPY, then the rows and the results: two waits on the server.
    // Outside a transaction the COPY is one statement, its own transaction: no BEGIN
    // and COMMIT around it.
    EXPECT_EQ(conn.roundTrips() - trips, pg() ? 2u : 0u);
    if (pg()) {
        EXPECT_EQ(conn.statementsSent() - statements, 1u);
    }
    Query q(conn);
    q.setSql("SELECT ID, NAME, DATA, SHARE FROM IPI0.I_COPIED ORDER BY ID");
    q.open();
    int n = 0;
    for (; !q.eof(); q.next(), ++n) {
        EXPECT_EQ(q.field(0).asInteger(), n + 1);
        if (n == 7)
            EXPECT_TRUE(q.field(1).isNull());
        else
            EXPECT_EQ(q.field(1).asString(), texts[size_t(n) % std::size(texts)]) << n;
        EXPECT_EQ(q.field(2).asBytes(), bytes[size_t(n)]) << n;
        EXPECT_DOUBLE_EQ(q.field(3).asFloat(), n / 4.0 - 1.1) << n;
    }
    q.close();
    EXPECT_EQ(n, 20);

    // A row the table refuses (a key written before) among good ones: none of them is
    // written, on its own or inside a transaction, which goes on.
    const std::vector<BoundParam> refused{
        {ftUnknown, Variant(21)}, {ftUnknown, Variant("новая")},  {ftUnknown, Variant()}, {ftUnknown, Variant()},
        {ftUnknown, Variant(5)},  {ftUnknown, Variant("повтор")}, {ftUnknown, Variant()}, {ftUnknown, Variant()}};
    EXPECT_THROW(conn.insertRows("IPI0", "I_COPIED", columns, refused, 1), EDatabaseError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_COPIED").toInt(), 20);
    {
        Transaction t(conn);
        EXPECT_THROW(conn.insertRows("IPI0", "I_COPIED", columns, refused, 1), EDatabaseError);
        conn.insertRows("IPI0", "I_COPIED", columns, std::vector<BoundParam>(refused.begin(), refused.begin() + 4), 1);
        t.commit();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_COPIED").toInt(), 21);
    // Rolled back with the transaction that wrote them.
    {
        Transaction t(conn);
        conn.insertRows("IPI0", "I_COPIED", {"ID"}, {{ftUnknown, Variant(30)}, {ftUnknown, Variant(31)}}, 1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_COPIED").toInt(), 23);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_COPIED").toInt(), 21);

    // Names are identifiers, never text put into a statement; values are whole rows.
    for (const char* bad : {"I_COPIED (ID) VALUES (1); --", "", "I COPIED"})
        EXPECT_THROW(conn.insertRows("IPI0", QLatin1String(bad), {"ID"}, {{ftUnknown, Variant(40)}}, 1), EDatabaseError)
            << bad;
    EXPECT_THROW(conn.insertRows("IPI0", "I_COPIED", {"ID) SELECT 1 --"}, {{ftUnknown, Variant(40)}}, 1),
                 EDatabaseError);
    EXPECT_THROW(conn.insertRows("IPI0", "I_COPIED", {"ID", "NAME"}, {{ftUnknown, Variant(40)}}, 1), EDatabaseError);
    conn.insertRows("IPI0", "I_COPIED", {"ID"}, {}, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_COPIED").toInt(), 21);
}
