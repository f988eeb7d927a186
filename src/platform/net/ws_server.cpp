#include "platform/net/ws_server.h"

#include "platform/system_threads.h"
#include "platform/texts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcWs, "zuvo.net.ws", QtWarningMsg)

// Connections the system keeps queued until the server takes them.
constexpr int kListenBacklog = 1024;

namespace {

// A client counts as gone when its host answers nothing for `timeoutMs`, never because
// its program is busy: a workstation that converts a workbook, or waits on its user,
// reads no WebSocket frame and answers no ping for minutes while its system still
// acknowledges every packet (as the system's own pinging of remote objects did, below
// the programs). So the liveness is TCP's: keepalive probes every `intervalMs` once
// the line is quiet, and a limit on data left unacknowledged (the pings themselves).
void armKeepAlive(qintptr fd, int intervalMs, int timeoutMs)
{
    const int interval = std::max(1, intervalMs / 1000);
    const int timeout = std::max(interval + 1, timeoutMs / 1000);
    const int probes = std::max(1, (timeout - 1) / interval);
    const int on = 1;
    const unsigned userTimeout = unsigned(timeout) * 1000u;
    if (setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &interval, sizeof interval) != 0 ||
        setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0 ||
        setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) != 0 ||
        setsockopt(int(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout) != 0)
        qCWarning(lcWs) << "the keepalive of a connection could not be set:" << strerror(errno);
}

// The allocator of the process keeps no small freed blocks apart ("fast bins"): each
// freed block is joined to its free neighbours at once. glibc gives the free space at
// the end of a thread's arena back to the system only when a free joins a block of at
// least 64 KB there; the small blocks kept apart were joined only later, by
// malloc_trim, which gives back the free blocks inside every arena but not the end of
// a thread's arena. So the memory of the sessions that had closed stayed with the
// process: 1,000 sessions that had closed left 370-400 MB of the 540 MB they had taken
// resident for good, and 2-10 MB after this. (The blocks a thread reuses at once, its
// own cache of small blocks, are kept as before; the allocator's instructions for a
// sheet of 10,000 rows were the same within 2 %.)
void keepNoSmallFreeBlocks()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MXFAST, 0); });
#endif
}

}  // namespace

// Lives in the connection's thread: owns the socket, the handshake helper, the
// WebSocket and the session object. A queue keeps the calls in arrival order even
// if a handler lets the event loop run while it works (the next call waits).
class WsSessionWorker : public QObject {
    Q_OBJECT
public:
    WsSessionWorker(qintptr descriptor, RpcPeer peer, const RpcSessionFactory& factory, const WsServerOptions& options,
                    QString refusal, std::function<bool()> admitLogin, std::function<void()> memoryFreed)
        : descriptor_(descriptor),
          peer_(std::move(peer)),
          factory_(factory),
          options_(options),
          refusal_(std::move(refusal)),
          admitLogin_(std::move(admitLogin)),
          memoryFreed_(std::move(memoryFreed))
    {
    }

    ~WsSessionWorker() override
    {
        // The session goes first, while its connection's thread is still the
        // current one; then the socket.
        destroySession();
        if (ws_) {
            ws_->disconnect(this);
            delete ws_;
        }
    }

    bool start()
    {
        auto* tcp = new QTcpSocket(this);
        if (!tcp->setSocketDescriptor(descriptor_)) {
            qCWarning(lcWs) << "setSocketDescriptor failed:" << tcp->errorString();
            return false;
        }
        tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        armKeepAlive(descriptor_, options_.pingIntervalMs, options_.idleTimeoutMs);
        peer_.address = tcp->peerAddress().toString();
        if (peer_.address.startsWith(QLatin1String("::ffff:")))
            peer_.address = peer_.address.mid(7);
        peer_.port = tcp->peerPort();

        handshaker_ = new QWebSocketServer(options_.serverName, QWebSocketServer::NonSecureMode, this);
        handshaker_->setHandshakeTimeout(options_.handshakeTimeoutMs);
        connect(handshaker_, &QWebSocketServer::newConnection, this, &WsSessionWorker::handshakeDone);
        connect(tcp, &QTcpSocket::disconnected, this, [this] {
            if (!ws_)
                finish();
        });
        // Our own guard too: the helper's time-out aborts the socket without a signal
        // to us in every Qt version.
        QTimer::singleShot(options_.handshakeTimeoutMs + 500, this, [this] {
            if (!ws_)
                finish();
        });
        if (options_.loginTimeoutMs > 0 && refusal_.isEmpty())
            QTimer::singleShot(options_.loginTimeoutMs, this, &WsSessionWorker::loginTimeUp);
        handshaker_->handleConnection(tcp);
        return true;
    }

public slots:
    // Asked from another thread (server shutdown).
    void closeConnection()
    {
        if (ws_)
            ws_->close(QWebSocketProtocol::CloseCodeGoingAway, textOf(PlatformText::ServerStopped));
        else
            finish();
    }

    // Asked from the server's thread: the connection, not logged in, has given its
    // place to a newer one. A call that is running (a login, perhaps) is let finish;
    // a connection that has logged in by then stays.
    void evict()
    {
        evicted_ = true;
        if (loginAdmitted_ || finished_ || busy_)
            return;
        qCInfo(lcWs) << "client" << peer_.address << "gives its place to a newer connection";
        closeNotLoggedIn(PlatformText::PendingEvicted);
    }

private:
    void handshakeDone()
    {
        QWebSocket* ws = handshaker_->nextPendingConnection();
        if (!ws)
            return;
        ws_ = ws;
        ws_->setParent(nullptr);
        ws_->setMaxAllowedIncomingMessageSize(quint64(options_.maxMessageBytes));
        ws_->setMaxAllowedIncomingFrameSize(quint64(options_.maxMessageBytes));
        connect(ws_, &QWebSocket::textMessageReceived, this, &WsSessionWorker::textReceived);
        connect(ws_, &QWebSocket::binaryMessageReceived, this, &WsSessionWorker::binaryReceived);
        connect(ws_, &QWebSocket::disconnected, this, &WsSessionWorker::finish);
        if (!refusal_.isEmpty()) {
            // Past the limit of sessions: the client reads why, then the connection ends.
            const QJsonObject e = rpcErrorObject(QJsonValue::Null, RpcCode::OperationFailed, refusal_);
            ws_->sendTextMessage(QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact)));
            refuse(refusal_, QWebSocketProtocol::CloseCodePolicyViolated);
            return;
        }
        try {
            session_ = factory_(peer_);
        } catch (const Exception& e) {
            refuse(e.message());
            return;
        } catch (const std::exception& e) {
            refuse(QString::fromUtf8(e.what()));
            return;
        }
        if (!checkLogin())
            return;
        if (options_.pingIntervalMs > 0) {
            auto* ping = new QTimer(this);
            connect(ping, &QTimer::timeout, this, &WsSessionWorker::keepAlive);
            ping->start(options_.pingIntervalMs);
        }
    }

    // Once the session has logged in, the connection takes a place among the logged-in
    // ones; when none is free, the client reads why and the connection ends. False
    // when it ended.
    bool checkLogin()
    {
        if (loginAdmitted_ || !session_ || !session_->loggedIn())
            return true;
        if (admitLogin_()) {
            loginAdmitted_ = true;
            return true;
        }
        const QString why = WsRpcServer::tooManySessionsMessage(options_.maxSessions);
        const QJsonObject e = rpcErrorObject(QJsonValue::Null, RpcCode::OperationFailed, why);
        ws_->sendTextMessage(QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact)));
        refuse(why, QWebSocketProtocol::CloseCodePolicyViolated);
        finishSoon();
        return false;
    }

    // A connection that has not logged in within its time is closed; a call that is
    // running (a login, perhaps) is let finish first.
    void loginTimeUp()
    {
        if (loginAdmitted_ || finished_)
            return;
        if (busy_) {
            loginExpired_ = true;
            return;
        }
        qCInfo(lcWs) << "client" << peer_.address << "did not log in in time, closing";
        closeNotLoggedIn(PlatformText::LoginTimedOut);
    }

    // A connection that has not logged in is closed with the reason (before its
    // handshake is done there is no one to tell).
    void closeNotLoggedIn(PlatformText why)
    {
        if (!ws_) {
            finish();
            return;
        }
        refuse(textOf(why), QWebSocketProtocol::CloseCodePolicyViolated);
        finishSoon();
    }

    // The close handshake is given a moment; a client that does not answer it is cut.
    void finishSoon()
    {
        QTimer::singleShot(2000, this, [this] {
            if (ws_)
                ws_->abort();
            finish();
        });
    }

    void refuse(const QString& reason, QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeBadOperation)
    {
        qCWarning(lcWs) << "session refused:" << reason;
        // A close reason is limited to 123 bytes; the text is cut, not the connection.
        QString cut = reason;
        while (cut.toUtf8().size() > 123)
            cut.chop(1);
        ws_->close(code, cut);
    }

    // The pings keep the line from being quiet (and gateways on the way from dropping
    // it); whether the client's host still answers is the socket's keepalive's to say
    // (armKeepAlive): a connection whose host is gone ends with a socket error.
    void keepAlive() { ws_->ping(); }

    void textReceived(const QString& text)
    {
        if (idleTimer_)
            idleTimer_->stop();
        if (longIdleTimer_)
            longIdleTimer_->stop();
        queue_.push_back(text.toUtf8());
        drain();
    }

    void binaryReceived(const QByteArray&)
    {
        const QJsonObject e =
            rpcErrorObject(QJsonValue::Null, RpcCode::InvalidRequest, textOf(PlatformText::ExpectedTextFrame));
        ws_->sendTextMessage(QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact)));
    }

    void drain()
    {
        if (busy_)
            return;
        busy_ = true;
        while (!queue_.empty() && session_ && !finished_) {
            QByteArray frame = std::move(queue_.front());
            queue_.pop_front();
            QByteArray answer = handleRpcFrame(frame, [this](const RpcRequest& r) { return session_->call(r); });
            if (!checkLogin()) {
                queue_.clear();
                break;
            }
            if (!answer.isEmpty() && ws_ && ws_->isValid())
                ws_->sendTextMessage(QString::fromUtf8(answer));
        }
        busy_ = false;
        if (evicted_ && !loginAdmitted_)
            evict();
        else if (loginExpired_)
            loginTimeUp();
        else if (queue_.empty() && session_ && !finished_)
            waitForIdle();
    }

    // After its last call, a session that gets no other for a while gives back what it
    // keeps for the next ones (an idle server holds hundreds of sessions), and after
    // longer what takes longer to get again.
    void waitForIdle()
    {
        if (options_.idleReleaseMs > 0)
            startIdleTimer(idleTimer_, options_.idleReleaseMs, &RpcSession::idle);
        if (options_.longIdleMs > 0)
            startIdleTimer(longIdleTimer_, options_.longIdleMs, &RpcSession::longIdle);
    }

    void startIdleTimer(QTimer*& timer, int ms, void (RpcSession::*tell)())
    {
        if (!timer) {
            timer = new QTimer(this);
            timer->setSingleShot(true);
            timer->setInterval(ms);
            connect(timer, &QTimer::timeout, this, [this, tell] {
                if (busy_ || !queue_.empty() || !session_ || finished_)
                    return;
                try {
                    (session_.get()->*tell)();
                } catch (const std::exception& e) {
                    qCWarning(lcWs) << "idle session:" << e.what();
                }
                if (memoryFreed_)
                    memoryFreed_();
            });
        }
        timer->start();
    }

    void destroySession()
    {
        // A destructor that throws must not take the thread down with it.
        try {
            session_.reset();
        } catch (...) {
            qCWarning(lcWs) << "session destructor failed";
        }
    }

    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        queue_.clear();
        if (!busy_)
            QThread::currentThread()->quit();
        else
            QTimer::singleShot(0, this, [] { QThread::currentThread()->quit(); });
    }

    qintptr descriptor_;
    RpcPeer peer_;
    const RpcSessionFactory& factory_;
    const WsServerOptions& options_;
    QString refusal_;  // not empty: the connection is refused with this text
    std::function<bool()> admitLogin_;
    std::function<void()> memoryFreed_;
    QTimer* idleTimer_ = nullptr;
    QTimer* longIdleTimer_ = nullptr;
    bool loginAdmitted_ = false;
    bool loginExpired_ = false;  // the login time ran out during a call
    bool evicted_ = false;       // the connection gave its place away (evict)
    QWebSocketServer* handshaker_ = nullptr;
    QWebSocket* ws_ = nullptr;
    std::unique_ptr<RpcSession> session_;
    std::deque<QByteArray> queue_;
    bool busy_ = false;
    bool finished_ = false;
};

// The connection's thread: everything of the connection is created and destroyed
// inside run().
class WsSessionThread : public QThread {
public:
    // Where the connection stands among the server's counts (changed under the
    // server's lock).
    enum class Place { Pending, LoggedIn, Refusing, Evicted, Released };

    WsSessionThread(WsRpcServer& server, qintptr descriptor, RpcPeer peer, QString address,
                    const RpcSessionFactory& factory, const WsServerOptions& options, QString refusal)
        : server_(server),
          descriptor_(descriptor),
          peer_(std::move(peer)),
          address_(std::move(address)),
          factory_(factory),
          options_(options),
          refusal_(std::move(refusal)),
          place(refusal_.isEmpty() ? Place::Pending : Place::Refusing)
    {
    }

    quint64 connectionId() const { return peer_.connectionId; }
    const QString& address() const { return address_; }
    // The system's id of the thread once it has started (0 before).
    long osThread() const { return osThread_.load(); }

    void requestClose()
    {
        std::lock_guard<std::mutex> g(mutex_);
        closeRequested_ = true;
        if (worker_)
            QMetaObject::invokeMethod(worker_, "closeConnection", Qt::QueuedConnection);
    }

    void requestEvict()
    {
        std::lock_guard<std::mutex> g(mutex_);
        evictRequested_ = true;
        if (worker_)
            QMetaObject::invokeMethod(worker_, "evict", Qt::QueuedConnection);
    }

protected:
    void run() override
    {
        osThread_ = CurrentSystemThreadId();
        {
            WsSessionWorker worker(
                descriptor_, peer_, factory_, options_, refusal_, [this] { return server_.admitLogin(*this); },
                [this] { server_.memoryFreed(); });
            bool started = worker.start();
            {
                std::lock_guard<std::mutex> g(mutex_);
                worker_ = &worker;
                if (closeRequested_)
                    QMetaObject::invokeMethod(worker_, "closeConnection", Qt::QueuedConnection);
                else if (evictRequested_)
                    QMetaObject::invokeMethod(worker_, "evict", Qt::QueuedConnection);
            }
            if (started)
                exec();
            std::lock_guard<std::mutex> g(mutex_);
            worker_ = nullptr;
        }
        // Objects deleted later in this thread (by Qt's own classes) go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The session has ended: its place is free from now on, not only once the
        // server's thread has collected this one (a login right after would be refused).
        server_.release(*this);
    }

private:
    WsRpcServer& server_;
    qintptr descriptor_;
    RpcPeer peer_;
    QString address_;
    const RpcSessionFactory& factory_;
    const WsServerOptions& options_;
    QString refusal_;
    std::mutex mutex_;
    WsSessionWorker* worker_ = nullptr;
    bool closeRequested_ = false;
    bool evictRequested_ = false;
    std::atomic<long> osThread_{0};

public:
    Place place;
};

WsRpcServer::WsRpcServer(RpcSessionFactory factory, WsServerOptions options, QObject* parent)
    : QTcpServer(parent),
      factory_(std::move(factory)),
      options_(std::move(options)),
      descriptors_(options_.minFreeDescriptors)
{
    // Once sessions have ended or gone idle (RpcSession::idle) and none has for a
    // moment, the memory they freed goes back to the system: each session thread allocates in an arena of its own,
    // and the allocator keeps what is freed there for later use, so that the server
    // would stay at its busiest size long after the clients left.
    keepNoSmallFreeBlocks();
    trimTimer_ = new QTimer(this);
    trimTimer_->setSingleShot(true);
    trimTimer_->setInterval(200);
    connect(trimTimer_, &QTimer::timeout, this, &WsRpcServer::giveMemoryBack);
    // Connections waiting for a place are looked at while there are any.
    queueTimer_ = new QTimer(this);
    queueTimer_->setInterval(200);
    connect(queueTimer_, &QTimer::timeout, this, &WsRpcServer::drainQueue);
    // An accept that failed for want of a descriptor pauses the listening socket; it
    // listens again a moment later, when connections may have ended.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError e) {
        qCWarning(lcWs) << "accept failed:" << e << errorString();
        QTimer::singleShot(200, this, [this] {
            if (isListening())
                resumeAccepting();
        });
    });
}

void WsRpcServer::memoryFreed()
{
    // From a session's thread: the timer is started in the server's own.
    QMetaObject::invokeMethod(trimTimer_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void WsRpcServer::giveMemoryBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

WsRpcServer::~WsRpcServer()
{
    shutdown();
}

void WsRpcServer::start(const QHostAddress& address, quint16 port)
{
    // A burst of connections waits in the system's queue until it is taken (and the
    // ones past the limits closed at once), rather than being dropped by the system
    // and retried by the clients for half a minute.
    setListenBacklogSize(kListenBacklog);
    if (!listen(address, port))
        throw ENetError(textOf(PlatformText::PortNotOpened).arg(port).arg(errorString()));
}

QString WsRpcServer::tooManySessionsMessage(int limit)
{
    return textOf(PlatformText::ServerBusy).arg(limit);
}

QString WsRpcServer::noDescriptorsMessage()
{
    return textOf(PlatformText::ServerOutOfDescriptors);
}

QString WsRpcServer::addressBusyMessage(const QString& address, int waiting)
{
    return textOf(PlatformText::AddressBusy).arg(address).arg(waiting);
}

// Few connections past the limit are told why at once; beyond those a flood is
// simply closed, so that refusing costs no more threads than this.
constexpr int kMaxRefusing = 16;
// Descriptors a thread that only tells a client it is refused takes.
constexpr int kDescriptorsPerRefusal = 4;

namespace {

// The address of the client on the other end of an accepted socket.
QString peerAddressOf(qintptr descriptor)
{
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return {};
    QString text = QHostAddress(reinterpret_cast<const sockaddr*>(&a)).toString();
    if (text.startsWith(QLatin1String("::ffff:")))
        text = text.mid(7);
    return text;
}

}  // namespace

void WsRpcServer::incomingConnection(qintptr descriptor)
{
    const quint64 id = nextId_.fetch_add(1);
    const QString address = peerAddressOf(descriptor);
    WsSessionThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> g(mutex_);
        thread = placeConnection(descriptor, address, id);
    }
    startThread(thread);
}

WsSessionThread* WsRpcServer::placeConnection(qintptr descriptor, const QString& address, quint64 id)
{
    if (closing_) {
        ::close(int(descriptor));
        return nullptr;
    }
    if (options_.minFreeDescriptors > 0 &&
        !descriptors_.roomForConnection(pending_.load() + loggedIn_.load() + waitingCount_))
        return refuse(descriptor, address, id, noDescriptorsMessage());
    if (options_.maxSessions > 0 && loggedIn_.load() >= options_.maxSessions)
        return refuse(descriptor, address, id, tooManySessionsMessage(options_.maxSessions));
    auto mine = waiting_.find(address);
    const bool queueBehind = mine != waiting_.end() && !mine->second.empty();
    if (!queueBehind && placeFor(address))
        return makeThread(descriptor, address, id, QString());
    // No place now: it waits for one of its address's, when it may.
    std::deque<Waiting>& queue = waiting_[address];
    if (options_.maxQueuedPerAddress > 0 && int(queue.size()) < options_.maxQueuedPerAddress &&
        (options_.maxPending <= 0 || waitingCount_ < options_.maxPending)) {
        queue.push_back({descriptor, id, QDeadlineTimer(options_.handshakeTimeoutMs)});
        ++waitingCount_;
        qCInfo(lcWs) << "connection from" << address << "waits for a place";
        queueChanged();
        return nullptr;
    }
    if (queue.empty())
        waiting_.erase(address);
    auto pending = pendingByAddress_.find(address);
    const int waitingHere = int(pending == pendingByAddress_.end() ? 0 : pending->second.size()) +
                            int(mine == waiting_.end() ? 0 : mine->second.size()) + 1;
    return refuse(descriptor, address, id, addressBusyMessage(address, waitingHere));
}

bool WsRpcServer::placeFor(const QString& address)
{
    auto mine = pendingByAddress_.find(address);
    const int own = mine == pendingByAddress_.end() ? 0 : int(mine->second.size());
    if (options_.maxPendingPerAddress > 0 && own >= options_.maxPendingPerAddress)
        return false;
    if (options_.maxPending <= 0 || pending_.load() < options_.maxPending)
        return true;
    // All places are taken: the oldest pending connection of the most crowded address
    // gives its place, if that address has more of them than this one.
    auto crowded = pendingByAddress_.end();
    for (auto it = pendingByAddress_.begin(); it != pendingByAddress_.end(); ++it)
        if (!it->second.empty() && (crowded == pendingByAddress_.end() || it->second.size() > crowded->second.size()))
            crowded = it;
    if (crowded == pendingByAddress_.end() || int(crowded->second.size()) <= own)
        return false;
    WsSessionThread* oldest = crowded->second.front();
    crowded->second.pop_front();
    qCInfo(lcWs) << "the oldest connection waiting for a login from" << crowded->first << "gives its place to one from"
                 << address;
    if (crowded->second.empty())
        pendingByAddress_.erase(crowded);
    pending_.fetch_sub(1);
    oldest->place = WsSessionThread::Place::Evicted;
    oldest->requestEvict();
    return true;
}

WsSessionThread* WsRpcServer::refuse(qintptr descriptor, const QString& address, quint64 id, const QString& why)
{
    if (refusing_.load() >= kMaxRefusing ||
        (options_.minFreeDescriptors > 0 && !descriptors_.fits(kDescriptorsPerRefusal))) {
        qCInfo(lcWs) << "connection from" << address << "closed:" << why;
        ::close(int(descriptor));
        return nullptr;
    }
    return makeThread(descriptor, address, id, why);
}

WsSessionThread* WsRpcServer::makeThread(qintptr descriptor, const QString& address, quint64 id, const QString& refusal)
{
    RpcPeer peer;
    peer.connectionId = id;
    auto* thread = new WsSessionThread(*this, descriptor, peer, address, factory_, options_, refusal);
    threads_.emplace(id, thread);
    if (thread->place == WsSessionThread::Place::Refusing) {
        refusing_.fetch_add(1);
    } else {
        pending_.fetch_add(1);
        pendingByAddress_[address].push_back(thread);
    }
    return thread;
}

void WsRpcServer::startThread(WsSessionThread* thread)
{
    if (!thread)
        return;
    running_.fetch_add(1);
    const quint64 id = thread->connectionId();
    connect(
        thread, &QThread::finished, this, [this, id] { threadFinished(id); }, Qt::QueuedConnection);
    thread->start();
    emit sessionStarted(id);
}

void WsRpcServer::queueChanged()
{
    if (waitingCount_ == 0 || drainAsked_)
        return;
    drainAsked_ = true;
    QMetaObject::invokeMethod(this, &WsRpcServer::drainQueue, Qt::QueuedConnection);
}

void WsRpcServer::drainQueue()
{
    std::vector<WsSessionThread*> started;
    bool any = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        drainAsked_ = false;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            const QString& address = it->first;
            std::deque<Waiting>& queue = it->second;
            while (!queue.empty()) {
                const Waiting w = queue.front();
                if (closing_) {
                    ::close(int(w.descriptor));
                } else if (w.until.hasExpired()) {
                    // Waited long enough: told why (it counts among the waiting).
                    auto pending = pendingByAddress_.find(address);
                    const int waitingHere =
                        int(pending == pendingByAddress_.end() ? 0 : pending->second.size()) + int(queue.size());
                    started.push_back(refuse(w.descriptor, address, w.id, addressBusyMessage(address, waitingHere)));
                } else if (placeFor(address)) {
                    started.push_back(makeThread(w.descriptor, address, w.id, QString()));
                } else {
                    break;
                }
                queue.pop_front();
                --waitingCount_;
            }
            it = queue.empty() ? waiting_.erase(it) : std::next(it);
        }
        any = waitingCount_ > 0;
    }
    // The waits that are not over are looked at again a moment later.
    if (any && !queueTimer_->isActive())
        queueTimer_->start();
    else if (!any)
        queueTimer_->stop();
    for (WsSessionThread* t : started)
        startThread(t);
}

bool WsRpcServer::admitLogin(WsSessionThread& thread)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (thread.place == WsSessionThread::Place::LoggedIn)
        return true;
    if (thread.place != WsSessionThread::Place::Pending && thread.place != WsSessionThread::Place::Evicted)
        return false;
    if (options_.maxSessions > 0 && loggedIn_.load() >= options_.maxSessions)
        return false;
    // A connection that gave its place away while its login ran has none to leave.
    if (thread.place == WsSessionThread::Place::Pending) {
        pending_.fetch_sub(1);
        auto it = pendingByAddress_.find(thread.address());
        if (it != pendingByAddress_.end()) {
            std::erase(it->second, &thread);
            if (it->second.empty())
                pendingByAddress_.erase(it);
        }
        queueChanged();
    }
    loggedIn_.fetch_add(1);
    thread.place = WsSessionThread::Place::LoggedIn;
    return true;
}

void WsRpcServer::release(WsSessionThread& thread)
{
    std::lock_guard<std::mutex> g(mutex_);
    switch (thread.place) {
    case WsSessionThread::Place::Pending: {
        pending_.fetch_sub(1);
        auto it = pendingByAddress_.find(thread.address());
        if (it != pendingByAddress_.end()) {
            std::erase(it->second, &thread);
            if (it->second.empty())
                pendingByAddress_.erase(it);
        }
        queueChanged();
        break;
    }
    case WsSessionThread::Place::LoggedIn: loggedIn_.fetch_sub(1); break;
    case WsSessionThread::Place::Refusing: refusing_.fetch_sub(1); break;
    case WsSessionThread::Place::Evicted: break;
    case WsSessionThread::Place::Released: return;
    }
    thread.place = WsSessionThread::Place::Released;
}

void WsRpcServer::threadFinished(quint64 id)
{
    WsSessionThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = threads_.find(id);
        if (it == threads_.end())
            return;  // already collected by shutdown()
        thread = it->second;
        threads_.erase(it);
    }
    thread->wait();
    release(*thread);
    collect(thread);
    running_.fetch_sub(1);
    trimTimer_->start();
    emit sessionFinished(id);
}

bool WsRpcServer::shutdown(int waitMs)
{
    close();
    std::map<quint64, WsSessionThread*> threads;
    {
        std::lock_guard<std::mutex> g(mutex_);
        closing_ = true;
        threads.swap(threads_);
        for (auto& [address, queue] : waiting_)
            for (const Waiting& w : queue)
                ::close(int(w.descriptor));
        waiting_.clear();
        waitingCount_ = 0;
    }
    for (auto& [id, t] : threads)
        t->requestClose();
    QDeadlineTimer deadline(waitMs);
    bool all = true;
    for (auto& [id, t] : threads) {
        if (!t->wait(deadline)) {
            all = false;
            qCWarning(lcWs) << "session thread" << id << "did not end in time";
            std::lock_guard<std::mutex> g(mutex_);
            threads_.emplace(id, t);  // left running: deleting it would crash
            continue;
        }
        release(*t);
        collect(t);
        running_.fetch_sub(1);
        emit sessionFinished(id);
    }
    // QThread::wait returns as run() has ended; the thread's thread_local objects and the
    // thread-exit handlers of the libraries (Qt's, OpenSSL's) run after that. The
    // process must not go on to its own end (static objects, the libraries' clean-up)
    // while they still do.
    std::vector<long> exiting;
    {
        std::lock_guard<std::mutex> g(mutex_);
        exiting.swap(exiting_);
    }
    for (long tid : exiting) {
        if (!WaitForSystemThreadEnd(tid, deadline)) {
            all = false;
            qCWarning(lcWs) << "session thread" << tid << "did not end in time";
        }
    }
    {
        std::lock_guard<std::mutex> g(mutex_);
        closing_ = false;
    }
    return all;
}

void WsRpcServer::collect(WsSessionThread* thread)
{
    const long tid = thread->osThread();
    delete thread;
    std::lock_guard<std::mutex> g(mutex_);
    // The ids of threads gone meanwhile are forgotten, so that the list stays short.
    std::erase_if(exiting_, [](long t) { return !SystemThreadRunning(t); });
    if (SystemThreadRunning(tid))
        exiting_.push_back(tid);
}

#include "ws_server.moc"
