#pragma once
// A fake of the outside line services (update service, message service): a TCP
// server on a thread of its own that records every byte it receives and answers each
// line with what the test's reply function gives (nothing: no answer).
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

namespace zuvo_test {

class FakeLineService {
public:
    using ReplyFn = std::function<QByteArray(const QByteArray& line)>;

    explicit FakeLineService(ReplyFn reply = [](const QByteArray&) { return QByteArray("200 OK\r\n"); })
        : reply_(std::move(reply))
    {
        thread_.start();
        server_ = new QTcpServer;
        server_->moveToThread(&thread_);
        QMetaObject::invokeMethod(
            server_,
            [this] {
                server_->listen(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
                QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }

    ~FakeLineService()
    {
        QMetaObject::invokeMethod(
            server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    quint16 port() const { return port_; }
    // Every byte received, over all connections, in arrival order.
    QByteArray received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    QList<QByteArray> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int connections() const
    {
        std::lock_guard lock(mutex_);
        return connections_;
    }

private:
    void accept()
    {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            {
                std::lock_guard lock(mutex_);
                ++connections_;
            }
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                const QByteArray bytes = s->readAll();
                *buffer += bytes;
                QList<QByteArray> complete;
                int eol;
                while ((eol = buffer->indexOf("\r\n")) >= 0) {
                    complete << buffer->left(eol);
                    buffer->remove(0, eol + 2);
                }
                {
                    std::lock_guard lock(mutex_);
                    received_ += bytes;
                    lines_ += complete;
                }
                for (const QByteArray& line : complete) {
                    const QByteArray answer = reply_(line);
                    if (!answer.isEmpty())
                        s->write(answer);
                }
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    ReplyFn reply_;
    QThread thread_;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    QByteArray received_;
    QList<QByteArray> lines_;
    int connections_ = 0;
};

// A port on which nothing listens (bound once, then released).
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace zuvo_test
