#include "platform/net/tcp_command_client.h"

#include <QTcpSocket>

namespace {
constexpr qint64 kMaxReplyLine = 64 * 1024;

int replyCode(const QString& line)
{
    if (line.size() < 3)
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (!line[i].isDigit())
            return -1;
    }
    return line.left(3).toInt();
}
}  // namespace

TcpCommandClient::TcpCommandClient() = default;

TcpCommandClient::~TcpCommandClient()
{
    disconnect();
}

void TcpCommandClient::connectTo(const QString& host, quint16 port, int connectTimeoutMs)
{
    disconnect();
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(host, port);
    if (!socket_->waitForConnected(connectTimeoutMs)) {
        const QString error = socket_->error() == QAbstractSocket::SocketTimeoutError
                                  ? QStringLiteral("Connect timed out.")
                                  : socket_->errorString();
        socket_.reset();
        throw ETcpCommandError(error);
    }
}

bool TcpCommandClient::isConnected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

QString TcpCommandClient::readLine()
{
    while (!socket_->canReadLine()) {
        if (socket_->bytesAvailable() > kMaxReplyLine)
            throw ETcpCommandError(QStringLiteral("Reply line too long."));
        if (socket_->state() != QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0)
            throw ETcpCommandError(QStringLiteral("Connection closed gracefully."));
        if (!socket_->waitForReadyRead(readTimeoutMs_)) {
            if (socket_->error() == QAbstractSocket::SocketTimeoutError)
                throw ETcpCommandError(QStringLiteral("Read timed out."));
            if (!socket_->canReadLine())
                throw ETcpCommandError(QStringLiteral("Connection closed gracefully."));
        }
    }
    QByteArray line = socket_->readLine(kMaxReplyLine);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

TcpReply TcpCommandClient::sendCommand(const QString& line)
{
    if (!isConnected())
        throw ETcpCommandError(QStringLiteral("Not connected."));
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
        throw ETcpCommandError(QStringLiteral("A command must be one line."));
    socket_->write(line.toUtf8() + "\r\n");
    if (!socket_->waitForBytesWritten(readTimeoutMs_) && socket_->bytesToWrite() > 0)
        throw ETcpCommandError(QStringLiteral("Write timed out."));

    TcpReply reply;
    QString first = readLine();
    reply.code = replyCode(first);
    reply.text = first;
    // "NNN-" opens a reply of several lines that ends with "NNN ".
    if (reply.code >= 0 && first.size() > 3 && first[3] == QLatin1Char('-')) {
        const QString end = first.left(3) + QLatin1Char(' ');
        for (;;) {
            const QString next = readLine();
            reply.text += QLatin1Char('\n') + next;
            if (next.startsWith(end) || next == first.left(3))
                break;
        }
    }
    return reply;
}

void TcpCommandClient::disconnect()
{
    if (!socket_)
        return;
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->disconnectFromHost();
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->waitForDisconnected(1000);
    }
    socket_.reset();
}
