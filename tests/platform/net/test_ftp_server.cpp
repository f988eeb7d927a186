// The exports FTP server, driven by curl (an ordinary client) and by a raw control
// connection where the exact replies matter.
#include "platform/net/ftp_server.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct CurlResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QStringList curlArgs(quint16 port, const QString& urlPath, const QStringList& extra)
{
    QStringList args{QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("30")};
    args << extra << QStringLiteral("ftp://127.0.0.1:%1/%2").arg(port).arg(urlPath);
    return args;
}

CurlResult curl(quint16 port, const QString& urlPath, const QStringList& extra = {})
{
    QProcess p;
    p.start(QStringLiteral("curl"), curlArgs(port, urlPath, extra));
    EXPECT_TRUE(p.waitForFinished(40000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// A home folder with kem3.ini beside exports/, the folder the server serves.
class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = home.path() + QStringLiteral("/exports");
        writeFile(home.path() + QStringLiteral("/kem3.ini"), "[Connection]\r\nPassword=secret\r\n");
        writeFile(root + QStringLiteral("/report.txt"), "export result\r\n");
        writeFile(root + QStringLiteral("/sub/file.mdb"), "mdb bytes");
        writeFile(root + QStringLiteral("/Отчёт.txt"), "кириллица");
        server = std::make_unique<FtpServer>(root);
        ASSERT_TRUE(server->start(0, QHostAddress::LocalHost)) << server->errorString().toStdString();
        port = server->port();
        ASSERT_NE(port, 0);
    }

    QTemporaryDir home;
    QString root;
    std::unique_ptr<FtpServer> server;
    quint16 port = 0;
};

// A blocking control connection for checking replies one by one.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket.waitForConnected(5000));
        greeting = readReply();
    }
    QString cmd(const QString& line)
    {
        socket.write(line.toUtf8() + "\r\n");
        return readReply();
    }
    QString readReply()
    {
        // A reply ends with a line "NNN text"; "NNN-" lines continue it.
        QString all;
        for (;;) {
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(5000))
                    return all + QStringLiteral("<timeout>");
            }
            const QString line = QString::fromUtf8(socket.readLine()).trimmed();
            all += all.isEmpty() ? line : QStringLiteral("\n") + line;
            if (line.size() >= 4 && line[3] == QLatin1Char(' '))
                return all;
        }
    }
    void login()
    {
        EXPECT_TRUE(cmd(QStringLiteral("USER anonymous")).startsWith(QLatin1String("331")));
        EXPECT_TRUE(cmd(QStringLiteral("PASS a@b")).startsWith(QLatin1String("230")));
    }
    QTcpSocket socket;
    QString greeting;
};

}  // namespace

TEST(FtpPaths, VirtualPathResolvesBelowTheRootAndRefusesParentParts)
{
    struct Case {
        const char* cwd;
        const char* name;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {"/", "file.mdb", "/file.mdb"},
        {"/", "/sub//file.mdb", "/sub/file.mdb"},
        {"/", "\\sub\\\\file.mdb", "/sub/file.mdb"},
        {"/", "sub/./file.mdb", "/sub/file.mdb"},
        {"/sub", "file.mdb", "/sub/file.mdb"},
        {"/sub", "/file.mdb", "/file.mdb"},
        {"/", "", "/"},
        {"/", "../kem3.ini", nullptr},
        {"/", "..\\kem3.ini", nullptr},
        {"/sub", "..", nullptr},
        {"/", "sub/../../kem3.ini", nullptr},
        {"/", "sub/..", nullptr},
        {"/", "a\tb", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = FtpServer::virtualPath(QString::fromUtf8(c.cwd), QString::fromUtf8(c.name));
        if (c.expected == nullptr)
            EXPECT_FALSE(got.has_value()) << c.name;
        else
            EXPECT_EQ(got.value_or(QStringLiteral("<refused>")), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST_F(FtpServerTest, LocalPathRefusesLinksOutOfTheFolderAndAbsoluteEscapes)
{
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/kem3.ini"), root + QStringLiteral("/secret.ini")));
    ASSERT_TRUE(QFile::link(home.path(), root + QStringLiteral("/up")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/report.txt"), root + QStringLiteral("/alias.txt")));

    EXPECT_FALSE(FtpServer::localPath(root, QStringLiteral("/secret.ini")));
    EXPECT_FALSE(FtpServer::localPath(root, QStringLiteral("/up/kem3.ini")));
    EXPECT_FALSE(FtpServer::localPath(root, QStringLiteral("/up")));
    // An absolute name is taken below the root, where no such file exists.
    EXPECT_FALSE(FtpServer::localPath(root, home.path() + QStringLiteral("/kem3.ini")));
    EXPECT_FALSE(FtpServer::localPath(root, QStringLiteral("/missing.txt")));
    EXPECT_EQ(FtpServer::localPath(root, QStringLiteral("/alias.txt")).value_or(QString()),
              root + QStringLiteral("/alias.txt"));
    EXPECT_EQ(FtpServer::localPath(root, QStringLiteral("/sub/file.mdb")).value_or(QString()),
              root + QStringLiteral("/sub/file.mdb"));
}

TEST_F(FtpServerTest, CurlDownloadsFilesByTheirNames)
{
    EXPECT_EQ(curl(port, QStringLiteral("report.txt")).out, QByteArray("export result\r\n"));
    // Leading "/" and doubled separators name the same file (sent as they are).
    const CurlResult doubled =
        curl(port, QStringLiteral("%2Fsub//file.mdb"), {QStringLiteral("--ftp-method"), QStringLiteral("nocwd")});
    EXPECT_EQ(doubled.exitCode, 0) << doubled.err.toStdString();
    EXPECT_EQ(doubled.out, QByteArray("mdb bytes"));
    // Folders are entered one by one with CWD by curl's default method.
    EXPECT_EQ(curl(port, QStringLiteral("sub/file.mdb")).out, QByteArray("mdb bytes"));
    EXPECT_EQ(curl(port, QStringLiteral("%D0%9E%D1%82%D1%87%D1%91%D1%82.txt")).out,
              QString::fromUtf8("кириллица").toUtf8());
}

TEST_F(FtpServerTest, NamesOutOfTheFolderAreRefusedAndTheServerGoesOn)
{
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/kem3.ini"), root + QStringLiteral("/secret.ini")));
    ASSERT_TRUE(QFile::link(home.path(), root + QStringLiteral("/up")));
    const QStringList nocwd{QStringLiteral("--path-as-is"), QStringLiteral("--ftp-method"), QStringLiteral("nocwd")};
    const QStringList multicwd{QStringLiteral("--path-as-is")};
    const QString absolute = QStringLiteral("%2F") + QString(home.path() + QStringLiteral("/kem3.ini")).mid(1);

    struct Case {
        QString path;
        QStringList options;
    } cases[] = {
        {QStringLiteral("../kem3.ini"), nocwd},
        {QStringLiteral("../kem3.ini"), multicwd},
        {QStringLiteral("sub/../../kem3.ini"), nocwd},
        {QStringLiteral("..%5Ckem3.ini"), nocwd},
        {absolute, nocwd},
        {QStringLiteral("secret.ini"), nocwd},
        {QStringLiteral("up/kem3.ini"), nocwd},
        {QStringLiteral("up/kem3.ini"), multicwd},
        {QStringLiteral("missing.txt"), nocwd},
    };
    for (const Case& c : cases) {
        const CurlResult r = curl(port, c.path, c.options);
        EXPECT_NE(r.exitCode, 0) << c.path.toStdString() << " " << c.options.join(' ').toStdString();
        EXPECT_FALSE(r.out.contains("secret")) << c.path.toStdString();
    }
    EXPECT_EQ(curl(port, QStringLiteral("report.txt")).out, QByteArray("export result\r\n"));
}

TEST_F(FtpServerTest, TwentyMegabytesArriveIntactWhileASecondClientIsServed)
{
    QByteArray big(20 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(42);
    gen.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    writeFile(root + QStringLiteral("/big.bin"), big);
    const QString target = home.path() + QStringLiteral("/big.out");

    QProcess slow;
    slow.start(QStringLiteral("curl"),
               curlArgs(port, QStringLiteral("big.bin"),
                        {QStringLiteral("--limit-rate"), QStringLiteral("15M"), QStringLiteral("-o"), target}));
    ASSERT_TRUE(slow.waitForStarted());
    QThread::msleep(200);
    const CurlResult small = curl(port, QStringLiteral("sub/file.mdb"));
    const CurlResult listing = curl(port, QString(), {QStringLiteral("--list-only")});
    EXPECT_EQ(slow.state(), QProcess::Running) << "the large download should still run";
    EXPECT_EQ(small.out, QByteArray("mdb bytes"));
    EXPECT_TRUE(listing.out.contains("big.bin\n")) << listing.out.toStdString();
    EXPECT_TRUE(listing.out.contains("report.txt\n"));

    ASSERT_TRUE(slow.waitForFinished(40000));
    EXPECT_EQ(slow.exitCode(), 0) << slow.readAllStandardError().toStdString();
    const QByteArray got = readFile(target);
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(got == big);
}

TEST_F(FtpServerTest, LongListingShowsFilesAndFoldersButNoEscapingLinks)
{
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/kem3.ini"), root + QStringLiteral("/secret.ini")));
    const CurlResult r = curl(port, QString());
    EXPECT_EQ(r.exitCode, 0);
    const QString text = QString::fromUtf8(r.out);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^-rw-r--r-- .* 15 .* report\\.txt\\r?$"),
                                                 QRegularExpression::MultilineOption)))
        << r.out.toStdString();
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("^drwxr-xr-x .* sub\\r?$"), QRegularExpression::MultilineOption)));
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
}

TEST_F(FtpServerTest, RepliesOfTheControlConnection)
{
    RawClient c(port);
    EXPECT_TRUE(c.greeting.startsWith(QLatin1String("220 ")));
    EXPECT_TRUE(c.cmd(QStringLiteral("RETR report.txt")).startsWith(QLatin1String("530 ")));
    EXPECT_TRUE(c.cmd(QStringLiteral("USER admin")).startsWith(QLatin1String("530 ")));
    EXPECT_TRUE(c.cmd(QStringLiteral("PASS x")).startsWith(QLatin1String("503 ")));
    c.login();
    EXPECT_EQ(c.cmd(QStringLiteral("SYST")), QStringLiteral("215 UNIX Type: L8"));
    EXPECT_EQ(c.cmd(QStringLiteral("FEAT")), QStringLiteral("211-Features:\nEPSV\nPASV\nSIZE\nUTF8\n211 End"));
    EXPECT_EQ(c.cmd(QStringLiteral("PWD")), QStringLiteral("257 \"/\" is the current directory."));
    EXPECT_EQ(c.cmd(QStringLiteral("TYPE I")), QStringLiteral("200 Switching to Binary mode."));
    EXPECT_EQ(c.cmd(QStringLiteral("SIZE report.txt")), QStringLiteral("213 15"));
    EXPECT_EQ(c.cmd(QStringLiteral("SIZE /sub//file.mdb")), QStringLiteral("213 9"));
    // A missing export file has the size 0; a name out of the folder is refused.
    EXPECT_EQ(c.cmd(QStringLiteral("SIZE not-yet.txt")), QStringLiteral("213 0"));
    EXPECT_TRUE(c.cmd(QStringLiteral("SIZE ../kem3.ini")).startsWith(QLatin1String("550 ")));
    EXPECT_TRUE(c.cmd(QStringLiteral("SIZE sub")).startsWith(QLatin1String("550 ")));
    EXPECT_TRUE(c.cmd(QStringLiteral("CWD ..")).startsWith(QLatin1String("550 ")));
    EXPECT_TRUE(c.cmd(QStringLiteral("CWD nowhere")).startsWith(QLatin1String("550 ")));
    EXPECT_TRUE(c.cmd(QStringLiteral("CWD sub")).startsWith(QLatin1String("250 ")));
    EXPECT_EQ(c.cmd(QStringLiteral("PWD")), QStringLiteral("257 \"/sub\" is the current directory."));
    EXPECT_EQ(c.cmd(QStringLiteral("SIZE file.mdb")), QStringLiteral("213 9"));
    EXPECT_TRUE(c.cmd(QStringLiteral("RETR file.mdb")).startsWith(QLatin1String("425 ")));
    for (const char* refused :
         {"STOR x", "DELE file.mdb", "MKD d", "RNFR file.mdb", "PORT 127,0,0,1,4,1", "SITE CHMOD 777 x"})
        EXPECT_TRUE(c.cmd(QString::fromUtf8(refused)).startsWith(QLatin1String("502 "))) << refused;
    EXPECT_TRUE(c.cmd(QStringLiteral("NOOP")).startsWith(QLatin1String("200 ")));
    EXPECT_TRUE(c.cmd(QStringLiteral("PASV")).startsWith(QLatin1String("227 Entering Passive Mode (127,0,0,1,")));
    EXPECT_EQ(c.cmd(QStringLiteral("QUIT")), QStringLiteral("221 Goodbye."));
    EXPECT_TRUE(c.socket.state() == QAbstractSocket::UnconnectedState || c.socket.waitForDisconnected(5000));
}

// The command line limit (4,096 bytes) counts the line with its CR LF: a line that
// fits is executed, one byte more ends the connection unexecuted.
TEST_F(FtpServerTest, CommandLineLimitCountsTheWholeLine)
{
    const struct {
        int bytes;  // the line with its CR LF
        const char* reply;
    } cases[] = {{4096, "200 "}, {4097, "500 Command line too long."}, {5000, "500 Command line too long."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        RawClient raw(port);
        raw.login();
        const QString line = QStringLiteral("NOOP ") + QString(c.bytes - 2 - 5, QLatin1Char('x'));
        EXPECT_TRUE(raw.cmd(line).startsWith(QLatin1String(c.reply)));
        const bool open = raw.socket.state() == QAbstractSocket::ConnectedState && !raw.socket.waitForDisconnected(300);
        EXPECT_EQ(open, c.bytes <= 4096);
    }
}

// The limit is the server's setting: with 6,000 bytes a 5,000-byte line is executed
// and the connection goes on; with the built-in limit the same line ends its
// connection, and the next connection is served.
TEST_F(FtpServerTest, CommandLineLimitIsASetting)
{
    FtpServer wider(root, 6000);
    ASSERT_TRUE(wider.start(0, QHostAddress::LocalHost)) << wider.errorString().toStdString();
    const struct {
        quint16 port;
        int bytes;  // the line with its CR LF
        const char* reply;
    } cases[] = {{wider.port(), 5000, "200 "},
                 {wider.port(), 6000, "200 "},
                 {wider.port(), 6001, "500 Command line too long."},
                 {port, 5000, "500 Command line too long."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.port << " " << c.bytes);
        RawClient raw(c.port);
        raw.login();
        const QString line = QStringLiteral("NOOP ") + QString(c.bytes - 2 - 5, QLatin1Char('x'));
        EXPECT_TRUE(raw.cmd(line).startsWith(QLatin1String(c.reply)));
        const bool refused = QLatin1String(c.reply).startsWith(QLatin1String("500"));
        if (refused) {
            EXPECT_TRUE(raw.socket.state() == QAbstractSocket::UnconnectedState ||
                        raw.socket.waitForDisconnected(5000));
        } else {
            EXPECT_TRUE(raw.cmd(QStringLiteral("PWD")).startsWith(QLatin1String("257 \"/\"")));
        }
        RawClient next(c.port);
        next.login();
        EXPECT_TRUE(next.cmd(QStringLiteral("NOOP")).startsWith(QLatin1String("200 ")));
    }
}

TEST_F(FtpServerTest, StopDropsConnectionsAndFreesThePort)
{
    RawClient c(port);
    c.login();
    server->stop();
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(c.socket.state() == QAbstractSocket::UnconnectedState || c.socket.waitForDisconnected(5000));
    FtpServer again(root);
    EXPECT_TRUE(again.start(port, QHostAddress::LocalHost)) << again.errorString().toStdString();
    FtpServer clash(root);
    EXPECT_FALSE(clash.start(port, QHostAddress::LocalHost));
    EXPECT_FALSE(clash.errorString().isEmpty());
}
