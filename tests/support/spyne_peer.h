#pragma once
// The tests' SOAP peer: tests/support/spyne_peer.py (a real SOAP stack, python3-spyne)
// serving the services of a definitions file on a free loopback port, validating every
// envelope it receives, recording it and answering from a script. One peer serves a
// whole test suite (it takes seconds to start); a test scripts its answers and reads
// the records of its own calls.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace zuvo_test {

class SpynePeer {
public:
    // Services is a path below the source tree (tests/...); Args go to its build().
    // With a certificate and its key the peer speaks https.
    explicit SpynePeer(const QString& services, const QStringList& args = {}, const QString& tlsCertificate = {},
                       const QString& tlsKey = {})
    {
        const QString source = QString::fromLocal8Bit(qgetenv("ZUVO_SOURCE_DIR"));
        QStringList argv{source + QStringLiteral("/tests/support/spyne_peer.py"), source + QLatin1Char('/') + services};
        if (!tlsCertificate.isEmpty())
            argv << QStringLiteral("--tls") << tlsCertificate << tlsKey;
        argv << args;
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(QStringLiteral("/usr/bin/python3"), argv);
        if (!process_->waitForStarted(10000))
            throw std::runtime_error("the SOAP peer did not start (is python3 installed?)");
        const QJsonObject hello = readLine(120000);
        port_ = quint16(hello.value(QLatin1String("port")).toInt());
        if (port_ == 0)
            throw std::runtime_error("the SOAP peer did not listen (is python3-spyne installed?)");
    }

    ~SpynePeer()
    {
        if (process_->state() == QProcess::Running) {
            process_->write("{\"cmd\": \"quit\"}\n");
            process_->closeWriteChannel();
            if (!process_->waitForFinished(5000)) {
                process_->kill();
                process_->waitForFinished(5000);
            }
        }
    }

    quint16 port() const { return port_; }
    // The service root as the settings name it: scheme, host and port.
    QString root(const QString& scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port_);
    }

    void script(const QJsonArray& answers) { command({{"cmd", "script"}, {"answers", answers}}); }
    void setDefault(const QJsonObject& answer) { command({{"cmd", "default"}, {"answer", answer}}); }
    void clear() { command({{"cmd", "clear"}}); }
    QJsonArray records() { return command({{"cmd", "records"}}).value(QLatin1String("records")).toArray(); }
    QJsonObject lastRecord()
    {
        const QJsonArray all = records();
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }

private:
    QJsonObject command(const QJsonObject& cmd)
    {
        process_->write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
        process_->waitForBytesWritten(5000);
        return readLine(30000);
    }

    QJsonObject readLine(int timeoutMs)
    {
        while (!process_->canReadLine()) {
            if (!process_->waitForReadyRead(timeoutMs))
                throw std::runtime_error("the SOAP peer did not answer");
        }
        const QByteArray line = process_->readLine();
        return QJsonDocument::fromJson(line).object();
    }

    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

}  // namespace zuvo_test
