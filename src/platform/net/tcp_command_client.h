#pragma once
// A blocking client for the line protocols of the outside services on the server's
// computer (the update service, the message service): one command line out, one
// reply back, "NNN text" with "NNN-" lines continuing a reply. It runs in the
// calling thread and needs no event loop.
#include "platform/exception.h"

#include <QString>
#include <memory>

class QTcpSocket;

ZUVO_DECLARE_EXCEPTION(ETcpCommandError, Exception)

struct TcpReply {
    int code = -1;  // the leading three digits; -1 when the reply has none
    QString text;   // the whole reply, lines joined by "\n"
};

class TcpCommandClient {
public:
    TcpCommandClient();
    ~TcpCommandClient();
    TcpCommandClient(const TcpCommandClient&) = delete;
    TcpCommandClient& operator=(const TcpCommandClient&) = delete;

    // Raises ETcpCommandError when the peer cannot be reached within the time-out.
    void connectTo(const QString& host, quint16 port, int connectTimeoutMs);
    void setReadTimeout(int ms) { readTimeoutMs_ = ms; }
    bool isConnected() const;
    // Sends Line and a CRLF, then reads one reply. A line end inside Line would
    // start a second command, so the caller must pass a single line (raises
    // otherwise). Raises ETcpCommandError on a time-out or a closed connection.
    TcpReply sendCommand(const QString& line);
    void disconnect();

private:
    QString readLine();

    std::unique_ptr<QTcpSocket> socket_;
    int readTimeoutMs_ = 10000;
};
