#include "platform/net/ws_server.h"

#include "platform/texts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <deque>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcWs, "zuvo.net.ws", QtWarningMsg)

// Lives in the connection's thread: owns the socket, the handshake helper, the
// WebSocket and the session object. A queue keeps the calls in arrival order even
// if a handler lets the event loop run while it works (the next call waits).
class WsSessionWorker : public QObject {
    Q_OBJECT
public:
    WsSessionWorker(qintptr descriptor, RpcPeer peer, const RpcSessionFactory& factory, const WsServerOptions& options,
                    QString refusal)
        : descriptor_(descriptor),
          peer_(std::move(peer)),
          factory_(factory),
          options_(options),
          refusal_(std::move(refusal))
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
        tcp->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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
        connect(ws_, &QWebSocket::pong, this, [this] { activity_.restart(); });
        activity_.start();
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
        if (options_.pingIntervalMs > 0) {
            auto* ping = new QTimer(this);
            connect(ping, &QTimer::timeout, this, &WsSessionWorker::keepAlive);
            ping->start(options_.pingIntervalMs);
        }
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

    void keepAlive()
    {
        if (activity_.elapsed() > options_.idleTimeoutMs) {
            qCInfo(lcWs) << "client" << peer_.address << "does not answer, closing";
            ws_->abort();
            finish();
            return;
        }
        ws_->ping();
    }

    void textReceived(const QString& text)
    {
        activity_.restart();
        queue_.push_back(text.toUtf8());
        drain();
    }

    void binaryReceived(const QByteArray&)
    {
        activity_.restart();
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
            activity_.restart();
            if (!answer.isEmpty() && ws_ && ws_->isValid())
                ws_->sendTextMessage(QString::fromUtf8(answer));
        }
        busy_ = false;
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
    QWebSocketServer* handshaker_ = nullptr;
    QWebSocket* ws_ = nullptr;
    std::unique_ptr<RpcSession> session_;
    std::deque<QByteArray> queue_;
    QElapsedTimer activity_;
    bool busy_ = false;
    bool finished_ = false;
};

// The connection's thread: everything of the connection is created and destroyed
// inside run().
class WsSessionThread : public QThread {
public:
    WsSessionThread(qintptr descriptor, RpcPeer peer, const RpcSessionFactory& factory, const WsServerOptions& options,
                    QString refusal)
        : descriptor_(descriptor),
          peer_(std::move(peer)),
          factory_(factory),
          options_(options),
          refusal_(std::move(refusal))
    {
    }

    quint64 connectionId() const { return peer_.connectionId; }
    bool admitted() const { return refusal_.isEmpty(); }

    void requestClose()
    {
        std::lock_guard<std::mutex> g(mutex_);
        closeRequested_ = true;
        if (worker_)
            QMetaObject::invokeMethod(worker_, "closeConnection", Qt::QueuedConnection);
    }

protected:
    void run() override
    {
        {
            WsSessionWorker worker(descriptor_, peer_, factory_, options_, refusal_);
            bool started = worker.start();
            {
                std::lock_guard<std::mutex> g(mutex_);
                worker_ = &worker;
                if (closeRequested_)
                    QMetaObject::invokeMethod(worker_, "closeConnection", Qt::QueuedConnection);
            }
            if (started)
                exec();
            std::lock_guard<std::mutex> g(mutex_);
            worker_ = nullptr;
        }
        // Objects deleted later in this thread (by Qt's own classes) go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    qintptr descriptor_;
    RpcPeer peer_;
    const RpcSessionFactory& factory_;
    const WsServerOptions& options_;
    QString refusal_;
    std::mutex mutex_;
    WsSessionWorker* worker_ = nullptr;
    bool closeRequested_ = false;
};

WsRpcServer::WsRpcServer(RpcSessionFactory factory, WsServerOptions options, QObject* parent)
    : QTcpServer(parent), factory_(std::move(factory)), options_(std::move(options))
{
    // Once sessions have ended and none has ended for a moment, the memory they freed
    // goes back to the system: each session thread allocates in an arena of its own,
    // and the allocator keeps what is freed there for later use, so that the server
    // would stay at its busiest size long after the clients left.
    trimTimer_ = new QTimer(this);
    trimTimer_->setSingleShot(true);
    trimTimer_->setInterval(200);
    connect(trimTimer_, &QTimer::timeout, this, &WsRpcServer::giveMemoryBack);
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
    if (!listen(address, port))
        throw ENetError(textOf(PlatformText::PortNotOpened).arg(port).arg(errorString()));
}

QString WsRpcServer::tooManySessionsMessage(int limit)
{
    return textOf(PlatformText::ServerBusy).arg(limit);
}

// Few connections past the limit are told why at once; beyond those a flood is
// simply closed, so that refusing costs no more threads than this.
constexpr int kMaxRefusing = 16;

void WsRpcServer::incomingConnection(qintptr descriptor)
{
    RpcPeer peer;
    peer.connectionId = nextId_.fetch_add(1);
    QString refusal;
    if (options_.maxSessions > 0 && admitted_.load() >= options_.maxSessions) {
        if (refusing_.load() >= kMaxRefusing) {
            ::close(int(descriptor));
            return;
        }
        refusal = tooManySessionsMessage(options_.maxSessions);
    }
    auto* thread = new WsSessionThread(descriptor, peer, factory_, options_, refusal);
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (closing_) {
            delete thread;
            ::close(int(descriptor));
            return;
        }
        threads_.emplace(peer.connectionId, thread);
    }
    running_.fetch_add(1);
    (thread->admitted() ? admitted_ : refusing_).fetch_add(1);
    const quint64 id = peer.connectionId;
    connect(
        thread, &QThread::finished, this, [this, id] { threadFinished(id); }, Qt::QueuedConnection);
    thread->start();
    emit sessionStarted(peer.connectionId);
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
    (thread->admitted() ? admitted_ : refusing_).fetch_sub(1);
    delete thread;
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
        (t->admitted() ? admitted_ : refusing_).fetch_sub(1);
        delete t;
        running_.fetch_sub(1);
        emit sessionFinished(id);
    }
    {
        std::lock_guard<std::mutex> g(mutex_);
        closing_ = false;
    }
    return all;
}

#include "ws_server.moc"
