// The real executable, started headless on a temporary home folder: the user-list
// signal, the exports FTP server and a clean stop.
#include "support/qt_gui_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

// Runs the built server as a child process and judges it from outside: by its ports, the files in
// a temporary home, its output and its exit code. SetUp writes kem3.ini and one export file,
// start() launches the server and waits until the exports FTP port answers, and stop() sends a
// signal and checks how the process ended. What the server saves on closing, and its complete
// output, can be read only after stop(). The command-line test stands apart: it needs no home and
// expects the program to end by itself.
QString serverExecutable()
{
    // ZUVO_BINARY_DIR must name the folder that holds src/app. Unset, it reads as empty and the
    // path becomes /src/app/zuvo-server, which SetUp prints if no such file exists.
    return qEnvironmentVariable("ZUVO_BINARY_DIR") + QStringLiteral("/src/app/zuvo-server");
}

// Port 0 asks the system to pick an unused port. The probe closes on return, so the number can
// then be bound by the server under test.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Polls about every 20 ms. The condition is tested before the clock, so it runs at least once even
// with ms = 0, and the time it spends itself counts towards the limit.
bool waitFor(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

struct Curl {
    int exitCode;
    QByteArray out;
};

// Curl's own limit of 20 s is shorter than the 30 s wait, so a stalled transfer ends with an exit
// code from curl. Errors go to standard error (-sS) and stay out of the returned bytes.
Curl curl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("curl"),
            QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("20")} + args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput()};
}

class ServerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QFile::exists(serverExecutable())) << serverExecutable().toStdString();
        ftpPort = freePort();
        // A clients' port of its own: the cases run side by side, each with its server.
        QFile ini(home.path() + QStringLiteral("/kem3.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Each arg() fills the lowest-numbered mark left, so ftpPort goes to %1 (ExportsFtpPort)
        // and the fresh port to %2 (Port), although %2 stands first in the text. The password is a
        // marker that must never turn up in a download, and Provider=0 is a value that closing
        // rewrites.
        ini.write(QStringLiteral("[Connection]\r\nPort=%2\r\nExportsFtpPort=%1\r\nPassword=do-not-serve\r\n"
                                 "[Database]\r\nProvider=0\r\n[DebugLog]\r\nOperate=Да\r\nFileName=debug.txt\r\n")
                      .arg(ftpPort)
                      .arg(freePort())
                      .toUtf8());
        // Closing flushes the settings to disk before the server process opens them; the report
        // file is flushed likewise when its QFile goes out of scope at the end of SetUp.
        ini.close();
        QDir().mkpath(home.path() + QStringLiteral("/exports/sub"));
        QFile report(home.path() + QStringLiteral("/exports/sub/report.txt"));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write("export result\r\n");
    }

    // Returns void because the ASSERT macros leave the function with a plain return. The options
    // in extra follow --home, and the server must serve exports on ftpPort, since that is the port
    // probed below.
    void start(const QStringList& extra = {})
    {
        // No display at all: the server must choose the offscreen platform itself.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        server.setProcessEnvironment(env);
        // Standard error joins standard output, so one readAll() shows both in a failure message
        // and in the tests that search the output.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(serverExecutable(), QStringList{QStringLiteral("--home"), home.path()} + extra);
        ASSERT_TRUE(server.waitForStarted(10000));
        // Each try uses a new socket and gives it 200 ms. A successful connection proves that the
        // server is listening, which waitForStarted() does not: that only tells that the process
        // exists.
        const bool up = waitFor([this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, ftpPort);
            return probe.waitForConnected(200);
        });
        ASSERT_TRUE(up) << "the exports FTP server did not start: " << server.readAll().toStdString();
    }

    // A signal left to its default action would kill the process and give CrashExit. NormalExit
    // with code 0 therefore shows that the server caught the signal and went through its own
    // shutdown.
    void stop(int signalNumber)
    {
        ::kill(static_cast<pid_t>(server.processId()), signalNumber);
        ASSERT_TRUE(server.waitForFinished(15000));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0) << server.readAll().toStdString();
    }

    void TearDown() override
    {
        // Reached with a live process when an assertion ended the test before stop(). The server
        // has to be gone before the temporary home is removed.
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    // Declared before server, so it is destroyed after it: the folder outlives the process that
    // works in it.
    QTemporaryDir home;
    quint16 ftpPort = 0;
    QProcess server;
};

}  // namespace

TEST_F(ServerProcess, AnswersTheUserListSignalServesExportsAndStopsCleanly)
{
    start();
    const QString list = home.path() + QStringLiteral("/kzusrlst.txt");
    // The file must be absent first, otherwise the wait after the signal would prove nothing.
    EXPECT_FALSE(QFile::exists(list));
    ::kill(static_cast<pid_t>(server.processId()), SIGUSR1);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(list); }));
    // The row count, the headings, and the one empty row of an empty list, each row
    // followed by its two zeros.
    const QString headings = QStringLiteral("Фамилия\r\nИмя\r\nОтчество\r\nЛогин\r\nIP (хост)\r\nВремя входа\r\n"
                                            "Последняя активность");
    // The count 2 covers the heading row and the empty row. The seven line breaks are one that
    // ends the zeros of the heading row and six between the seven empty cells.
    EXPECT_EQ(QString::fromUtf8(readAll(list)), QStringLiteral("2\r\n") + headings + QStringLiteral("\r\n0\r\n0") +
                                                    QStringLiteral("\r\n").repeated(7) + QStringLiteral("\r\n0\r\n0"));

    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(ftpPort);
    const Curl download = curl({url + QStringLiteral("sub/report.txt")});
    EXPECT_EQ(download.exitCode, 0);
    EXPECT_EQ(download.out, QByteArray("export result\r\n"));
    // --path-as-is keeps curl from resolving "../" before it sends the request. The first form
    // changes directory step by step, the second (nocwd) hands over the whole path in one command,
    // so both ways out of the exports folder are tried.
    for (const QStringList& refused : {QStringList{QStringLiteral("--path-as-is"), url + QStringLiteral("../kem3.ini")},
                                       QStringList{QStringLiteral("--path-as-is"), QStringLiteral("--ftp-method"),
                                                   QStringLiteral("nocwd"), url + QStringLiteral("../kem3.ini")}}) {
        const Curl r = curl(refused);
        EXPECT_NE(r.exitCode, 0) << refused.join(' ').toStdString();
        EXPECT_FALSE(r.out.contains("do-not-serve"));
    }

    stop(SIGTERM);
    // Closing saved the settings (the provider in its normal form) and wrote an empty
    // entry to the debug log; the FTP port is free again.
    const QString ini = QString::fromUtf8(readAll(home.path() + QStringLiteral("/kem3.ini")));
    EXPECT_TRUE(ini.contains(QStringLiteral("Provider=Microsoft"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Version=3,451")));
    EXPECT_TRUE(ini.contains(QStringLiteral("Password=do-not-serve")));  // outside local mode: untouched
    EXPECT_TRUE(readAll(home.path() + QStringLiteral("/debug.txt")).endsWith("\r\n\r\n"));
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/DATA/version.txt")));
    // Binding the same port succeeds only if the stopped server has released it.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::Any, ftpPort));
}

TEST_F(ServerProcess, InterruptStopsAsCleanlyAsTerminate)
{
    start();
    stop(SIGINT);
    EXPECT_TRUE(QString::fromUtf8(readAll(home.path() + QStringLiteral("/kem3.ini")))
                    .contains(QStringLiteral("Provider=Microsoft")));
}

TEST_F(ServerProcess, TheExportsPortOfTheCommandLineWinsAndAHeadlessStartWarnsOfNothing)
{
    // The port of kem3.ini is taken (as by a second server on the machine): the
    // command line gives the exports another one.
    QTcpServer taken;
    // The listener stays open to the end of the test, so its port is occupied for the whole life
    // of the server.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    QFile ini(home.path() + QStringLiteral("/kem3.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("[Connection]\r\nExportsFtpPort=%1\r\n").arg(taken.serverPort()).toUtf8());
    ini.close();
    // ftpPort is given on the command line, so the probe in start() succeeds only if that option
    // is the one in force.
    start({QStringLiteral("--exports-port"), QString::number(ftpPort), QStringLiteral("--port"),
           QString::number(freePort())});
    const Curl download = curl({QStringLiteral("ftp://127.0.0.1:%1/sub/report.txt").arg(ftpPort)});
    EXPECT_EQ(download.out, QByteArray("export result\r\n"));
    stop(SIGTERM);
    // Nothing has drained the output yet: the readAll() calls in start() and stop() are evaluated
    // only when their assertion fails.
    const QString output = QString::fromUtf8(server.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("exports FTP %1;").arg(ftpPort))) << output.toStdString();
    // Nothing that reads as an error: no window failure, no complaint of Qt about a
    // notification area that a start without a screen does not have.
    EXPECT_FALSE(output.contains(QStringLiteral("failed"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("QObject::connect"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("systemTray"))) << output.toStdString();
}

TEST_F(ServerProcess, ATakenExportsPortLeavesTheServerRunningWithoutExportsAndSaysSo)
{
    // start() cannot be used here, because it waits for an exports port that will not open. The
    // clients' port is probed instead, and its answer shows that the server runs on without
    // exports.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    const quint16 clientPort = freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(serverExecutable(),
                 {QStringLiteral("--home"), home.path(), QStringLiteral("--exports-port"),
                  QString::number(taken.serverPort()), QStringLiteral("--port"), QString::number(clientPort)});
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, clientPort);
        return probe.waitForConnected(200);
    })) << server.readAll().toStdString();
    stop(SIGTERM);
    const QString output = QString::fromUtf8(server.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("exports are not served: Не удалось запустить FTP-сервер экспорта "
                                               "на порту %1")
                                    .arg(taken.serverPort())))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("--exports-port")));
    EXPECT_FALSE(output.contains(QStringLiteral("window creation failed"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("exports FTP off;"))) << output.toStdString();
}

TEST(ServerCommandLine, WrongOptionsEndWithUsage)
{
    // Covers text for a number, an option without its value, an unknown option and port 0. Each
    // must end the process with code 2 and a usage text that names --home; a server that started
    // regardless would run into the 10 s limit.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--port"), QStringLiteral("abc")}, QStringList{QStringLiteral("--port")},
          QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--exports-port"), QStringLiteral("0")},
          QStringList{QStringLiteral("--exports-port")}}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(serverExecutable(), args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAll().contains("--home"));
    }
}
