// The debug log file, byte for byte.
#include "core/process/debug_log.h"
#include "core/process/globals.h"
#include "core/sql/query_trace.h"
#include "platform/replace_text.h"
#include "core/process/settings.h"
#include "platform/clock.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/datetime.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here; tests that care about the difference ask QFile::exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT macros return from the enclosing function, which must be void, so a failure here ends
// only this helper and the calling test carries on. Truncating first and then resizing gives
// exactly the wanted size whatever was there before.
void writeBytes(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.resize(size));
}

class DebugLogTest : public ::testing::Test {
protected:
    // Each test starts with the log switched on, a limit of 1000 kilobytes and the clock standing
    // at 09:07:03, which makes the time in front of an entry predictable.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        path = home.path() + QStringLiteral("/log.txt");
        log.setSettings({QStringLiteral("Да"), path, 1000});
        Clock::setFixed(EncodeDateTime(2024, 3, 5, 9, 7, 3, 0));
    }
    // The clock is set through static calls, so without this the fixed time would leak into the
    // tests that run afterwards.
    void TearDown() override { Clock::reset(); }

    // Members are destroyed in reverse order: the log goes first and the temporary folder last, so
    // the folder is removed only when the log is gone.
    QTemporaryDir home;
    QString path;
    DebugLog log;
};

}  // namespace

TEST_F(DebugLogTest, EntriesOfBothModesAndTheEmptyEntry)
{
    // Mode 0 puts the time and a space before the text, mode 1 writes the text alone. The two
    // empty entries together add four line ends and no time, not even in mode 0.
    log.write(QStringLiteral("Подключение..."), 0);
    log.write(QStringLiteral("SELECT 1;"), 1);
    log.write(QString(), 0);
    log.write(QString(), 1);
    EXPECT_EQ(readAll(path), QStringLiteral("09:07:03 Подключение...\r\nSELECT 1;\r\n\r\n\r\n\r\n\r\n").toUtf8());
}

TEST_F(DebugLogTest, OnlyTheExactSwitchTextTurnsTheLogOn)
{
    // The switch is compared exactly: lower case, a trailing space or another word leaves the log
    // off. A switched-off log must not even create the file, which is why its existence is checked
    // and not its content.
    for (const char* off : {"да", "Нет", "", "Да ", "1"}) {
        log.setSettings({QString::fromUtf8(off), path, 1000});
        log.write(QStringLiteral("x"), 0);
        EXPECT_FALSE(QFile::exists(path)) << off;
    }
    log.setSettings({QStringLiteral("Да"), path, 1000});
    log.write(QStringLiteral("x"), 1);
    EXPECT_EQ(readAll(path), QByteArray("x\r\n"));
}

TEST_F(DebugLogTest, LongEntryIsCutTo10240CharactersWithoutItsLineEnd)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QChar(u'а' + i % 32);
    // The limit counts characters, not bytes: these Cyrillic letters take two bytes each in UTF-8.
    // The time and its space use 9 of the 10240 characters, so 10231 letters of the text remain
    // and the CRLF falls away with the rest.
    log.write(text, 0);
    const QString written = QString::fromUtf8(readAll(path));
    ASSERT_EQ(written.size(), 10240);
    EXPECT_EQ(written, QStringLiteral("09:07:03 ") + text.left(10240 - 9));

    QFile::remove(path);
    // 10238 characters and the two of the line end make 10240, so nothing is cut.
    const QString exact(10238, QLatin1Char('x'));  // with CRLF exactly at the limit
    log.write(exact, 1);
    EXPECT_EQ(readAll(path), exact.toUtf8() + "\r\n");
}

TEST_F(DebugLogTest, FileIsEmptiedOnlyWhenItsWholeKilobytesExceedTheLimit)
{
    // 1024999 / 1024 is about 1000.97, which counts as 1000 and does not exceed the limit of 1000.
    // The entry is appended and adds three bytes: the letter and CRLF.
    writeBytes(path, 1024999);  // 1000 whole kilobytes: kept
    log.write(QStringLiteral("a"), 1);
    EXPECT_EQ(QFileInfo(path).size(), 1024999 + 3);

    // 1001 * 1024 = 1025024 is the first size over the limit. The size is judged before the entry
    // is written, so the new entry survives as the only content.
    writeBytes(path, 1025024);  // 1001 kilobytes: emptied first
    log.write(QStringLiteral("b"), 1);
    EXPECT_EQ(readAll(path), QByteArray("b\r\n"));
}

TEST_F(DebugLogTest, RelativePathLiesBelowTheHomeFolderAndFailuresAreSilent)
{
    // The home folder is a process-wide setting, so the old one is kept and put back once the two
    // path checks are done.
    const QString oldHome = GetExeDir();
    setExeDir(home.path());
    log.setSettings({QStringLiteral("Да"), QStringLiteral("server.log"), 1000});
    log.write(QStringLiteral("here"), 1);
    EXPECT_EQ(readAll(home.path() + QStringLiteral("/server.log")), QByteArray("here\r\n"));
    // The Windows default names its file in the home folder.
    log.setSettings({QStringLiteral("Да"), QStringLiteral("c:\\applications\\servers\\zuvo\\кем_зуво.txt"), 1000});
    log.write(QStringLiteral("there"), 1);
    EXPECT_EQ(readAll(home.path() + QStringLiteral("/кем_зуво.txt")), QByteArray("there\r\n"));
    setExeDir(oldHome);

    // Missing folders are not created. The entry is simply lost, and the caller sees no exception.
    log.setSettings({QStringLiteral("Да"), home.path() + QStringLiteral("/missing/dir/log.txt"), 1000});
    EXPECT_NO_THROW(log.write(QStringLiteral("lost"), 0));
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/missing/dir/log.txt")));
}

TEST_F(DebugLogTest, WritersOfManyThreadsNeverMixTheirEntries)
{
    // All threads share the fixture's one log. The 1600 entries take about 30 bytes each, some 50
    // kilobytes in all, so the size limit never empties the file during the run.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i)
                log.write(QStringLiteral("поток %1 запись %2").arg(t).arg(i), 1);
        });
    }
    for (auto& th : threads)
        th.join();
    const QList<QByteArray> lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 8 * 200 + 1);  // the last line end leaves an empty tail
    // Splitting at the line feed leaves the carriage return on each line. The anchors at both ends
    // make a line with parts of two entries fail to match.
    const QRegularExpression line(QStringLiteral("^поток (\\d) запись (\\d+)\\r$"));
    std::vector<int> next(8, 0);
    for (int i = 0; i < 8 * 200; ++i) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        // Each thread's entries follow one another in the order it wrote them.
        const int t = m.captured(1).toInt();
        // next[t] holds the number expected from thread t. The threads may interleave in any way,
        // but each one's numbers must run 0, 1, 2 and so on without gaps or repeats.
        EXPECT_EQ(m.captured(2).toInt(), next[size_t(t)]++) << lines[i].toStdString();
    }
}

TEST_F(DebugLogTest, EntriesDoNotWaitForTheOnlineLock)
{
    // A session holding the process-wide lock (a login's clean-up transaction) does not
    // hold up the entries of the others.
    std::promise<void> held, release;
    std::thread holder([&] {
        std::lock_guard lock(csOnline());
        held.set_value();
        release.get_future().wait();
    });
    // The entry may start only when the lock is surely held; otherwise it could finish before the
    // lock was taken and the test would prove nothing.
    held.get_future().wait();
    auto written = std::async(std::launch::async, [this] { log.write(QStringLiteral("вход"), 1); });
    // The time limit turns an entry stuck on the lock into a failed check instead of a test that
    // hangs.
    const bool done = written.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The lock is released before the result is checked, so a stuck entry can still finish. The
    // future from std::async waits for its task when destroyed and would otherwise block forever.
    release.set_value();
    holder.join();
    EXPECT_TRUE(done) << "the entry waited for csOnline";
    EXPECT_EQ(readAll(path), QStringLiteral("вход\r\n").toUtf8());
}

TEST_F(DebugLogTest, FileRemovedOrReplacedIsOpenedAnew)
{
    log.write(QStringLiteral("a"), 1);
    ASSERT_TRUE(QFile::remove(path));
    // An entry sent through a handle kept from before the removal would end up in the deleted
    // file, and the path would show nothing.
    log.write(QStringLiteral("b"), 1);
    EXPECT_EQ(readAll(path), QByteArray("b\r\n"));
    // Renamed away and replaced by another file: the entries go to the new one.
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".1")));
    // Here a file does exist under the path, so checking for existence alone would not reveal that
    // it is a different one.
    writeBytes(path, 0);
    log.write(QStringLiteral("c"), 1);
    EXPECT_EQ(readAll(path), QByteArray("c\r\n"));
    EXPECT_EQ(readAll(path + QStringLiteral(".1")), QByteArray("b\r\n"));
    // Switched off and on again, and to another file.
    log.setSettings({QStringLiteral("Нет"), path, 1000});
    log.write(QStringLiteral("off"), 1);
    const QString other = home.path() + QStringLiteral("/other.txt");
    log.setSettings({QStringLiteral("Да"), other, 1000});
    log.write(QStringLiteral("d"), 1);
    // The first file has gained neither the entry written while the log was off nor the one meant
    // for the other file.
    EXPECT_EQ(readAll(path), QByteArray("c\r\n"));
    EXPECT_EQ(readAll(other), QByteArray("d\r\n"));
}

TEST_F(DebugLogTest, ServerLogIsWhatWriteDebugLogWrites)
{
    // This log is shared by the whole process, so its settings are saved and put back. The
    // fixture's own log is not used here, only its path and fixed clock.
    const DebugLogSettings before = ServerDebugLog().settings();
    ServerDebugLog().setSettings({QStringLiteral("Да"), path, 1000});
    // Without a second argument the entry is written in mode 0, with the time.
    WriteDebugLog(QStringLiteral("шаг..."));
    WriteDebugLog(QStringLiteral("шаг...ok"), 1);
    ServerDebugLog().setSettings(before);
    WriteDebugLog(QStringLiteral("not written"));
    EXPECT_EQ(readAll(path), QStringLiteral("09:07:03 шаг...\r\nшаг...ok\r\n").toUtf8());
}

TEST(ReplaceAllText, SearchesAgainFromTheStartAndAlwaysEnds)
{
    struct Case {
        const char* oldText;
        const char* newText;
        const char* s;
        const char* expected;
    } cases[] = {
        {"TEMPO.IL_JULY", "SESSION.X", "SELECT * FROM TEMPO.IL_JULY, TEMPO.IL_JULY",
         "SELECT * FROM SESSION.X, SESSION.X"},
        {"aa", "a", "aaaa", "a"},  // replacements made anew are replaced too
        {"  ", " ", "a      b", "a b"},
        {"ab", "ba", "aab", "baa"},
        {"a", "ba", "aa", "baba"},  // New holds Old: each original one once
        {"x", "xx", "x-x", "xx-xx"},
        {"", "z", "abc", "abc"},
        {"q", "", "", ""},
    };
    // "aaaa" shrinks through "aaa" and "aa" to "a", because the search restarts after each
    // replacement. Where the new text contains the old one this would never end, so "aa" with "a"
    // to "ba" gives "baba", each original letter replaced once. An empty search text changes
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAllText(QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText), QString::fromUtf8(c.s)),
                  QString::fromUtf8(c.expected))
            << c.s;
}

TEST(TraceQuery, ValuesAreFilledInByTypeInParameterOrder)
{
    const TDateTime date = EncodeDate(2024, 3, 5);
    const QString sql =
        QStringLiteral("  SELECT * FROM IPI0.I_ZUVO WHERE NAME = :name AND I_ZUVO = :ID AND OLD = :ID_OLD\r\n"
                       "AND K = :k AND D = :d AND X = :x AND N = :n AND U = :u  ");
    // Names match regardless of case and are replaced as plain text, one parameter after another,
    // so the order counts: :ID also hits the start of :ID_OLD and leaves "42_OLD", and ID_OLD then
    // finds nothing to replace.
    const std::vector<TraceParam> params = {
        {QStringLiteral("NAME"), ftWideString, Variant(QStringLiteral("Мост"))},
        {QStringLiteral("id"), ftInteger, Variant(42)},
        {QStringLiteral("ID_OLD"), ftInteger, Variant(7)},  // its text was already taken by :ID
        {QStringLiteral("K"), ftFloat, Variant(2.5)},
        {QStringLiteral("D"), ftDate, Variant::fromDate(date)},
        {QStringLiteral("X"), ftLargeint, Variant(int64_t(5000000000))},
        {QStringLiteral("N"), ftInteger, Variant::null()},
        {QStringLiteral("U"), ftString, Variant()},
    };
    // Outer spaces are trimmed and a semicolon is added. Strings and dates are quoted, the
    // fraction gets a comma, and both a null and an unset value become null.
    EXPECT_EQ(TraceQueryText(sql, params, QStringLiteral("yyyy-mm-dd")),
              QStringLiteral("SELECT * FROM IPI0.I_ZUVO WHERE NAME = 'Мост' AND I_ZUVO = 42 AND OLD = 42_OLD\r\n"
                             "AND K = 2,5 AND D = '2024-03-05' AND X = 5000000000 AND N = null AND U = null;"));
    // A statement that already ends in a semicolon does not get a second one.
    EXPECT_EQ(TraceQueryText(QStringLiteral("DELETE FROM T;"), {}, QStringLiteral("yyyy-mm-dd")),
              QStringLiteral("DELETE FROM T;"));
}

TEST_F(DebugLogTest, TraceIsWrittenInMode1WithTheQueryName)
{
    const DebugLogSettings before = ServerDebugLog().settings();
    ServerDebugLog().setSettings({QStringLiteral("Да"), path, 1000});
    TraceQueryParams(QStringLiteral("QueryPS"), QStringLiteral("SELECT :A FROM T"),
                     {{QStringLiteral("A"), ftInteger, Variant(1)}}, QStringLiteral("yyyy-mm-dd"));
    ServerDebugLog().setSettings(before);
    // No time stands in front although the clock is fixed, which shows that the trace uses mode 1.
    EXPECT_EQ(readAll(path), QByteArray("QueryPS: \r\nSELECT 1 FROM T;\r\n"));
}

TEST_F(DebugLogTest, QueryIsTracedWithItsNameSqlAndParameters)
{
    const DebugLogSettings before = ServerDebugLog().settings();
    ServerDebugLog().setSettings({QStringLiteral("Да"), path, 1000});
    Connection connection;  // the trace needs no open database
    Query query(connection);
    query.setName(QStringLiteral("QueryZuvo"));
    query.sql() << QStringLiteral("SELECT NAME FROM IPI0.I_ZUVO")
                << QStringLiteral("WHERE I_ZUVO = :I_ZUVO AND NAME = :NAME");
    query.paramByName(QStringLiteral("I_ZUVO")).setDataType(ftInteger).setValue(Variant(17));
    query.paramByName(QStringLiteral("NAME")).setDataType(ftString).setValue(Variant(QStringLiteral("Мост")));
    // This overload takes the name, the SQL lines and the parameters from the query itself. The
    // lines are joined with CRLF, and the semicolon directly follows the last one.
    TraceQueryParams(query, QStringLiteral("yyyy-mm-dd"));
    ServerDebugLog().setSettings(before);
    EXPECT_EQ(readAll(path),
              QStringLiteral("QueryZuvo: \r\nSELECT NAME FROM IPI0.I_ZUVO\r\nWHERE I_ZUVO = 17 AND NAME = 'Мост';\r\n")
                  .toUtf8());
}
