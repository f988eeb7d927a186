#pragma once
// The WebSocket server of client connections. Every accepted connection gets a
// thread of its own: the thread takes over the socket, performs the WebSocket
// handshake there, creates the connection's session object through the factory and
// runs that client's JSON-RPC calls one at a time, in arrival order, on its own event
// loop. When the client closes the connection or vanishes, the session object is
// destroyed in its thread and the thread ends.
//
// Limits: a message larger than maxMessageBytes ends the connection (close code
// 1009). A text frame that is not valid UTF-8 ends the connection (close code 1007),
// as RFC 6455 requires of every WebSocket endpoint: the session, logged in or not,
// ends with it.
//
// Connections are pending until their session reports a login (RpcSession::loggedIn):
// a pending connection has handshakeTimeoutMs to finish its handshake and
// loginTimeoutMs from its start to log in, else it is closed (close code 1008 with the
// reason). Pending connections have limits of their own, in all (maxPending) and from
// one address (maxPendingPerAddress), so that connections that never log in cannot
// keep a real client out:
// - when all places are taken, a new connection takes the place of the oldest pending
//   connection of the address that has the most of them, if that is more than its own
//   address has (the old one is closed with the reason, unless it logs in meanwhile);
//   otherwise it waits as below;
// - a connection past its address's places waits, untouched, for one of them (a
//   terminal server whose users log in at once), at most maxQueuedPerAddress of them
//   and handshakeTimeoutMs each; one that cannot wait, or whose wait is over, is
//   answered with a JSON-RPC error saying why and closed (close code 1008).
// Only logged-in sessions count against maxSessions: while maxSessions are logged in,
// a new connection is answered with a JSON-RPC error and closed (close code 1008,
// policy violation) without a session, and a pending one that logs in then gets the
// same answer in place of its login's and is closed. A flood beyond the few
// connections being told why at once is closed without an answer.
//
// Descriptors: a new connection is refused with a clear message (as past maxSessions)
// while fewer than minFreeDescriptors descriptors are left under the process's limit,
// so that the server never runs out of them (see descriptors.h).
#include "platform/net/descriptors.h"
#include "platform/net/jsonrpc.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <vector>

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
    // True once the client has logged in (asked after every call); a session without
    // a login of its own is logged in from the start.
    virtual bool loggedIn() const { return true; }
    // The session has had no call for a while (WsServerOptions::idleReleaseMs): it may
    // give back what it keeps only to answer its next calls sooner.
    virtual void idle() { }
    // The session has had no call for long (WsServerOptions::longIdleMs): it may give
    // back besides what takes longer to get again.
    virtual void longIdle() { }
};

// Creates the session of a new connection (in that connection's thread, after the
// handshake). An exception refuses the connection: the socket is closed with the
// exception's text as the close reason.
using RpcSessionFactory = std::function<std::unique_ptr<RpcSession>(const RpcPeer&)>;

struct WsServerOptions {
    QString serverName = QStringLiteral("ZUVO");
    int handshakeTimeoutMs = 10000;       // a client that does not finish the handshake is dropped
    qint64 maxMessageBytes = 32ll << 20;  // largest incoming message (and frame)
    int maxSessions = 200;                // logged-in sessions at once; 0: no limit
    int pingIntervalMs = 30000;           // pings, and TCP keepalive probes of a quiet line
    int idleTimeoutMs = 120000;           // the client's host answers nothing for this long: it is gone
    int loginTimeoutMs = 120000;          // a pending connection not logged in by then is closed; 0: no limit
    int maxPending = 100;                 // connections not logged in at once; 0: no limit
    int maxPendingPerAddress = 10;        // of them from one address; 0: no limit
    int maxQueuedPerAddress = 50;         // connections of one address waiting past that; 0: none wait
    int minFreeDescriptors = 100;         // descriptors kept free below the process's limit; 0: no check
    int idleReleaseMs = 1000;             // no call for this long: the session is told it is idle; <= 0: never
    int longIdleMs = 30000;               // no call for this long: the session is told it is idle for long; <= 0: never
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
    // Connections whose session has logged in, and those that have not (yet).
    int loggedInCount() const { return loggedIn_.load(); }
    int pendingCount() const { return pending_.load(); }
    // The text a connection past the limit gets.
    static QString tooManySessionsMessage(int limit);
    // The text a connection gets while too few descriptors are left.
    static QString noDescriptorsMessage();
    // The text a connection gets that cannot wait for a place of its address (waiting:
    // the connections of the address waiting for their login, itself among them).
    static QString addressBusyMessage(const QString& address, int waiting);

    // Stops listening, closes every connection and waits (at most waitMs) until
    // every session thread has ended, as a thread of the system too: its thread_local
    // objects and the libraries' thread-exit handlers are gone (QThread::wait returns
    // before they run; running them while the process exits corrupts its heap).
    // Returns true when none is left.
    bool shutdown(int waitMs = 30000);

signals:
    void sessionStarted(quint64 connectionId);
    void sessionFinished(quint64 connectionId);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class WsSessionThread;

    void threadFinished(quint64 connectionId);
    // Deletes a session thread that has ended; its system thread is waited for at
    // shutdown.
    void collect(WsSessionThread* thread);
    // The connection's session has logged in: it leaves the pending ones and takes a
    // place among the logged-in; false (and nothing changes) when none is free.
    bool admitLogin(WsSessionThread& thread);
    // The thread's place is given back (the thread has ended).
    void release(WsSessionThread& thread);

    // Where a new connection goes (under the lock): a thread made for it (returned, to
    // be started once the lock is let go), a place in the queue of its address, or
    // closed.
    WsSessionThread* placeConnection(qintptr descriptor, const QString& address, quint64 id);
    // A thread for the connection, counted in its place (under the lock).
    WsSessionThread* makeThread(qintptr descriptor, const QString& address, quint64 id, const QString& refusal);
    void startThread(WsSessionThread* thread);
    // The connection cannot get a place: told why by a thread of its own while few are
    // being told, else closed (under the lock).
    WsSessionThread* refuse(qintptr descriptor, const QString& address, quint64 id, const QString& why);
    // Whether a connection of the address may take a pending place now; when all are
    // taken, the oldest pending connection of a more crowded address is closed for it
    // (under the lock).
    bool placeFor(const QString& address);
    // Starts the waiting connections that have a place now and refuses those whose wait
    // is over (in the server's thread).
    void drainQueue();
    // Asks for drainQueue from any thread (under the lock).
    void queueChanged();

    void giveMemoryBack();
    // Memory was freed in a session's thread: given back to the system a moment later.
    void memoryFreed();

    RpcSessionFactory factory_;
    WsServerOptions options_;
    QTimer* trimTimer_ = nullptr;
    std::atomic<int> running_{0};
    // Places of the connections, changed under mutex_.
    std::atomic<int> pending_{0};   // threads of connections that have not logged in
    std::atomic<int> loggedIn_{0};  // threads of connections whose session logged in
    std::atomic<int> refusing_{0};  // threads that only tell a client it is refused
    // The pending threads of each address, the oldest first.
    std::map<QString, std::deque<WsSessionThread*>> pendingByAddress_;
    // Connections waiting for a place of their address, each with its id and the end
    // of its wait, the oldest first.
    struct Waiting {
        qintptr descriptor;
        quint64 id;
        QDeadlineTimer until;
    };
    std::map<QString, std::deque<Waiting>> waiting_;
    int waitingCount_ = 0;
    QTimer* queueTimer_ = nullptr;
    bool drainAsked_ = false;
    DescriptorBudget descriptors_;
    std::atomic<quint64> nextId_{1};
    mutable std::mutex mutex_;
    std::map<quint64, WsSessionThread*> threads_;
    // System thread ids of collected session threads that may still be running their
    // thread-exit handlers (shutdown waits for them).
    std::vector<long> exiting_;
    bool closing_ = false;
};

ZUVO_DECLARE_EXCEPTION(ENetError, Exception)
