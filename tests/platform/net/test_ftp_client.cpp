// The update downloads' FTP client against a test FTP server that can cut a transfer,
// and against the exports FTP server.
#include "platform/net/ftp_client.h"
#include "platform/net/ftp_server.h"
#include "support/fake_ftp.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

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

TEST(FtpAddress, ReadsUserPasswordHostAndFolder)
{
    const struct {
        const char* url;
        const char* user;
        const char* password;
        const char* host;
        const char* folder;
    } cases[] = {
        {"ftp://upd:s3cret@ftp.example:2121/updates/zuvo", "upd", "s3cret", "ftp.example:2121", "updates/zuvo/"},
        {"ftp://ftp.example", "anonymous", "", "ftp.example", ""},
        {"ftp://ftp.example/", "anonymous", "", "ftp.example", ""},
        {"ftp://only@host/a/", "only", "", "host", "a/"},
        {"ftp://u:p@ss@host/x", "u", "p@ss", "host", "x/"},
    };
    for (const auto& c : cases) {
        const FtpAddress a = FtpAddress::parse(QString::fromUtf8(c.url));
        EXPECT_EQ(a.user, c.user) << c.url;
        EXPECT_EQ(a.password, c.password) << c.url;
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.folder, c.folder) << c.url;
    }
}

class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(root.path() + "/updates/zuvo");
        data = randomBytes(100000);
        writeFile(root.path() + "/updates/zuvo/update.exe", data);
    }
    QTemporaryDir root;
    QByteArray data;
};

TEST_F(FtpClientTest, ConnectsLogsInAndDownloadsAWholeFile)
{
    FakeFtpServer server(root.path(), {"--user", "upd", "--password", "s3cret"});
    FtpClient client;
    ASSERT_EQ(client.connectByUrl(server.url("upd:s3cret", "updates/zuvo")), FtpClient::kOk);
    QByteArray got;
    EXPECT_EQ(client.downloadFile(3, 10, "update.exe", got), FtpClient::kOk);
    EXPECT_EQ(got, data);
    // The folder was entered piece by piece.
    const QStringList commands = server.commands();
    EXPECT_TRUE(commands.contains("CWD updates")) << commands.join(" | ").toStdString();
    EXPECT_TRUE(commands.contains("CWD zuvo"));
}

TEST_F(FtpClientTest, RefusalsAreProtocolErrorsAndAnUnreachableServerRaises)
{
    FakeFtpServer server(root.path(), {"--user", "upd", "--password", "s3cret"});
    FtpClient client;
    client.setTimeoutMs(3000);
    EXPECT_EQ(client.connectByUrl(server.url("upd:wrong-pass", "updates")), FtpClient::kProtocolError);
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.lastError().contains("wrong-pass"));
    EXPECT_EQ(client.connectByUrl(server.url("upd:s3cret", "no/such")), FtpClient::kProtocolError);
    QByteArray got;
    EXPECT_EQ(client.downloadFile(3, 10, "update.exe", got), FtpClient::kNotConnected);
    ASSERT_EQ(client.connectByUrl(server.url("upd:s3cret", "updates/zuvo")), FtpClient::kOk);
    EXPECT_EQ(client.downloadFile(3, 10, "missing.exe", got), FtpClient::kProtocolError);

    // A port nobody listens on.
    const quint16 closed = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }();
    EXPECT_THROW(client.connectByUrl(QStringLiteral("ftp://127.0.0.1:%1/").arg(closed)), EFtpError);
}

TEST_F(FtpClientTest, ACutDownloadGoesOnWhereItStopped)
{
    FakeFtpServer server(root.path(), {"--user", "upd", "--password", "s3cret", "--cut", "update.exe:50000"});
    FtpClient client;
    ASSERT_EQ(client.connectByUrl(server.url("upd:s3cret", "updates/zuvo")), FtpClient::kOk);
    QByteArray got;
    EXPECT_EQ(client.downloadFile(3, 10, "update.exe", got), FtpClient::kOk);
    EXPECT_EQ(got, data);
    const QStringList commands = server.commands();
    EXPECT_EQ(commands.filter("RETR update.exe").size(), 2);
    EXPECT_TRUE(commands.contains("REST 50000")) << commands.join(" | ").toStdString();
}

TEST_F(FtpClientTest, WithOneTryACutDownloadFails)
{
    FakeFtpServer server(root.path(), {"--cut", "update.exe:50000"});
    FtpClient client;
    ASSERT_EQ(client.connectByUrl(server.url("", "updates/zuvo")), FtpClient::kOk);
    QByteArray got;
    EXPECT_EQ(client.downloadFile(1, 10, "update.exe", got), FtpClient::kTransferError);
    // The next call starts afresh and gets the whole file.
    EXPECT_EQ(client.downloadFile(1, 10, "update.exe", got), FtpClient::kOk);
    EXPECT_EQ(got, data);
}

TEST_F(FtpClientTest, AServerWithoutRestSendsTheWholeFileAgain)
{
    FakeFtpServer server(root.path(), {"--cut", "update.exe:50000", "--no-rest"});
    FtpClient client;
    ASSERT_EQ(client.connectByUrl(server.url("", "updates/zuvo")), FtpClient::kOk);
    QByteArray got;
    EXPECT_EQ(client.downloadFile(4, 10, "update.exe", got), FtpClient::kOk);
    EXPECT_EQ(got, data);
}

TEST_F(FtpClientTest, AFileLargerThanTheLimitIsNotTaken)
{
    FakeFtpServer server(root.path());
    FtpClient client;
    client.setMaxFileSize(1000);
    ASSERT_EQ(client.connectByUrl(server.url("", "updates/zuvo")), FtpClient::kOk);
    QByteArray got;
    EXPECT_EQ(client.downloadFile(2, 10, "update.exe", got), FtpClient::kTransferError);
    EXPECT_LE(got.size(), 1000);
}

TEST_F(FtpClientTest, DownloadsFromTheExportsFtpServer)
{
    FtpServer exports(root.path());
    ASSERT_TRUE(exports.start(0, QHostAddress::LocalHost)) << exports.errorString().toStdString();
    FtpClient client;
    ASSERT_EQ(client.connectByUrl(QStringLiteral("ftp://127.0.0.1:%1/updates/zuvo").arg(exports.port())),
              FtpClient::kOk);
    QByteArray got;
    EXPECT_EQ(client.downloadFile(1, 10, "update.exe", got), FtpClient::kOk);
    EXPECT_EQ(got, data);
}

}  // namespace
