#pragma once
// The test FTP server (tests/support/fake_ftp_server.py) as a peer of the update
// tests: it serves a folder, logs the commands it gets and can cut a download.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zuvo_test {

class FakeFtpServer {
public:
    // root: the folder served; extra: --user U --password P, --cut NAME:BYTES, --no-rest.
    explicit FakeFtpServer(const QString& root, const QStringList& extra = {})
    {
        logFile_ = logDir_.path() + "/commands.log";
        const QString script = qEnvironmentVariable("ZUVO_SOURCE_DIR") + "/tests/support/fake_ftp_server.py";
        process_.setProgram("/usr/bin/python3");
        process_.setArguments(QStringList{script, root, logFile_} + extra);
        process_.start();
        if (process_.waitForReadyRead(20000))
            port_ = quint16(process_.readLine().trimmed().toUInt());
        EXPECT_NE(port_, 0) << process_.readAllStandardError().toStdString();
    }
    ~FakeFtpServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    quint16 port() const { return port_; }
    // "ftp://user:password@127.0.0.1:port/folder"
    QString url(const QString& userPart, const QString& folder) const
    {
        const QString user = userPart.isEmpty() ? QString() : userPart + "@";
        return "ftp://" + user + QStringLiteral("127.0.0.1:%1/").arg(port_) + folder;
    }
    // The command lines it received so far.
    QStringList commands() const
    {
        QFile f(logFile_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir logDir_;
    QString logFile_;
    QProcess process_;
    quint16 port_ = 0;
};

}  // namespace zuvo_test
