// The server window's model: value lists loaded, normalised and saved as kem3.ini
// expects; the registry flags; the version file of updates; creation and closing.
#include "core/process/debug_log.h"
#include "core/process/log_operations.h"
#include "core/process/server_window_model.h"
#include "core/process/settings.h"
#include "core/process/version_file.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/inifile.h"
#include "platform/net/ftp_server.h"
#include "platform/paths.h"
#include "support/fake_line_service.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <utility>

using zuvo_test::FakeLineService;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

class ServerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        setExeDir(home.path());
        ini = home.path() + QStringLiteral("/kem3.ini");
        registry = home.path() + QStringLiteral("/zuvorecord.ini");
    }
    void TearDown() override { setExeDir(QString()); }

    ServerWindowModel::Options options(std::optional<UpdateServiceEndpoint> updates = std::nullopt)
    {
        ServerWindowModel::Options o;
        o.settingsFileName = ini;
        o.registryFileName = registry;
        o.homeDir = home.path() + QLatin1Char('/');
        o.debugLog = &log;
        o.updateService = updates;
        o.startFtpServer = false;
        return o;
    }
    // A window whose exports server listens on the port its settings name, and that
    // port. A free port is only known free when it is probed: on a busy machine another
    // program's connection may take it before the window binds it, so a few are tried.
    std::pair<std::unique_ptr<ServerWindowModel>, quint16> windowServingExports()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const quint16 port = zuvo_test::closedPort();
            IniFile(ini).writeInteger(QStringLiteral("Connection"), QStringLiteral("ExportsFtpPort"), port);
            auto o = options();
            o.startFtpServer = true;
            auto window = std::make_unique<ServerWindowModel>(o);
            window->create();
            if (window->exportsServer())
                return {std::move(window), port};
            window->close();
        }
        return {nullptr, 0};
    }

    QString iniValue(const char* section, const char* key)
    {
        return IniFile(ini).readString(QString::fromLatin1(section), QString::fromLatin1(key),
                                       QStringLiteral("<none>"));
    }

    QTemporaryDir home;
    QString ini;
    QString registry;
    DebugLog log;
};

}  // namespace

TEST_F(ServerWindowTest, MissingFileShowsEveryWindowDefault)
{
    ServerWindowModel window(options());
    window.create();
    ServerSettingsModel& s = window.settings();
    EXPECT_FALSE(window.localMode());
    EXPECT_EQ(s.value(Setting::DatabaseName), QStringLiteral("*"));
    EXPECT_EQ(s.value(Setting::ConnectionLogin), QStringLiteral("*"));
    EXPECT_EQ(s.value(Setting::ConnectionPassword), QStringLiteral("*"));
    EXPECT_EQ(s.value(Setting::Provider), QStringLiteral("IBM"));
    EXPECT_EQ(s.value(Setting::Datasource), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.value(Setting::AuthWindows), QStringLiteral("База данных"));
    EXPECT_EQ(s.value(Setting::PelnoIP), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.value(Setting::GrivonServerIP), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.value(Setting::UpdatesKmr), s.value(Setting::Updates));
    EXPECT_EQ(s.value(Setting::UpdatesSARV), s.value(Setting::Updates));
    EXPECT_EQ(s.value(Setting::UpdatePeriod), QStringLiteral("30"));
    EXPECT_EQ(s.value(Setting::ClientUpdateMode), QStringLiteral("При каждом подключении"));
    EXPECT_EQ(s.value(Setting::ChangeLog), QStringLiteral("Нет"));
    EXPECT_EQ(s.value(Setting::DebugLogOperate), QStringLiteral("Нет"));
    EXPECT_EQ(s.value(Setting::DebugLogMaxLines), QStringLiteral("1000"));
    EXPECT_EQ(s.maxLogSize(), 1000);
    // Written at every load.
    EXPECT_EQ(iniValue("Connection", "UpdatePeriodUnits"), QStringLiteral("0"));
    EXPECT_EQ(iniValue("ServerOptions", "Version"), QStringLiteral("3,451"));
    EXPECT_EQ(iniValue("ServerOptions", "PathTo"), home.path() + QLatin1Char('/'));
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/DATA/version.txt")));
    // The file may come to hold a password: created readable by its owner only.
    EXPECT_EQ(QFile(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(window.versionPanelText(), QStringLiteral("Версия 3,451"));
    EXPECT_EQ(window.caption(), QStringLiteral("Автоматизированная система КЕМ ЗУВО"));
}

TEST_F(ServerWindowTest, FirstLoadNormalisesTheRowsAndTheNextSaveWritesThem)
{
    struct Case {
        Setting id;
        const char* section;
        const char* key;
        const char* inFile;
        const char* shown;
    } cases[] = {
        {Setting::Provider, "Database", "Provider", "0", "Microsoft"},
        {Setting::Provider, "Database", "Provider", "DB2", "IBM"},
        {Setting::AuthWindows, "Connection", "AuthWindows", "1", "Операционная система"},
        {Setting::AuthWindows, "Connection", "AuthWindows", "Windows", "База данных"},
        {Setting::UpdatePeriod, "Connection", "UpdatePeriod", "10", "30"},
        {Setting::UpdatePeriod, "Connection", "UpdatePeriod", "11", "11"},
        {Setting::UpdatePeriod, "Connection", "UpdatePeriod", "abc", "30"},
        {Setting::ClientUpdateMode, "ClientUpdates", "UpdatePeriod", "1", "Раз в сутки"},
        {Setting::ClientUpdateMode, "ClientUpdates", "UpdatePeriod", "2", "Не проверять"},
        {Setting::ClientUpdateMode, "ClientUpdates", "UpdatePeriod", "7", "При каждом подключении"},
        {Setting::ChangeLog, "Database", "ChangeLog", "1", "Да"},
        {Setting::ChangeLog, "Database", "ChangeLog", "да", "Нет"},
        {Setting::DebugLogOperate, "DebugLog", "Operate", "1", "Да"},
        {Setting::DebugLogOperate, "DebugLog", "Operate", "Нет", "Нет"},
    };
    for (const Case& c : cases) {
        QFile::remove(ini);
        IniFile(ini).writeString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                 QString::fromUtf8(c.inFile));
        ServerWindowModel window(options());
        window.create();
        EXPECT_EQ(window.settings().value(c.id), QString::fromUtf8(c.shown)) << c.key << "=" << c.inFile;
        EXPECT_EQ(iniValue(c.section, c.key), QString::fromUtf8(c.inFile)) << "not saved before the next save";
        window.settings().save();
        EXPECT_EQ(iniValue(c.section, c.key), QString::fromUtf8(c.shown));
    }
}

TEST_F(ServerWindowTest, DatabaseAndLogRowsAreTrimmedTheOthersTakenAsRead)
{
    writeText(ini, QStringLiteral("[Connection]\r\nDatasource=\"  db-host  \"\r\nUpdates=\" ftp://u@h/d/ \"\r\n"
                                  "[PELNO]\r\nIP=\" 10.0.0.3 \"\r\n[DebugLog]\r\nMaxLines=\" 250 \"\r\n"));
    ServerWindowModel window(options());
    window.create();
    EXPECT_EQ(window.settings().value(Setting::Datasource), QStringLiteral("db-host"));
    EXPECT_EQ(window.settings().value(Setting::Updates), QStringLiteral(" ftp://u@h/d/ "));
    EXPECT_EQ(window.settings().value(Setting::UpdatesKmr), QStringLiteral(" ftp://u@h/d/ "));
    EXPECT_EQ(window.settings().value(Setting::PelnoIP), QStringLiteral(" 10.0.0.3 "));
    EXPECT_EQ(window.settings().maxLogSize(), 250);
}

TEST_F(ServerWindowTest, OutsideLocalModeTheLoginRowsAreHiddenAndNeverSaved)
{
    IniFile file(ini);
    file.writeString(QStringLiteral("Database"), QStringLiteral("Name"), QStringLiteral("PROD"));
    file.writeString(QStringLiteral("Connection"), QStringLiteral("Login"), QStringLiteral("dbuser"));
    file.writeString(QStringLiteral("Connection"), QStringLiteral("Password"), QStringLiteral("s3cret"));
    ServerWindowModel window(options());
    window.create();
    ServerSettingsModel& s = window.settings();
    EXPECT_FALSE(s.listEnabled(SettingList::Database));
    EXPECT_TRUE(s.listEnabled(SettingList::Logs));
    EXPECT_FALSE(s.setValue(Setting::DatabaseName, QStringLiteral("OTHER")));
    EXPECT_FALSE(s.setValue(Setting::Provider, QStringLiteral("Microsoft")));
    EXPECT_TRUE(s.setValue(Setting::PelnoIP, QStringLiteral("10.0.0.9")));  // saves
    window.close();
    EXPECT_EQ(iniValue("Database", "Name"), QStringLiteral("PROD"));
    EXPECT_EQ(iniValue("Connection", "Login"), QStringLiteral("dbuser"));
    EXPECT_EQ(iniValue("Connection", "Password"), QStringLiteral("s3cret"));
    EXPECT_EQ(iniValue("PELNO", "IP"), QStringLiteral("10.0.0.9"));
}

TEST_F(ServerWindowTest, InLocalModeTheLoginRowsAreShownAndSaved)
{
    IniFile(registry).writeString(QStringLiteral("ZuvoRecord"), QStringLiteral("ZuvoRecord"), QStringLiteral("1"));
    IniFile(ini).writeString(QStringLiteral("Database"), QStringLiteral("Name"), QStringLiteral("  PROD  "));
    ServerWindowModel window(options());
    window.create();
    EXPECT_TRUE(window.localMode());
    EXPECT_FALSE(window.xuqEdition());
    ServerSettingsModel& s = window.settings();
    EXPECT_EQ(s.value(Setting::DatabaseName), QStringLiteral("PROD"));
    EXPECT_EQ(s.value(Setting::ConnectionLogin), QString());
    EXPECT_TRUE(s.setValue(Setting::ConnectionPassword, QStringLiteral("n3w")));
    EXPECT_EQ(iniValue("Connection", "Password"), QStringLiteral("n3w"));
    EXPECT_EQ(iniValue("Database", "Name"), QStringLiteral("PROD"));
}

TEST_F(ServerWindowTest, SavingKeepsWhatTheUserSetAndLeavesDefaultsUnwritten)
{
    // Local mode with a file that names only the port: the window shows an empty
    // password row, the server objects read the built-in password.
    IniFile(registry).writeString(QStringLiteral("ZuvoRecord"), QStringLiteral("ZuvoRecord"), QStringLiteral("1"));
    IniFile(ini).writeString(QStringLiteral("Connection"), QStringLiteral("Port"), QStringLiteral("2211"));
    IniFile(ini).writeString(QStringLiteral("DebugLog"), QStringLiteral("MaxLines"), QStringLiteral("500"));
    const QString builtIn = Kem3Settings(ini).databasePassword();
    ASSERT_FALSE(builtIn.isEmpty());
    {
        ServerWindowModel window(options());
        window.create();
        ServerSettingsModel& s = window.settings();
        EXPECT_EQ(s.value(Setting::ConnectionPassword), QString());
        EXPECT_TRUE(s.setValue(Setting::PelnoIP, QStringLiteral("10.0.0.9")));  // saves
        window.close();                                                         // saves again
    }
    const std::pair<const char*, const char*> defaults[] = {
        {"Connection", "Password"}, {"Connection", "Login"},  {"Database", "Name"},
        {"GrivonServer", "IP"},     {"Database", "Provider"},
    };
    for (const auto& [section, key] : defaults)
        EXPECT_EQ(iniValue(section, key), QStringLiteral("<none>")) << section << "/" << key;
    EXPECT_EQ(iniValue("PELNO", "IP"), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(iniValue("Connection", "Port"), QStringLiteral("2211"));
    EXPECT_EQ(iniValue("DebugLog", "MaxLines"), QStringLiteral("500"));
    EXPECT_EQ(Kem3Settings(ini).databasePassword(), builtIn);

    // A row the user sets is written, also when it is set back to the window's default.
    ServerWindowModel window(options());
    window.create();
    EXPECT_TRUE(window.settings().setValue(Setting::ConnectionPassword, QStringLiteral("n3w")));
    EXPECT_TRUE(window.settings().setValue(Setting::ConnectionPassword, QString()));
    window.close();
    EXPECT_EQ(iniValue("Connection", "Password"), QString());
}

TEST_F(ServerWindowTest, RegistryFlags)
{
    struct Case {
        const char* local;
        const char* xuq;
        bool localMode;
        bool xuqEdition;
    } cases[] = {
        {"1", "1", true, true}, {"0", "1", false, true}, {"yes", "0", false, false}, {nullptr, nullptr, false, false}};
    for (const Case& c : cases) {
        QFile::remove(registry);
        if (c.local) {
            IniFile r(registry);
            r.writeString(QStringLiteral("ZuvoRecord"), QStringLiteral("ZuvoRecord"), QString::fromLatin1(c.local));
            r.writeString(QStringLiteral("ZuvoRecord"), QStringLiteral("IsXuqVersion"), QString::fromLatin1(c.xuq));
        }
        ServerWindowModel window(options());
        window.create();
        EXPECT_EQ(window.localMode(), c.localMode);
        EXPECT_EQ(window.xuqEdition(), c.xuqEdition);
    }
}

TEST_F(ServerWindowTest, EveryChangeSavesTheWholeFileAndTellsTheUpdateService)
{
    FakeLineService service;
    UpdateServiceEndpoint endpoint;
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = service.port();
    ServerWindowModel window(options(endpoint));
    window.create();
    EXPECT_EQ(service.connections(), 0);  // loading saves nothing

    int changes = 0;
    window.settings().setOnChanged([&] { ++changes; });
    EXPECT_TRUE(window.settings().setValue(Setting::GrivonServerIP, QStringLiteral(" 10.0.0.2 ")));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(iniValue("GrivonServer", "IP"), QStringLiteral("10.0.0.2"));  // the file trims on reading
    EXPECT_EQ(iniValue("Connection", "UpdatePeriodUnits"), QStringLiteral("0"));
    EXPECT_EQ(iniValue("DebugLog", "FileName"), QStringLiteral("<none>"));  // a default stays unwritten
    EXPECT_EQ(iniValue("Database", "Name"), QStringLiteral("<none>"));
    EXPECT_EQ(service.connections(), 1);
    const QByteArray sent = service.received();
    EXPECT_TRUE(sent.startsWith("UPD_SET_FTP\t"));
    EXPECT_TRUE(sent.endsWith(
        "UPD_SET_PERIOD\t30\r\nUPD_SET_PUNITS\t0\r\nSRV_SET_GRIVON\t10.0.0.2\r\nSRV_SET_AGO1\t127.0.0.1\r\n"))
        << sent.toStdString();
}

TEST_F(ServerWindowTest, DebugLogFollowsTheRows)
{
    Clock::setFixed(EncodeDateTime(2024, 3, 5, 9, 7, 3, 0));
    const QString logPath = home.path() + QStringLiteral("/debug.txt");
    IniFile(ini).writeString(QStringLiteral("DebugLog"), QStringLiteral("FileName"), logPath);
    IniFile(ini).writeString(QStringLiteral("DebugLog"), QStringLiteral("Operate"), QStringLiteral("1"));
    ServerWindowModel window(options());
    window.create();
    EXPECT_TRUE(log.isOn());  // "1" was normalised to "Да"
    log.write(QStringLiteral("шаг"), 0);
    window.settings().setValue(Setting::DebugLogOperate, QStringLiteral("Нет"));
    log.write(QStringLiteral("не записано"), 0);
    window.settings().setValue(Setting::DebugLogOperate, QStringLiteral("Да"));
    window.close();  // an empty line pair
    EXPECT_EQ(readAll(logPath), QStringLiteral("09:07:03 шаг\r\n\r\n\r\n").toUtf8());
    Clock::reset();
}

TEST_F(ServerWindowTest, ClientSwitchesReachTheFileAndTheWindow)
{
    ServerWindowModel window(options());
    window.create();
    Kem3Settings session(ini);
    EXPECT_FALSE(ChangeLogEnabled(session));
    SetChangeLogEnabled(session, true, &window);
    EXPECT_TRUE(ChangeLogEnabled(session));
    EXPECT_EQ(iniValue("Database", "ChangeLog"), QStringLiteral("Да"));
    EXPECT_EQ(window.settings().value(Setting::ChangeLog), QStringLiteral("Да"));

    const QString logPath = home.path() + QStringLiteral("/debug.txt");
    window.settings().setValue(Setting::DebugLogFileName, logPath);
    SetDebugLogEnabled(session, true, &window);
    EXPECT_TRUE(DebugLogEnabled(session));
    EXPECT_TRUE(log.isOn());
    log.write(QStringLiteral("x"), 1);
    EXPECT_TRUE(QFile::exists(logPath));
    DebugLogClear(session);
    EXPECT_FALSE(QFile::exists(logPath));
    EXPECT_NO_THROW(DebugLogClear(session));  // no file: nothing to do
    SetDebugLogEnabled(session, false, &window);
    EXPECT_FALSE(log.isOn());
}

TEST_F(ServerWindowTest, ClientActionLineCarriesMillisecondsAfterTheLogTime)
{
    Clock::setFixed(EncodeDateTime(2024, 3, 5, 9, 7, 3, 45));
    EXPECT_EQ(ClientActionText(QStringLiteral("Открыт паспорт")), QStringLiteral("09:07:045 КЛИЕНТ: Открыт паспорт"));
    Clock::reset();
}

TEST_F(ServerWindowTest, UserListRequestWritesTheGridBesideTheSettings)
{
    ServerWindowModel window(options());
    window.create();
    window.answerUserListRequest();
    EXPECT_EQ(window.userListFileName(), home.path() + QStringLiteral("/kzusrlst.txt"));
    EXPECT_TRUE(readAll(window.userListFileName()).startsWith(QStringLiteral("2\r\nФамилия\r\n").toUtf8()));
}

TEST_F(ServerWindowTest, ExportsServerServesTheHomeExportsFolderOnItsPort)
{
    auto [window, port] = windowServingExports();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->exportsServer()->port(), port);
    EXPECT_EQ(window->exportsServer()->rootDir(), home.path() + QStringLiteral("/exports"));
    EXPECT_EQ(window->exportsServer()->maxCommandLine(), 4096);
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/exports")).isDir());
    window->close();
    EXPECT_EQ(window->exportsServer(), nullptr);
}

TEST_F(ServerWindowTest, ExportsServerTakesItsCommandLineLimitFromTheSettings)
{
    IniFile(ini).writeInteger(QStringLiteral("Limits"), QStringLiteral("MaxFtpCommandLine"), 6000);
    auto [window, port] = windowServingExports();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->exportsServer()->maxCommandLine(), 6000);
    window->close();
}

TEST_F(ServerWindowTest, TakenFtpPortIsReportedAndTheWindowStillWorks)
{
    FakeLineService messages;
    IniFile(ini).writeString(QStringLiteral("Connection"), QStringLiteral("Messages"), QStringLiteral("127.0.0.1"));
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    IniFile(ini).writeInteger(QStringLiteral("Connection"), QStringLiteral("ExportsFtpPort"), taken.serverPort());
    auto o = options();
    o.startFtpServer = true;
    o.messageServicePort = messages.port();
    ServerWindowModel window(o);
    window.create();
    EXPECT_EQ(window.exportsServer(), nullptr);
    EXPECT_EQ(window.settings().value(Setting::Provider), QStringLiteral("IBM"));
    // The window's report, then the application's.
    const QList<QByteArray> lines = messages.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("ERROR_INFO: Ошибка сервера приложений (Версия 3,451, IP ").toUtf8()));
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("\tМетод: TServerForm.FormCreate\t\tПоследний запрос / сообщение:\t-\t").toUtf8()));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Не удалось запустить FTP-сервер экспорта на порту").toUtf8()));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ERROR_INFO: Ошибка приложения (Версия 3,451, IP ").toUtf8()));
}

TEST_F(ServerWindowTest, TheDatabaseInUseIsNamedWithoutLoginOrPassword)
{
    ServerWindowModel window(options());
    EXPECT_EQ(window.databaseLocation(), home.path() + QStringLiteral("/DATA/"));
    struct Case {
        const char* name;  // Database/Name; null: none
        const char* conninfo;
        const char* expected;
    } cases[] = {
        {nullptr, "host=db.example port=5433 user=zuvo password=s3cret", "host=db.example port=5433 dbname=NRVK9476"},
        {"PROD", "host='/tmp/pg sock' password='a b' dbname = bridges", "host=/tmp/pg sock dbname=bridges"},
        {"PROD", "port=5432 user=zuvo", "port=5432 dbname=PROD"},
        {nullptr, "postgresql://zuvo:s3cret@db.example:6543/register", "host=db.example port=6543 dbname=register"},
    };
    for (const Case& c : cases) {
        writeText(ini, QStringLiteral("[Database]\nEngine=PostgreSQL\nPgConnection=%1\n%2")
                           .arg(QString::fromUtf8(c.conninfo),
                                c.name ? QStringLiteral("Name=%1\n").arg(QString::fromUtf8(c.name)) : QString()));
        EXPECT_EQ(window.databaseLocation(), QString::fromUtf8(c.expected)) << c.conninfo;
    }
}

TEST(VersionFile, DatesAndBuildsAsTheUpdateCheckReadsThem)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/version.txt");
    struct Case {
        const char* text;
        VersionFileInfo expected;
    } cases[] = {
        {"05.03.2024\r\n17\r\n", {2024, 3, 5, 17}},
        {"05.03.2024\n17", {2024, 3, 5, 17}},
        {"05.03.2024", {2024, 3, 5, 0}},
        {"31.02.2023\r\nx", {2023, 2, 28, 0}},
        {"31.02.2024\r\n1", {2024, 2, 29, 1}},
        {"00.00.0000\r\n1", {1900, 1, 1, 1}},
        {"99.99.99999\r\n1", {9999, 12, 31, 1}},
        {"ab.cd.efgh\r\n-3", {1900, 1, 1, -3}},
        {"", {1900, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        writeText(path, QString::fromUtf8(c.text));
        const auto got = ReadVersionFile(path);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, c.expected) << c.text;
    }
    // Only the first 128 bytes count.
    writeText(path, QStringLiteral("01.01.2020\r\n") + QString(130, QLatin1Char(' ')) + QStringLiteral("\r\n5"));
    EXPECT_EQ(ReadVersionFile(path)->build, 0);
    EXPECT_FALSE(ReadVersionFile(dir.path() + QStringLiteral("/missing.txt")).has_value());
}
