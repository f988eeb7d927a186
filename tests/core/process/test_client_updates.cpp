// Client updates and the server's own update: the due rules, the check over FTP (with
// a test FTP server) and over a folder path, the packets, the checksum index, and the
// installer of the server.
#include "core/process/client_updates.h"
#include "core/process/executable_version.h"
#include "core/process/server_update.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "support/fake_ftp.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

namespace {

using zuvo_test::FakeFtpServer;

QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    QRandomGenerator gen(n);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sha256Line(const QByteArray& data, const QString& name)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + "\n";
}

// A version resource as a Windows executable holds it: VS_VERSIONINFO with its key and
// the fixed file info of the file version a.b.c.d.
QByteArray versionResource(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint32_t signature = 0xFEEF04BD)
{
    QByteArray r;
    auto u16 = [&r](uint16_t v) { r.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](uint32_t v) {
        u16(uint16_t(v & 0xffff));
        u16(uint16_t(v >> 16));
    };
    u16(92);  // wLength
    u16(52);  // wValueLength
    u16(0);   // wType
    for (const char ch : QByteArray("VS_VERSION_INFO"))
        u16(uint16_t(ch));
    u16(0);
    u16(0);  // to the 32-bit boundary
    u32(signature);
    u32(0x00010000);
    u32((uint32_t(a) << 16) | b);
    u32((uint32_t(c) << 16) | d);
    r.append(QByteArray(36, '\0'));
    return r;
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

TEST(ClientUpdateRules, WhenACheckIsDue)
{
    const TDateTime now = EncodeDateTime(2026, 12, 5, 12, 0, 0, 0);
    const struct {
        ClientUpdateMode mode;
        const char* lastTime;
        bool due;
    } cases[] = {
        {ClientUpdateMode::EachConnection, "05.12.2026 11:59:00", true},
        {ClientUpdateMode::Never, "", false},
        {ClientUpdateMode::Never, "01.01.2000 0:00:00", false},
        {ClientUpdateMode::Daily, "05.12.2026 10:00:00", false},
        {ClientUpdateMode::Daily, "04.12.2026 12:00:00", true},
        {ClientUpdateMode::Daily, "04.12.2026 12:00:01", false},
        // Missing, unreadable and future times would keep the daily check away for good.
        {ClientUpdateMode::Daily, "", true},
        {ClientUpdateMode::Daily, "вчера", true},
        {ClientUpdateMode::Daily, "05.12.2027 10:00:00", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClientUpdateCheckDue(c.mode, QString::fromUtf8(c.lastTime), now), c.due) << c.lastTime;
}

TEST(ClientUpdateRules, KindsVersionsAndAddresses)
{
    EXPECT_EQ(ClientUpdateFilesOf(1).updateFile, "kormet.dat");
    EXPECT_EQ(ClientUpdateFilesOf(2).versionFile, "kem_sarv.ver");
    EXPECT_EQ(errorOf([] { ClientUpdateFilesOf(3); }), textOf(CoreText::UnknownClientApp).arg(3));
    EXPECT_EQ(errorOf([] { ClientUpdateFilesOf(-1); }), textOf(CoreText::UnknownClientApp).arg(-1));
    EXPECT_EQ(UpdateVersionNumber(ParseVersionFile("05.12.2026\r\n25000")), 20261205);
    EXPECT_EQ(UpdateVersionNumber(ParseVersionFile("не дата\r\n1")), 19000101);

    const struct {
        const char* text;
        double version;
    } versions[] = {{"3.452", 3.452}, {" 3.5000\r\n", 3.5}, {"3.45", 0}, {"abcdef", 0}, {"", 0}};
    for (const auto& v : versions)
        EXPECT_DOUBLE_EQ(ParseUpdateVersion(v.text), v.version) << v.text;

    EXPECT_EQ(AddressForLog("ftp://upd:s3cret@host:21/a/b"), "ftp://upd:***@host:21/a/b");
    EXPECT_EQ(AddressForLog("ftp://u:p@ss@host"), "ftp://u:***@host");
    EXPECT_EQ(AddressForLog("ftp://upd@host/a"), "ftp://upd@host/a");
    EXPECT_EQ(AddressForLog("/srv/updates"), "/srv/updates");
}

TEST(ClientUpdateRules, TheIndexNamesFilesWithTheirChecksums)
{
    const QByteArray data = "update";
    const QByteArray index = "# comment\n" + sha256Line("other", "b.exe") + sha256Line(data, "a.exe");
    EXPECT_NO_THROW(VerifyUpdate(data, "a.exe", index, "SHA256SUMS"));
    EXPECT_EQ(errorOf([&] { VerifyUpdate("changed", "a.exe", index, "SHA256SUMS"); }),
              textOf(CoreText::UpdateChecksumMismatch).arg("a.exe", "SHA256SUMS"));
    EXPECT_EQ(errorOf([&] { VerifyUpdate(data, "c.exe", index, "SHA256SUMS"); }),
              textOf(CoreText::UpdateNotInIndex).arg("c.exe", "SHA256SUMS"));
    // sha256sum's binary mark.
    EXPECT_TRUE(IndexedSha256(QByteArray(64, 'a') + " *x.dat", "x.dat").has_value());
}

// A server home with its settings, an update folder and a log of what was logged.
class ClientUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        homeDir = home.path() + "/";
        updates = folder.path() + "/zuvo";
        QDir().mkpath(updates);
        QDir().mkpath(homeDir + "TEMP");
        settings = std::make_unique<Kem3Settings>(homeDir + "kem3.ini");
        settings->ini().writeString("Limits", "UpdateRetryDelay", "10");
        settings->write(Setting::ServerVersion, "3,451");
        update = randomBytes(25000);
        putUpdate("05.12.2026\r\n25000", update);
    }
    void TearDown() override { Clock::reset(); }

    // The client update of kind 0 in the folder, with a correct index.
    void putUpdate(const QByteArray& version, const QByteArray& data, const QByteArray& extraIndex = {})
    {
        writeFile(updates + "/version", version);
        writeFile(updates + "/KemZuvo3_client_update.exe", data);
        writeFile(updates + "/SHA256SUMS", sha256Line(data, "KemZuvo3_client_update.exe") + extraIndex);
    }
    ClientUpdates updatesFor(const QString& address)
    {
        settings->write(Setting::Updates, address);
        return ClientUpdates(*settings, {.homeDir = homeDir,
                                         .tempDir = homeDir + "TEMP/",
                                         .serverLogFile = homeDir + "zuvo_updsrv.log",
                                         .log = [this](const QString& t) { logged << t; },
                                         .closeServer = [this] { ++closed; }});
    }
    // Every packet from 0 on, as a client reads them.
    QByteArray readPackets(ClientUpdates& u, std::vector<int>* sizes = nullptr)
    {
        QByteArray all;
        for (int pos = 0;; pos += ClientUpdates::kPacketSize) {
            const Variant p = u.updatePacket(0, pos);
            if (p.isEmpty())
                break;
            EXPECT_EQ(p.lowBound(), 1);
            if (sizes)
                sizes->push_back(int(p.toBytes().size()));
            all += p.toBytes();
        }
        return all;
    }

    QTemporaryDir home, folder;
    QString homeDir, updates;
    std::unique_ptr<Kem3Settings> settings;
    QByteArray update;
    QStringList logged;
    int closed = 0;
};

TEST_F(ClientUpdatesTest, OverFtpTheUpdateIsFetchedCheckedAndServedInPackets)
{
    FakeFtpServer ftp(folder.path(), {"--user", "upd", "--password", "s3cret"});
    Clock::setFixed(EncodeDateTime(2026, 12, 6, 9, 30, 0, 0));
    ClientUpdates u = updatesFor(ftp.url("upd:s3cret", "zuvo"));
    EXPECT_TRUE(u.checkClientUpdate(0, 20261204));
    EXPECT_EQ(readFile(homeDir + "KemZuvo3_client_update.exe"), update);
    EXPECT_EQ(readFile(homeDir + "version"), "05.12.2026\r\n25000");
    EXPECT_EQ(settings->clientUpdatesLastTime(), "06.12.2026 9:30:00");
    EXPECT_TRUE(logged.contains(textOf(CoreText::UpdateDownloaded).arg("KemZuvo3_client_update.exe")));
    EXPECT_TRUE(logged.contains("updateVersion: 20261205"));
    for (const QString& line : logged)
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();

    EXPECT_FALSE(u.checkClientUpdate(0, 20261205));
    EXPECT_EQ(u.updateSize(0), 25000);
    std::vector<int> sizes;
    EXPECT_EQ(readPackets(u, &sizes), update);
    EXPECT_EQ(sizes, (std::vector<int>{10240, 10240, 4520}));
    EXPECT_TRUE(u.updatePacket(0, 25000).isEmpty());
    EXPECT_FALSE(errorOf([&] { u.updatePacket(0, -1); }).isEmpty());
    // The same copy is not fetched a second time.
    EXPECT_EQ(ftp.commands().filter("RETR KemZuvo3_client_update.exe").size(), 1);
}

TEST_F(ClientUpdatesTest, AnUpdateThatDoesNotMatchItsChecksumIsRefused)
{
    FakeFtpServer ftp(folder.path());
    writeFile(updates + "/SHA256SUMS", sha256Line("another file", "KemZuvo3_client_update.exe"));
    ClientUpdates u = updatesFor(ftp.url("", "zuvo"));
    EXPECT_EQ(errorOf([&] { u.checkClientUpdate(0, 20261204); }),
              textOf(CoreText::UpdateChecksumMismatch).arg("KemZuvo3_client_update.exe", "SHA256SUMS"));
    EXPECT_FALSE(QFile::exists(homeDir + "KemZuvo3_client_update.exe"));
    EXPECT_FALSE(QFile::exists(homeDir + "version"));
    EXPECT_TRUE(logged.last().startsWith(textOf(CoreText::ClientUpdateCheckError)));
    EXPECT_FALSE(errorOf([&] { u.updateSize(0); }).isEmpty());

    // Without an index nothing is taken either.
    QFile::remove(updates + "/SHA256SUMS");
    EXPECT_EQ(errorOf([&] { u.checkClientUpdate(0, 20261204); }),
              textOf(CoreText::UpdateIndexMissing).arg("SHA256SUMS"));
}

TEST_F(ClientUpdatesTest, ACutDownloadResumes)
{
    FakeFtpServer ftp(folder.path(), {"--cut", "KemZuvo3_client_update.exe:12000"});
    ClientUpdates u = updatesFor(ftp.url("", "zuvo"));
    EXPECT_TRUE(u.checkClientUpdate(0, 20261204));
    EXPECT_EQ(readFile(homeDir + "KemZuvo3_client_update.exe"), update);
    EXPECT_TRUE(ftp.commands().contains("REST 12000"));
}

TEST_F(ClientUpdatesTest, ModesDecideWhetherTheFolderIsAsked)
{
    FakeFtpServer ftp(folder.path());
    const QString address = ftp.url("", "zuvo");
    settings->write(Setting::ClientUpdateMode, textOf(CoreText::ClientUpdatesNever));
    ClientUpdates never = updatesFor(address);
    EXPECT_FALSE(never.checkClientUpdate(0, 1));
    EXPECT_TRUE(ftp.commands().isEmpty());
    EXPECT_TRUE(settings->clientUpdatesLastTime().isNull());

    // Daily: the first check (no LastTime yet) runs; an hour later the folder is not
    // asked, and the answer still comes from the copy the check left.
    settings->write(Setting::ClientUpdateMode, textOf(CoreText::ClientUpdatesDaily));
    Clock::setFixed(EncodeDateTime(2026, 12, 6, 9, 0, 0, 0));
    ClientUpdates daily = updatesFor(address);
    EXPECT_TRUE(daily.checkClientUpdate(0, 20261204));
    const int asked = int(ftp.commands().size());
    EXPECT_GT(asked, 0);
    putUpdate("07.12.2026\r\n25000", update);
    Clock::setFixed(EncodeDateTime(2026, 12, 6, 10, 0, 0, 0));
    EXPECT_TRUE(daily.checkClientUpdate(0, 20261204));
    EXPECT_FALSE(daily.checkClientUpdate(0, 20261205));
    EXPECT_EQ(int(ftp.commands().size()), asked);
    // A day later it asks again and finds the newer version.
    Clock::setFixed(EncodeDateTime(2026, 12, 7, 10, 0, 0, 0));
    EXPECT_TRUE(daily.checkClientUpdate(0, 20261205));
    EXPECT_GT(int(ftp.commands().size()), asked);
}

TEST_F(ClientUpdatesTest, AFolderPathIsReadInPlace)
{
    ClientUpdates u = updatesFor(updates);
    EXPECT_TRUE(u.checkClientUpdate(0, 20261204));
    EXPECT_FALSE(u.checkClientUpdate(0, 20261205));
    EXPECT_FALSE(QFile::exists(homeDir + "KemZuvo3_client_update.exe"));
    EXPECT_EQ(readPackets(u), update);

    writeFile(updates + "/KemZuvo3_client_update.exe", randomBytes(100));
    EXPECT_EQ(errorOf([&] { u.checkClientUpdate(0, 20261204); }),
              textOf(CoreText::UpdateChecksumMismatch).arg("KemZuvo3_client_update.exe", "SHA256SUMS"));
}

TEST_F(ClientUpdatesTest, TheDailyModeRecordsItsChecksOverAFolderToo)
{
    settings->write(Setting::ClientUpdateMode, textOf(CoreText::ClientUpdatesDaily));
    Clock::setFixed(EncodeDateTime(2026, 12, 6, 9, 0, 0, 0));
    ClientUpdates u = updatesFor(updates);
    EXPECT_TRUE(u.checkClientUpdate(0, 20261204));
    EXPECT_EQ(settings->clientUpdatesLastTime(), "06.12.2026 9:00:00");
    // Not due within the day: a damaged update is not even read, and the answer comes
    // from the version file.
    writeFile(updates + "/KemZuvo3_client_update.exe", randomBytes(100));
    Clock::setFixed(EncodeDateTime(2026, 12, 6, 20, 0, 0, 0));
    EXPECT_TRUE(u.checkClientUpdate(0, 20261204));
    Clock::setFixed(EncodeDateTime(2026, 12, 7, 9, 0, 0, 0));
    EXPECT_FALSE(errorOf([&] { u.checkClientUpdate(0, 20261204); }).isEmpty());
}

TEST_F(ClientUpdatesTest, AnUnreachableUpdateServerFailsTheCheckInTheSystemsWords)
{
    const quint16 closed = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }();
    ClientUpdates u = updatesFor(QStringLiteral("ftp://upd:s3cret@127.0.0.1:%1/zuvo").arg(closed));
    const QString error = errorOf([&] { u.checkClientUpdate(0, 20261204); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Сервер обновлений 127.0.0.1:%1 недоступен").arg(closed)))
        << error.toStdString();
    EXPECT_FALSE(error.contains("s3cret"));
    EXPECT_TRUE(settings->clientUpdatesLastTime().isNull());
}

// The server's installer: a script that writes what it was started with.
class ServerUpdateTest : public ClientUpdatesTest {
protected:
    QByteArray installer(const QString& marker)
    {
        return QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(marker).toUtf8();
    }
    void putInstaller(const QByteArray& script, const QByteArray& indexed)
    {
        writeFile(updates + "/version.ser", "3.500");
        writeFile(updates + "/KemZuvo3_server_update.exe", script);
        writeFile(updates + "/SHA256SUMS",
                  sha256Line(update, "KemZuvo3_client_update.exe") + sha256Line(indexed, "KemZuvo3_server_update.exe"));
    }
    QString waitForMarker(const QString& marker)
    {
        for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
            QThread::msleep(50);
        QThread::msleep(50);
        return QString::fromUtf8(readFile(marker)).trimmed();
    }
};

TEST_F(ServerUpdateTest, ANewerConfirmedInstallerIsStartedAndTheClientToldToWait)
{
    FakeFtpServer ftp(folder.path(), {"--user", "upd", "--password", "s3cret"});
    const QString marker = homeDir + "installed.txt";
    const QByteArray script = installer(marker);
    putInstaller(script, script);
    ClientUpdates u = updatesFor(ftp.url("upd:s3cret", "zuvo"));
    try {
        u.checkClientUpdate(0, 20261204);
        ADD_FAILURE() << "no EServerUpdatesPending";
    } catch (const EServerUpdatesPending& e) {
        EXPECT_EQ(e.message(), textOf(CoreText::ServerUpdatesPending));
    }
    EXPECT_EQ(waitForMarker(marker), "/AAUTOINSTALL");
    const QString log = QString::fromUtf8(readFile(homeDir + "zuvo_updsrv.log"));
    EXPECT_TRUE(log.contains(textOf(CoreText::UpdInstallStarted))) << log.toStdString();
    EXPECT_TRUE(log.contains(textOf(CoreText::UpdSameProcess)));
    EXPECT_TRUE(log.contains("upd:***@")) << log.toStdString();
    EXPECT_FALSE(log.contains("s3cret"));
    // Downloaded under a temporary name of the server's own folder.
    EXPECT_EQ(readFile(homeDir + "TEMP/KemZuvo3_server_update0.exe"), script);

    // InstallUpdates runs that installer, whatever folder the client names, and ends
    // the server; any other file is refused.
    QFile::remove(marker);
    EXPECT_EQ(errorOf([&] { u.installUpdates("/bin/sh"); }), textOf(CoreText::NoVerifiedServerUpdate).arg("/bin/sh"));
    EXPECT_EQ(closed, 0);
    u.installUpdates("C:\\Program Files\\Zuvo\\KemZuvo3_server_update.exe");
    EXPECT_EQ(waitForMarker(marker), "/AUTOINSTALL");
    EXPECT_EQ(closed, 1);

    // A copy changed after its check does not run.
    writeFile(homeDir + "TEMP/KemZuvo3_server_update0.exe", "#!/bin/sh\ntouch '" + marker.toUtf8() + ".bad'\n");
    EXPECT_FALSE(errorOf([&] { u.installUpdates("KemZuvo3_server_update.exe"); }).isEmpty());
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(marker + ".bad"));
    EXPECT_EQ(closed, 1);
}

TEST_F(ServerUpdateTest, AnInstallerThatDoesNotMatchIsNotStarted)
{
    FakeFtpServer ftp(folder.path());
    const QString marker = homeDir + "installed.txt";
    putInstaller(installer(marker), "something else");
    ClientUpdates u = updatesFor(ftp.url("", "zuvo"));
    EXPECT_TRUE(u.checkClientUpdate(0, 20261204));
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(homeDir + "TEMP/KemZuvo3_server_update0.exe"));
    const QString log = QString::fromUtf8(readFile(homeDir + "zuvo_updsrv.log"));
    EXPECT_TRUE(log.contains(textOf(CoreText::UpdateChecksumMismatch).arg("KemZuvo3_server_update.exe", "SHA256SUMS")))
        << log.toStdString();
}

TEST_F(ServerUpdateTest, AnUpdateNoNewerThanTheServerDownloadsNothing)
{
    const QString marker = homeDir + "installed.txt";
    putInstaller(installer(marker), installer(marker));
    writeFile(updates + "/version.ser", "3.451");
    TZuvoUpdateObject object(0, *settings, {homeDir + "zuvo_updsrv.log", homeDir + "TEMP/"});
    object.SetUpdateServerAddress(updates);
    EXPECT_FALSE(object.CheckAndDownloadUpdate());
    EXPECT_TRUE(object.log().last().endsWith(textOf(CoreText::UpdInstalledVersionIs).arg("3,451")))
        << object.log().join("\n").toStdString();

    // Ten leftovers that cannot be deleted leave no name to download to.
    FakeFtpServer ftp(folder.path());
    writeFile(updates + "/version.ser", "3.600");
    const QString temp = homeDir + "TEMP/";
    for (int n = 0; n <= 9; ++n)
        QDir().mkpath(temp + QStringLiteral("KemZuvo3_server_update%1.exe/keep").arg(n));
    TZuvoUpdateObject blocked(0, *settings, {homeDir + "zuvo_updsrv.log", temp});
    blocked.SetUpdateServerAddress(ftp.url("", "zuvo"));
    EXPECT_FALSE(blocked.CheckAndDownloadUpdate());
    EXPECT_TRUE(
        blocked.log().join("\n").contains(textOf(CoreText::UpdNoFileAccess).arg(temp + "KemZuvo3_server_update9.exe")));
}

TEST(ExecutableVersion, TheVersionResourceElseTheMarkerOfOurBuilds)
{
    const QByteArray resource = versionResource(3, 5, 0, 2);
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<FileVersionNumbers> expected;
    } cases[] = {
        {"a resource after other bytes", QByteArray(37, 'x') + resource + "tail", FileVersionNumbers{3, 5, 0, 2}},
        {"a resource at the start", resource, FileVersionNumbers{3, 5, 0, 2}},
        {"a key without the fixed info's signature", versionResource(1, 2, 3, 4, 0x12345678), std::nullopt},
        {"the first key without its signature, a second with",
         versionResource(9, 9, 9, 9, 0) + versionResource(7, 0, 1, 0), FileVersionNumbers{7, 0, 1, 0}},
        {"a resource cut short", resource.left(50), std::nullopt},
        {"no resource", QByteArray("MZ\x90\x00 just bytes", 15), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionResourceNumbers(c.bytes), c.expected) << c.what;

    QTemporaryDir dir;
    const QString path = dir.path() + "/server";
    // Across the pieces the file is read in.
    writeFile(path, QByteArray((1 << 20) - 20, '\0') + resource);
    EXPECT_EQ(ExecutableVersionNumber(path), 3050002.0);
    // A program of this platform: the version marker of our builds.
    writeFile(path, QByteArray("\x7f"
                               "ELF....") +
                        QByteArray("Zuvo") + "FileVersion:2.7.1.4" + QByteArray(1, '\0'));
    EXPECT_EQ(ExecutableVersionNumber(path), 2070104.0);
    writeFile(path, "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(ExecutableVersionNumber(path), std::nullopt);
    EXPECT_EQ(ExecutableVersionNumber(dir.path() + "/missing"), std::nullopt);
}

// The sibling Сарвино server: a program of the test that runs until it is told to end
// (a shell script carrying a version resource after its last line).
class SiblingUpdateTest : public ServerUpdateTest {
protected:
    void SetUp() override
    {
        ServerUpdateTest::SetUp();
        ASSERT_TRUE(sibling.isValid());
        executable = QFileInfo(sibling.path()).canonicalFilePath() + "/Kem_Sarv_server.exe";
        marker = sibling.path() + "/marker.txt";
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        ServerUpdateTest::TearDown();
    }
    QByteArray program(const char* name, const FileVersionNumbers& v, bool endsWhenTold = true)
    {
        return QStringLiteral("#!/bin/sh\ntrap '%1' TERM\necho %2 started >> '%3'\nwhile :; do sleep 0.05; done\n"
                              "exit 0\n")
                   .arg(endsWhenTold ? QStringLiteral("echo %1 stopped >> \"%2\"; exit 0").arg(name, marker)
                                     : QString())
                   .arg(name, marker)
                   .toUtf8() +
               versionResource(v[0], v[1], v[2], v[3]);
    }
    void runSibling(const QByteArray& bytes)
    {
        writeFile(executable, bytes);
        QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        process.start("/bin/sh", {executable});
        ASSERT_TRUE(process.waitForStarted(5000));
        for (int i = 0; i < 200 && !readFile(marker).contains("started"); ++i)
            QThread::msleep(20);
    }
    void putSiblingUpdate(const QByteArray& bytes, const char* version)
    {
        writeFile(updates + "/kem_sarv.ser", version);
        writeFile(updates + "/Kem_Sarv_server.exe", bytes);
        writeFile(updates + "/SHA256SUMS",
                  sha256Line(update, "KemZuvo3_client_update.exe") + sha256Line(bytes, "Kem_Sarv_server.exe"));
    }
    QString updateLog() { return QString::fromUtf8(readFile(homeDir + "zuvo_updsrv.log")); }

    QTemporaryDir sibling;
    QString executable, marker;
    QProcess process;
};

TEST_F(SiblingUpdateTest, ANewerSiblingServerIsStoppedAndItsExecutableReplaced)
{
    const QByteArray old = program("old", {3, 5, 0, 1});
    const QByteArray newer = program("new", {3, 5, 0, 2});
    runSibling(old);
    const QFileDevice::Permissions permissions = QFile::permissions(executable);
    putSiblingUpdate(newer, "3050002");
    settings->ini().writeString("SarvServer", "Executable", executable);
    ClientUpdates u = updatesFor(updates);

    EXPECT_EQ(errorOf([&] { u.checkClientUpdate(2, 20261204); }), textOf(CoreText::ServerUpdatesPending));
    EXPECT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(readFile(marker)), "old started\nold stopped\n");
    EXPECT_EQ(readFile(executable), newer);
    EXPECT_EQ(QFile::permissions(executable), permissions);
    const QString log = updateLog();
    for (CoreText line : {CoreText::UpdServerStopped, CoreText::UpdInstallStarted, CoreText::UpdDownloadOk})
        EXPECT_TRUE(log.contains(textOf(line))) << log.toStdString();
    EXPECT_TRUE(log.contains(textOf(CoreText::UpdServerCheck).arg(textOf(CoreText::UpdServerActive))));

    // The replaced server carries the update's version: nothing more to do, and the
    // Сарвино client is answered again.
    EXPECT_EQ(errorOf([&] { EXPECT_FALSE(u.checkClientUpdate(2, 20261204)); }), QString());
    EXPECT_EQ(updateLog().count(textOf(CoreText::UpdDownloadOk)), 0);  // the log of the second check alone
    TZuvoUpdateObject again(2, *settings, {homeDir + "zuvo_updsrv.log", homeDir + "TEMP/"});
    EXPECT_EQ(again.GetInstalledServerVersion(false), 3050002.0);
}

TEST_F(SiblingUpdateTest, WhatCannotBeToldOrStoppedIsNotReplaced)
{
    const QByteArray newer = program("new", {3, 5, 0, 2});
    putSiblingUpdate(newer, "3050002");
    auto object = [&] {
        auto o = std::make_unique<TZuvoUpdateObject>(
            2, *settings, TZuvoUpdateObject::Options{homeDir + "zuvo_updsrv.log", homeDir + "TEMP/"});
        o->SetUpdateServerAddress(updates);
        return o;
    };

    // Not registered on this computer: found and downloaded, but not installed, and
    // the Сарвино client is not held up.
    {
        auto o = object();
        EXPECT_EQ(o->GetInstalledServerVersion(false), 3.069);
        EXPECT_TRUE(o->CheckAndDownloadUpdate());
        EXPECT_FALSE(o->StopServerAndInstall());
        EXPECT_TRUE(o->log().last().endsWith(
            textOf(CoreText::UpdInstallFailed).arg(textOf(CoreText::UpdSiblingNotRegistered))));
    }
    ClientUpdates u = updatesFor(updates);
    EXPECT_EQ(errorOf([&] { u.checkClientUpdate(2, 20261204); }), QString());

    // A registered executable that carries no version is never taken for an old one.
    settings->ini().writeString("SarvServer", "Executable", executable);
    writeFile(executable, "#!/bin/sh\nexit 0\n");
    {
        auto o = object();
        EXPECT_EQ(o->GetInstalledServerVersion(false), 4294967295.0);
        EXPECT_FALSE(o->CheckAndDownloadUpdate());
    }

    // A server that does not end in its time keeps its executable.
    settings->ini().writeString("Limits", "SiblingStopTimeout", "300");
    const QByteArray stubborn = program("stubborn", {3, 5, 0, 1}, false);
    runSibling(stubborn);
    {
        auto o = object();
        EXPECT_TRUE(o->CheckAndDownloadUpdate());
        EXPECT_FALSE(o->StopServerAndInstall());
        const QString log = o->log().join('\n');
        EXPECT_TRUE(log.contains(textOf(CoreText::UpdServerStopFailed)
                                     .arg(textOf(CoreText::UpdSiblingStillRunning).arg(process.processId()).arg(300))))
            << log.toStdString();
    }
    EXPECT_EQ(readFile(executable), stubborn);
    EXPECT_EQ(process.state(), QProcess::Running);

    // An installer changed after its check is not copied.
    process.kill();
    process.waitForFinished(5000);
    {
        auto o = object();
        EXPECT_TRUE(o->CheckAndDownloadUpdate());
        writeFile(updates + "/Kem_Sarv_server.exe", "#!/bin/sh\necho replaced\n");
        EXPECT_FALSE(o->StopServerAndInstall());
        EXPECT_TRUE(o->log().last().contains(textOf(CoreText::UpdInstallerChanged).arg(o->installerPath())));
    }
    EXPECT_EQ(readFile(executable), stubborn);
}

}  // namespace
