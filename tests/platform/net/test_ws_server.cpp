// The WebSocket server: one thread and one session object per connection, calls
// in order, sessions destroyed when clients leave, vanish or the server stops.
#include "platform/net/rpc_client.h"
#include "platform/net/ws_server.h"
#include "platform/texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWebSocket>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QCoreApplication* qtApp()
{
    static int argc = 1;
    static char arg0[] = "test_net";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return app;
}

// Everything the test sessions did, for the assertions.
struct Journal {
    std::atomic<int> live{0};
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> inCall{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> wrongThread{false};
    std::atomic<int> idles{0};
    std::atomic<int> longIdles{0};
    std::atomic<int> idlesAtLongIdle{-1};  // idle() calls before the last longIdle()
    std::atomic<bool> idleInCall{false};
    std::mutex m;
    std::vector<int> order;
};

class TestSession : public RpcSession {
public:
    TestSession(Journal& j, RpcPeer peer) : j_(j), peer_(std::move(peer)), home_(QThread::currentThread())
    {
        ++j_.live;
        ++j_.created;
    }
    ~TestSession() override
    {
        if (QThread::currentThread() != home_)
            j_.wrongThread = true;
        --j_.live;
        ++j_.destroyed;
    }
    QJsonValue call(const RpcRequest& r) override
    {
        if (QThread::currentThread() != home_ || home_ == qtApp()->thread())
            j_.wrongThread = true;
        if (++j_.inCall > 1)
            j_.overlapped = true;
        struct Leave {
            Journal& j;
            ~Leave() { --j.inCall; }
        } leave{j_};
        if (r.method == QLatin1String("echo"))
            return r.params;
        if (r.method == QLatin1String("peer"))
            return peer_.address;
        if (r.method == QLatin1String("step")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> g(j_.m);
            j_.order.push_back(r.params.at(0).toInt());
            return true;
        }
        if (r.method == QLatin1String("sleep")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(r.params.at(0).toInt()));
            return true;
        }
        throw ERpcError(RpcCode::MethodNotFound, QStringLiteral("Неизвестная операция: %1").arg(r.method));
    }
    void idle() override
    {
        if (QThread::currentThread() != home_)
            j_.wrongThread = true;
        if (j_.inCall > 0)
            j_.idleInCall = true;
        ++j_.idles;
    }
    void longIdle() override
    {
        if (QThread::currentThread() != home_)
            j_.wrongThread = true;
        if (j_.inCall > 0)
            j_.idleInCall = true;
        j_.idlesAtLongIdle = j_.idles.load();
        ++j_.longIdles;
    }

private:
    Journal& j_;
    RpcPeer peer_;
    QThread* home_;
};

// The server runs in a thread of its own, so that the test's main thread may block.
class ServerHost {
public:
    ServerHost(RpcSessionFactory factory, WsServerOptions options = {})
    {
        qtApp();
        thread_.start();
        QMetaObject::invokeMethod(
            qtApp(), [] {}, Qt::DirectConnection);
        QObject ctx;
        ctx.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &ctx,
            [&] {
                server_ = new WsRpcServer(std::move(factory), options);
                server_->start(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerHost() { stop(); }

    bool stop()
    {
        if (!server_)
            return true;
        bool all = false;
        QMetaObject::invokeMethod(
            server_,
            [&] {
                all = server_->shutdown(20000);
                delete server_;
            },
            Qt::BlockingQueuedConnection);
        server_ = nullptr;
        thread_.quit();
        thread_.wait();
        return all;
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port_)); }
    quint16 port() const { return port_; }
    int sessions() const { return server_->sessionCount(); }

private:
    QThread thread_;
    WsRpcServer* server_ = nullptr;
    quint16 port_ = 0;
};

bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

RpcSessionFactory factoryFor(Journal& j)
{
    return [&j](const RpcPeer& p) { return std::make_unique<TestSession>(j, p); };
}

}  // namespace

TEST(WsServer, CallsRunOnTheSessionThreadAndSessionDiesWithTheConnection)
{
    Journal j;
    ServerHost host(factoryFor(j));
    {
        RpcClient c;
        c.connectTo(host.url());
        EXPECT_EQ(c.call("echo", {1, "два"}), QJsonValue(QJsonArray{1, QStringLiteral("два")}));
        EXPECT_EQ(c.call("peer").toString(), "127.0.0.1");
        EXPECT_EQ(j.live.load(), 1);
        try {
            c.call("nope");
            ADD_FAILURE() << "no error";
        } catch (const ERpcError& e) {
            EXPECT_EQ(e.code(), RpcCode::MethodNotFound);
        }
        // The session goes on after an error.
        EXPECT_EQ(c.call("echo", {3}), QJsonValue(QJsonArray{3}));
    }
    EXPECT_TRUE(waitFor([&] { return j.live == 0 && host.sessions() == 0; }));
    EXPECT_EQ(j.destroyed.load(), 1);
    EXPECT_FALSE(j.wrongThread);
}

TEST(WsServer, ASessionWithoutCallsForAWhileIsToldOnceThatItIsIdle)
{
    Journal j;
    WsServerOptions o;
    o.idleReleaseMs = 150;
    ServerHost host(factoryFor(j), o);
    WsServerOptions never;
    never.idleReleaseMs = 0;
    Journal k;
    ServerHost other(factoryFor(k), never);
    RpcClient c, d;
    c.connectTo(host.url());
    d.connectTo(other.url());
    c.call("echo", {1});
    d.call("echo", {1});
    EXPECT_TRUE(waitFor([&] { return j.idles == 1; }));
    // Once per quiet spell, and again after the next call.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_EQ(j.idles.load(), 1);
    c.call("sleep", {200});  // longer than the wait: nothing is told during a call
    EXPECT_TRUE(waitFor([&] { return j.idles == 2; }));
    EXPECT_FALSE(j.idleInCall);
    EXPECT_FALSE(j.wrongThread);
    EXPECT_EQ(k.idles.load(), 0);
}

TEST(WsServer, ASessionWithoutCallsForLongIsToldSoOnceAfterItWasToldItIsIdle)
{
    Journal j;
    WsServerOptions o;
    o.idleReleaseMs = 100;
    o.longIdleMs = 400;
    ServerHost host(factoryFor(j), o);
    WsServerOptions never = o;
    never.longIdleMs = 0;
    Journal k;
    ServerHost other(factoryFor(k), never);
    RpcClient c, d;
    c.connectTo(host.url());
    d.connectTo(other.url());
    c.call("echo", {1});
    d.call("echo", {1});
    EXPECT_TRUE(waitFor([&] { return j.idles == 1; }));
    EXPECT_EQ(j.longIdles.load(), 0);
    EXPECT_TRUE(waitFor([&] { return j.longIdles == 1; }));
    EXPECT_EQ(j.idlesAtLongIdle.load(), 1);
    // Once per quiet spell; a call before the time starts it again.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(j.longIdles.load(), 1);
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        c.call("echo", {1});
    }
    EXPECT_EQ(j.longIdles.load(), 1);
    c.call("sleep", {500});  // longer than the wait: nothing is told during a call
    EXPECT_TRUE(waitFor([&] { return j.longIdles == 2; }));
    EXPECT_FALSE(j.idleInCall);
    EXPECT_FALSE(j.wrongThread);
    EXPECT_GE(k.idles.load(), 1);
    EXPECT_EQ(k.longIdles.load(), 0);
}

TEST(WsServer, FramesSentTogetherRunOneAtATimeInOrder)
{
    Journal j;
    ServerHost host(factoryFor(j));
    QWebSocket ws;
    ws.open(host.url());
    ASSERT_TRUE(waitFor([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    int answers = 0;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString&) { ++answers; });
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        const QJsonObject req = rpcRequestObject(i, "step", {i});
        ws.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
    }
    ASSERT_TRUE(waitFor([&] { return answers == n; }));
    std::vector<int> expected(n);
    for (int i = 0; i < n; ++i)
        expected[i] = i;
    EXPECT_EQ(j.order, expected);
    EXPECT_FALSE(j.overlapped);
    ws.close();
    EXPECT_TRUE(waitFor([&] { return j.live == 0; }));
}

TEST(WsServer, VanishedClientDestroysItsSessionEvenDuringACall)
{
    Journal j;
    ServerHost host(factoryFor(j));
    QWebSocket ws;
    ws.open(host.url());
    ASSERT_TRUE(waitFor([&] { return ws.state() == QAbstractSocket::ConnectedState && j.live == 1; }));
    ws.sendTextMessage(QStringLiteral(R"({"jsonrpc":"2.0","method":"sleep","params":[300],"id":1})"));
    ASSERT_TRUE(waitFor([&] { return j.inCall == 1; }));
    ws.abort();  // no close frame: the client is simply gone
    EXPECT_TRUE(waitFor([&] { return j.live == 0 && host.sessions() == 0; }));
    EXPECT_EQ(j.destroyed.load(), 1);
}

TEST(WsServer, RefusedSessionClosesTheConnectionWithTheReason)
{
    ServerHost host(
        [](const RpcPeer&) -> std::unique_ptr<RpcSession> { throw ENetError(QStringLiteral("Сервер перегружен")); });
    QWebSocket ws;
    QString reason;
    QObject::connect(&ws, &QWebSocket::disconnected, [&] { reason = ws.closeReason(); });
    ws.open(host.url());
    ASSERT_TRUE(waitFor([&] { return !reason.isEmpty(); }));
    EXPECT_EQ(reason, QStringLiteral("Сервер перегружен"));
    EXPECT_TRUE(waitFor([&] { return host.sessions() == 0; }));
}

TEST(WsServer, ClientThatNeverShakesHandsIsDropped)
{
    Journal j;
    WsServerOptions o;
    o.handshakeTimeoutMs = 200;
    ServerHost host(factoryFor(j), o);
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, host.port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    ASSERT_TRUE(waitFor([&] { return host.sessions() == 1; }));
    EXPECT_TRUE(waitFor([&] { return host.sessions() == 0; }, 5000));
    EXPECT_EQ(j.created.load(), 0);
}

TEST(WsServer, HundredClientsAtOnceAndNothingLeftBehind)
{
    Journal j;
    WsServerOptions o;
    o.maxPendingPerAddress = 0;  // all from one address, all at once
    ServerHost host(factoryFor(j), o);
    const int n = 100;
    std::atomic<int> ok{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < n; ++i)
        clients.emplace_back([&, i] {
            RpcClient c;
            c.connectTo(host.url(), 20000);
            if (c.call("echo", {i}) == QJsonValue(QJsonArray{i}))
                ++ok;
            c.close();
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(ok.load(), n);
    EXPECT_TRUE(waitFor([&] { return j.live == 0 && host.sessions() == 0; }, 20000));
    EXPECT_EQ(j.created.load(), n);
    EXPECT_EQ(j.destroyed.load(), n);
    EXPECT_FALSE(j.wrongThread);
}

TEST(WsServer, ShutdownClosesOpenConnectionsAndEndsTheirThreads)
{
    Journal j;
    ServerHost host(factoryFor(j));
    std::vector<std::unique_ptr<RpcClient>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<RpcClient>());
        clients.back()->connectTo(host.url());
        clients.back()->call("echo");
    }
    EXPECT_EQ(j.live.load(), 5);
    EXPECT_TRUE(host.stop());
    EXPECT_EQ(j.live.load(), 0);
    EXPECT_EQ(j.destroyed.load(), 5);
    EXPECT_THROW(clients[0]->call("echo", {}, 2000), ENetError);
}

// A thread_local object of a session's thread ends after the thread's run(), when
// QThread::wait has already returned; libraries keep such state too (OpenSSL's errors,
// Qt's own). The server's shutdown waits for it, whether the connection was still open
// or its thread already collected: the process must not end under it.
namespace {

std::atomic<int> g_lingeringEnded{0};

struct Lingering {
    bool used = false;
    ~Lingering()
    {
        if (!used)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ++g_lingeringEnded;
    }
};

class LingeringSession : public TestSession {
public:
    using TestSession::TestSession;
    QJsonValue call(const RpcRequest& r) override
    {
        thread_local Lingering lingering;
        lingering.used = true;
        return TestSession::call(r);
    }
};

}  // namespace

TEST(WsServer, ShutdownWaitsUntilTheSessionThreadsHaveEndedForTheSystem)
{
    for (const bool closedBefore : {false, true}) {
        SCOPED_TRACE(closedBefore ? "the client left before" : "the connection open");
        g_lingeringEnded = 0;
        Journal j;
        ServerHost host([&j](const RpcPeer& p) { return std::make_unique<LingeringSession>(j, p); });
        auto client = std::make_unique<RpcClient>();
        client->connectTo(host.url());
        client->call("echo");
        if (closedBefore) {
            client.reset();
            ASSERT_TRUE(waitFor([&] { return host.sessions() == 0; }));
        }
        EXPECT_TRUE(host.stop());
        EXPECT_EQ(g_lingeringEnded.load(), 1);
    }
}

// Past the limit of sessions a new connection reads why it is refused and is closed
// as a policy violation, without a session; once a place is free, the next one is in.
TEST(WsServer, ConnectionsPastTheSessionLimitAreRefusedClearly)
{
    Journal j;
    WsServerOptions o;
    o.maxSessions = 2;
    ServerHost host(factoryFor(j), o);
    auto first = std::make_unique<RpcClient>();
    first->connectTo(host.url());
    first->call("echo");
    RpcClient second;
    second.connectTo(host.url());
    second.call("echo");

    QWebSocket third;
    QString text;
    int closeCode = 0;
    QObject::connect(&third, &QWebSocket::textMessageReceived, [&](const QString& t) { text = t; });
    QObject::connect(&third, &QWebSocket::disconnected, [&] { closeCode = third.closeCode(); });
    third.open(host.url());
    ASSERT_TRUE(waitFor([&] { return closeCode != 0; }));
    EXPECT_EQ(closeCode, int(QWebSocketProtocol::CloseCodePolicyViolated));
    const QJsonObject e = QJsonDocument::fromJson(text.toUtf8()).object().value("error").toObject();
    EXPECT_EQ(e.value("message").toString(), WsRpcServer::tooManySessionsMessage(2));
    EXPECT_EQ(e.value("code").toInt(), RpcCode::OperationFailed);
    EXPECT_EQ(j.created.load(), 2);

    first.reset();
    ASSERT_TRUE(waitFor([&] { return j.live == 1 && host.sessions() == 1; }));
    RpcClient fourth;
    fourth.connectTo(host.url());
    EXPECT_EQ(fourth.call("echo", {4}), QJsonValue(QJsonArray{4}));
    EXPECT_EQ(j.created.load(), 3);
}

// A message above the limit ends the connection ("too much data") and its session;
// one within it is answered.
TEST(WsServer, MessageAboveTheLimitEndsTheConnection)
{
    Journal j;
    WsServerOptions o;
    o.maxMessageBytes = 64 * 1024;
    ServerHost host(factoryFor(j), o);
    const auto frame = [](int bytes) {
        const QString pad(bytes, QLatin1Char('x'));
        return QString::fromUtf8(QJsonDocument(rpcRequestObject(1, "echo", {pad})).toJson(QJsonDocument::Compact));
    };
    QWebSocket ws;
    int answers = 0;
    int closeCode = 0;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString&) { ++answers; });
    QObject::connect(&ws, &QWebSocket::disconnected, [&] { closeCode = ws.closeCode(); });
    ws.open(host.url());
    ASSERT_TRUE(waitFor([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    ws.sendTextMessage(frame(60 * 1024));
    ASSERT_TRUE(waitFor([&] { return answers == 1; }));
    ws.sendTextMessage(frame(100 * 1024));
    ASSERT_TRUE(waitFor([&] { return closeCode != 0; }));
    EXPECT_EQ(closeCode, int(QWebSocketProtocol::CloseCodeTooMuchData));
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(waitFor([&] { return j.live == 0 && host.sessions() == 0; }));
}

namespace {

// A session that is logged in once its client has called "login".
class LoginSession : public TestSession {
public:
    using TestSession::TestSession;
    QJsonValue call(const RpcRequest& r) override
    {
        if (r.method == QLatin1String("login")) {
            loggedIn_ = true;
            return true;
        }
        return TestSession::call(r);
    }
    bool loggedIn() const override { return loggedIn_; }

private:
    bool loggedIn_ = false;
};

RpcSessionFactory loginFactoryFor(Journal& j)
{
    return [&j](const RpcPeer& p) { return std::make_unique<LoginSession>(j, p); };
}

// A WebSocket client that keeps what the server sent and how it closed.
struct Watched {
    QWebSocket ws;
    QStringList texts;
    int closeCode = 0;
    QString reason;
    explicit Watched(const QUrl& url)
    {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& t) { texts << t; });
        QObject::connect(&ws, &QWebSocket::disconnected, [this] {
            closeCode = ws.closeCode();
            reason = ws.closeReason();
        });
        ws.open(url);
    }
    bool open()
    {
        return waitFor([&] { return ws.state() == QAbstractSocket::ConnectedState; });
    }
    void send(int id, const char* method)
    {
        ws.sendTextMessage(QString::fromUtf8(QJsonDocument(rpcRequestObject(id, method, {})).toJson()));
    }
};

}  // namespace

// Only logged-in sessions take the places of maxSessions: connections that have not
// logged in take none, and a login past the limit reads why and is closed.
TEST(WsServer, OnlyLoggedInSessionsCountAgainstTheLimit)
{
    Journal j;
    WsServerOptions o;
    o.maxSessions = 1;
    o.maxPendingPerAddress = 0;
    ServerHost host(loginFactoryFor(j), o);
    Watched a(host.url()), b(host.url()), c(host.url());
    ASSERT_TRUE(a.open() && b.open() && c.open());
    a.send(1, "echo");
    b.send(1, "echo");
    c.send(1, "echo");
    ASSERT_TRUE(waitFor([&] { return a.texts.size() == 1 && b.texts.size() == 1 && c.texts.size() == 1; }));
    a.send(2, "login");
    ASSERT_TRUE(waitFor([&] { return a.texts.size() == 2; }));
    EXPECT_TRUE(a.texts.last().contains(QLatin1String("\"result\":true")));
    b.send(2, "login");
    ASSERT_TRUE(waitFor([&] { return b.closeCode != 0; }));
    EXPECT_EQ(b.closeCode, int(QWebSocketProtocol::CloseCodePolicyViolated));
    EXPECT_TRUE(b.texts.last().contains(WsRpcServer::tooManySessionsMessage(1))) << b.texts.last().toStdString();
    // A new connection while the place is taken is refused at once.
    Watched d(host.url());
    ASSERT_TRUE(waitFor([&] { return d.closeCode != 0; }));
    EXPECT_EQ(d.closeCode, int(QWebSocketProtocol::CloseCodePolicyViolated));
    // The place freed by the logged-in one is taken by the next login.
    a.ws.close();
    ASSERT_TRUE(waitFor([&] { return j.live == 1; }));
    c.send(2, "login");
    ASSERT_TRUE(waitFor([&] { return c.texts.size() == 2; }));
    EXPECT_TRUE(c.texts.last().contains(QLatin1String("\"result\":true")));
    EXPECT_EQ(c.closeCode, 0);
}

// A connection that has not logged in within its time is closed with the reason; one
// that logged in stays.
TEST(WsServer, ConnectionThatDoesNotLogInInTimeIsClosed)
{
    Journal j;
    WsServerOptions o;
    o.loginTimeoutMs = 400;
    ServerHost host(loginFactoryFor(j), o);
    Watched idle(host.url()), in(host.url());
    ASSERT_TRUE(idle.open() && in.open());
    in.send(1, "login");
    idle.send(1, "echo");
    ASSERT_TRUE(waitFor([&] { return idle.closeCode != 0; }, 5000));
    EXPECT_EQ(idle.closeCode, int(QWebSocketProtocol::CloseCodePolicyViolated));
    EXPECT_EQ(idle.reason, textOf(PlatformText::LoginTimedOut));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    in.send(2, "echo");
    ASSERT_TRUE(waitFor([&] { return in.texts.size() == 2; }));
    EXPECT_EQ(in.closeCode, 0);
    EXPECT_TRUE(waitFor([&] { return j.live == 1; }));
}

// Connections waiting for their login have limits of their own, in all and from one
// address. A connection past its address's places waits for one, untouched (a
// terminal server whose users log in at once), and is told why it gets none once its
// wait is over, or at once when none may wait; raw TCP connections that never shake
// hands are held no longer than the login time.
TEST(WsServer, PendingConnectionsHaveLimitsOfTheirOwn)
{
    Journal j;
    WsServerOptions o;
    o.maxPendingPerAddress = 3;
    o.loginTimeoutMs = 500;
    ServerHost host(loginFactoryFor(j), o);
    std::vector<std::unique_ptr<QTcpSocket>> raw;
    for (int i = 0; i < 3; ++i) {
        raw.push_back(std::make_unique<QTcpSocket>());
        raw.back()->connectToHost(QHostAddress::LocalHost, host.port());
        ASSERT_TRUE(raw.back()->waitForConnected(5000));
    }
    ASSERT_TRUE(waitFor([&] { return host.sessions() == 3; }));
    // The fourth of the address waits, connected, with no thread of its own; it gets
    // the place of one of the three when their time is up.
    QTcpSocket fourth;
    fourth.connectToHost(QHostAddress::LocalHost, host.port());
    ASSERT_TRUE(fourth.waitForConnected(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(host.sessions(), 3);
    EXPECT_EQ(fourth.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(waitFor([&] { return host.sessions() == 0; }, 5000));
    EXPECT_TRUE(fourth.waitForDisconnected(5000) || fourth.state() == QAbstractSocket::UnconnectedState);
    RpcClient c;
    c.connectTo(host.url());
    EXPECT_EQ(c.call("login"), QJsonValue(true));
    EXPECT_EQ(j.created.load(), 1);

    // All places taken by its own address: the third waits, then reads why it gets none.
    WsServerOptions all;
    all.maxPending = 2;
    all.maxPendingPerAddress = 0;
    all.handshakeTimeoutMs = 800;
    ServerHost second(loginFactoryFor(j), all);
    Watched a(second.url()), b(second.url());
    ASSERT_TRUE(a.open() && b.open());
    Watched third(second.url());
    ASSERT_TRUE(waitFor([&] { return third.closeCode != 0; }, 5000));
    EXPECT_EQ(third.closeCode, int(QWebSocketProtocol::CloseCodePolicyViolated));
    ASSERT_FALSE(third.texts.isEmpty());
    EXPECT_TRUE(third.texts.last().contains(WsRpcServer::addressBusyMessage(QStringLiteral("127.0.0.1"), 3)))
        << third.texts.last().toStdString();
    EXPECT_TRUE(waitFor([&] { return second.sessions() == 2; }));
    EXPECT_EQ(a.closeCode, 0);

    // Where none may wait, the answer comes at once.
    all.maxQueuedPerAddress = 0;
    all.handshakeTimeoutMs = 10000;
    ServerHost third_host(loginFactoryFor(j), all);
    Watched x(third_host.url()), y(third_host.url());
    ASSERT_TRUE(x.open() && y.open());
    QElapsedTimer told;
    told.start();
    Watched z(third_host.url());
    ASSERT_TRUE(waitFor([&] { return z.closeCode != 0; }, 5000));
    EXPECT_LT(told.elapsed(), 5000);
    ASSERT_FALSE(z.texts.isEmpty());
    EXPECT_TRUE(z.texts.last().contains(WsRpcServer::addressBusyMessage(QStringLiteral("127.0.0.1"), 3)))
        << z.texts.last().toStdString();
}

// When all places of connections waiting for their login are taken, a connection from
// another address takes the place of the oldest one of the most crowded address,
// which is closed; a connection of that crowded address itself takes none.
TEST(WsServer, CrowdedAddressGivesItsOldestPlace)
{
    Journal j;
    WsServerOptions o;
    o.maxPending = 3;
    o.maxPendingPerAddress = 0;
    ServerHost host(loginFactoryFor(j), o);
    std::vector<std::unique_ptr<QTcpSocket>> raw;
    for (int i = 0; i < 3; ++i) {
        raw.push_back(std::make_unique<QTcpSocket>());
        raw.back()->connectToHost(QHostAddress::LocalHost, host.port());
        ASSERT_TRUE(raw.back()->waitForConnected(5000));
        ASSERT_TRUE(waitFor([&] { return host.sessions() == i + 1; }));
    }
    QTcpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    other.connectToHost(QHostAddress::LocalHost, host.port());
    ASSERT_TRUE(other.waitForConnected(5000));
    EXPECT_TRUE(raw[0]->waitForDisconnected(5000) || raw[0]->state() == QAbstractSocket::UnconnectedState);
    EXPECT_EQ(raw[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(raw[2]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(other.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(waitFor([&] { return host.sessions() == 3; }));
    // A login of the crowded address waits rather than take a place of its own address.
    Watched again(host.url());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(raw[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(again.closeCode, 0);
}

TEST(WsServer, TakenPortIsAClearError)
{
    Journal j;
    ServerHost host(factoryFor(j));
    WsRpcServer second(factoryFor(j));
    try {
        second.start(QHostAddress::LocalHost, host.port());
        FAIL() << "no exception";
    } catch (const ENetError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось открыть порт"))) << e.what();
    }
}

TEST(RpcClient, UnreachableServerAndClosedConnectionAreNetErrors)
{
    qtApp();
    RpcClient c;
    EXPECT_THROW(c.connectTo(QUrl("ws://127.0.0.1:1/"), 3000), ENetError);
    EXPECT_THROW(c.call("echo", {}, 1000), ENetError);
}

// abort() from another thread ends the wait of a call or an opening at once (the
// server's answer or the time-out never comes to it), and nothing opens after it.
TEST(RpcClient, AbortEndsTheCallAndTheOpeningInProgress)
{
    Journal j;
    ServerHost host(factoryFor(j));
    RpcClient c;
    c.connectTo(host.url(), 5000);
    std::thread stopper([&] {
        for (int i = 0; i < 2000 && j.inCall != 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        c.abort();
    });
    try {
        c.call("sleep", {1500}, 60000);  // answered true after 1.5 s, unless aborted first
        ADD_FAILURE() << "the call was not ended";
    } catch (const ENetError& e) {
        EXPECT_EQ(e.message(), textOf(PlatformText::ConnectionClosed));
    }
    stopper.join();
    EXPECT_THROW(c.call("echo", {}, 1000), ENetError);
    EXPECT_THROW(c.connectTo(host.url(), 5000), ENetError);

    // A peer that takes the connection and never opens the WebSocket.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    RpcClient d;
    QString failure;
    std::thread opener([&] {
        try {
            d.connectTo(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(silent.serverPort())), 60000);
            failure = QStringLiteral("the opening was not ended");
        } catch (const ENetError& e) {
            failure = e.message();
        }
    });
    EXPECT_TRUE(silent.waitForNewConnection(10000));
    d.abort();
    opener.join();
    EXPECT_EQ(failure, textOf(PlatformText::ConnectionClosed));
}
