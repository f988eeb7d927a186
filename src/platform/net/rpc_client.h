#pragma once
// A blocking JSON-RPC client over WebSocket: the command-line client and the
// server's own calls to outside peers (the user directory) use it. The WebSocket
// runs on a private I/O thread, so a caller blocks without running an event loop of
// its own (a session thread that logs in keeps its own client's frames queued).
#include "platform/net/jsonrpc.h"
#include "platform/net/ws_server.h"  // ENetError

#include <QJsonArray>
#include <QUrl>
#include <memory>

class RpcClientIo;
class QThread;

class RpcClient {
public:
    RpcClient();
    ~RpcClient();
    RpcClient(const RpcClient&) = delete;
    RpcClient& operator=(const RpcClient&) = delete;

    // The largest answer (bytes of one incoming message) the connections opened after
    // this take; a larger one closes the connection. 1 GB unless set.
    void setMaxMessageSize(qint64 bytes) { maxMessageSize_ = bytes; }
    // Opens the connection (ws://host:port/). Raises ENetError on failure or time-out.
    void connectTo(const QUrl& url, int timeoutMs = 10000);
    // Why the last opening failed, for a caller that words it for its own peer:
    // nothing listens at the address, the peer closed the connection before it opened,
    // nothing answered in time, or another failure (its text is the error's).
    enum class OpenFailure { None, Refused, Closed, TimedOut, Other };
    OpenFailure lastOpenFailure() const { return openFailure_; }
    bool isConnected() const;
    // Calls one operation and waits for its answer. Raises ERpcError for an error
    // answer (its message is the server's text), ENetError for a lost connection or
    // a time-out.
    QJsonValue call(const QString& method, const QJsonArray& params = {}, int timeoutMs = 120000);
    // Closes the connection (idempotent).
    void close();
    // Ends the connection at once; safe from any thread and never waits. The call or
    // the opening in progress raises ENetError without waiting for its time-out, and
    // so does every call and opening after it.
    void abort();

private:
    QThread* thread_ = nullptr;
    RpcClientIo* io_ = nullptr;
    qint64 maxMessageSize_ = qint64(1) << 30;
    OpenFailure openFailure_ = OpenFailure::None;
};
