/*
 * Tests the functions that run SQL for a client through a session: plain statements, single
 * values, dictionary lookups, result sets as packets, queries over a selection of objects and the
 * dropping of work tables. The fixture creates small tables in three schemas, wraps the connection
 * in a fake host and builds the session on that host. A test calls a function with the session and
 * then checks the returned value or decoded packet, the table's content, or a counter kept by the
 * host or the connection. The session has one scratch query shared by its calls, so it must be
 * closed again after each use.
 */
#include "core/data/data_packet.h"
#include "core/data/queries.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "data_db_test.h"
#include "fake_host.h"
#include "platform/compress.h"

namespace {

// The session is built on the host and the host on the connection, so they are created in that
// order and the session is given up first.
class QueriesTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral(
            "CREATE TABLE IPI0.S_KIND (C_KIND INTEGER NOT NULL, N_KIND VARCHAR(20), DATE_ND DATE NOT NULL, "
            "DATE_KD DATE NOT NULL, PRIMARY KEY (C_KIND))"));
        // Kind 2 ended on 2020-01-01 while 1 and 3 run until 9999-12-31. Tests with CURR_DATE rely
        // on this: a condition on DATE_KD separates two valid rows from one expired row.
        exec(QStringLiteral("INSERT INTO IPI0.S_KIND VALUES (1, 'мост', '2000-01-01', '9999-12-31'); "
                            "INSERT INTO IPI0.S_KIND VALUES (2, 'труба', '2000-01-01', '2020-01-01'); "
                            "INSERT INTO IPI0.S_KIND VALUES (3, 'тоннель', '2000-01-01', '9999-12-31')"));
        exec(QStringLiteral("CREATE TABLE IC00.H_DIC_OBJECTS (OBJECT_ID INTEGER NOT NULL, CLASS_ID INTEGER NOT NULL, "
                            "OBJECT_KOD INTEGER NOT NULL, OBJECT_NAME VARCHAR(254), OBJECT_SNAME VARCHAR(64), "
                            "DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (OBJECT_ID, DATE_ND))"));
        // Code 5 is valid and code 6 ended in 2001, so a lookup in class 1452 has both a hit and
        // an expired entry.
        exec(QStringLiteral(
            "INSERT INTO IC00.H_DIC_OBJECTS VALUES (1, 1452, 5, 'Пять', 'п', '2000-01-01', '9999-12-31'); "
            "INSERT INTO IC00.H_DIC_OBJECTS VALUES (2, 1452, 6, 'Шесть', 'ш', '2000-01-01', '2001-01-01')"));
        exec(QStringLiteral("CREATE TABLE IPI0.I_USER_EXT (USER_ID INTEGER NOT NULL, I_ZUVO INTEGER NOT NULL, "
                            "H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, MODIFIER INTEGER NOT NULL)"));
        exec(QStringLiteral("CREATE TABLE IPI0.I_DEF (I_ZUVO INTEGER NOT NULL, I_DEF INTEGER NOT NULL, KAT SMALLINT, "
                            "PRIMARY KEY (I_ZUVO, I_DEF))"));
        // Object 100001 has two rows and 100002 one, so a query limited to 100001 returns 2 and
        // one that lost the limit returns 3.
        exec(QStringLiteral(
            "INSERT INTO IPI0.I_DEF VALUES (100001, 1, 2); INSERT INTO IPI0.I_DEF VALUES (100001, 2, 3); "
            "INSERT INTO IPI0.I_DEF VALUES (100002, 1, 1)"));
        exec(QStringLiteral(
            "CREATE TABLE TEMPO.IL_JULY (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL)"));
        exec(QStringLiteral("CREATE TABLE TEMPO.Z7 (I_ZUVO INTEGER NOT NULL)"));
        exec(QStringLiteral("INSERT INTO TEMPO.Z7 VALUES (100001)"));
        host = std::make_unique<FakeHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
    }
    void TearDown() override
    {
        // Left to the member's destructor, the session would outlive the base TearDown, so it is
        // dropped here first.
        session.reset();
        DataDbTest::TearDown();
    }

    // Accepts both plain and compressed results; ResultSetsAsPackets decodes one of each.
    static DataPacket rowsOf(const Variant& packet) { return DataPacket::decode(packetBytesOf(packet)); }

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TableDataSession> session;
};

// A flat list in which each parameter takes two elements, first the field type and then the value.
// There are no names, so the order of the parameters in the SQL text decides which pair goes
// where.
Variant pairs(std::initializer_list<Variant> items)
{
    return Variant::arrayOf(items);
}

}  // namespace

TEST_P(QueriesTest, ExecuteWithAndWithoutPairs)
{
    ExecuteSQL(*session, QStringLiteral("UPDATE IPI0.S_KIND SET N_KIND = 'мосты' WHERE C_KIND = 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT N_KIND FROM IPI0.S_KIND WHERE C_KIND = 1")),
              Variant(QStringLiteral("мосты")));
    // The text mentions :N before :C, so the string pair comes first and the integer pair second.
    ExecuteSQLParams(
        *session, QStringLiteral("UPDATE IPI0.S_KIND SET N_KIND = :N WHERE C_KIND = :C"),
        pairs({Variant(int(ftString)), Variant(QStringLiteral("арка")), Variant(int(ftInteger)), Variant(3)}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT N_KIND FROM IPI0.S_KIND WHERE C_KIND = 3")),
              Variant(QStringLiteral("арка")));
    // CURR_DATE is filled by the object's hook before the statement runs.
    ExecuteSQL(*session, QStringLiteral("DELETE FROM IPI0.S_KIND WHERE DATE_KD <= :CURR_DATE"));
    // Only kind 2 has an end date in the past, so two of the three rows remain.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.S_KIND")).toInt(), 2);
    // A type element that is not a number fails.
    EXPECT_THROW(ExecuteSQLParams(*session, QStringLiteral("DELETE FROM IPI0.S_KIND WHERE C_KIND = :C"),
                                  pairs({Variant(QStringLiteral("x")), Variant(1)})),
                 Exception);
}

TEST_P(QueriesTest, SingleValues)
{
    EXPECT_EQ(GetSQLValue(*session, QStringLiteral("SELECT N_KIND FROM IPI0.S_KIND WHERE C_KIND = 3")),
              Variant(QStringLiteral("тоннель")));
    // A query without rows gives Null and not an exception.
    EXPECT_TRUE(GetSQLValue(*session, QStringLiteral("SELECT N_KIND FROM IPI0.S_KIND WHERE C_KIND = 99")).isNull());
    EXPECT_EQ(GetSQLValueParams(*session, QStringLiteral("SELECT COUNT(*) FROM IPI0.S_KIND WHERE C_KIND > :C"),
                                pairs({Variant(int(ftInteger)), Variant(1)}))
                  .toInt(),
              2);
    // The scratch query is closed also after a failure.
    EXPECT_THROW(GetSQLValue(*session, QStringLiteral("SELECT NOPE FROM IPI0.S_KIND")), Exception);
    // An open leftover would get in the way of the next call, since the session reuses this one
    // query.
    EXPECT_FALSE(session->query().isActive());
    // Pairs beyond the query's parameters are ignored.
    EXPECT_EQ(GetSQLValueParams(*session, QStringLiteral("SELECT COUNT(*) FROM IPI0.S_KIND WHERE C_KIND = :C"),
                                pairs({Variant(int(ftInteger)), Variant(2), Variant(int(ftInteger)), Variant(9)}))
                  .toInt(),
              1);
}

TEST_P(QueriesTest, SingleValueIsOneStatement)
{
    // A read of a keyed table asks the catalogue nothing: the statement is all that
    // goes to the engine once the connection knows the table's columns. On PostgreSQL
    // a client's text runs shut in as the clients' role; once the server has described
    // the text, in one round trip: its read-only transaction begun, the check of the
    // clients' role's functions, the text run through them, the transaction rolled
    // back and the session's locks let go.
    const uint64_t perRead = pg() ? 5u : 1u;
    // Elsewhere the round-trip counter is expected not to move at all, hence 0.
    const uint64_t tripsPerRead = pg() ? 1u : 0u;
    const QString sql = QStringLiteral("SELECT N_KIND FROM IPI0.S_KIND WHERE C_KIND = :C");
    const Variant one = pairs({Variant(int(ftInteger)), Variant(1)});
    // An uncounted first run: it absorbs the one-time cost of learning the columns and having the
    // text described, so that the loop measures only the repeated cost.
    ASSERT_EQ(GetSQLValueParams(*session, sql, one), Variant(QStringLiteral("мост")));
    for (int c : {1, 3}) {
        // Both counters run on for the life of the connection, so each read is measured as a
        // difference.
        const uint64_t before = conn.statementsSent(), trips = conn.roundTrips();
        EXPECT_EQ(GetSQLValueParams(*session, sql, pairs({Variant(int(ftInteger)), Variant(c)})).isNull(), false);
        EXPECT_EQ(conn.statementsSent() - before, perRead) << c;
        EXPECT_EQ(conn.roundTrips() - trips, tripsPerRead) << c;
    }
    // The key columns are looked up when a row is first written back, and then known.
    Query& q = session->query();
    q.setSql(QStringLiteral("SELECT C_KIND, N_KIND FROM IPI0.S_KIND WHERE C_KIND = 3"));
    q.open();
    // Taken after the open, so that only the work of edit and post is counted.
    const uint64_t opened = conn.statementsSent();
    q.edit();
    q.fieldByName(QStringLiteral("N_KIND")).setValue(QStringLiteral("тоннели"));
    q.post();
    EXPECT_GT(conn.statementsSent() - opened, 1u);  // the key, then the update
    // C_KIND is the table's primary key; after the first post the fields can tell key columns from
    // others.
    EXPECT_TRUE(q.fieldByName(QStringLiteral("C_KIND")).inKey());
    EXPECT_FALSE(q.fieldByName(QStringLiteral("N_KIND")).inKey());
    const uint64_t posted = conn.statementsSent();
    q.edit();
    q.fieldByName(QStringLiteral("N_KIND")).setValue(QStringLiteral("тоннель"));
    q.post();
    // The key is known by now, so the same kind of change costs a single statement, the UPDATE.
    EXPECT_EQ(conn.statementsSent() - posted, 1u);
    // This test used the session's shared query directly, so it has to close it itself.
    q.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT N_KIND FROM IPI0.S_KIND WHERE C_KIND = 3")),
              Variant(QStringLiteral("тоннель")));
}

TEST_P(QueriesTest, DictionaryValues)
{
    // A number as the first argument selects a class of the common dictionary, and 5 is matched
    // with OBJECT_KOD. No key column is needed, so that argument stays empty.
    EXPECT_EQ(GetNSIValue(*session, QStringLiteral("1452"), 5, QString(), QStringLiteral("OBJECT_NAME")),
              QStringLiteral("Пять"));
    // Code 6 exists but expired in 2001. The caller gets an empty text, not an error.
    EXPECT_EQ(GetNSIValue(*session, QStringLiteral("1452"), 6, QString(), QStringLiteral("OBJECT_NAME")), QString());
    // Anything that is not a class number is taken as a table name, and then the caller has to
    // name the key column as well.
    EXPECT_EQ(
        GetNSIValue(*session, QStringLiteral("IPI0.S_KIND"), 3, QStringLiteral("C_KIND"), QStringLiteral("N_KIND")),
        QStringLiteral("тоннель"));
    // The schema may be left out and the case of the column name does not matter.
    EXPECT_EQ(GetNSIValue(*session, QStringLiteral("S_KIND"), 1, QStringLiteral("c_kind"), QStringLiteral("N_KIND")),
              QStringLiteral("мост"));
    // A lone minus sign is taken for a dictionary class, and is none.
    EXPECT_THROW(GetNSIValue(*session, QStringLiteral("-"), 1, QString(), QStringLiteral("OBJECT_NAME")), Exception);
    // Names that go into the text must be names of the schema.
    EXPECT_THROW(GetNSIValue(*session, QStringLiteral("IPI0.S_KIND WHERE 1=1 --"), 1, QStringLiteral("C_KIND"),
                             QStringLiteral("N_KIND")),
                 ESchemaNameError);
    // The column to return goes into the text just as the table name does, so it passes the same
    // check.
    EXPECT_THROW(GetNSIValue(*session, QStringLiteral("IPI0.S_KIND"), 1, QStringLiteral("C_KIND"),
                             QStringLiteral("N_KIND FROM IPI0.I_DEF --")),
                 ESchemaNameError);
}

TEST_P(QueriesTest, ResultSetsAsPackets)
{
    // Pairs passed as parameters leave the packet uncompressed. The condition C_KIND >= 2 gives
    // kinds 2 and 3, in that order.
    const Variant plain = QueryExecute(
        *session, QStringLiteral("SELECT C_KIND, N_KIND FROM IPI0.S_KIND WHERE C_KIND >= :C ORDER BY C_KIND"),
        pairs({Variant(int(ftInteger)), Variant(2)}));
    EXPECT_FALSE(plain.toBytes().startsWith("BZIP0001"));
    const DataPacket p = rowsOf(plain);
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[1].values[1], Variant(QStringLiteral("тоннель")));
    EXPECT_TRUE(p.flags & dpFieldProps);

    // aParams = True compresses; False or pairs do not.
    EXPECT_TRUE(QueryExecute(*session, QStringLiteral("SELECT * FROM IPI0.S_KIND"), Variant(true))
                    .toBytes()
                    .startsWith("BZIP0001"));
    EXPECT_FALSE(QueryExecute(*session, QStringLiteral("SELECT * FROM IPI0.S_KIND"), Variant(false))
                     .toBytes()
                     .startsWith("BZIP0001"));
    // The compressed form still decodes to all three rows.
    EXPECT_EQ(rowsOf(QueryExecute(*session, QStringLiteral("SELECT * FROM IPI0.S_KIND"), Variant(true))).rows.size(),
              3u);
    // Here compression has an argument of its own, so a query can have parameters and a compressed
    // result at the same time.
    EXPECT_TRUE(QueryExecuteZ(*session, QStringLiteral("SELECT * FROM IPI0.S_KIND WHERE C_KIND = :C"),
                              pairs({Variant(int(ftInteger)), Variant(1)}), true)
                    .toBytes()
                    .startsWith("BZIP0001"));
    const Variant safe =
        QueryExecuteSafe(*session, QStringLiteral("SELECT * FROM IPI0.S_KIND WHERE DATE_KD > :CURR_DATE"), Variant());
    // No CURR_DATE is passed in; it is filled in before the query runs, and the two rows valid
    // until 9999 are left.
    EXPECT_EQ(rowsOf(safe).rows.size(), 2u);
    EXPECT_THROW(QueryExecuteSafe(*session, QStringLiteral("SELECT * FROM NOWHERE.NOTHING"), Variant()), Exception);
    // The lock is free again after a failure.
    EXPECT_TRUE(session->queryLock().try_lock());
    // A successful try_lock has taken the lock, so it must be handed back.
    session->queryLock().unlock();
}

TEST_P(QueriesTest, LookupsTablesAndConditions)
{
    // A named lookup.
    DataPacket dic = rowsOf(QueryExecuteLookup(*session, QStringLiteral("S_TYPVO"), QString(), Variant()));
    ASSERT_EQ(dic.rows.size(), 1u);
    EXPECT_EQ(dic.fields[0].name, QStringLiteral("C_TYPVO"));
    // A table with a condition in aParams.
    EXPECT_EQ(
        rowsOf(QueryExecuteLookup(*session, QStringLiteral("S_KIND"), QString(), Variant(QStringLiteral("C_KIND > 1"))))
            .rows.size(),
        2u);
    // With the schema written out and no condition given, the whole table comes back.
    EXPECT_EQ(rowsOf(QueryExecuteLookup(*session, QStringLiteral("IPI0.S_KIND"), QString(), Variant())).rows.size(),
              3u);
    // Without a table name the text runs; a text aParams sets no parameter.
    EXPECT_EQ(rowsOf(QueryExecuteLookup(*session, QString(), QStringLiteral("SELECT * FROM IPI0.S_KIND"),
                                        Variant(QStringLiteral("ignored"))))
                  .rows.size(),
              3u);
    EXPECT_THROW(QueryExecuteLookup(*session, QStringLiteral("S_KIND; DELETE FROM IPI0.S_KIND"), QString(), Variant()),
                 ESchemaNameError);
    // Counting the rows shows that the name was refused before any part of it could run.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.S_KIND")).toInt(), 3);
}

TEST_P(QueriesTest, SelectionQueries)
{
    // Thirteen bytes, the width of the H_I_ZUVO columns.
    const QByteArray key(13, '\x05');
    // The selection is a two-dimensional array with bounds starting at 1: one row per object, with
    // its number in column 1 and its key in column 2.
    Variant zuvo = Variant::createArray(varVariant, {{1, 1}, {1, 2}});
    zuvo.set(1, 1, Variant(100001));
    zuvo.set(1, 2, Variant::fromBytes(key));
    const DataPacket p = rowsOf(QueryExecuteUser(
        *session,
        QStringLiteral("SELECT D.* FROM IPI0.I_DEF D, TEMPO.IL_JULY IL WHERE D.I_ZUVO = IL.I_ZUVO ORDER BY D.I_DEF"),
        zuvo));
    // Two of the three I_DEF rows belong to object 100001, so the join with the selection has
    // really limited the result.
    EXPECT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(host->selections, 1);
    // An empty or Null array returns nothing and leaves the selection alone.
    EXPECT_TRUE(QueryExecuteUser(*session, QStringLiteral("SELECT 1 FROM SYSCAT.SYSDUMMY1"), Variant()).isEmpty());
    EXPECT_TRUE(
        QueryExecuteUser(*session, QStringLiteral("SELECT 1 FROM SYSCAT.SYSDUMMY1"), Variant::null()).isEmpty());
    EXPECT_EQ(host->selections, 1);
    // Storing a selection without running a query returns an empty text, and the host's counter
    // rises to 2.
    EXPECT_EQ(CreateTempTable(*session, zuvo), QString());
    EXPECT_EQ(host->selections, 2);
}

TEST_P(QueriesTest, ZuvoTableRewriteRuns)
{
    // The table is replaced by a subselect joined with the work table on I_ZUVO. It keeps the
    // alias D, so the rest of the query still resolves. The comparison is exact, including the
    // doubled blanks.
    EXPECT_EQ(RewriteForZuvoTable(QStringLiteral("SELECT D.KAT FROM IPI0.I_DEF D WHERE D.KAT > 1"),
                                  QStringLiteral("TEMPO.Z7"), QStringLiteral("IPI0.I_DEF")),
              QStringLiteral("SELECT D.KAT FROM  (SELECT I.* FROM IPI0.I_DEF I, TEMPO.Z7 T  WHERE I.I_ZUVO=T.I_ZUVO) "
                             "AS D  WHERE D.KAT > 1"));
    // TEMPO.Z7 lists only object 100001, so its two rows come back and the row of 100002 does not.
    const DataPacket p =
        rowsOf(QueryExecuteZuvo(*session, QStringLiteral("SELECT D.I_DEF FROM IPI0.I_DEF D ORDER BY D.I_DEF"),
                                Variant(), QStringLiteral("TEMPO.Z7"), QStringLiteral("IPI0.I_DEF")));
    EXPECT_EQ(p.rows.size(), 2u);
    // The work table's name goes into the rewritten text, so a name with an alias and a second
    // table added is refused.
    EXPECT_THROW(QueryExecuteZuvo(*session, QStringLiteral("SELECT 1"), Variant(),
                                  QStringLiteral("TEMPO.Z7 X, IPI0.I_DEF"), QStringLiteral("IPI0.I_DEF")),
                 ESchemaNameError);
}

// Only the caller's own work tables of TEMPO go (named with the user's number at the
// end); anything else is refused and stays.
TEST_P(QueriesTest, DeleteTempTableDropsOnlyTheCallersWorkTablesOfTempo)
{
    // Makes Z7 the caller's own table; each later expectation depends on this number.
    host->user = 7;
    // Has the same name as the user's work table but lies in another schema, and must survive the
    // drop of TEMPO.Z7.
    exec(QStringLiteral("CREATE TABLE IPI0.Z7 (A INTEGER)"));
    exec(QStringLiteral("CREATE TABLE TEMPO.Z17 (A INTEGER)"));
    exec(QStringLiteral("CREATE TABLE TEMPO.WORK (A INTEGER)"));
    // Each entry breaks one rule. Z17 ends in the digit 7, but its whole trailing number is 17,
    // and Z07 ends in 07, so comparing only the last character would let both through.
    const struct {
        const char* name;
        const char* why;
    } refused[] = {
        {"IPI0.Z7", "a table of the register"}, {"IL_JULY", "the shared selection placeholder"},
        {"TEMPO.Z17", "user 17's work table"},  {"WORK", "a table without a user's number"},
        {"Z07", "not the user's number"},       {"7", "a number alone"},
        {"Z7; DROP TABLE IPI0.Z7", "no name"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        try {
            DeleteTempTable(*session, QString::fromUtf8(r.name));
            ADD_FAILURE() << r.name << " was not refused";
        } catch (const ESchemaNameError& e) {
            // The message has to contain the name as the caller wrote it.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(r.name))) << e.message().toStdString();
        }
    }
    for (const char* t : {"Z17", "WORK", "IL_JULY", "Z7"})
        EXPECT_TRUE(TableExists(conn, QStringLiteral("TEMPO"), QString::fromLatin1(t))) << t;
    EXPECT_TRUE(TableExists(conn, QStringLiteral("IPI0"), QStringLiteral("Z7")));
    // The user's own: a name that is not there drops nothing, then the table goes.
    EXPECT_FALSE(DeleteTempTable(*session, QStringLiteral("NOT_THERE7")));
    // Schema and name are accepted in lower case. True tells that a table was dropped, while the
    // absent table above, whose name also ends in 7, gave False.
    EXPECT_TRUE(DeleteTempTable(*session, QStringLiteral("tempo.z7")));
    EXPECT_FALSE(TableExists(conn, QStringLiteral("TEMPO"), QStringLiteral("Z7")));
    EXPECT_TRUE(TableExists(conn, QStringLiteral("IPI0"), QStringLiteral("Z7")));
    EXPECT_TRUE(TableExists(conn, QStringLiteral("TEMPO"), QStringLiteral("Z17")));
}

TEST_P(QueriesTest, ElementValueComesFromTheDefectsModule)
{
    // 10.5 equals 1 + 2.5 + 3 + 4, so the result depends on the values passed in.
    EXPECT_EQ(GetElementValue(*session, 1, 2.5, 3, 4), 10.5);
}

ZUVO_DATA_DB_TEST_P(QueriesTest);
