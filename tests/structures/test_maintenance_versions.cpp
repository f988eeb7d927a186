// Versions of structure data: closing a structure's data at a date and copying it into
// a new version (each version read back at its own date, every copied key its own), a
// failure half-way that leaves everything as it was, single tables, deleting structures
// with all their rows, copying a defect; and the saved history: its dates, a restore
// that brings the tables back as they were, a later save, a missing mark and a user
// without the right.
#include "remote/server_fixture.h"
#include "structure_rows.h"
#include "support/fixtures.h"

#include "core/data/table_data_session.h"
#include "core/users/password_hash.h"
#include "platform/datetime.h"
#include "platform/variant_json.h"
#include "structures/maintenance_versions.h"

#include <gtest/gtest.h>

#include <set>

using namespace srvtest;
using namespace zuvo_test;
using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

namespace {

constexpr int kBridge = 1700010;
constexpr int kOther = 1700020;

QJsonValue j(const Variant& v)
{
    return variantToJson(v);
}

QJsonValue day(int y, int m, int d)
{
    return variantToJson(Variant::fromDate(EncodeDate(y, m, d)));
}

Values key(int id, int version = 0)
{
    return {{"I_ZUVO", id}, {"H_I_ZUVO", Variant::fromBytes(versionKey(id, version))}};
}

Values dates(const char* from, const char* to = "9999-12-31")
{
    return {{"DATE_ND", from}, {"DATE_KD", to}};
}

class MaintenanceVersions : public ::testing::TestWithParam<DbEngine> {
protected:
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override
    {
        Connection& c = home.db.connection;
        // A bridge valid since 2005 with two track rows, a watercourse, a defect with two
        // entries of one quality, and two sections of its division into parts.
        addStructure(c, {.id = kBridge, .dateNd = "2005-01-01", .kind = 10});
        for (int n : {1, 2})
            addRow(c, "IPI0.I_PUT_ZUVO",
                   key(kBridge) + Values{{"N", n}, {"C_DET", 10}, {"PUTGL_ID", 500 + n}} + dates("2005-01-01"));
        addRow(c, "IPI0.I_MVOD", key(kBridge) + Values{{"UBB", 1.5}} + dates("2005-01-01"));
        addRow(c, "IPI0.I_DEF", key(kBridge) + Values{{"I_DEF", 1}, {"C_DEF", 1260}, {"N_EL", 2}});
        addRow(c, "IPI0.I_QUAL", key(kBridge) + Values{{"I_DEF", 1}, {"N", 1}, {"C_QUAL", 5}, {"DATA", "2006-01-01"}});
        addRow(c, "IPI0.I_QUAL", key(kBridge) + Values{{"I_DEF", 1}, {"N", 2}, {"C_QUAL", 5}, {"DATA", "2007-01-01"}});
        for (int n : {1, 2})
            addRow(c, "IPI0.I_TONEL_PART",
                   key(kBridge) +
                       Values{{"N_DET", n}, {"N_PART", 1}, {"H_N_DET", Variant::fromBytes(versionKey(n, 9))}} +
                       dates("2005-01-01"));
        addStructure(c, {.id = kOther, .dateNd = "2011-02-01", .kind = 110});
        addRow(c, "IPI0.I_MVOD", key(kOther) + Values{{"UBB", 7.0}} + dates("2012-06-15"));
        ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    }

    int scalar(const QString& sql) { return home.scalar(sql); }

    // The distinct version keys of a table's rows of a structure valid at a date.
    std::set<QByteArray> keysAt(const QString& table, int id, const QString& date)
    {
        Query q(home.db.connection);
        q.setSql(QStringLiteral("SELECT H_I_ZUVO FROM IPI0.%1 WHERE I_ZUVO = %2 AND DATE_ND <= '%3' AND DATE_KD > '%3'")
                     .arg(table)
                     .arg(id)
                     .arg(date));
        q.open();
        std::set<QByteArray> out;
        for (; !q.eof(); q.next())
            out.insert(q.field(0).value().toBytes());
        return out;
    }

    // Every row of the tables of a structure, as text, for comparing states.
    std::string snapshot(int id)
    {
        QStringList out;
        for (const char* table : {"I_ZUVO", "I_PUT_ZUVO", "I_MVOD", "I_DEF", "I_QUAL", "I_TONEL_PART"}) {
            Query q(home.db.connection);
            q.setSql(QStringLiteral("SELECT * FROM IPI0.%1 WHERE I_ZUVO = %2").arg(table).arg(id));
            q.open();
            for (; !q.eof(); q.next()) {
                QStringList row{table};
                for (int i = 0; i < q.fieldCount(); ++i)
                    row << (q.field(i).value().isByteArray() ? QString::fromLatin1(q.field(i).value().toBytes().toHex())
                                                             : q.field(i).asString());
                out << row.join('|');
            }
        }
        out.sort();
        return out.join('\n').toStdString();
    }

    void saveAt(int id, const QJsonValue& date) { call(*app, "SetDateOverForZuvo", {id, date, date, true}); }

    int registerSave()
    {
        return app->registerEvent(1010, Variant::fromDate(EncodeDate(2010, 3, 1)), "save", Variant::null());
    }
};

TEST_P(MaintenanceVersions, ClosingAndCopyingGivesTwoVersionsReadBackAtTheirDates)
{
    saveAt(kBridge, day(2010, 3, 1));
    const std::set<QByteArray> before = keysAt("I_ZUVO", kBridge, "2009-06-01");
    const std::set<QByteArray> after = keysAt("I_ZUVO", kBridge, "2011-06-01");
    ASSERT_EQ(before, std::set<QByteArray>{versionKey(kBridge)});
    ASSERT_EQ(after.size(), 1u);
    const QByteArray newKey = *after.begin();
    EXPECT_NE(newKey, versionKey(kBridge));
    EXPECT_EQ(newKey.size(), 13);
    // Each dated table: the old rows end at the date, the copies begin at it under the new key.
    for (const char* table : {"I_PUT_ZUVO", "I_MVOD", "I_TONEL_PART"}) {
        EXPECT_EQ(keysAt(table, kBridge, "2009-06-01"), before) << table;
        EXPECT_EQ(keysAt(table, kBridge, "2011-06-01"), after) << table;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1700010 AND DATE_KD = '2010-03-01'"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1700010 AND DATE_ND = '2010-03-01' AND "
                     "DATE_KD = '9999-12-31'"),
              2);
    // The defect and its qualities follow the version key.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = 1700010"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_QUAL WHERE I_ZUVO = 1700010"), 4);
    // Every copied element row has a key of its own, and none is an old one.
    Query q(home.db.connection);
    q.setSql("SELECT H_N_DET FROM IPI0.I_TONEL_PART WHERE I_ZUVO = 1700010 AND DATE_ND = '2010-03-01'");
    q.open();
    std::set<QByteArray> elementKeys;
    for (; !q.eof(); q.next())
        elementKeys.insert(q.field(0).value().toBytes());
    EXPECT_EQ(elementKeys.size(), 2u);
    EXPECT_FALSE(elementKeys.count(versionKey(1, 9)));

    // The session reads each version at its own date.
    call(*app, "set_CurrentDate", {day(2009, 6, 1)});
    EXPECT_EQ(call(*app, "GetFieldDefaultValue", {"I_PS", "H_I_ZUVO", kBridge, 0}).value.toBytes(),
              versionKey(kBridge));
    call(*app, "set_CurrentDate", {day(2011, 6, 1)});
    EXPECT_EQ(call(*app, "GetFieldDefaultValue", {"I_PS", "H_I_ZUVO", kBridge, 0}).value.toBytes(), newKey);
    EXPECT_EQ(call(*app, "GetDateNDForZuvo", {kBridge}).value.toDate(), EncodeDate(2010, 3, 1));

    // Two structures saved within the same minute get keys of their own.
    saveAt(kOther, day(2013, 1, 1));
    saveAt(kBridge, day(2013, 1, 1));
    EXPECT_NE(keysAt("I_ZUVO", kOther, "2013-06-01"), keysAt("I_ZUVO", kBridge, "2013-06-01"));
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT H_I_ZUVO) FROM IPI0.I_ZUVO"), 5);
}

TEST_P(MaintenanceVersions, AFailureHalfWayLeavesEverythingAsItWas)
{
    // A track row of an older version that began on the same day: both copies would take
    // one number in the new version.
    addStructure(home.db.connection,
                 {.id = kBridge, .version = 1, .dateNd = "2004-01-01", .dateKd = "2005-01-01", .kind = 10});
    addRow(home.db.connection, "IPI0.I_PUT_ZUVO",
           key(kBridge, 1) + Values{{"N", 1}, {"C_DET", 10}} + dates("2005-01-01", "2006-01-01"));
    const std::string before = snapshot(kBridge);
    const QString error = callError(*app, "SetDateOverForZuvo", {kBridge, day(2010, 3, 1), day(2010, 3, 1), true});
    EXPECT_TRUE(error.startsWith("Ошибка при сохранении данных таблицы IPI0.I_PUT_ZUVO.\r\nСистемное сообщение: \r\n"))
        << error.toStdString();
    EXPECT_EQ(snapshot(kBridge), before);

    // Inside a client's transaction the failure undoes only its own statements.
    call(*app, "StartTransaction");
    call(*app, "SetDateOverForRecords", {kOther, day(2013, 1, 1), day(2013, 1, 1), false, "I_MVOD"});
    EXPECT_NE(callError(*app, "SetDateOverForZuvo", {kBridge, day(2010, 3, 1), day(2010, 3, 1), true}), "");
    call(*app, "CommitTransaction");
    EXPECT_EQ(snapshot(kBridge), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_MVOD WHERE I_ZUVO = 1700020 AND DATE_KD = '2013-01-01'"), 1);
}

TEST_P(MaintenanceVersions, OneTableAtATime)
{
    // A row that begins at the date is not closed; I_QUAL, unknown names and other
    // schemas change nothing; a name that is no table of the register cannot be copied.
    addRow(home.db.connection, "IPI0.I_MVOD", key(kBridge) + Values{{"UBB", 2.5}} + dates("2010-03-01"));
    call(*app, "SetDateOverForRecords", {kBridge, day(2010, 3, 1), day(2010, 3, 1), false, "IPI0.I_MVOD"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_MVOD WHERE I_ZUVO = 1700010 AND DATE_KD = '2010-03-01'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_MVOD WHERE I_ZUVO = 1700010 AND DATE_ND = '2010-03-01' AND "
                     "DATE_KD = '9999-12-31'"),
              1);
    const std::string before = snapshot(kBridge);
    // Tables it leaves alone, and names that are no table names of the register, which
    // it refuses.
    for (const char* name : {"I_QUAL", "I_STEPR", "NO_SUCH_TABLE"})
        call(*app, "SetDateOverForRecords", {kBridge, day(2011, 1, 1), day(2011, 1, 1), true, name});
    EXPECT_EQ(snapshot(kBridge), before);
    for (const char* name : {"IC00.DOR", "I_MVOD; DELETE FROM IPI0.I_ZUVO", "SYSCAT.TABLES"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(callError(*app, "SetDateOverForRecords", {kBridge, day(2011, 1, 1), day(2011, 1, 1), true, name}),
                  QStringLiteral("Таблица %1 не является таблицей данных сооружений").arg(QString::fromUtf8(name)));
    }
    EXPECT_EQ(snapshot(kBridge), before);
    EXPECT_EQ(callError(*app, "DuplicateData", {"IPI0.I_MVOD WHERE 1=1 --", kBridge, day(2011, 1, 1)}),
              "Таблица IPI0.I_MVOD WHERE 1=1 -- не является таблицей данных сооружений");
    EXPECT_EQ(snapshot(kBridge), before);
}

TEST_P(MaintenanceVersions, DeletedStructuresLeaveNoRowsAndOneEventEach)
{
    const int events = scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS");
    Variant rows = structureArray({kBridge, kOther});
    call(*app, "DeleteCards", {j(rows)});
    for (const char* table : {"I_ZUVO", "I_PUT_ZUVO", "I_MVOD", "I_DEF", "I_QUAL", "I_TONEL_PART"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.%1").arg(table)), 0) << table;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS"), events + 2);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT EVENT_ID) FROM IPI0.I_EVENTS WHERE C_EVENT = 1004"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE E_MESSAGE = 'Удалено ЗУВО №1700010'"), 1);
}

TEST_P(MaintenanceVersions, ACopiedDefectTakesTheLatestEntryOfEachQuality)
{
    call(*app, "InsertThisDefect", {kOther, 4, 2, kBridge, 1});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = 1700020 AND I_DEF = 1 AND N_EL = 4 AND N_PUT = 2 "
                     "AND C_DEF = 1260"),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_QUAL WHERE I_ZUVO = 1700020 AND I_DEF = 1 AND DATA = '2007-01-01'"),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_QUAL WHERE I_ZUVO = 1700020"), 1);
    call(*app, "InsertThisDefect", {kOther, 5, 1, kBridge, 1});
    EXPECT_EQ(scalar("SELECT MAX(I_DEF) FROM IPI0.I_DEF WHERE I_ZUVO = 1700020"), 2);
    // A defect that does not exist copies nothing.
    call(*app, "InsertThisDefect", {kOther, 5, 1, kBridge, 99});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = 1700020"), 2);
}

TEST_P(MaintenanceVersions, RowsThatNoLongerFitGo)
{
    // Volumes of an element the structure no longer has; defects of elements not in its tree.
    addRow(home.db.connection, "IPI0.I_DETAILS",
           key(kBridge) + Values{{"C_DET", 20}, {"N_DET", 1}} + dates("2005-01-01"));
    for (int n : {1, 2})
        addRow(home.db.connection, "IPI0.I_V_MAT",
               key(kBridge) + Values{{"N", n}, {"C_DET", 20}, {"N_DET", n}} + dates("2005-01-01"));
    call(*app, "DeleteNotMatchingVolumes", {kBridge, j(Variant::fromBytes(versionKey(kBridge)))});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_V_MAT WHERE I_ZUVO = 1700010"), 1);
    EXPECT_EQ(scalar("SELECT N_DET FROM IPI0.I_V_MAT WHERE I_ZUVO = 1700010"), 1);

    addRow(home.db.connection, "IPI0.I_DEF",
           key(kBridge) +
               Values{{"I_DEF", 2}, {"C_DEF", 1260}, {"N_EL", 7}, {"N_PUT", 0}, {"C_ELEM", 111010000000000.0}});
    ExecuteStatement(home.db.connection,
                     "UPDATE IPI0.I_DEF SET C_ELEM = 111010000000000, N_PUT = 0 WHERE I_ZUVO = 1700010 AND I_DEF = 1");
    Variant tree = Variant::createArray(varVariant, {{0, 3}, {0, 1}});
    tree.set(0, 0, Variant("корень"));
    tree.set(1, 0, Variant("0"));
    tree.set(1, 1, Variant("111010000000000"));
    tree.set(2, 1, Variant(2));
    tree.set(3, 1, Variant(0));
    DeleteNotMatchingDefects(app->module<TableDataSession>(), kBridge, Variant::fromBytes(versionKey(kBridge)), tree);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = 1700010"), 1);
    EXPECT_EQ(scalar("SELECT N_EL FROM IPI0.I_DEF WHERE I_ZUVO = 1700010"), 2);
}

TEST_P(MaintenanceVersions, HistoryDatesAndARestoreThatBringsTheTablesBack)
{
    const Variant both = structureArray({kBridge, kOther});
    EXPECT_EQ(call(*app, "GetHistoryData", {j(both)}).value.toString(), "2005.01.01\r\n2011.02.01\r\n2012.06.15\r\n");
    EXPECT_EQ(call(*app, "GetHistoryData", {"x"}).value.toString(), "");
    EXPECT_EQ(call(*app, "RestoreSavedHistory", {"x", day(2010, 3, 1), 1}).value.toString(),
              "0 Нет данных для восстановления");

    const std::string before = snapshot(kBridge);
    saveAt(kBridge, day(2010, 3, 1));
    const int saved = registerSave();
    // Changes after the save: a new watercourse and a changed track row of the new version.
    const std::set<QByteArray> newKeys = keysAt("I_ZUVO", kBridge, "2011-01-01");
    addRow(home.db.connection, "IPI0.I_MVOD",
           Values{{"I_ZUVO", kBridge}, {"H_I_ZUVO", Variant::fromBytes(*newKeys.begin())}, {"UBB", 9.0}} +
               dates("2010-04-01"));
    ExecuteStatement(home.db.connection, "UPDATE IPI0.I_PUT_ZUVO SET KM = 99 WHERE DATE_ND = '2010-03-01'");
    const Variant bridge = structureArray({kBridge});
    EXPECT_EQ(call(*app, "GetHistoryData", {j(bridge)}).value.toString(), "2005.01.01\r\n2010.03.01\r\n2010.04.01\r\n");

    // A mark that does not exist: status 9, nothing changed.
    const std::string changed = snapshot(kBridge);
    EXPECT_EQ(call(*app, "RestoreSavedHistory", {j(bridge), day(2010, 3, 1), saved + 100}).value.toString(),
              "9 Ошибка при выполнении задачи: \r\nНет данных для восстановления - заданной отметки\r\nо сохранении в "
              "истории в базе данных не существует");
    EXPECT_EQ(snapshot(kBridge), changed);

    EXPECT_EQ(call(*app, "RestoreSavedHistory", {j(bridge), day(2010, 3, 1), saved}).value.toString(),
              "5 Операция выполнена успешно!");
    EXPECT_EQ(snapshot(kBridge), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE EVENT_ID = %1").arg(saved)), 0);
    // The other structure's rows, outside the selection, stayed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_MVOD WHERE I_ZUVO = 1700020"), 1);
}

TEST_P(MaintenanceVersions, ARestoreKeepsWhatWasNotSavedAndRefusesWhatItCannotDo)
{
    saveAt(kBridge, day(2010, 3, 1));
    const int first = registerSave();
    const QByteArray middle = *keysAt("I_ZUVO", kBridge, "2011-01-01").begin();
    saveAt(kBridge, day(2012, 5, 1));
    registerSave();
    // A watercourse valid since before the last save that the save did not close (it
    // came in later with an old date) stays live through a restore.
    addRow(home.db.connection, "IPI0.I_MVOD",
           Values{{"I_ZUVO", kBridge}, {"H_I_ZUVO", Variant::fromBytes(middle)}, {"UBB", 4.0}} + dates("2008-01-01"));
    const Variant bridge = structureArray({kBridge});
    const std::string beforeRefusal = snapshot(kBridge);
    const QString later = call(*app, "RestoreSavedHistory", {j(bridge), day(2010, 3, 1), first}).value.toString();
    EXPECT_TRUE(later.startsWith("1 Операция невозможна, так как в базе данных имеется\r\nинформация по выборке "
                                 "сооружений, сохраненная в истории\r\nпозднее заданной даты. Даты сохранения: \r\n"
                                 "01.05.2012; "))
        << later.toStdString();
    EXPECT_EQ(snapshot(kBridge), beforeRefusal);

    // The last save can be undone; the row it did not close stays.
    const int last = scalar("SELECT MAX(EVENT_ID) FROM IPI0.I_EVENTS");
    EXPECT_EQ(call(*app, "RestoreSavedHistory", {j(bridge), day(2012, 5, 1), last}).value.toString(),
              "5 Операция выполнена успешно!");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_MVOD WHERE I_ZUVO = 1700010 AND UBB = 4 AND DATE_KD = '9999-12-31'"),
              1);

    // A user who may only view cannot restore.
    ExecuteStatement(home.db.connection,
                     "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, BLOCKED) VALUES "
                     "(9, :PW, 'viewer', 10, 10, 0)",
                     {{"PW", MakePasswordHash("view-pw")}});
    auto viewer = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.8");
    ASSERT_EQ(ints(call(*viewer, "ConnectAs", {"viewer", "view-pw"}).value)[0], 2);
    const std::string beforeViewer = snapshot(kBridge);
    EXPECT_EQ(callError(*viewer, "RestoreSavedHistory", {j(bridge), day(2010, 3, 1), first}),
              "Операция RestoreSavedHistory недоступна: недостаточно прав для изменения данных (пользователь с "
              "правом просмотра)");
    EXPECT_EQ(snapshot(kBridge), beforeViewer);
}

INSTANTIATE_TEST_SUITE_P(Engines, MaintenanceVersions, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
