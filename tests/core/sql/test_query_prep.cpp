// The query hook, the session's current date and the small interface operations.
#include "core/sql/query_prep.h"
#include "core/schema/schema_install.h"
#include "core/sql/sql_dialect.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/regional.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

namespace {

// A session's SQL context that records what it traced.
class RecordingHost {
public:
    // The engine is empty by default, which the tests below use as DB2: the text stays as written
    // and dates travel as dates.
    explicit RecordingHost(TDateTime d, SqlEngine engine = {}) : context(d)
    {
        context.setEngine(std::move(engine));
        // Keeps the names in the order of the calls, so a test can tell which queries went through
        // the hook. The lambda holds a pointer to this object, which is why copying is deleted
        // below: a copied context would still write to the list of the first host.
        context.setTrace([this](Query& q) { traced.append(q.name()); });
    }
    RecordingHost(const RecordingHost&) = delete;
    // Lets a host be passed wherever a SqlContext is asked for.
    operator SqlContext&() { return context; }
    QString lastSql() const { return context.lastSqlInfo(); }
    SqlContext context;
    QStringList traced;
};

class QueryPrepTest : public ::testing::Test {
protected:
    void TearDown() override { Clock::reset(); }
    // Not opened. Preparing a query needs the parsed text and parameters alone; a test that runs
    // SQL makes its own database.
    Connection connection;
};

// The flag turns on the rewriting of the text, and the format is the one in which the current date
// is sent as a string.
const SqlEngine kSqlServer{true, QStringLiteral("yyyy-mm-dd")};

// Parameters are picked by a name that contains CURR_DATE in any case, so :FCURR_DATE2 is filled
// as well. :I_ZUVO keeps its 5.
TEST_F(QueryPrepTest, Db2FillsEveryCurrDateParameterWithTheHostsDate)
{
    RecordingHost host(EncodeDateTime(2021, 4, 15, 10, 30, 0, 0));
    Query q(connection);
    q.setName("QueryTest");
    q.setSql("SELECT * FROM IPI0.I_ZUVO WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :curr_date AND X = :FCURR_DATE2 "
             "AND I_ZUVO = :I_ZUVO");
    q.paramByName("I_ZUVO").setAsInteger(5);
    const QString before = q.sqlText();
    QueryBeforeOpen(host, q);

    // The text stays as written on DB2.
    EXPECT_EQ(q.sqlText(), before);
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(q.param(i).value().vtype() == varDate) << i;
        // Sent as the database's date type: the time of day does not travel.
        EXPECT_DOUBLE_EQ(q.param(i).value().toDate(), EncodeDate(2021, 4, 15)) << i;
    }
    EXPECT_EQ(q.param(3).value(), Variant(5));
    EXPECT_EQ(host.lastSql(), QStringLiteral(" Имя: QueryTest Текст: \r\n") + q.sqlText());
    EXPECT_EQ(host.traced, QStringList{"QueryTest"});
}

// None of these is a current-date parameter; the hook converts them by their data type. Both date
// types lose the time of day, the BCD value becomes a double while its type stays ftBCD, and the
// integer passes unchanged.
TEST_F(QueryPrepTest, DateAndBcdParametersTakeTheirDatabaseTypes)
{
    RecordingHost host(EncodeDate(2021, 1, 1));
    Query q(connection);
    q.setSql("SELECT :D, :T, :B, :I FROM T");
    q.param(0).setDataType(ftDate);
    q.param(0).setValue(Variant::fromDate(EncodeDateTime(2020, 2, 3, 4, 5, 6, 0)));
    q.param(1).setDataType(ftDateTime);
    q.param(1).setValue(Variant::fromDate(EncodeDateTime(2020, 2, 4, 23, 0, 0, 0)));
    q.param(2).setDataType(ftBCD);
    q.param(2).setValue(Variant(Currency::fromDouble(12.5)));
    q.param(3).setDataType(ftInteger);
    q.param(3).setValue(Variant(7));
    QueryBeforeOpen(host, q);
    EXPECT_DOUBLE_EQ(q.param(0).value().toDate(), EncodeDate(2020, 2, 3));
    EXPECT_DOUBLE_EQ(q.param(1).value().toDate(), EncodeDate(2020, 2, 4));
    EXPECT_EQ(q.param(2).dataType(), ftBCD);
    EXPECT_EQ(q.param(2).value().vtype(), varDouble);
    EXPECT_DOUBLE_EQ(q.param(2).value().toDouble(), 12.5);
    EXPECT_EQ(q.param(3).value(), Variant(7));
}

// The rewrite replaces the text, so the parameters are parsed anew and ID has to get its 42 back.
// The date parameter comes out under a new name and as a string in the engine's format, even
// though it was typed ftDate before.
TEST_F(QueryPrepTest, SqlServerRewritesAndSendsTheDateAsText)
{
    RecordingHost host(EncodeDate(2024, 3, 5), kSqlServer);
    Query q(connection);
    q.setSql("SELECT N_ZUVO || 'x', LENGTH(N_ZUVO) FROM IPI0.I_ZUVO WHERE I_ZUVO = :ID AND DATE_ND <= :CURR_DATE");
    q.paramByName("ID").setAsInteger(42);
    q.paramByName("CURR_DATE").setDataType(ftDate);
    QueryBeforeOpen(host, q);
    EXPECT_EQ(q.sqlText().trimmed(),
              "SELECT N_ZUVO + 'x', LEN(N_ZUVO) FROM IPI0.I_ZUVO WHERE I_ZUVO = :ID AND DATE_ND <= "
              "CONVERT(DATETIME, :FCURR_DATE)");
    ASSERT_EQ(q.params().count(), 2);
    EXPECT_EQ(q.param(0).name(), "ID");
    EXPECT_EQ(q.param(0).value(), Variant(42));
    EXPECT_EQ(q.param(1).name(), "FCURR_DATE");
    EXPECT_EQ(q.param(1).dataType(), ftString);
    EXPECT_EQ(q.param(1).value(), Variant("2024-03-05"));
}

TEST_F(QueryPrepTest, EachContextKeepsItsOwnEngine)
{
    // Two sessions, one on SQL Server and one on DB2, prepare the same text in turn:
    // neither sees the other's engine, whichever prepared last.
    RecordingHost db2(EncodeDate(2024, 3, 5), SqlEngine{false, QStringLiteral("dd.mm.yyyy")});
    RecordingHost msSql(EncodeDate(2024, 3, 6), kSqlServer);
    const QString text = QStringLiteral("SELECT LENGTH(N_ZUVO) FROM IPI0.I_ZUVO WHERE DATE_ND <= :CURR_DATE");
    // The second round prepares for SQL Server again right after DB2, so a setting left behind by
    // either one would show. The two dates differ by a day to tell the contexts apart.
    for (int round = 0; round < 2; ++round) {
        Query a(connection), b(connection);
        a.setSql(text);
        b.setSql(text);
        QueryBeforeOpen(msSql, a);
        QueryBeforeOpen(db2, b);
        EXPECT_EQ(a.sqlText().trimmed(),
                  "SELECT LEN(N_ZUVO) FROM IPI0.I_ZUVO WHERE DATE_ND <= CONVERT(DATETIME, :FCURR_DATE)");
        EXPECT_EQ(a.param(0).value(), Variant("2024-03-06"));
        EXPECT_EQ(b.sqlText().trimmed(), text);
        EXPECT_DOUBLE_EQ(b.param(0).value().toDate(), EncodeDate(2024, 3, 5));
    }
}

// Calls the translation without the hook, so no current date is filled in and the date given here
// has to survive. It is restored by index because the name changes from CURR_DATE to FCURR_DATE,
// and a lookup by the old name would miss it.
TEST_F(QueryPrepTest, TranslationRestoresParametersByIndex)
{
    Query q(connection);
    q.setSql("SELECT * FROM SESSION.T WHERE A = :A AND D <= :CURR_DATE AND B = :B");
    q.paramByName("A").setAsInteger(1);
    q.paramByName("CURR_DATE").setAsDate(EncodeDate(2001, 2, 3));
    TranslateSqlDialect(q);
    EXPECT_EQ(q.sqlText().trimmed(),
              "SELECT * FROM #T WHERE A = :A AND D <= CONVERT(DATETIME, :FCURR_DATE) AND B = :B");
    ASSERT_EQ(q.params().count(), 3);
    EXPECT_EQ(q.param(0).value(), Variant(1));
    EXPECT_EQ(q.param(1).name(), "FCURR_DATE");
    EXPECT_EQ(q.param(1).dataType(), ftDate);
    EXPECT_DOUBLE_EQ(q.param(1).value().toDate(), EncodeDate(2001, 2, 3));
    // A parameter of unknown type is left as the re-parse made it.
    EXPECT_EQ(q.param(2).dataType(), ftUnknown);
}

TEST_F(QueryPrepTest, OnlyQueriesAreTouched)
{
    RecordingHost host(EncodeDate(2021, 1, 1));
    Table t(connection);
    QueryBeforeOpen(host, t);
    EXPECT_TRUE(host.lastSql().isEmpty());
    EXPECT_TRUE(host.traced.isEmpty());
}

// Needs a real database, because the value is read back from the engine. The test sets no
// :CURR_DATE itself, so the date in the result can come from the hook alone.
TEST_F(QueryPrepTest, AttachedHookRunsOnOpen)
{
    testenv::TestDatabase db(DbEngine::SQLite, testenv::Start::Schema);
    RecordingHost host(EncodeDate(2022, 7, 1));
    Query q(db.connection);
    q.setName("Q");
    q.setSql("SELECT CAST(:CURR_DATE AS DATE) AS D FROM IPI0.S_ZUVO FETCH FIRST 1 ROW ONLY");
    AttachQueryHook(q, host);
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_DOUBLE_EQ(q.field(0).asDateTime(), EncodeDate(2022, 7, 1));
    EXPECT_EQ(host.traced, QStringList{"Q"});
}

// The list may hold queries, tables and null pointers. BCD is switched off for each data set, but
// the hook goes to queries that do not have one yet.
TEST_F(QueryPrepTest, SetBeforeOpenKeepsHooksOfTheirOwn)
{
    RecordingHost host(EncodeDate(2021, 1, 1));
    Query plain(connection), own(connection);
    Table table(connection);
    bool ownRan = false;
    own.setBeforeOpen([&](DataSet&) { ownRan = true; });
    SetBeforeOpen(host, {&plain, &own, &table, nullptr});
    EXPECT_TRUE(plain.hasBeforeOpen());
    EXPECT_FALSE(table.hasBeforeOpen());
    for (DataSet* ds : std::vector<DataSet*>{&plain, &own, &table})
        EXPECT_FALSE(ds->enableBCD());
    plain.setName("Plain");
    plain.setSql("SELECT :CURR_DATE FROM T");
    own.setSql("SELECT 1 FROM T");
    // The attached hook is QueryBeforeOpen with the host; the query's own one stays.
    EXPECT_THROW(plain.open(), Exception);
    EXPECT_EQ(host.traced, QStringList{"Plain"});
    EXPECT_THROW(own.open(), Exception);
    EXPECT_TRUE(ownRan);
    EXPECT_EQ(host.traced, QStringList{"Plain"});
}

// The date belongs to the moment of creation: two minutes later the clock is in a new year and the
// property still reads 31.12.2023. These tests have no fixture, so they reset the shared clock
// themselves.
TEST(CurrentDateProperty, KeepsTheCreationDateAfterMidnight)
{
    Clock::setFixed(EncodeDateTime(2023, 12, 31, 23, 59, 0, 0));
    CurrentDateProperty d(Clock::today());
    Clock::setFixed(EncodeDateTime(2024, 1, 1, 0, 1, 0, 0));
    EXPECT_DOUBLE_EQ(d.get(), EncodeDate(2023, 12, 31));
    EXPECT_DOUBLE_EQ(d.get(), EncodeDate(2023, 12, 31));
    Clock::reset();
}

// Zero stands for "not set yet". The first read takes today's date, stores it and notifies; the
// read after set() does not notify again, so three calls leave two entries.
TEST(CurrentDateProperty, ZeroReadsAsTodayAndSettingNotifies)
{
    Clock::setFixed(EncodeDateTime(2024, 5, 6, 12, 0, 0, 0));
    std::vector<TDateTime> seen;
    CurrentDateProperty d(0);
    d.setOnChange([&](TDateTime v) { seen.push_back(v); });
    EXPECT_DOUBLE_EQ(d.get(), EncodeDate(2024, 5, 6));
    d.set(EncodeDate(2010, 1, 1));
    EXPECT_DOUBLE_EQ(d.get(), EncodeDate(2010, 1, 1));
    EXPECT_EQ(seen, (std::vector<TDateTime>{EncodeDate(2024, 5, 6), EncodeDate(2010, 1, 1)}));
    Clock::reset();
}

// The settings are shared by the whole process, so they are saved first and put back before the
// test ends. Changing the separator twice shows that the getter reads the current setting and
// keeps no copy.
TEST(InterfaceOperations, RegionalTextsAndChangesOK)
{
    FormatSettings saved = regionalSettings();
    regionalSettings().decimalSeparator = u',';
    regionalSettings().shortDateFormat = QStringLiteral("dd.mm.yyyy");
    EXPECT_EQ(GetDecimalSeparator(), ",");
    EXPECT_EQ(GetShortDateFormat(), "dd.mm.yyyy");
    regionalSettings().decimalSeparator = u'.';
    EXPECT_EQ(GetDecimalSeparator(), ".");
    regionalSettings() = saved;
    // A clear value is accepted whatever the two texts say.
    EXPECT_TRUE(ChangesOK(Variant(), QString(), QString()));
    EXPECT_TRUE(ChangesOK(Variant::null(), "anything", "IPI0.I_ZUVO"));
}

class Db2StringModeTest : public ::testing::TestWithParam<DbEngine> { };

// The scratch query comes back closed and with the hook attached, ready for its next use. The
// empty trace shows that the hook was off while the check ran.
TEST_P(Db2StringModeTest, PassesOnTheSchemaAndReattachesTheHook)
{
    testenv::TestDatabase db(GetParam(), testenv::Start::Schema);
    RecordingHost host(EncodeDate(2022, 1, 1));
    Query scratch(db.connection);
    scratch.setName("Query");
    EXPECT_NO_THROW(CheckDb2StringMode(scratch, host));
    EXPECT_TRUE(scratch.hasBeforeOpen());
    EXPECT_FALSE(scratch.isActive());
    // The check ran without the hook.
    EXPECT_TRUE(host.traced.isEmpty());
}

// The database is made without the schema, so the check's select fails in the engine. That error
// has to reach the caller as it is, not replaced by the text about the string mode, and the hook
// has to be attached even on this path.
TEST_P(Db2StringModeTest, ReportsTheEnginesMessageWhenTheTableIsMissing)
{
    testenv::TestDatabase db(GetParam());
    RecordingHost host(EncodeDate(2022, 1, 1));
    Query scratch(db.connection);
    try {
        CheckDb2StringMode(scratch, host);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_NE(e.message(), textOf(CoreText::Db2StringMode));
    }
    EXPECT_TRUE(scratch.hasBeforeOpen());
}

INSTANTIATE_TEST_SUITE_P(Engines, Db2StringModeTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
