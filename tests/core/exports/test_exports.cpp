// Exports: the client's arguments, the program's command line and environment, the
// rows of IPI0.I_EXPORTS on both engines and the files of the exports folder.
#include <gtest/gtest.h>

#include "core/data/db_helpers.h"
#include "core/exports/exports.h"
#include "core/schema/schema_install.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "support/test_schema_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <signal.h>

#include <set>
#include <thread>

namespace {

// The structure-id list as clients send it: rows from 1, column 1 the id.
Variant zuvoList(const std::vector<int>& ids)
{
    Variant list = Variant::createArray(varVariant, {{1, int(ids.size())}, {1, 2}});
    for (size_t i = 0; i < ids.size(); ++i)
        list.set(int(i) + 1, 1, Variant(ids[i]));
    return list;
}

Variant flags(bool global, bool own, bool data, int depth)
{
    return Variant::arrayOf({Variant(global), Variant(own), Variant(data), Variant(depth)});
}

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

TEST(ExportRequest, ReadsTheListAndTheFlags)
{
    const ExportRequest r = ReadExportRequest(zuvoList({101, 7, 100002}), flags(true, false, true, 3), 100);
    EXPECT_EQ(r.zuvoIds, (std::vector<int32_t>{101, 7, 100002}));
    EXPECT_TRUE(r.globalNsi);
    EXPECT_FALSE(r.ownNsi);
    EXPECT_TRUE(r.zuvoData);
    EXPECT_EQ(r.historyDepth, 3);
    EXPECT_TRUE(ReadExportRequest(Variant(), flags(true, true, true, 0), 100).zuvoIds.empty());
}

TEST(ExportRequest, RefusesMalformedArguments)
{
    const Variant three = Variant::arrayOf({Variant(true), Variant(true), Variant(true)});
    const Variant oneDim = Variant::arrayOf({Variant(101), Variant(102)});
    Variant notANumber = zuvoList({101});
    notANumber.set(1, 1, Variant(QStringLiteral("сто один")));
    const struct {
        const char* what;
        Variant list;
        Variant params;
        CoreText error;
    } cases[] = {
        {"Params of three elements", zuvoList({101}), three, CoreText::ExportBadParams},
        {"Params null", zuvoList({101}), Variant::null(), CoreText::ExportBadParams},
        {"a list of one dimension", oneDim, flags(true, true, true, 0), CoreText::ExportBadList},
        {"an id that is no number", notANumber, flags(true, true, true, 0), CoreText::ExportBadList},
        {"a history depth past a byte", zuvoList({101}), flags(true, true, true, 256), CoreText::ExportBadHistoryDepth},
        {"a negative history depth", zuvoList({101}), flags(true, true, true, -1), CoreText::ExportBadHistoryDepth},
        {"more structures than the limit", zuvoList({1, 2, 3}), flags(true, true, true, 0),
         CoreText::ExportTooManyStructures},
    };
    for (const auto& c : cases) {
        const QString error = errorOf([&] { ReadExportRequest(c.list, c.params, 2); });
        const QString expected = textOf(c.error);
        EXPECT_TRUE(error.startsWith(expected.left(expected.indexOf(u'%')))) << c.what << ": " << error.toStdString();
    }
}

TEST(ExportRequest, DescriptionNamesThePartsTheDateAndTheCount)
{
    const TDateTime day = EncodeDate(2026, 12, 5);
    ExportRequest r;
    r.zuvoIds = {1, 2, 3};
    EXPECT_EQ(ExportDescription(r, day), QString::fromUtf8("Экспорт данных [] от 05.12.2026 (сооружений 3)"));
    r.globalNsi = r.ownNsi = r.zuvoData = true;
    EXPECT_EQ(ExportDescription(r, day),
              QString::fromUtf8("Экспорт данных [глобальная НСИ, НСИ КЕМ ЗУВО, данные КЕМ ЗУВО] от 05.12.2026 "
                                "(сооружений 3)"));
    r.globalNsi = r.zuvoData = false;
    EXPECT_EQ(ExportDescription(r, day),
              QString::fromUtf8("Экспорт данных [НСИ КЕМ ЗУВО] от 05.12.2026 (сооружений 3)"));
}

TEST(ExportRequest, FileNamesOfOneMomentStayApart)
{
    const TDateTime moment = EncodeDateTime(2026, 12, 5, 14, 3, 7, 0);
    EXPECT_EQ(ExportFileBase("/srv/exports", moment, 12), QStringLiteral("/srv/exports/d5122026_t1437_12"));
    // 11 January and 1 November run together alike; the ids keep them apart.
    const QString jan = ExportFileBase("/e/", EncodeDateTime(2026, 1, 11, 5, 5, 5, 0), 1);
    const QString nov = ExportFileBase("/e/", EncodeDateTime(2026, 11, 1, 5, 5, 5, 0), 2);
    EXPECT_NE(jan, nov);
}

TEST(ExportRequest, TheProgramsArgumentsCarryNoDatabase)
{
    ExportRequest r;
    r.zuvoIds = {101, 102};
    r.ownNsi = r.zuvoData = true;
    r.historyDepth = 2;
    EXPECT_EQ(
        ExportProgramArguments(9, r, "/srv/exports/d1"),
        (QStringList{"/id=9", "/zuvolist=101,102", "/filename=/srv/exports/d1", "/histp=2", "/nsizuvo", "/zuvodata"}));
}

class ExportFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        exports = tmp.path() + "/exports";
        QDir().mkpath(exports);
        QDir().mkpath(tmp.path() + "/private");
    }
    void touch(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QTemporaryDir tmp;
    QString exports;
};

TEST_F(ExportFilesTest, PartsAreNamedAfterTheFirstFile)
{
    touch(exports + "/d1.mdb");
    touch(exports + "/d1_part2.mdb");
    touch(exports + "/d1_part3.mdb");
    touch(exports + "/d1_part5.mdb");
    EXPECT_EQ(ExportFiles(exports, "d1", 3),
              (QStringList{exports + "/d1.mdb", exports + "/d1_part2.mdb", exports + "/d1_part3.mdb"}));
    // A count written too large stops at the first missing part.
    EXPECT_EQ(ExportFiles(exports, "d1", 2000000000).size(), 3);
    EXPECT_TRUE(ExportFiles(exports, "d1", 0).isEmpty());
}

TEST_F(ExportFilesTest, NamesThatLeadOutOfTheFolderAreRefused)
{
    touch(tmp.path() + "/private/secret.mdb");
    ASSERT_TRUE(QFile::link(tmp.path() + "/private/secret.mdb", exports + "/link.mdb"));
    ASSERT_TRUE(QFile::link(tmp.path() + "/private", exports + "/sub"));
    for (const QString& name :
         {QStringLiteral("../private/secret"), tmp.path() + "/private/secret", QStringLiteral("link"),
          QStringLiteral("sub/secret"), QStringLiteral("..\\private\\secret")}) {
        const QString error = errorOf([&] { ExportFiles(exports, name, 1); });
        EXPECT_EQ(error, textOf(CoreText::ExportOutsideFolder).arg(name)) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(tmp.path() + "/private/secret.mdb"));
}

// The session side on a database: the rows, the program and the files.
class ExportsDbTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == DbEngine::PostgreSQL && !testenv::havePg())
            GTEST_SKIP() << "ZUVO_TEST_PG is not set";
        db = std::make_unique<testenv::TestDatabase>(GetParam(), testenv::Start::Schema);
        exportsDir = home.path() + "/exports/";
        program = qEnvironmentVariable("ZUVO_SOURCE_DIR") + "/tests/support/fake_export_program.py";
    }

    SessionExports exportsOf(int userId, const QString& prog)
    {
        return SessionExports(db->connection, userId,
                              {.exportsDir = exportsDir, .program = prog, .maxStructures = 100});
    }
    int rowCount(const QString& where = "1=1")
    {
        return SelectValue(db->connection, "SELECT COUNT(*) FROM IPI0.I_EXPORTS WHERE " + where).toInt();
    }
    // Waits for the export program to store its files in the row.
    int waitForFiles(int id)
    {
        for (int i = 0; i < 300; ++i) {
            const Variant n = SelectValue(db->connection, "SELECT FILECOUNT FROM IPI0.I_EXPORTS WHERE EXPORT_ID = :ID",
                                          {{"ID", Variant(id)}});
            if (!n.isClear() && n.toInt() > 0)
                return n.toInt();
            QThread::msleep(100);
        }
        return 0;
    }

    QTemporaryDir home;
    std::unique_ptr<testenv::TestDatabase> db;
    QString exportsDir;
    QString program;
};

TEST_P(ExportsDbTest, WithoutAProgramNothingIsRegistered)
{
    EXPECT_EQ(errorOf([&] { exportsOf(1, " ").startExport(zuvoList({101}), flags(true, true, true, 0)); }),
              textOf(CoreText::ExportProgramNotSet));
    const QString missing = home.path() + "/no-such-program";
    EXPECT_EQ(errorOf([&] { exportsOf(1, missing).startExport(zuvoList({101}), flags(true, true, true, 0)); }).left(30),
              textOf(CoreText::ExportProgramNotStarted).arg(missing, "").left(30));
    EXPECT_EQ(exportsOf(1, program).startExport(zuvoList({}), flags(true, true, true, 0)), 0);
    EXPECT_EQ(rowCount(), 0);
}

TEST_P(ExportsDbTest, AnExportIsRegisteredWrittenAndDeleted)
{
    Clock::setFixed(EncodeDateTime(2026, 12, 5, 14, 3, 7, 0));
    const int first = exportsOf(7, program).startExport(zuvoList({101, 102}), flags(true, false, true, 4));
    const int second = exportsOf(7, program).startExport(zuvoList({103}), flags(false, false, true, 0));
    Clock::reset();
    ASSERT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(
        SelectValue(db->connection, "SELECT NAME FROM IPI0.I_EXPORTS WHERE EXPORT_ID = :ID", {{"ID", Variant(first)}})
            .toString(),
        QString::fromUtf8("Экспорт данных [глобальная НСИ, данные КЕМ ЗУВО] от 05.12.2026 (сооружений 2)"));
    EXPECT_EQ(rowCount("USER_ID = 7"), 2);

    ASSERT_EQ(waitForFiles(first), 2);
    ASSERT_EQ(waitForFiles(second), 1);
    const QString base = exportsDir + QStringLiteral("d5122026_t1437_%1").arg(first);
    QFile made(base + ".mdb");
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QJsonObject given = QJsonDocument::fromJson(made.readAll()).object();
    made.close();
    // The program found its database through its environment; its command line
    // names the structures, the file and the flags, and no database.
    EXPECT_TRUE(given["database_given"].toBool());
    EXPECT_EQ(given["engine"].toString(), db->name() == "PostgreSQL" ? "PostgreSQL" : "SQLite");
    const QJsonArray argv = given["argv"].toArray();
    EXPECT_EQ(argv.toVariantList().size(), 6);
    EXPECT_EQ(argv[1].toString(), "/zuvolist=101,102");
    EXPECT_EQ(argv[2].toString(), "/filename=" + base);
    for (const auto& a : argv)
        EXPECT_FALSE(a.toString().contains("connstr") || a.toString().contains("password"))
            << a.toString().toStdString();
    EXPECT_TRUE(QFile::exists(base + "_part2.mdb"));

    // Another user's delete touches neither row nor files.
    exportsOf(8, program).deleteExport(first);
    EXPECT_EQ(rowCount(), 2);
    EXPECT_TRUE(QFile::exists(base + ".mdb"));

    exportsOf(7, program).deleteExport(first);
    EXPECT_EQ(rowCount(QStringLiteral("EXPORT_ID = %1").arg(first)), 0);
    EXPECT_FALSE(QFile::exists(base + ".mdb"));
    EXPECT_FALSE(QFile::exists(base + "_part2.mdb"));
    EXPECT_EQ(rowCount(), 1);
}

TEST_P(ExportsDbTest, ARowWithoutFilesIsDeletedAloneAndAForeignPathIsKept)
{
    ExecuteStatement(db->connection, "INSERT INTO IPI0.I_EXPORTS (EXPORT_ID, USER_ID, NAME, FILENAME, FILECOUNT) "
                                     "VALUES (1, 5, 'a', NULL, 0), (2, 5, 'b', '../kem3', 1)");
    QDir().mkpath(exportsDir);
    QFile outside(home.path() + "/kem3.mdb");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    exportsOf(5, program).deleteExport(1);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(errorOf([&] { exportsOf(5, program).deleteExport(2); }),
              textOf(CoreText::ExportOutsideFolder).arg("../kem3"));
    EXPECT_TRUE(QFile::exists(home.path() + "/kem3.mdb"));
    EXPECT_EQ(rowCount(), 1);
}

TEST_P(ExportsDbTest, SessionsExportingAtOnceGetTheirOwnRows)
{
    // Two sessions, each on its own connection and thread, register exports at once.
    Connection other;
    other.open(db->params());
    const auto run = [&](Connection& c, int userId, std::vector<int>& ids) {
        // No limit of programs running at once here (0): the rows are what is looked at.
        SessionExports e(
            c, userId,
            {.exportsDir = exportsDir, .program = program, .maxStructures = 100, .maxPerUser = 0, .maxInAll = 0});
        for (int i = 0; i < 5; ++i)
            ids.push_back(e.startExport(zuvoList({100 + i}), flags(false, false, true, 0)));
    };
    std::vector<int> first, second;
    std::thread t([&] { run(other, 2, second); });
    run(db->connection, 1, first);
    t.join();
    std::set<int> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all.size(), 10u);
    EXPECT_EQ(rowCount("USER_ID = 1"), 5);
    EXPECT_EQ(rowCount("USER_ID = 2"), 5);
    for (int id : first)
        EXPECT_EQ(rowCount(QStringLiteral("USER_ID = 1 AND EXPORT_ID = %1").arg(id)), 1);
    for (int id : all)
        EXPECT_EQ(waitForFiles(id), 1);
    other.close();
}

// The places of the export programs running: one user's and the server's limits,
// refused in the system's words; a place comes back when its program ends (or when
// it did not start).
TEST(RunningExports, PlacesComeBackWhenTheProgramsEnd)
{
    RunningExports running;
    auto start = [&](quint64 place) {
        qint64 pid = 0;
        EXPECT_TRUE(QProcess::startDetached(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, QString(), &pid));
        running.started(place, pid);
        return pid;
    };
    const qint64 a = start(running.reserve(7, 2, 3));
    const qint64 b = start(running.reserve(7, 2, 3));
    EXPECT_EQ(errorOf([&] { running.reserve(7, 2, 3); }), textOf(CoreText::ExportUserLimit).arg(2).arg(2));
    const quint64 other = running.reserve(8, 2, 3);
    EXPECT_EQ(errorOf([&] { running.reserve(9, 2, 3); }), textOf(CoreText::ExportServerLimit).arg(3).arg(3));
    running.cancel(other);  // its program did not start
    EXPECT_EQ(running.running(), 2);
    EXPECT_EQ(running.running(7), 2);
    ::kill(pid_t(a), SIGKILL);
    for (int i = 0; i < 100 && running.running(7) != 1; ++i)
        QThread::msleep(20);
    EXPECT_EQ(running.running(7), 1);
    running.started(running.reserve(7, 2, 3), 0x7ffffff0);  // a program that has already ended
    EXPECT_EQ(running.running(7), 1);
    ::kill(pid_t(b), SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Engines, ExportsDbTest, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL),
                         testenv::engineLabel);

}  // namespace
