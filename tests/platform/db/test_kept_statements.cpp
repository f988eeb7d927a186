// Statements a connection keeps prepared and runs again, where the tables change
// under them, transactions fail or roll back, session tables are made anew and the
// connection is opened again: every answer as a new statement's. On PostgreSQL the
// server's own list of the session's prepared statements (pg_prepared_statements) is
// read next to what the connection believes it keeps.
#include "dbtest.h"

#include "support/pg_test_db.h"

#include <QMap>

namespace {

class KeptStatementTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE TABLE IPI0.I_KEPT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        exec("INSERT INTO IPI0.I_KEPT VALUES (1, 'один')");
        exec("INSERT INTO IPI0.I_KEPT VALUES (2, 'два')");
    }

    // The first column of the rows of a read with positional parameters.
    QStringList column(Connection& c, const QString& sql, const std::vector<Variant>& params = {})
    {
        Query q(c);
        q.setSql(sql);
        for (int i = 0; i < int(params.size()); ++i)
            q.params()[i].setValue(params[size_t(i)]);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << (q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString());
        return out;
    }

    // The statements the server's session of the connection holds prepared: their
    // text and how often the server ran each. The listing's own text is new at every
    // call, so that it is never kept itself.
    QMap<QString, int> serverKept(Connection& c)
    {
        Query q(c);
        q.setSql(QStringLiteral("SELECT STATEMENT, GENERIC_PLANS + CUSTOM_PLANS FROM PG_PREPARED_STATEMENTS "
                                "WHERE %1 > 0")
                     .arg(++listings_));
        q.open();
        QMap<QString, int> out;
        for (; !q.eof(); q.next())
            out.insert(q.field(0).asString(), q.field(1).asInteger());
        return out;
    }

    // How often the server ran the kept statements whose text has `part` (any case);
    // -1 when none is kept. What the connection believes it keeps is what the server
    // holds.
    int serverRuns(Connection& c, const QString& part)
    {
        const QMap<QString, int> kept = serverKept(c);
        EXPECT_EQ(size_t(kept.size()), c.statementsKept());
        int runs = -1;
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it.key().contains(part, Qt::CaseInsensitive))
                runs = std::max(runs, 0) + it.value();
        return runs;
    }

    int listings_ = 0;
};

const QString kById = QStringLiteral("SELECT NAME FROM IPI0.I_KEPT WHERE ID = :ID");

}  // namespace

TEST_P(KeptStatementTest, ATextThatComesBackRunsAsOneStatementOfTheServer)
{
    if (!pg())
        GTEST_SKIP() << "the server's prepared statements";
    EXPECT_EQ(column(conn, kById, {Variant(1)}), QStringList{"один"});
    EXPECT_EQ(serverRuns(conn, "i_kept"), -1);  // run once: not kept
    const uint64_t prepared = conn.statementsPrepared(), sent = conn.statementsSent();
    EXPECT_EQ(column(conn, kById, {Variant(2)}), QStringList{"два"});
    EXPECT_EQ(column(conn, kById, {Variant(3)}), QStringList());
    EXPECT_EQ(column(conn, kById, {Variant(1)}), QStringList{"один"});
    EXPECT_EQ(column(conn, kById, {Variant(2)}), QStringList{"два"});
    // Prepared at its second run and counted so; the three after it were only bound
    // and run.
    EXPECT_EQ((conn.statementsSent() - sent) - (conn.statementsPrepared() - prepared), 3u);
    EXPECT_EQ(serverRuns(conn, "i_kept"), 4);
}

TEST_P(KeptStatementTest, TablesChangedUnderAKeptStatementReadAndWriteAsANewStatementWould)
{
    Connection other;
    other.open(db->params());
    const QString all = QStringLiteral("SELECT * FROM IPI0.I_KEPT WHERE ID = 1");
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(open(all)->fieldCount(), 2);
    // Another connection adds a column: the rows come with it ("cached plan must not
    // change result type" is the server's, not the caller's).
    other.execute("ALTER TABLE IPI0.I_KEPT ADD COLUMN EXTRA INTEGER");
    other.execute("UPDATE IPI0.I_KEPT SET EXTRA = 7");
    for (int run = 0; run < 3; ++run) {
        auto q = open(all);
        ASSERT_EQ(q->fieldCount(), 3);
        EXPECT_EQ(q->fieldByName("EXTRA").asInteger(), 7);
    }
    if (pg()) {
        EXPECT_GE(serverRuns(conn, "select * from ipi0.i_kept"), 1);  // kept again
    }

    // A parameter the server typed from the column it is compared with: the column
    // made INTEGER, the same text value finds the row.
    const QString byCode = QStringLiteral("SELECT ID FROM IPI0.I_CODES WHERE CODE = :C");
    exec("CREATE TABLE IPI0.I_CODES (ID INTEGER NOT NULL, CODE VARCHAR(10))");
    exec("INSERT INTO IPI0.I_CODES VALUES (4, '7')");
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(column(conn, byCode, {Variant(QStringLiteral("7"))}), QStringList{"4"});
    other.execute("DROP TABLE IPI0.I_CODES");
    other.execute("CREATE TABLE IPI0.I_CODES (ID INTEGER NOT NULL, CODE INTEGER)");
    other.execute("INSERT INTO IPI0.I_CODES VALUES (5, 7)");
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(column(conn, byCode, {Variant(QStringLiteral("7"))}), QStringList{"5"});

    // A kept write that no longer fits fails inside a transaction as a new one would
    // not: the transaction's other work stays, the write is done once.
    const QString bump = QStringLiteral("UPDATE IPI0.I_CODES SET ID = ID + 1 WHERE CODE = ?");
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(conn.execute(bump, {Variant(QStringLiteral("7"))}), 1);
    other.execute("DROP TABLE IPI0.I_CODES");
    other.execute("CREATE TABLE IPI0.I_CODES (ID INTEGER NOT NULL, CODE VARCHAR(10))");
    other.execute("INSERT INTO IPI0.I_CODES VALUES (1, '7')");
    conn.beginTransaction();
    EXPECT_EQ(conn.execute("INSERT INTO IPI0.I_CODES VALUES (20, '8')"), 1);
    EXPECT_EQ(conn.execute(bump, {Variant(QStringLiteral("7"))}), 1);
    EXPECT_EQ(conn.execute(bump, {Variant(QStringLiteral("8"))}), 1);
    conn.commit();
    EXPECT_EQ(column(conn, QStringLiteral("SELECT ID || ':' || CODE FROM IPI0.I_CODES ORDER BY CODE")),
              (QStringList{"2:7", "21:8"}));

    // Dropped for good: the error of a new statement, every time.
    other.execute("DROP TABLE IPI0.I_CODES");
    for (int run = 0; run < 2; ++run) {
        EXPECT_THROW(column(conn, byCode, {Variant(QStringLiteral("7"))}), EDatabaseError);
        EXPECT_THROW(conn.execute(bump, {Variant(QStringLiteral("7"))}), EDatabaseError);
    }
}

// A parameter whose type the server inferred from its column when the statement was
// kept converts the next value to that type silently where a conversion exists: the
// column's type changed through any connection of the server, the kept statement
// writes the value as a new statement would.
TEST_P(KeptStatementTest, AKeptStatementWritesWithTheTypeTheColumnHasNow)
{
    Connection other;
    other.open(db->params());
    const QString table = QStringLiteral("IPI0.I_TYPED");
    struct Case {
        const char* label;
        const char* before;  // the column's type when the statement is kept
        const char* after;   // and when it runs again
        bool sessionTable;
        bool pgOnly;  // ALTER COLUMN: the server engine's
        std::function<void(const QString& table, const char* type)> change;
    };
    auto recreate = [&](Connection& c) {
        return [&c](const QString& t, const char* type) {
            c.execute("DROP TABLE " + t);
            c.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, V %2)").arg(t, QLatin1String(type)));
        };
    };
    auto alter = [](Connection& c) {
        return [&c](const QString& t, const char* type) {
            c.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN V SET DATA TYPE %2").arg(t, QLatin1String(type)));
        };
    };
    const Case cases[] = {
        {"altered by the same connection", "INTEGER", "VARCHAR(10)", false, true, alter(conn)},
        {"altered by another connection", "INTEGER", "VARCHAR(10)", false, true, alter(other)},
        {"made anew by another connection", "INTEGER", "VARCHAR(10)", false, false, recreate(other)},
        {"altered inside another connection's transaction", "INTEGER", "VARCHAR(10)", false, true,
         [&](const QString& t, const char* type) {
             other.beginTransaction();
             alter(other)(t, type);
             other.commit();
         }},
        {"a session table declared anew", "INTEGER", "VARCHAR(10)", true, false,
         [&](const QString& t, const char* type) {
             exec(QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE %1 (ID INTEGER NOT NULL, V %2) ON COMMIT "
                                 "PRESERVE ROWS NOT LOGGED WITH REPLACE")
                      .arg(t, QLatin1String(type)));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        if (k.pgOnly && !pg())
            continue;
        const QString t = k.sessionTable ? QStringLiteral("SESSION.T_TYPED") : table;
        if (k.sessionTable)
            k.change(t, k.before);
        else
            exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, V %2)").arg(t, QLatin1String(k.before)));
        const QString value = QStringLiteral("007");
        const QString insert = QStringLiteral("INSERT INTO %1 (ID, V) VALUES (?, ?)").arg(t);
        for (int id = 1; id <= 3; ++id)
            EXPECT_EQ(conn.execute(insert, {Variant(id), Variant(value)}), 1);
        if (pg()) {
            ASSERT_GE(serverRuns(conn, "(id, v)"), 2);  // kept, its parameter typed by the column
        }
        k.change(t, k.after);
        EXPECT_EQ(conn.execute(insert, {Variant(4), Variant(value)}), 1);
        EXPECT_EQ(open(QStringLiteral("SELECT V FROM %1 WHERE ID = 4").arg(t))->field(0).asString(),
                  "007");  // not INTEGER's 7
        exec("DROP TABLE " + t);
    }
}

TEST_P(KeptStatementTest, WhatATransactionPreparedOutlivesItsRollbackAndAFailedPrepareIsNotBelieved)
{
    // Prepared inside a transaction that rolls back: the server keeps it, and so
    // does the connection (it runs it again without preparing it anew).
    conn.beginTransaction();
    EXPECT_EQ(column(conn, kById, {Variant(1)}), QStringList{"один"});
    EXPECT_EQ(column(conn, kById, {Variant(2)}), QStringList{"два"});
    conn.rollback();
    EXPECT_EQ(column(conn, kById, {Variant(1)}), QStringList{"один"});
    if (pg()) {
        EXPECT_EQ(serverRuns(conn, "i_kept where id"), 2);
    }

    // Inside a savepoint rolled back, inside a transaction rolled back.
    const QString byName = QStringLiteral("SELECT ID FROM IPI0.I_KEPT WHERE NAME = :N");
    {
        Transaction outer(conn);
        {
            Transaction inner(conn);
            EXPECT_EQ(column(conn, byName, {Variant(QStringLiteral("два"))}), QStringList{"2"});
            EXPECT_EQ(column(conn, byName, {Variant(QStringLiteral("один"))}), QStringList{"1"});
            inner.rollback();
        }
        outer.rollback();
    }
    EXPECT_EQ(column(conn, byName, {Variant(QStringLiteral("два"))}), QStringList{"2"});
    if (pg()) {
        EXPECT_EQ(serverRuns(conn, "i_kept where name"), 2);
    }

    // A read of two statements whose first fails: the second, due to be prepared
    // (its text ran before), is never prepared by the server, and the connection
    // does not believe it is.
    const QString second = QStringLiteral("SELECT NAME || '!' FROM IPI0.I_KEPT WHERE ID = ?1");
    const std::vector<BoundParam> one{{ftUnknown, Variant(1)}};
    auto read = [&](const QString& sql) {
        Connection::ExecRequest r;
        r.sql = sql;
        r.params = &one;
        r.wantRows = true;
        r.readOnly = true;
        return conn.run(r);
    };
    EXPECT_EQ(read(second).rows->rowCount(), 1);
    EXPECT_THROW(read(QStringLiteral("SELECT ID FROM IPI0.I_NOSUCH; ") + second), EDatabaseError);
    if (pg()) {
        EXPECT_EQ(serverRuns(conn, "'!'"), -1);
    }
    const uint64_t sent = conn.statementsSent();
    EXPECT_EQ(read(second).rows->rowCount(), 1);
    if (pg()) {
        // BEGIN READ ONLY, the read, COMMIT: no second try behind the caller's back.
        EXPECT_EQ(conn.statementsSent() - sent, 3u);
        EXPECT_EQ(serverRuns(conn, "'!'"), 1);
    }

    // A statement that fails inside a transaction between kept runs: the transaction
    // goes on with its kept statements, and commits what it did.
    const QString rename = QStringLiteral("UPDATE IPI0.I_KEPT SET NAME = ? WHERE ID = ?");
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(conn.execute(rename, {Variant(QStringLiteral("два")), Variant(2)}), 1);
    conn.beginTransaction();
    EXPECT_EQ(conn.execute(rename, {Variant(QStringLiteral("второй")), Variant(2)}), 1);
    EXPECT_THROW(conn.execute("INSERT INTO IPI0.I_KEPT VALUES (?, ?)", {Variant(1), Variant(QStringLiteral("x"))}),
                 EDatabaseError);
    EXPECT_THROW(conn.execute("INSERT INTO IPI0.I_KEPT VALUES (?, ?)", {Variant(2), Variant(QStringLiteral("y"))}),
                 EDatabaseError);
    EXPECT_EQ(conn.execute(rename, {Variant(QStringLiteral("первый")), Variant(1)}), 1);
    conn.commit();
    EXPECT_EQ(column(conn, QStringLiteral("SELECT NAME FROM IPI0.I_KEPT ORDER BY ID")),
              (QStringList{"первый", "второй"}));
}

TEST_P(KeptStatementTest, SessionTablesDeclaredAnewBetweenUses)
{
    const QString insert = QStringLiteral("INSERT INTO SESSION.T_KEPT (A, B) VALUES (?, ?)");
    const QString all = QStringLiteral("SELECT * FROM SESSION.T_KEPT ORDER BY A");
    const char* const declare[] = {
        "DECLARE GLOBAL TEMPORARY TABLE SESSION.T_KEPT (A INTEGER, B VARCHAR(10)) "
        "ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE",
        "DECLARE GLOBAL TEMPORARY TABLE SESSION.T_KEPT (B INTEGER, A VARCHAR(10), C DATE) "
        "ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE",
        "DECLARE GLOBAL TEMPORARY TABLE SESSION.T_KEPT (A INTEGER, B VARCHAR(10)) "
        "ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE",
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        exec(QString::fromLatin1(declare[round]));
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(conn.execute(insert, {Variant(i), Variant(QString::number(i * 10))}), 1);
        for (int run = 0; run < 2; ++run) {
            auto q = open(all);
            ASSERT_EQ(q->fieldCount(), round == 1 ? 3 : 2);
            EXPECT_EQ(q->recordCount(), 3);
            EXPECT_EQ(q->fieldByName("A").asString(), "1");
            EXPECT_EQ(q->fieldByName("B").dataType(), round == 1 ? ftInteger : ftString);
            EXPECT_EQ(q->fieldByName("B").asString(), "10");
        }
    }
    if (pg()) {
        EXPECT_GE(serverRuns(conn, "pg_temp.t_kept"), 1);
    }
}

TEST_P(KeptStatementTest, OneOffTextsAndDdlTakeNoPlace)
{
    if (!pg())
        GTEST_SKIP() << "the embedded engine keeps every text it prepares";
    ConnectionParams p = db->params();
    p.statementCacheSize = 4;
    Connection c;
    c.open(p);
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(column(c, kById, {Variant(1)}), QStringList{"один"});
    const size_t kept = c.statementsKept();
    EXPECT_EQ(kept, 1u);
    // Literal keys, each text once; DDL twice over.
    for (int id = 0; id < 50; ++id)
        EXPECT_EQ(column(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_KEPT WHERE ID = %1").arg(id)),
                  QStringList{id == 1 || id == 2 ? "1" : "0"});
    for (int run = 0; run < 2; ++run) {
        c.execute("CREATE TABLE IPI0.I_SCRATCH (A INTEGER)");
        c.execute("CREATE INDEX IPI0.I_SCRATCH_A ON IPI0.I_SCRATCH (A)");
        c.execute("DROP TABLE IPI0.I_SCRATCH");
    }
    EXPECT_EQ(c.statementsKept(), kept);
    EXPECT_EQ(column(c, kById, {Variant(2)}), QStringList{"два"});
    EXPECT_EQ(serverRuns(c, "i_kept where id"), 2);  // never dropped for them
}

TEST_P(KeptStatementTest, TheBoundHoldsOnTheServerAndZeroKeepsNothing)
{
    if (!pg())
        GTEST_SKIP() << "the server's prepared statements";
    for (int keep : {3, 0}) {
        SCOPED_TRACE(keep);
        ConnectionParams p = db->params();
        p.statementCacheSize = keep;
        Connection c;
        c.open(p);
        for (int round = 0; round < 4; ++round) {
            for (int k = 0; k < 5; ++k) {
                const QString sql = QStringLiteral("SELECT NAME FROM IPI0.I_KEPT WHERE ID = :ID AND %1 = %1").arg(k);
                EXPECT_EQ(column(c, sql, {Variant(1 + k % 2)}), QStringList{k % 2 ? "два" : "один"});
                // Writes outside a transaction too, which deallocate in batches.
                EXPECT_EQ(
                    c.execute(QStringLiteral("UPDATE IPI0.I_KEPT SET NAME = NAME WHERE ID = ? AND %1 = %1").arg(k),
                              {Variant(1)}),
                    1);
            }
            EXPECT_LE(c.statementsKept(), size_t(keep));
            EXPECT_LE(serverKept(c).size(), keep);
        }
        EXPECT_EQ(c.statementsKept() == 0, keep == 0);
        serverRuns(c, "i_kept");  // what the connection keeps is what the server holds
    }
}

TEST_P(KeptStatementTest, ACycleOfMoreTextsThanTheBoundKeepsTheSameOnesAndANewTextTakesAStalePlace)
{
    if (!pg())
        GTEST_SKIP() << "the server's prepared statements";
    ConnectionParams p = db->params();
    p.statementCacheSize = 3;
    Connection c;
    c.open(p);
    auto text = [](int k) { return QStringLiteral("SELECT NAME FROM IPI0.I_KEPT WHERE ID = :ID AND %1 = %1").arg(k); };
    QMap<QString, int> kept;
    for (int round = 1; round <= 4; ++round) {
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(column(c, text(k), {Variant(1 + k % 2)}), QStringList{k % 2 ? "два" : "один"});
        const QMap<QString, int> now = serverKept(c);
        EXPECT_EQ(size_t(now.size()), c.statementsKept());
        if (round == 2) {
            EXPECT_EQ(now.size(), 3);
        } else if (round > 2) {
            // The same three statements, each run once more in every cycle.
            EXPECT_EQ(now.keys(), kept.keys());
            for (auto it = now.begin(); it != now.end(); ++it)
                EXPECT_EQ(it.value(), kept.value(it.key()) + 1) << it.key().toStdString();
        }
        kept = now;
    }
    // A text that comes back while the cycle's texts rest takes the place of one.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(column(c, QStringLiteral("SELECT ID FROM IPI0.I_KEPT WHERE NAME = :N"), {Variant("два")}),
                  QStringList{"2"});
    EXPECT_EQ(serverRuns(c, "where name"), 2);
    EXPECT_EQ(c.statementsKept(), 3u);
}

TEST_P(KeptStatementTest, StatementsGoneFromTheSessionArePreparedAgain)
{
    if (!pg())
        GTEST_SKIP() << "the server's prepared statements";
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(column(conn, kById, {Variant(1)}), QStringList{"один"});
    EXPECT_EQ(serverRuns(conn, "i_kept where id"), 2);
    // A client's text deallocates every prepared statement of the session.
    conn.execute("DEALLOCATE ALL");
    EXPECT_EQ(column(conn, kById, {Variant(2)}), QStringList{"два"});
    EXPECT_EQ(column(conn, kById, {Variant(1)}), QStringList{"один"});
    EXPECT_EQ(serverRuns(conn, "i_kept where id"), 1);

    // Opened again: a new session of the server, nothing kept from the old one.
    conn.close();
    conn.open(db->params());
    EXPECT_EQ(conn.statementsKept(), 0u);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(column(conn, kById, {Variant(2)}), QStringList{"два"});
    EXPECT_EQ(serverRuns(conn, "i_kept where id"), 2);

    // The server ends the session: the loss is reported, and the connection opened
    // again keeps nothing of the old session.
    const int backend = column(conn, QStringLiteral("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1")).value(0).toInt();
    ASSERT_GT(backend, 0);
    zuvo_test::pgExec(db->params().conninfo, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
    EXPECT_THROW(column(conn, kById, {Variant(1)}), EDatabaseConnectionLost);
    conn.open(db->params());
    EXPECT_EQ(conn.statementsKept(), 0u);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(column(conn, kById, {Variant(1)}), QStringList{"один"});
    EXPECT_EQ(serverRuns(conn, "i_kept where id"), 2);
}

// The server plans a kept statement for its values at its first five runs, and may then
// plan it once for any values; a read of the users' selections must be planned for
// the selection it reads at every run (the score statement took seven times as long on
// a generic plan). Both the selection table itself and a table the parameters list.
TEST_P(KeptStatementTest, ReadsOfTheSelectionsArePlannedForTheirValuesAtEveryRun)
{
    if (!pg())
        GTEST_SKIP() << "the server's prepared statements";
    exec("CREATE TABLE IPI0.I_USER_EXT (USER_ID INTEGER NOT NULL, I_ZUVO INTEGER NOT NULL, MODIFIER INTEGER NOT "
         "NULL)");
    exec("CREATE TABLE IPI0.I_PICKED (USER_ID INTEGER NOT NULL, I_ZUVO INTEGER NOT NULL)");
    // User 1 has 300 structures, user 2 three.
    for (const char* table : {"I_USER_EXT", "I_PICKED"}) {
        const bool selection = QString::fromLatin1(table) == u"I_USER_EXT";
        QStringList columns{QStringLiteral("USER_ID"), QStringLiteral("I_ZUVO")};
        if (selection)
            columns << QStringLiteral("MODIFIER");
        std::vector<BoundParam> values;
        for (int user : {1, 2})
            for (int id = 1; id <= (user == 1 ? 300 : 3); ++id) {
                values.push_back({ftInteger, Variant(user)});
                values.push_back({ftInteger, Variant(id)});
                if (selection)
                    values.push_back({ftInteger, Variant(0)});
            }
        conn.insertRows(QStringLiteral("IPI0"), QString::fromLatin1(table), columns, values, 100);
        conn.refreshStatistics(QStringLiteral("IPI0"), QString::fromLatin1(table));
    }
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = 1").toInt(), 300);

    ConnectionParams p = db->params();
    p.valuePlannedTables << QStringLiteral("IPI0.I_PICKED");
    Connection c;
    c.open(p);
    // The plans the server made for each of its kept statements whose text has `part`:
    // generic ones and ones for the values; {-1, -1} when none is kept.
    auto plans = [&](const char* part) {
        std::pair<int, int> out{-1, -1};
        Query q(c);
        q.setSql(QStringLiteral("SELECT GENERIC_PLANS, CUSTOM_PLANS FROM PG_PREPARED_STATEMENTS WHERE "
                                "LOWER(STATEMENT) LIKE '%%1%' AND %2 > 0")
                     .arg(QLatin1String(part))
                     .arg(++listings_));
        q.open();
        for (; !q.eof(); q.next())
            out = {std::max(out.first, 0) + q.field(0).asInteger(), std::max(out.second, 0) + q.field(1).asInteger()};
        return out;
    };
    const QString byUser = QStringLiteral("SELECT COUNT(*) FROM IPI0.%1 S, IPI0.I_KEPT K WHERE S.USER_ID = :U "
                                          "AND K.ID <> S.I_ZUVO");
    for (const char* table : {"I_USER_EXT", "I_PICKED", "I_KEPT"}) {
        SCOPED_TRACE(table);
        // I_KEPT stands for any other table: its statement is kept as before.
        const QString sql = QString::fromLatin1(table) == u"I_KEPT"
                                ? QStringLiteral("SELECT COUNT(*) FROM IPI0.I_KEPT S WHERE S.ID <> :U")
                                : byUser.arg(QLatin1String(table));
        for (int run = 0; run < 12; ++run) {
            const int user = run % 4 == 3 ? 1 : 2;
            const QString expected = QString::fromLatin1(table) == u"I_KEPT" ? "1" : user == 1 ? "598" : "4";
            EXPECT_EQ(column(c, sql, {Variant(user)}), QStringList{expected});
        }
    }
    // Not kept: each run is planned for its values.
    EXPECT_EQ(plans("from ipi0.i_user_ext s"), std::make_pair(-1, -1));
    EXPECT_EQ(plans("from ipi0.i_picked s"), std::make_pair(-1, -1));
    const std::pair<int, int> other = plans("from ipi0.i_kept s where");
    EXPECT_EQ(other.first + other.second, 11);  // kept from its second run on
    // Without parameters a statement has one plan for every run, and is kept.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(column(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = 2")),
                  QStringList{"3"});
    EXPECT_EQ(serverRuns(c, "i_user_ext where user_id = 2"), 2);
}

ZUVO_DB_TEST_P(KeptStatementTest);

// A session table declared anew, altered or dropped makes the connection forget what it
// knows of that table's columns, not of the others: a read of another table after it
// sends only its own statements (on PostgreSQL no question of the catalogue), and the
// session table's columns read after each change are its columns then (their names,
// origins and whether they take no null).
TEST_P(KeptStatementTest, AChangedSessionTableLeavesTheOtherTablesColumnsKnown)
{
    const QString other = QStringLiteral("SELECT ID, NAME FROM IPI0.I_KEPT ORDER BY ID");
    const QString session = QStringLiteral("SELECT * FROM SESSION.T_COLS");
    open(other);  // its columns learnt
    const struct {
        const char* change;
        QStringList origins;  // of the session table's columns read after it
        QList<bool> required;
    } steps[] = {
        {"DECLARE GLOBAL TEMPORARY TABLE SESSION.T_COLS (A INTEGER NOT NULL, B VARCHAR(10)) "
         "ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE",
         {"SESSION.T_COLS.A", "SESSION.T_COLS.B"},
         {true, false}},
        {"ALTER TABLE SESSION.T_COLS RENAME COLUMN B TO D", {"SESSION.T_COLS.A", "SESSION.T_COLS.D"}, {true, false}},
        {"ALTER TABLE SESSION.T_COLS ADD COLUMN C INTEGER NOT NULL DEFAULT 0",
         {"SESSION.T_COLS.A", "SESSION.T_COLS.D", "SESSION.T_COLS.C"},
         {true, false, true}},
        {"DECLARE GLOBAL TEMPORARY TABLE SESSION.T_COLS (E VARCHAR(5) NOT NULL) "
         "ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE",
         {"SESSION.T_COLS.E"},
         {true}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        exec(QString::fromUtf8(step.change));
        QList<QByteArray> sent;
        conn.setStatementObserver([&sent](const SentStatement& s) { sent << s.sql; });
        auto o = open(other);
        conn.setStatementObserver(nullptr);
        EXPECT_EQ(o->field(0).origin(), QStringLiteral("IPI0.I_KEPT.ID"));
        if (pg()) {
            // BEGIN READ ONLY, the read, COMMIT: the columns of I_KEPT are known.
            EXPECT_EQ(sent.size(), 3) << QByteArrayList(sent).join(" | ").toStdString();
        }
        auto q = open(session);
        QStringList origins;
        QList<bool> required;
        for (int i = 0; i < q->fieldCount(); ++i) {
            origins << q->field(i).origin();
            required << q->field(i).required();
        }
        EXPECT_EQ(origins, step.origins);
        EXPECT_EQ(required, step.required);
    }
}

// The primary keys a connection answers are those of the tables at that moment: after a
// table is dropped and made again with another key, by this connection or by another,
// after a session table is declared anew, and after a transaction that declared it
// again is rolled back. On PostgreSQL a key asked again with nothing changed between
// is answered without the catalogue.
TEST_P(KeptStatementTest, PrimaryKeysAreThoseOfTheTablesAtThatMoment)
{
    Connection other;
    other.open(db->params());
    const char* const temp = "DECLARE GLOBAL TEMPORARY TABLE SESSION.T_PK ";
    const char* const replace = " ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE";
    const struct {
        bool byOther;     // the change made by another connection
        bool inRollback;  // the change made in a transaction, asked in it, then rolled back
        QString change;
        const char* schema;
        const char* table;
        QStringList key;       // the key after the change (in the rolled back transaction)
        QStringList keyAfter;  // the key after the rollback
    } steps[] = {
        {false, false, {}, "IPI0", "I_KEPT", {"ID"}, {}},
        {false,
         false,
         "CREATE TABLE IPI0.I_PK (A INTEGER NOT NULL, B INTEGER NOT NULL, PRIMARY KEY (B, A))",
         "IPI0",
         "I_PK",
         {"B", "A"},
         {}},
        {false, false, "DROP TABLE IPI0.I_PK", "IPI0", "I_PK", {}, {}},
        {false, false, "CREATE TABLE IPI0.I_PK (A INTEGER NOT NULL PRIMARY KEY, C INTEGER)", "IPI0", "I_PK", {"A"}, {}},
        {true, false, "DROP TABLE IPI0.I_PK", "IPI0", "I_PK", {}, {}},
        {true,
         false,
         "CREATE TABLE IPI0.I_PK (C INTEGER NOT NULL, A INTEGER NOT NULL, PRIMARY KEY (C, A))",
         "IPI0",
         "I_PK",
         {"C", "A"},
         {}},
        {false,
         false,
         QLatin1String(temp) + "(A INTEGER NOT NULL PRIMARY KEY, B INTEGER)" + replace,
         "SESSION",
         "T_PK",
         {"A"},
         {}},
        {false,
         false,
         QLatin1String(temp) + "(A INTEGER, B INTEGER NOT NULL PRIMARY KEY)" + replace,
         "SESSION",
         "T_PK",
         {"B"},
         {}},
        {false,
         true,
         QLatin1String(temp) + "(A INTEGER NOT NULL PRIMARY KEY, B INTEGER)" + replace,
         "SESSION",
         "T_PK",
         {"A"},
         {"B"}},
        {false, false, "DROP TABLE SESSION.T_PK", "SESSION", "T_PK", {}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change.toStdString());
        const QString schema = QString::fromLatin1(step.schema), table = QString::fromLatin1(step.table);
        // Known before the change, so that a connection that kept it must let it go.
        conn.primaryKey(schema, table);
        if (step.inRollback)
            conn.beginTransaction();
        if (!step.change.isEmpty())
            (step.byOther ? other : conn).execute(step.change);
        EXPECT_EQ(conn.primaryKey(schema, table), step.key);
        if (step.inRollback) {
            conn.rollback();
            EXPECT_EQ(conn.primaryKey(schema, table), step.keyAfter);
        }
        EXPECT_EQ(conn.primaryKey(QStringLiteral("IPI0"), QStringLiteral("I_KEPT")), QStringList{"ID"});
        if (pg()) {
            int sent = 0;
            conn.setStatementObserver([&sent](const SentStatement&) { ++sent; });
            const QStringList again = conn.primaryKey(schema, table);
            conn.setStatementObserver(nullptr);
            EXPECT_EQ(again, step.inRollback ? step.keyAfter : step.key);
            EXPECT_EQ(sent, 0);
        }
    }
}
