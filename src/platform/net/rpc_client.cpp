/*
 * Gives blocking calls on top of an asynchronous WebSocket. The calling thread posts its work to
 * the object in the I/O thread and then waits, with a time limit, on a future whose promise the
 * socket's signals fulfil. Requests are matched to their answers by a numeric id, so answers may
 * come in another order. A connection must be opened before a call can succeed. Methods that post
 * with a blocking connection must not run on the I/O thread itself, which would wait for itself.
 */
#include "platform/net/rpc_client.h"

#include "platform/system_threads.h"
#include "platform/texts.h"

#include <QJsonDocument>
#include <QThread>
#include <QWebSocket>
#include <chrono>
#include <future>
#include <map>
#include <mutex>

// Lives in the client's I/O thread; every member is touched only there, except the
// answer promises, which the calling thread waits on.
class RpcClientIo : public QObject {
public:
    QWebSocket* ws = nullptr;
    std::promise<void> opened;
    // True while `opened` still awaits its outcome. A promise can be fulfilled only once and a
    // second attempt throws, so whoever settles it clears this flag first.
    bool openPending = false;
    // Calls waiting for an answer, by request id; an entry goes when it is answered, timed out or
    // failed.
    std::map<qint64, std::promise<QJsonObject>> pending;
    qint64 nextId = 1;
    bool connected = false;
    bool aborted = false;  // abort(): nothing opens any more
    QUrl address;          // the one being opened
    // The socket's error when the opening failed (set before `opened` fails).
    QAbstractSocket::SocketError openError = QAbstractSocket::UnknownSocketError;

    void open(const QUrl& url, qint64 maxMessageSize)
    {
        // Created here, in the I/O thread, as a child of this object, so that both live in the
        // same thread.
        ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        ws->setMaxAllowedIncomingMessageSize(quint64(maxMessageSize));
        openPending = true;
        address = url;
        connect(ws, &QWebSocket::connected, this, [this] {
            connected = true;
            if (openPending) {
                openPending = false;
                opened.set_value();
            }
        });
        connect(ws, &QWebSocket::disconnected, this, [this] { lost(textOf(PlatformText::ConnectionClosed)); });
        connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    lost(textOf(PlatformText::ConnectionError).arg(ws->errorString()));
                });
        connect(ws, &QWebSocket::textMessageReceived, this, [this](const QString& text) { received(text); });
        ws->open(url);
    }

    // Fails the opening in progress and the calls still waiting. An error and a disconnect may
    // both report one broken connection; the second finds the flag cleared and the map empty, and
    // does nothing more.
    void lost(const QString& why)
    {
        connected = false;
        if (openPending) {
            // Nothing answered at the address (nothing listens there, the name is
            // unknown, no WebSocket server): say where, not that a connection broke.
            openPending = false;
            openError = ws ? ws->error() : QAbstractSocket::UnknownSocketError;
            // The socket's own text is preferred, as it tells a refusal from an unknown host;
            // without a specific error the reason passed in is used.
            const QString reason = ws && ws->error() != QAbstractSocket::UnknownSocketError ? ws->errorString() : why;
            opened.set_exception(std::make_exception_ptr(
                ENetError(textOf(PlatformText::NoServerAtAddress).arg(address.toString(), reason))));
        }
        for (auto& [id, p] : pending)
            p.set_exception(std::make_exception_ptr(ENetError(why)));
        pending.clear();
    }

    void abort()
    {
        aborted = true;
        if (ws) {
            // The signals are cut first, so that aborting the socket does not run lost() in the
            // middle of this method.
            ws->disconnect(this);
            ws->abort();
        }
        const QString why = textOf(PlatformText::ConnectionClosed);
        if (openPending) {
            openPending = false;
            opened.set_exception(std::make_exception_ptr(ENetError(why)));
        }
        connected = false;
        for (auto& [id, p] : pending)
            p.set_exception(std::make_exception_ptr(ENetError(why)));
        pending.clear();
    }

    void received(const QString& text)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        const QJsonObject o = doc.object();
        const QJsonValue id = o.value(QLatin1String("id"));
        // Ids start at 1, so -1 stands for an id that is not a number and matches no entry.
        auto it = pending.find(id.isDouble() ? qint64(id.toDouble()) : -1);
        if (it == pending.end())
            return;  // an answer to a call that timed out, or an error without id
        it->second.set_value(o);
        pending.erase(it);
    }
};

RpcClient::RpcClient()
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("RpcClientIo"));
    thread_->start();
    // Made without a parent, because moveToThread refuses an object that has one.
    io_ = new RpcClientIo;
    io_->moveToThread(thread_);
}

RpcClient::~RpcClient()
{
    // A QThread must not be deleted while it runs, so the thread is ended before the next line.
    DeleteInThreadAndEnd(io_, *thread_);
    delete thread_;
}

// Replaces the current socket with a new one and waits for it to open. The failure reason is
// recorded before the exception leaves, so the caller can read lastOpenFailure() in its handler.
void RpcClient::connectTo(const QUrl& url, int timeoutMs)
{
    std::future<void> f;
    RpcClientIo* io = io_;
    const qint64 maxSize = maxMessageSize_;
    QMetaObject::invokeMethod(
        io,
        [io, url, maxSize, &f] {
            if (io->ws) {
                // The old socket's late signals must not settle the new opening's promise.
                io->ws->disconnect(io);
                io->ws->abort();
                io->ws->deleteLater();
                io->ws = nullptr;
            }
            // Each opening needs a fresh promise, since the previous one may already be fulfilled.
            io->opened = std::promise<void>();
            f = io->opened.get_future();
            io->openError = QAbstractSocket::UnknownSocketError;
            if (io->aborted) {
                io->opened.set_exception(std::make_exception_ptr(ENetError(textOf(PlatformText::ConnectionClosed))));
                return;
            }
            io->open(url, maxSize);
        },
        Qt::BlockingQueuedConnection);
    openFailure_ = OpenFailure::None;
    if (f.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        close();
        openFailure_ = OpenFailure::TimedOut;
        throw ENetError(textOf(PlatformText::ServerNotResponding).arg(url.toString()));
    }
    try {
        f.get();
    } catch (...) {
        // The I/O thread set the error before it failed the opening.
        switch (io->openError) {
        case QAbstractSocket::ConnectionRefusedError: openFailure_ = OpenFailure::Refused; break;
        case QAbstractSocket::RemoteHostClosedError:
        // An opening ended by abort() also lands here, as openError keeps its initial value.
        case QAbstractSocket::UnknownSocketError:  // closed without a socket error
            openFailure_ = OpenFailure::Closed;
            break;
        case QAbstractSocket::SocketTimeoutError: openFailure_ = OpenFailure::TimedOut; break;
        default: openFailure_ = OpenFailure::Other; break;
        }
        throw;
    }
}

// A snapshot: the connection may be lost right after the answer.
bool RpcClient::isConnected() const
{
    bool c = false;
    RpcClientIo* io = io_;
    QMetaObject::invokeMethod(
        io, [io, &c] { c = io->connected; }, Qt::BlockingQueuedConnection);
    return c;
}

// Registers a promise under a new id, sends the request and waits. An answer reaches the caller
// through received(), a lost connection through lost() or abort().
QJsonValue RpcClient::call(const QString& method, const QJsonArray& params, int timeoutMs)
{
    std::future<QJsonObject> f;
    qint64 id = 0;
    RpcClientIo* io = io_;
    QMetaObject::invokeMethod(
        io,
        [io, &f, &id, &method, &params] {
            id = io->nextId++;
            std::promise<QJsonObject> p;
            f = p.get_future();
            if (!io->connected) {
                // The promise ends with this function, but the exception stays in the state shared
                // with the future, so the wait below returns at once.
                p.set_exception(std::make_exception_ptr(ENetError(textOf(PlatformText::NotConnected))));
                return;
            }
            // Entered before sending, so that received() can find the call. The id travels as a
            // double, which holds whole numbers exactly up to 2^53.
            io->pending.emplace(id, std::move(p));
            const QJsonObject req = rpcRequestObject(QJsonValue(double(id)), method, params);
            io->ws->sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        },
        Qt::BlockingQueuedConnection);
    if (f.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        // Drops the entry so that a late answer is ignored. If the answer arrived just before
        // this, the entry is already gone and the erase does nothing; the call still ends as timed
        // out.
        QMetaObject::invokeMethod(
            io, [io, id] { io->pending.erase(id); }, Qt::BlockingQueuedConnection);
        throw ENetError(textOf(PlatformText::NoReplyToCall).arg(method));
    }
    // get() rethrows a network failure; an error object in the answer becomes an ERpcError.
    return rpcResultOf(f.get());
}

void RpcClient::abort()
{
    RpcClientIo* io = io_;
    // Queued: the I/O thread runs it between its other work, the caller goes on. A
    // destructor that comes first deletes io and the call with it.
    QMetaObject::invokeMethod(
        io, [io] { io->abort(); }, Qt::QueuedConnection);
}

void RpcClient::close()
{
    RpcClientIo* io = io_;
    QMetaObject::invokeMethod(
        io,
        [io] {
            if (io->ws && io->connected)
                io->ws->close();
            // Cleared at once, without waiting for the socket's disconnected signal, so that later
            // calls are refused immediately and a second close() does nothing.
            io->connected = false;
        },
        Qt::BlockingQueuedConnection);
}
