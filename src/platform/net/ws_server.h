#pragma once
// The WebSocket server of client connections. Every accepted connection gets a
// thread of its own: the thread takes over the socket, performs the WebSocket
// handshake there, creates the connection's session object through the factory and
// runs that client's JSON-RPC calls one at a time, in arrival order, on its own event
// loop. When the client closes the connection or vanishes, the session object is
// destroyed in its thread and the thread ends.
//
// Limits: a message larger than maxMessageBytes ends the connection (close code
// 1009); past maxSessions connections a new one is answered with a JSON-RPC error
// and closed (close code 1008, policy violation) without a session. A text frame
// that is not valid UTF-8 ends the connection (close code 1007), as RFC 6455 requires
// of every WebSocket endpoint: the session, logged in or not, ends with it.
#include "platform/net/jsonrpc.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <map>

// Who is on the other end of a connection.
struct RpcPeer {
    quint64 connectionId = 0;  // unique per server run, from 1
    QString address;           // the client's IP address as text
    quint16 port = 0;
};

// The per-connection handler. Created, called and destroyed in the connection's
// own thread, never concurrently with itself.
class RpcSession {
public:
    virtual ~RpcSession() = default;
    // Runs one request; returns its result or throws (see RpcDispatch).
    virtual QJsonValue call(const RpcRequest& request) = 0;
};

// Creates the session of a new connection (in that connection's thread, after the
// handshake). An exception refuses the connection: the socket is closed with the
// exception's text as the close reason.
using RpcSessionFactory = std::function<std::unique_ptr<RpcSession>(const RpcPeer&)>;

struct WsServerOptions {
    QString serverName = QStringLiteral("ZUVO");
    int handshakeTimeoutMs = 10000;       // a client that does not finish the handshake is dropped
    qint64 maxMessageBytes = 32ll << 20;  // largest incoming message (and frame)
    int maxSessions = 200;                // connections with a session at once; 0: no limit
    int pingIntervalMs = 30000;           // 0: no keep-alive pings
    int idleTimeoutMs = 120000;           // no frame, pong or call end for this long: the client is gone
};

class WsSessionThread;

class WsRpcServer : public QTcpServer {
    Q_OBJECT
public:
    explicit WsRpcServer(RpcSessionFactory factory, WsServerOptions options = {}, QObject* parent = nullptr);
    ~WsRpcServer() override;

    // Starts listening; raises ENetError with the system's text when the port is taken.
    void start(const QHostAddress& address, quint16 port);

    // Connections whose thread is still running (refused ones until they are closed).
    int sessionCount() const { return running_.load(); }
    // The text a connection past the limit gets.
    static QString tooManySessionsMessage(int limit);

    // Stops listening, closes every connection and waits (at most waitMs) until
    // every session thread has ended. Returns true when none is left.
    bool shutdown(int waitMs = 30000);

signals:
    void sessionStarted(quint64 connectionId);
    void sessionFinished(quint64 connectionId);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void threadFinished(quint64 connectionId);

    void giveMemoryBack();

    RpcSessionFactory factory_;
    WsServerOptions options_;
    QTimer* trimTimer_ = nullptr;
    std::atomic<int> running_{0};
    std::atomic<int> admitted_{0};  // threads of connections that get a session
    std::atomic<int> refusing_{0};  // threads that only tell a client it is refused
    std::atomic<quint64> nextId_{1};
    mutable std::mutex mutex_;
    std::map<quint64, WsSessionThread*> threads_;
    bool closing_ = false;
};

ZUVO_DECLARE_EXCEPTION(ENetError, Exception)
