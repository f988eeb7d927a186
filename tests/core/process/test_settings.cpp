// kem3.ini: defaults of both readers, normalisation, typed access of server objects,
// and the process-wide values set at start-up.
#include "core/data/data_packet.h"
#include "core/process/globals.h"
#include "core/process/locale.h"
#include "core/process/settings.h"
#include "platform/compress.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

// Each test gets its own temporary folder, deleted with the fixture, so a kem3.ini left by one
// test cannot reach another. The file does not exist until put() or one of the settings setters
// creates it, and the tests of defaults and of file creation depend on that.
class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("kem3.ini")); }
    // Replaces the whole file instead of merging into it: whatever the test wrote before is gone.
    // The QFile is closed when it leaves scope, so a reader used after put() returns sees the
    // complete text.
    void put(const QByteArray& bytes) const
    {
        QFile f(path());
        // ASSERT_TRUE returns from put() only. The calling test runs on, already marked as failed,
        // so later mismatches in it may just follow from this one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened and an empty file both give an empty array. A check that some
    // text is absent therefore passes on a missing file too; pair it with a check that needs the
    // file.
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SettingsTest, MissingFileGivesEachReadersDefaults)
{
    const IniFile ini(path());
    // Two expected texts per setting, because the default depends on who reads. In this table only
    // the login and the password differ: the window gets an empty text, while server objects get
    // the built-in value. A new setting needs a row here with both columns filled.
    const struct {
        Setting id;
        const char* window;
        const char* server;
    } cases[] = {
        {Setting::DatabaseName, "NRVK9476", "NRVK9476"},  // the window shows the name in use
        {Setting::ConnectionLogin, "", "ohc1zzmd"},
        {Setting::ConnectionPassword, "", "qem3lorbantu"},
        {Setting::Provider, "IBM", "IBM"},
        {Setting::Datasource, "127.0.0.1", "127.0.0.1"},
        {Setting::AuthWindows, "База данных", "База данных"},
        {Setting::PelnoIP, "127.0.0.1", "127.0.0.1"},
        {Setting::UpdatePeriod, "30", "30"},
        {Setting::ClientUpdateMode, "При каждом подключении", "При каждом подключении"},
        {Setting::ChangeLog, "Нет", "Нет"},
        {Setting::DebugLogOperate, "Нет", "Нет"},
        {Setting::DebugLogFileName, "c:\\applications\\servers\\zuvo\\кем_зуво.txt",
         "c:\\applications\\servers\\zuvo\\кем_зуво.txt"},
        {Setting::DebugLogMaxLines, "1000", "1000"},
        {Setting::Messages, "127.0.0.1", "127.0.0.1"},
        {Setting::Port, "211", "211"},
        {Setting::ClientUpdatesLastTime, "", ""},
        {Setting::DatabaseEngine, "SQLite", "SQLite"},
        {Setting::PgConnection, "", ""},
        {Setting::MaxDecompressedSize, "536870912", "536870912"},
        {Setting::DecompressionBudget, "536870912", "536870912"},
        {Setting::MaxDeltaSize, "16777216", "16777216"},
        {Setting::MaxMessageSize, "33554432", "33554432"},
        {Setting::MaxSessions, "200", "200"},
        {Setting::StatementTimeout, "300", "300"},
        {Setting::MaxFtpCommandLine, "4096", "4096"},
        {Setting::MaxDocumentSize, "67108864", "67108864"},
        {Setting::MaxObjectReferences, "10000", "10000"},
        {Setting::MaxTreeNodes, "3001", "3001"},
        {Setting::KeptResultBytes, "16777216", "16777216"},
        {Setting::PackThreads, "8", "8"},
        {Setting::StatementCache, "64", "64"},
        {Setting::PageCache, "65536", "65536"},
        {Setting::SqlTextCache, "2048", "2048"},
        {Setting::ExportProgram, "", ""},
        {Setting::UpdatesIndex, "SHA256SUMS", "SHA256SUMS"},
        {Setting::MaxExportStructures, "10000", "10000"},
        {Setting::UpdateAttempts, "10", "10"},
        {Setting::UpdateRetryDelay, "1000", "1000"},
        {Setting::FtpTimeout, "10000", "10000"},
        {Setting::MaxUpdateSize, "268435456", "268435456"},
        {Setting::MaxQueryRows, "100000", "100000"},
        {Setting::QelServiceUrl, "", ""},
        {Setting::QelProductionUrl, "", ""},
        {Setting::QelCaCertificates, "", ""},
        {Setting::QelTimeout, "60", "60"},
        {Setting::QelMaxResponseSize, "16777216", "16777216"},
        {Setting::SarvServerExecutable, "", ""},
        {Setting::SiblingStopTimeout, "10000", "10000"},
        {Setting::OutsideClasses, "", ""},
    };
    // Texts go through fromUtf8() because several defaults are Cyrillic. The key is printed on
    // failure, since the loop gives the same source line for every row.
    for (const auto& c : cases) {
        EXPECT_EQ(readSetting(ini, c.id, SettingReader::Window), QString::fromUtf8(c.window))
            << settingDef(c.id).key.toStdString();
        EXPECT_EQ(readSetting(ini, c.id, SettingReader::ServerObject), QString::fromUtf8(c.server))
            << settingDef(c.id).key.toStdString();
    }
    // Kept out of the table because the server object's default is not a constant: it is this
    // computer's own address, found at run time. The window still shows the fixed loopback
    // address.
    EXPECT_EQ(readSetting(ini, Setting::GrivonServerIP, SettingReader::Window), "127.0.0.1");
    EXPECT_EQ(readSetting(ini, Setting::GrivonServerIP, SettingReader::ServerObject), ownIPv4Address());

    // Updates: an ftp address with a user, a host and a folder; the two sibling
    // addresses default to it; the server list is two "host:211" entries.
    const QString updates = readSetting(ini, Setting::Updates, SettingReader::Window);
    EXPECT_TRUE(updates.startsWith("ftp://") && updates.contains('@') && updates.count('/') >= 3);
    EXPECT_EQ(readSetting(ini, Setting::UpdatesKmr, SettingReader::Window), updates);
    EXPECT_EQ(readSetting(ini, Setting::UpdatesSARV, SettingReader::ServerObject), updates);
    const QStringList servers = readSetting(ini, Setting::Servers, SettingReader::ServerObject).split(';');
    // Splitting an empty text would give one empty item, so a size of 2 also rules out an empty
    // default.
    ASSERT_EQ(servers.size(), 2);
    for (const QString& s : servers)
        EXPECT_TRUE(s.endsWith(":211")) << s.toStdString();
    // Reading every default above must leave the disk untouched: a read never creates kem3.ini.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsTest, SiblingUpdateAddressesDefaultToTheLoadedUpdatesAddress)
{
    // UpdatesKmr is left out on purpose and UpdatesSARV is given. The first must take the Updates
    // address from this file, not the built-in one, and the second must keep its own value.
    put("[Connection]\nUpdates=ftp://u@host/zuvo/\nUpdatesSARV=ftp://s@other/sarv/\n");
    const IniFile ini(path());
    EXPECT_EQ(readSetting(ini, Setting::UpdatesKmr, SettingReader::Window), "ftp://u@host/zuvo/");
    EXPECT_EQ(readSetting(ini, Setting::UpdatesSARV, SettingReader::Window), "ftp://s@other/sarv/");
    // The typed accessor has to follow the same fallback as readSetting(), so both ways of asking
    // give one address.
    EXPECT_EQ(Kem3Settings(path()).updatesKmrAddress(), "ftp://u@host/zuvo/");
}

// One row of the normalisation table: the text as it would stand in the ini file and the text that
// normaliseSetting() must return for that setting, both in UTF-8.
struct NormaliseCase {
    Setting id;
    const char* given;
    const char* expected;
};

// Settings with a fixed choice accept a digit code or the exact text, and anything else gives the
// default. Case matters for most of them: "microsoft" gives IBM and "да" gives "Нет". The engine
// is more lenient, as "postgres" and "sqlite" are both recognised.
TEST(SettingsNormalise, ValuesOnLoad)
{
    // A number outside its range is replaced by the default, not moved to the nearest limit:
    // MaxSessions 1000000 gives 200, and UpdatePeriod 10 gives 30 although 11 stays 11. Text that
    // is not a plain integer, such as "12.5", "1e6" or an empty value, gives the default as well.
    // Many rows sit one step past an upper limit, for example 86401 for StatementTimeout, so
    // changing a limit means changing its row.
    const NormaliseCase cases[] = {
        {Setting::Provider, "0", "Microsoft"},
        {Setting::Provider, "DB2", "IBM"},
        {Setting::Provider, "Microsoft", "Microsoft"},
        {Setting::Provider, "microsoft", "IBM"},
        {Setting::Provider, "IBM", "IBM"},
        {Setting::Provider, "", "IBM"},
        {Setting::AuthWindows, "1", "Операционная система"},
        {Setting::AuthWindows, "Операционная система", "Операционная система"},
        {Setting::AuthWindows, "0", "База данных"},
        {Setting::AuthWindows, "Windows", "База данных"},
        {Setting::UpdatePeriod, "10", "30"},
        {Setting::UpdatePeriod, "11", "11"},
        {Setting::UpdatePeriod, "0", "30"},
        {Setting::UpdatePeriod, "-60", "30"},
        {Setting::UpdatePeriod, "abc", "30"},
        {Setting::UpdatePeriod, "", "30"},
        {Setting::UpdatePeriod, "12.5", "30"},
        {Setting::ClientUpdateMode, "1", "Раз в сутки"},
        {Setting::ClientUpdateMode, "2", "Не проверять"},
        {Setting::ClientUpdateMode, "0", "При каждом подключении"},
        {Setting::ClientUpdateMode, "Раз в сутки", "Раз в сутки"},
        {Setting::ClientUpdateMode, "Не проверять", "Не проверять"},
        {Setting::ClientUpdateMode, "иногда", "При каждом подключении"},
        {Setting::ChangeLog, "1", "Да"},
        {Setting::ChangeLog, "Да", "Да"},
        {Setting::ChangeLog, "Нет", "Нет"},
        {Setting::ChangeLog, "0", "Нет"},
        {Setting::ChangeLog, "да", "Нет"},
        {Setting::DebugLogOperate, "1", "Да"},
        {Setting::DebugLogOperate, "yes", "Нет"},
        {Setting::DatabaseEngine, "PostgreSQL", "PostgreSQL"},
        {Setting::DatabaseEngine, "postgres", "PostgreSQL"},
        {Setting::DatabaseEngine, "sqlite", "SQLite"},
        {Setting::DatabaseEngine, "DB2", "SQLite"},
        {Setting::MaxDecompressedSize, "1048576", "1048576"},
        {Setting::MaxDecompressedSize, "0", "536870912"},
        {Setting::MaxDecompressedSize, "много", "536870912"},
        {Setting::DecompressionBudget, "-5", "536870912"},
        {Setting::MaxDeltaSize, "65536", "65536"},
        {Setting::MaxDeltaSize, "", "16777216"},
        {Setting::MaxMessageSize, "1048576", "1048576"},
        {Setting::MaxMessageSize, "1e6", "33554432"},
        {Setting::MaxSessions, "10", "10"},
        {Setting::MaxSessions, "0", "200"},
        {Setting::MaxSessions, "1000000", "200"},
        {Setting::StatementTimeout, "30", "30"},
        {Setting::StatementTimeout, "86401", "300"},
        {Setting::MaxFtpCommandLine, "8192", "8192"},
        {Setting::MaxFtpCommandLine, "0", "4096"},
        {Setting::MaxFtpCommandLine, "65537", "4096"},
        {Setting::MaxDocumentSize, "4096", "4096"},
        {Setting::MaxDocumentSize, "4294967296", "67108864"},
        {Setting::MaxObjectReferences, "50", "50"},
        {Setting::MaxObjectReferences, "1000001", "10000"},
        {Setting::MaxTreeNodes, "20", "20"},
        {Setting::MaxTreeNodes, "0", "3001"},
        {Setting::KeptResultBytes, "0", "16777216"},
        {Setting::KeptResultBytes, "1048576", "1048576"},
        {Setting::KeptResultBytes, "2147483648", "16777216"},
        {Setting::PackThreads, "1", "1"},
        {Setting::PackThreads, "16", "16"},
        {Setting::PackThreads, "0", "8"},
        {Setting::PackThreads, "257", "8"},
        {Setting::StatementCache, "8", "8"},
        {Setting::StatementCache, "0", "64"},
        {Setting::StatementCache, "10001", "64"},
        {Setting::PageCache, "1024", "1024"},
        {Setting::PageCache, "0", "65536"},
        {Setting::PageCache, "4194305", "65536"},
        {Setting::SqlTextCache, "100", "100"},
        {Setting::SqlTextCache, "-1", "2048"},
        {Setting::SqlTextCache, "1000001", "2048"},
        {Setting::MaxExportStructures, "500", "500"},
        {Setting::MaxExportStructures, "10001", "10000"},
        {Setting::UpdateAttempts, "3", "3"},
        {Setting::UpdateAttempts, "0", "10"},
        {Setting::UpdateRetryDelay, "60001", "1000"},
        {Setting::FtpTimeout, "2000", "2000"},
        {Setting::MaxUpdateSize, "2147483648", "268435456"},
        {Setting::MaxUpdateSize, "65536", "65536"},
        {Setting::MaxQueryRows, "25", "25"},
        {Setting::MaxQueryRows, "0", "100000"},
        {Setting::MaxQueryRows, "10000001", "100000"},
        {Setting::QelTimeout, "5", "5"},
        {Setting::QelTimeout, "0", "60"},
        {Setting::QelTimeout, "3601", "60"},
        {Setting::QelMaxResponseSize, "65536", "65536"},
        {Setting::QelMaxResponseSize, "1073741825", "16777216"},
        {Setting::SiblingStopTimeout, "500", "500"},
        {Setting::SiblingStopTimeout, "-1", "10000"},
        {Setting::SiblingStopTimeout, "600001", "10000"},
        {Setting::DatabaseName, " as is ", " as is "},
    };
    // The last row shows that free text passes through unchanged: the blanks around " as is "
    // survive, so normalisation must not trim every setting alike.
    for (const auto& c : cases)
        EXPECT_EQ(normaliseSetting(c.id, QString::fromUtf8(c.given)), QString::fromUtf8(c.expected))
            << settingDef(c.id).key.toStdString() << "=" << c.given;
}

// The window must show what the file holds, so that odd values stay visible to the person editing
// them, while server objects must work only with values from the accepted set.
TEST_F(SettingsTest, WindowReadsAsStoredServerObjectsReadNormalised)
{
    // UpdatePeriod appears in two sections with different meanings: under Connection it is a
    // number of minutes, under ClientUpdates a choice of mode. The values 10 and 1 would give
    // wrong results below if the sections were mixed up.
    put("[Database]\nProvider=0\nChangeLog=1\n[Connection]\nAuthWindows=1\nUpdatePeriod=10\n"
        "[ClientUpdates]\nUpdatePeriod=1\n[DebugLog]\nOperate=да\nMaxLines=много\n");
    const IniFile ini(path());
    EXPECT_EQ(readSetting(ini, Setting::Provider, SettingReader::Window), "0");
    EXPECT_EQ(readSetting(ini, Setting::ChangeLog, SettingReader::Window), "1");

    // Reads the same file as ini above, but through the typed accessors: the stored "0" that the
    // window returned as it is now counts as Microsoft.
    const Kem3Settings s(path());
    EXPECT_TRUE(s.providerIsMicrosoft());
    EXPECT_TRUE(s.authOperatingSystem());
    EXPECT_TRUE(s.changeLogEnabled());
    // "да" in lower case is not the accepted "Да", so the debug log stays off.
    EXPECT_FALSE(s.debugLogEnabled());
    // 10 minutes is too short to be accepted, so the default of 30 applies.
    EXPECT_EQ(s.updatePeriodMinutes(), 30);
    EXPECT_EQ(s.clientUpdateMode(), ClientUpdateMode::Daily);
    // "много" is not a number, so the size falls back to 1000.
    EXPECT_EQ(s.debugLogMaxKb(), 1000);

    // Every value checked next differs from the one in the first file, so an accessor that kept
    // its first result would fail. DB2 also shows an unknown provider counting as IBM.
    put("[Database]\nProvider=DB2\n[DebugLog]\nMaxLines=250\n[ClientUpdates]\nUpdatePeriod=Не проверять\n");
    EXPECT_FALSE(s.providerIsMicrosoft());  // read anew: no restart needed
    EXPECT_EQ(s.debugLogMaxKb(), 250);
    EXPECT_EQ(s.clientUpdateMode(), ClientUpdateMode::Never);
}

TEST_F(SettingsTest, SwitchesWriteTheirTextsAndKeepTheRest)
{
    // The file is laid out to meet three kinds of write: ChangeLog exists and is replaced in
    // place, DebugLog exists without Operate and gains a line, and ClientUpdates is missing and
    // has to be added.
    put("; kem3\n[Database]\nName=INFD8301\nChangeLog=Нет\n[DebugLog]\nFileName=/var/log/zuvo.txt\n");
    Kem3Settings s(path());
    s.setChangeLogEnabled(true);
    s.setDebugLogEnabled(true);
    s.setClientUpdatesLastTime("17.05.2023 10:30:00");
    // Compares the complete file, so the comment line, the untouched keys and their order must all
    // survive. A new key goes to the end of its section; a new section goes to the end of the file
    // after a blank line.
    EXPECT_EQ(QString::fromUtf8(bytes()), QStringLiteral("; kem3\n[Database]\nName=INFD8301\nChangeLog=Да\n[DebugLog]\n"
                                                         "FileName=/var/log/zuvo.txt\nOperate=Да\n\n[ClientUpdates]\n"
                                                         "LastTime=17.05.2023 10:30:00\n"));
    EXPECT_TRUE(s.changeLogEnabled());
    EXPECT_EQ(s.clientUpdatesLastTime(), "17.05.2023 10:30:00");
    s.setChangeLogEnabled(false);
    EXPECT_FALSE(s.changeLogEnabled());
}

// Defaults must reach server objects without ever being copied into the file. The mask in the
// permission check at the end leaves out the 0x0700 bits, which describe the current user, and
// compares owner, group and others: only the owner may read and write.
TEST_F(SettingsTest, BuiltInLoginIsNeverWritten)
{
    Kem3Settings s(path());
    // The file does not exist yet, so this write creates it. Without it there would be no text to
    // search and no permissions to check.
    s.setChangeLogEnabled(true);
    s.writeServerOptions();
    // The login still comes from the built-in default after two writes, which shows that leaving
    // it out of the file does not lose it.
    EXPECT_EQ(s.databaseLogin(), "ohc1zzmd");
    EXPECT_EQ(s.databasePassword(), "qem3lorbantu");
    const QByteArray file = bytes();
    EXPECT_FALSE(file.contains("ohc1zzmd"));
    EXPECT_FALSE(file.contains("qem3lorbantu"));
    EXPECT_FALSE(file.contains("NRVK9476"));
    // The file may hold the password of local mode: created for its owner only.
    EXPECT_EQ(QFileInfo(path()).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(SettingsTest, ServerOptionsAndEngine)
{
    // Must come before writeServerOptions(), which records this folder, with a slash added, as
    // ServerPathTo.
    setExeDir(dir.path());
    Kem3Settings s(path());
    s.writeServerOptions();
    EXPECT_EQ(s.read(Setting::ServerVersion), "3,451");  // the system's decimal separator
    EXPECT_EQ(s.read(Setting::ServerPathTo), dir.path() + "/");
    // Nothing has written an engine so far, so this is the default. The same object must then
    // report PostgreSQL right after the write below.
    EXPECT_EQ(s.databaseEngine(), DatabaseEngine::SQLite);
    s.write(Setting::DatabaseEngine, "PostgreSQL");
    s.write(Setting::PgConnection, "host=/tmp dbname=zuvo");
    EXPECT_EQ(s.databaseEngine(), DatabaseEngine::PostgreSQL);
    EXPECT_EQ(s.pgConnection(), "host=/tmp dbname=zuvo");
    // The folder is process-wide and outlives the fixture, whose directory is about to be deleted.
    // Clearing it keeps later tests from pointing there.
    setExeDir(QString());
}

// Paths with a drive letter or a network share keep only their file name, placed in the program's
// folder. An absolute Unix path stays as it is, a relative one is joined to the folder with its
// subfolders, and an empty path stays empty instead of turning into the folder itself.
TEST(SettingsPaths, LocalFilePath)
{
    setExeDir("/srv/zuvo");
    const struct {
        const char* configured;
        const char* expected;
    } cases[] = {
        {"c:\\applications\\servers\\zuvo\\кем_зуво.txt", "/srv/zuvo/кем_зуво.txt"},
        {"D:/logs/zuvo.txt", "/srv/zuvo/zuvo.txt"},
        {"\\\\server\\share\\log.txt", "/srv/zuvo/log.txt"},
        {"/var/log/zuvo.txt", "/var/log/zuvo.txt"},
        {"logs/zuvo.txt", "/srv/zuvo/logs/zuvo.txt"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localFilePath(QString::fromUtf8(c.configured)), QString::fromUtf8(c.expected)) << c.configured;
    setExeDir(QString());
}

TEST(SettingsTable, WindowRowsInOrder)
{
    // Rows are collected in the order of the definitions table, so moving a definition there moves
    // its row in the window. Settings whose list is None are skipped. A list without rows reads as
    // empty from the map and fails the comparison.
    std::map<SettingList, QStringList> rows;
    for (const SettingDef& d : kem3SettingDefs())
        if (d.list != SettingList::None)
            rows[d.list].append(d.caption);
    EXPECT_EQ(rows[SettingList::Database], (QStringList{"СУБД", "Имя базы данных", "Логин БД", "Пароль БД", "Провайдер",
                                                        "Адрес источника данных (MS)", "Способ аутентификации"}));
    EXPECT_EQ(rows[SettingList::Servers], (QStringList{"Сервер АГО-1", "Grivon Server"}));
    EXPECT_EQ(rows[SettingList::Updates],
              (QStringList{"Адрес для ЗУВО", "Адрес для АС Кормет", "Адрес для Сарвина",
                           "Период проверки обновлений серверов, мин", "Режим проверки обновлений клиентов"}));
    EXPECT_EQ(rows[SettingList::Logs],
              (QStringList{"Вести журнал изменений данных ЗУВО", "Вести журнал отладки ПО ЗУВО",
                           "Имя файла и путь журнала отладки", "Максимальный размер файла журнала, кб"}));
    EXPECT_TRUE(settingDef(Setting::ConnectionPassword).localModeOnly);
    EXPECT_FALSE(settingDef(Setting::Provider).localModeOnly);
    // These are the very texts normaliseSetting() returns for 0, 1 and 2. Change one without the
    // other and a picked value would fall back to the default when server objects read it.
    EXPECT_EQ(settingDef(Setting::ClientUpdateMode).pickList,
              (QStringList{"При каждом подключении", "Раз в сутки", "Не проверять"}));
}

TEST(Globals, StartUpReadsLocaleAndLimitsFromTheHomeFolder)
{
    QTemporaryDir home;
    {
        // Both files live in an inner block so that they are closed, and their contents written
        // out, before InitProcessGlobals() reads them.
        QFile f(home.filePath("localization.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[locale]\nlocale_id=2\n");
        QFile k(home.filePath("kem3.ini"));
        ASSERT_TRUE(k.open(QIODevice::WriteOnly));
        // Every limit differs from its default, for instance 1 pack thread against 8, so a limit
        // that start-up fails to load shows up below.
        k.write("[Limits]\nMaxDecompressedSize=4096\nDecompressionBudget=8192\nMaxDeltaSize=2048\nPackThreads=1\n");
    }
    // The folder comes first: the settings file name is built from it, and InitProcessGlobals()
    // finds both ini files there.
    setExeDir(home.path());
    EXPECT_EQ(SettingsFileName(), home.path() + "/kem3.ini");
    InitProcessGlobals();
    EXPECT_EQ(LocaleNumber(), 2);
    EXPECT_EQ(GetLocalizedString(ltCurrencyWord), QStringLiteral("тенге"));
    EXPECT_EQ(defaultMaxDecompressedSize(), 4096);
    EXPECT_EQ(decompressionBudget(), 8192);
    EXPECT_EQ(maxDeltaSize(), 2048);
    EXPECT_EQ(packThreads(), 1);

    // Start-up runs a second time in the same process. Missing files must put the defaults back,
    // not leave 4096 and the other values of the first run in force.
    QTemporaryDir empty;  // no files: locale 1, the built-in limit
    setExeDir(empty.path());
    InitProcessGlobals();
    EXPECT_EQ(LocaleNumber(), 1);
    EXPECT_EQ(defaultMaxDecompressedSize(), kDefaultMaxDecompressedSize);
    EXPECT_EQ(decompressionBudget(), kDefaultDecompressionBudget);
    EXPECT_EQ(maxDeltaSize(), kDefaultMaxDeltaSize);
    EXPECT_EQ(packThreads(), kDefaultPackThreads);
    // Only the folder needs clearing here. The locale and the limits are already back at their
    // defaults, because the last start-up ran on the empty folder; keep that order, or later tests
    // inherit small limits.
    setExeDir(QString());
}

// Code holding the section may call code that enters it again, so a plain mutex would not do: the
// second lock on the same thread would hang or fail.
TEST(Globals, OnlineSectionIsRecursiveAndExclusive)
{
    std::lock_guard outer(csOnline());
    {
        std::lock_guard inner(csOnline());  // the same thread enters again
        // Starts as true, so the test passes only if the other thread really ran and stored a
        // refusal.
        std::atomic<bool> otherGotIt{true};
        std::thread other([&] {
            // try_lock() and not lock(): this thread holds the section while it waits in join(),
            // so a blocking call would never return.
            otherGotIt = csOnline().try_lock();
            if (otherGotIt)
                csOnline().unlock();
        });
        // Joined while both guards are still alive, so the attempt is certain to fall within the
        // time the section is held.
        other.join();
        EXPECT_FALSE(otherGotIt.load());
    }
}

}  // namespace
