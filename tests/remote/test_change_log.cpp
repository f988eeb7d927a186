// The audit trail: event rows, change rows with their field values and the cascade
// along the catalogue's references, the change stamps of structures, and new ids
// that sessions writing at the same moment never share.
#include "server_fixture.h"

#include "core/users/change_log.h"
#include "core/users/change_log_text.h"
#include "core/data/delta.h"
#include "core/users/user_record.h"
#include "platform/clock.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>

using namespace srvtest;

namespace {

// Thirteen bytes, the width the delta packet below declares for H_I_ZUVO. Every seeded row carries
// this same key, and since it is plain ASCII it reads back unchanged through fromLatin1 in the
// PK_VALUES check.
const QByteArray kKey(13, 'v');

// Each test runs once per engine and gets a new fixture object, hence its own home and database.
// Ids and row counts can therefore be checked as absolute numbers.
class ChangeLog : public ::testing::TestWithParam<DbEngine> {
protected:
    // Members are initialised in the order they are declared, so home has to stay first: c refers
    // to its connection, and log is built on c.
    ServerHome home{GetParam()};
    Connection& c = home.db.connection;
    TChangeLogModule log{c, true};

    // Seeds structure 7 with one I_DEF row, two I_QUAL rows and one I_STEPR row under it. The
    // cascade tests count on exactly these 1 + 2 + 1 = 4 rows, so adding a child here changes
    // their expected totals.
    void SetUp() override
    {
        log.setCurrentDate(Clock::today());
        ExecuteStatement(c,
                         "INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, C_ZUVO, DATE_ND, DATE_KD) "
                         "VALUES (7, :H, 101, '2000-01-01', '9999-12-31')",
                         {{"H", Variant::fromBytes(kKey)}});
        ExecuteStatement(c,
                         "INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, MESTO, KAT) VALUES (7, :H, 1, 'опора', 2)",
                         {{"H", Variant::fromBytes(kKey)}});
        for (int n = 1; n <= 2; ++n)
            ExecuteStatement(c, "INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL) VALUES (7, :H, 1, :N, 5)",
                             {{"H", Variant::fromBytes(kKey)}, {"N", n}});
        ExecuteStatement(c, "INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR) VALUES (7, :H, 1, 1, 10)",
                         {{"H", Variant::fromBytes(kKey)}});
    }

    // The I_DEF record as a provider's delta carries it.
    ChangeLogRecord defect(DeltaRecordStatus status)
    {
        // The names, types and values are parallel lists and must keep the same order and length.
        // The values describe the record as it stands before the change; a test of a modification
        // fills newValue itself.
        return ChangeLogRecord::fromValues(status, {"I_ZUVO", "H_I_ZUVO", "I_DEF", "MESTO", "KAT"},
                                           {ftInteger, ftVarBytes, ftInteger, ftString, ftSmallint},
                                           {7, Variant::fromBytes(kKey), 1, "опора", 2});
    }
    int scalar(const QString& sql) { return home.scalar(sql); }
    Variant value(const QString& sql) { return SelectValue(c, sql); }
};

}  // namespace

TEST_P(ChangeLog, EventsGetNewIdsTheirCodeMessageAndStructureIds)
{
    // The bounds are 1 to 3, not zero-based, so the ids go to indexes 1, 2 and 3.
    Variant ids = Variant::createArray(varVariant, {{1, 3}});
    ids.set(1, 7);
    ids.set(2, 8);
    ids.set(3, 9);
    const int first = log.registerEvent(55, Variant::fromDate(Clock::now()), "", ids, 4);
    EXPECT_EQ(first, 1);  // an empty table gives id 1
    Query q(c);
    q.setSql("SELECT EVENT_ID, SESSION_ID, C_EVENT, E_MESSAGE, I_ZUVO, EVENT_TIME FROM IPI0.I_EVENTS");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("SESSION_ID").value().toInt(), 4);
    EXPECT_EQ(q.fieldByName("C_EVENT").value().toInt(), 55);
    // The empty message passed to registerEvent is stored as this word, whereas registerEventRow
    // further down stores an empty message as it is.
    EXPECT_EQ(q.fieldByName("E_MESSAGE").asString(), "COMMITED");
    EXPECT_FALSE(q.fieldByName("EVENT_TIME").isNull());
    const QByteArray bytes = q.fieldByName("I_ZUVO").value().toBytes();
    // Three ids at four bytes each make 12 bytes. The third starts at offset 8 and is read as a
    // little-endian integer, giving 9.
    ASSERT_EQ(bytes.size(), 12);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 8), 9);
    q.close();

    // The direct form keeps an empty message; a single integer leaves I_ZUVO null.
    const int second = log.registerEventRow(56, Variant(), "", Variant(7), 4);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(value("SELECT E_MESSAGE FROM IPI0.I_EVENTS WHERE EVENT_ID = 2").toString(), "");
    EXPECT_TRUE(value("SELECT I_ZUVO FROM IPI0.I_EVENTS WHERE EVENT_ID = 2").isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT < 0"), 0);  // no row keeps its tag
}

TEST_P(ChangeLog, DeletingARecordLogsItAndEveryCascadedChildUnderOneEvent)
{
    const int event = log.registerEvent(1, Variant(), "", Variant(), 1);
    log.logDelete("IPI0.I_DEF", defect(DeltaRecordStatus::Deleted), event);

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG"), 4);  // the defect, 2 characteristics, 1 measurement
    // Code 20 marks a deletion, and the children carry it and the event id just as the parent
    // does. A modification is logged with 30.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG WHERE EVENT_ID = " + QString::number(event) +
                     " AND C_CHANGE = 20"),
              4);
    const int defTab = scalar("SELECT TAB_ID FROM IPI0.I_TABLES WHERE TAB_NAME = 'I_DEF'");
    const QString pk =
        value("SELECT PK_VALUES FROM IPI0.I_CHANGE_LOG WHERE TAB_ID = " + QString::number(defTab)).toString();
    // The key text is built from the key fields in the order I_ZUVO, H_I_ZUVO, I_DEF, so a change
    // in that order breaks the match.
    EXPECT_EQ(pk, PkValuesText({"7", QString::fromLatin1(kKey), "1"}));
    // The defect's fields: the text as OLD_BLOB, the numbers as OLD_NUM, nothing new.
    const int change = scalar("SELECT CHANGE_ID FROM IPI0.I_CHANGE_LOG WHERE TAB_ID = " + QString::number(defTab));
    Query d(c);
    d.setSql("SELECT D.OLD_NUM, D.OLD_BLOB, D.NEW_NUM, D.NEW_BLOB FROM IPI0.I_CHANGE_DATA D, IPI0.I_FIELDS F "
             "WHERE D.FIELD_ID = F.FIELD_ID AND D.CHANGE_ID = :C AND F.FIELD_NAME = :F");
    d.paramByName("C").setValue(change);
    d.paramByName("F").setValue("MESTO");
    d.open();
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_TRUE(d.field(0).isNull());
    EXPECT_EQ(QString::fromUtf8(d.field(1).value().toBytes()), "опора");
    EXPECT_TRUE(d.field(2).isNull());
    EXPECT_TRUE(d.field(3).isNull());
    d.close();
    // Only F is set again after the close; C keeps its value, so the reopened query looks at the
    // same change row.
    d.paramByName("F").setValue("KAT");
    d.open();
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_DOUBLE_EQ(d.field(0).value().toDouble(), 2.0);
    EXPECT_TRUE(d.field(1).isNull());
}

TEST_P(ChangeLog, AModifiedRecordLogsOnlyTheFieldsItChanges)
{
    ChangeLogRecord r = defect(DeltaRecordStatus::Modified);
    // An empty newValue means "not changed", so of the five fields only MESTO counts as modified,
    // although all five have old values.
    for (ChangeLogField& f : r.fields)
        f.newValue = f.name == "MESTO" ? Variant("пролет") : Variant();
    log.logUpdate("I_DEF", r, 9);
    // This has to be an ASSERT: the queries after it have no WHERE clause and make sense only
    // while the table holds a single row.
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_DATA"), 1);
    EXPECT_EQ(QString::fromUtf8(value("SELECT OLD_BLOB FROM IPI0.I_CHANGE_DATA").toBytes()), "опора");
    EXPECT_EQ(QString::fromUtf8(value("SELECT NEW_BLOB FROM IPI0.I_CHANGE_DATA").toBytes()), "пролет");
    EXPECT_TRUE(value("SELECT OLD_NUM FROM IPI0.I_CHANGE_DATA").isNull());
    EXPECT_TRUE(value("SELECT NEW_NUM FROM IPI0.I_CHANGE_DATA").isNull());
    EXPECT_EQ(scalar("SELECT C_CHANGE FROM IPI0.I_CHANGE_LOG"), 30);
    // A table the change log does not list writes nothing.
    log.logInsert("IPI0.I_DESKTOP", r, 9);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG"), 1);
}

TEST_P(ChangeLog, StampsMarkTheStructureWhenItsCurrentRowsChange)
{
    auto stamps = [&] {
        return std::make_pair(value("SELECT BAL_SOD FROM IPI0.I_ZUVO WHERE I_ZUVO = 7"),
                              value("SELECT BAL_OTS FROM IPI0.I_ZUVO WHERE I_ZUVO = 7"));
    };
    // Empties both stamps between steps, so that a later non-null value can only come from the
    // call just made.
    auto clear = [&] { ExecuteStatement(c, "UPDATE IPI0.I_ZUVO SET BAL_SOD = NULL, BAL_OTS = NULL"); };
    auto addBridgeRow = [&](const char* from) {
        ExecuteStatement(
            c, "INSERT INTO IPI0.I_MOSTTR (I_ZUVO, H_I_ZUVO, DATE_ND, DATE_KD) VALUES (7, :H, :D, '9999-12-31')",
            {{"H", Variant::fromBytes(kKey)}, {"D", from}});
    };

    // I_MOSTTR is still empty here. The outcome depends on the rows present at the call and on the
    // last argument: none present with false stamps, two present with false does not, two present
    // with true does.
    log.stampScoreColumns("IPI0.I_MOSTTR", 7, false);  // the first current row
    EXPECT_FALSE(stamps().first.isNull());
    EXPECT_FALSE(stamps().second.isNull());

    clear();
    addBridgeRow("2000-01-01");
    addBridgeRow("2001-01-01");
    log.stampScoreColumns("I_MOSTTR", 7, false);  // a third row changes nothing
    EXPECT_TRUE(stamps().first.isNull());
    log.stampScoreColumns("I_MOSTTR", 7, true);  // deleting one of two
    EXPECT_FALSE(stamps().first.isNull());

    clear();
    log.stampScoreColumns("IPI0.I_DEF", 7, false);  // the structure's own tables stamp nothing
    log.setTreeCachingEnabled(false);
    log.stampScoreColumns("IPI0.I_PUT_ZUVO", 7, false);
    // One check covers both calls above: the I_DEF one made with caching on, and the I_PUT_ZUVO
    // one made with it off.
    EXPECT_TRUE(stamps().first.isNull());

    log.setTreeCachingEnabled(true);
    ChangeLogRecord m = ChangeLogRecord::fromValues(DeltaRecordStatus::Modified, {"I_ZUVO", "C_MAT", "DOP"},
                                                    {ftInteger, ftInteger, ftString}, {7, 1, "x"});
    m.fields[1].newValue = Variant();  // the material is not changed
    m.fields[2].newValue = "y";
    log.stampAssessmentColumn(m, 7);
    EXPECT_TRUE(stamps().second.isNull());
    // The material now goes from 1 to 2, and this alone fills BAL_OTS; the change of DOP from x to
    // y did not. BAL_SOD stays null in both cases.
    m.fields[1].newValue = 2;
    log.stampAssessmentColumn(m, 7);
    EXPECT_FALSE(stamps().second.isNull());
    EXPECT_TRUE(stamps().first.isNull());
}

TEST_P(ChangeLog, AClientTableNameMustNameATableOfTheDatabase)
{
    // The names fail in different ways: SQL text after a real table, an unknown table in a real
    // schema, trailing comment characters, and too many parts.
    for (const char* bad : {"IPI0.I_MOSTTR WHERE 1=1; DELETE FROM IPI0.I_ZUVO", "IPI0.NO_SUCH", "I_ZUVO --", "a.b.c"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(log.stampScoreColumns(bad, 7, false), EChangeLogError);
    }
    // The structure row is still there, so the DELETE inside the first name was not executed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_ZUVO"), 1);
    // The checked name comes back in upper case and with its schema; a name given without one gets
    // IPI0.
    EXPECT_EQ(CheckedTableName(c, "ipi0.i_mosttr"), "IPI0.I_MOSTTR");
    EXPECT_EQ(CheckedTableName(c, "I_DEF"), "IPI0.I_DEF");
}

TEST_P(ChangeLog, SessionsWritingAtOnceNeverShareAnId)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 15;
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread appends only to its own element, so no lock
    // is needed.
    std::vector<std::vector<int>> got(kThreads);
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // An exception leaving a thread function would terminate the whole test program, so it
            // is caught here and counted as a failure.
            try {
                // Each thread opens its own connection to the same database, so the ids are
                // contested between connections and not merely between calls on one.
                Connection own;
                own.open(home.db.params());
                TChangeLogModule m(own, false);
                UserRecord u;
                u.userId = t;
                for (int i = 0; i < kEach; ++i) {
                    // The thread number serves as the event code, which lets the check after the
                    // join tell whose row an id belongs to.
                    got[size_t(t)].push_back(m.registerEvent(t, Variant(), "", Variant(), t));
                    m.openUserSession(u);
                    m.logInsert("I_DEF", defect(DeltaRecordStatus::Inserted), got[size_t(t)].back());
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    for (auto& th : threads)
        th.join();
    ASSERT_EQ(failures.load(), 0);
    std::set<int> all;
    for (int t = 0; t < kThreads; ++t)
        for (int id : got[size_t(t)]) {
            EXPECT_TRUE(all.insert(id).second) << "event id " << id << " twice";
            // Each thread found its own row: the event carries its code.
            EXPECT_EQ(scalar("SELECT C_EVENT FROM IPI0.I_EVENTS WHERE EVENT_ID = " + QString::number(id)), t);
        }
    // 8 threads with 15 rounds each give 120 events, 120 sessions and 120 change rows; an insert
    // logs one row, without a cascade.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS"), kThreads * kEach);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT SESSION_ID) FROM IPI0.I_SESSIONS"), kThreads * kEach);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG"), kThreads * kEach);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG WHERE C_CHANGE < 0"), 0);
}

// The instantiation covers the whole suite, including the tests defined below it.
INSTANTIATE_TEST_SUITE_P(Engines, ChangeLog, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

TEST_P(ChangeLog, SavedChangesRegisterOneEventAndLogWhileTheSwitchIsOn)
{
    TZuvoServerApplication app(home.env, "10.0.0.1");
    call(app, "ConnectAs", {"admin", "secret"});
    const std::vector<ChangeLogRecord> delta = {defect(DeltaRecordStatus::Deleted)};
    // logDataChange only records the change and leaves the I_DEF row and its children in place.
    // That is why the second call, with the same delta, still finds all 4 rows to log.
    app.logDataChange(delta, "IPI0.I_DEF", 77, Variant(7));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 77 AND E_MESSAGE = 'COMMITED'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG"), 0);  // the change log is off

    call(app, "set_ChangeLogEnabled", {true});
    app.logDataChange(delta, "IPI0.I_DEF", 78, Variant(7));
    const int event = scalar("SELECT EVENT_ID FROM IPI0.I_EVENTS WHERE C_EVENT = 78");
    EXPECT_EQ(scalar("SELECT SESSION_ID FROM IPI0.I_EVENTS WHERE C_EVENT = 78"), app.sessionId());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG WHERE EVENT_ID = " + QString::number(event)), 4);
}

TEST_P(ChangeLog, LogDataChangeReadsTheProvidersDelta)
{
    TZuvoServerApplication app(home.env, "10.0.0.1");
    call(app, "ConnectAs", {"admin", "secret"});
    call(app, "set_ChangeLogEnabled", {true});
    DeltaBuilder b({makePacketField("I_ZUVO", ftInteger), makePacketField("H_I_ZUVO", ftVarBytes, 13),
                    makePacketField("I_DEF", ftInteger), makePacketField("MESTO", ftString, 255),
                    makePacketField("KAT", ftSmallint)});
    // The first list is the full old row in the order of the packet fields; the second names only
    // the fields that change.
    b.addModified({7, Variant::fromBytes(kKey), 1, "опора", Variant::fromSmallint(2)},
                  {{"KAT", Variant::fromSmallint(3)}});
    const QJsonValue packet = variantToJson(Variant::fromBytes(b.finish()));
    // The operation has out arguments, so the reply is read from json, not value. The text checked
    // next is the out argument named "result", which is empty on success.
    const QJsonObject r = call(app, "LogDataChange", {packet, "IPI0.I_DEF", 31, 7}).json.toObject();
    EXPECT_EQ(r["out"].toObject()["result"].toString(), "");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 31"), 1);
    // One modified record: one change row, one value (KAT), old 2, new 3.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG WHERE C_CHANGE = 30"), 1);
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_DATA"), 1);
    EXPECT_DOUBLE_EQ(value("SELECT OLD_NUM FROM IPI0.I_CHANGE_DATA").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(value("SELECT NEW_NUM FROM IPI0.I_CHANGE_DATA").toDouble(), 3.0);
    // Bytes that do not form a packet make the call itself fail, so the error arrives as an
    // exception message and not in the out argument.
    EXPECT_FALSE(callError(app, "LogDataChange", {"not a packet", "IPI0.I_DEF", 31, 7}).isEmpty());
}
