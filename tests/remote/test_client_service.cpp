// The client connections end to end over WebSocket: a hundred clients that connect,
// log in and disconnect at the same time leave every session row closed, every
// server object destroyed and no thread behind.
#include "server_fixture.h"

#include "remote/client_service.h"
#include "platform/net/rpc_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace srvtest;

namespace {

void ensureApp()
{
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The service on a thread of its own with an event loop, as the server's main
// thread runs it.
class ServiceHost {
public:
    explicit ServiceHost(ServerEnvironment env, WsServerOptions options = {})
    {
        ensureApp();
        thread_.start();
        QObject ctx;
        ctx.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &ctx,
            [this, env, options] {
                service_ = new ClientService(env, options);
                service_->start(QHostAddress::LocalHost, 0);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServiceHost()
    {
        QObject ctx;
        ctx.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &ctx, [this] { delete service_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(service_->port())); }
    int sessions() const { return service_->sessionCount(); }

private:
    QThread thread_;
    ClientService* service_ = nullptr;
};

bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

TEST(ClientService, OneClientLogsInAndItsSessionEndsWithTheConnection)
{
    ServerHome home(DbEngine::SQLite);
    ServiceHost host(home.env);
    RpcClient client;
    client.connectTo(host.url());
    const Variant r = variantFromJson(client.call("ConnectAs", {"admin", "secret", "10.9.8.7", "ws-1"}));
    EXPECT_EQ(ints(r), (std::vector<int>{2, 10, 30, 1, -1}));
    EXPECT_EQ(home.online.count(), 1);
    EXPECT_EQ(home.online.entries()[0].IP, "10.9.8.7");
    // A failing call is answered and the session goes on.
    EXPECT_THROW(client.call("FreeMe", {12345}), ERpcError);
    EXPECT_EQ(variantFromJson(client.call("UserID")).toInt(), 1);
    client.close();
    ASSERT_TRUE(waitFor([&] { return host.sessions() == 0; }));
    EXPECT_EQ(home.online.count(), 0);
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_SESSIONS WHERE USER_LOGOUT IS NOT NULL"), 1);
}

TEST(ClientService, HundredClientsAtOnceLeaveNothingBehind)
{
    constexpr int kClients = 100;
    ServerHome home(DbEngine::SQLite);
    // All from one address, all waiting for their logins at once.
    WsServerOptions options;
    options.maxPendingPerAddress = 0;
    ServiceHost host(home.env, options);
    const int threadsBefore = threadCount();

    std::atomic<int> admitted{0};
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            try {
                RpcClient c;
                c.connectTo(host.url(), 30000);
                ++ready;
                while (ready.load() < kClients)  // all connected before anyone logs in
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const Variant r = variantFromJson(
                    c.call("ConnectAs",
                           {"admin", "secret", QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), "h"}, 60000));
                if (r.at(1).toInt() == 2)
                    ++admitted;
                c.close();
            } catch (const std::exception& e) {
                ++ready;
                ++failures;
                ADD_FAILURE() << "client " << i << ": " << e.what();
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(admitted.load(), kClients);
    ASSERT_TRUE(waitFor([&] { return host.sessions() == 0; }, 60000)) << host.sessions() << " sessions left";
    EXPECT_EQ(home.online.count(), 0);
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_SESSIONS"), kClients);
    EXPECT_EQ(home.scalar("SELECT COUNT(DISTINCT SESSION_ID) FROM IPI0.I_SESSIONS"), kClients);
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_SESSIONS WHERE USER_LOGOUT IS NULL"), 0);
    EXPECT_TRUE(waitFor([&] { return threadCount() <= threadsBefore; })) << threadCount() << " > " << threadsBefore;
}

namespace {

int descriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

}  // namespace

// A session without a call for long gives back its database files (the embedded
// engine's schema files and their logs) and finds its data as it was at its next call:
// the register's rows, its session tables, the catalogue; a short quiet spell keeps
// them. While another connection of the process has the files open, the engine keeps
// the descriptors of the database files themselves until none has (closing one would
// drop that connection's locks of the file): the test's own connection is closed.
TEST(ClientService, ASessionIdleForLongGivesBackItsDatabaseFiles)
{
    ServerHome home(DbEngine::SQLite);
    home.db.connection.close();
    WsServerOptions options;
    options.idleReleaseMs = 100;
    options.longIdleMs = 700;
    ServiceHost host(home.env, options);
    const int files = 2 * int(ConnectionParams::defaultSchemas().size());

    RpcClient client;
    client.connectTo(host.url());
    client.call("IAmNotATask");  // the session's tables are declared at the login
    ASSERT_EQ(variantFromJson(client.call("ConnectAs", {"admin", "secret", "10.9.8.7", "ws-1"})).at(1).toInt(), 2);
    const QStringList reads{"SELECT COUNT(*) FROM IPI0.I_USERS", "SELECT COUNT(*) FROM SESSION.I_DEF_H1",
                            "SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE TABNAME = 'I_USERS' AND COLNAME = 'L_NAME'"};
    auto answers = [&] {
        QStringList out;
        for (const QString& sql : reads)
            out << variantFromJson(client.call("GetSQLValue", {sql})).toString();
        return out;
    };
    const QStringList before = answers();
    EXPECT_EQ(before, (QStringList{QString::number(testUsers().size()), "0", "1"}));
    const int busy = descriptorCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // idle, not for long
    EXPECT_EQ(descriptorCount(), busy);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(waitFor([&] { return descriptorCount() <= busy - files; }, 5000)) << descriptorCount();
        EXPECT_EQ(answers(), before);
        EXPECT_EQ(descriptorCount(), busy);
    }
    client.close();
    ASSERT_TRUE(waitFor([&] { return host.sessions() == 0; }));
}
