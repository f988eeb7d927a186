// Client connections of the server over WebSocket, measured in one run next to the
// same transport without the server object's work:
// - login plus logout (connect, ConnectAs, close) per second with 1 and with 50
//   clients at once, next to connect + one call + close on a bare JSON-RPC session,
//   with the debug log off and on; printed at the end: how the rate grows with the
//   clients, the rate of 50 clients over the cores' worth of one client's rate
//   (cores x one client's rate), the median of paired repetitions, and the processor
//   time a login took with one client and with 50, with the cores kept busy;
// - one call on an open connection, the bare session's echo round trip (reference);
// - the memory and the file descriptors of 1,000 idle logged-in sessions, next to
//   1,000 idle bare connections, their clients in a process of their own, alone and
//   with one more session reading the database all the while; once their clients have
//   closed, how long the sessions' threads take to go and what is left of the process's
//   memory 5 s after the close;
// - one client's login and logout on SQLite next to the same on PostgreSQL (the
//   repetitions paired), with 1 and 8 clients at once: the time of a login, the
//   processor time of this process and of the database server per login;
// - a call that reads the database made by a session that has been idle, and idle for
//   long, next to the same call made right after another one;
// - the memory kept after 400 login and logout cycles, next to the bare connections'
//   (the resident size after the first 100 cycles and after all 500 is printed too).
// The server runs in this process on the embedded database of a temporary home; the
// idle sessions are measured on PostgreSQL too when ZUVO_BENCH_PG or ZUVO_TEST_PG names
// a server (BM_IdleSessionsMemoryPg, as many sessions as its connections allow, at
// most 1,000), the backends' own memory given apart.
#include "common/bench_pg.h"
#include "common/bench_report.h"
#include "core/data/db_helpers.h"
#include "core/process/debug_log.h"
#include "core/users/password_hash.h"
#include "remote/server_environment.h"
#include "remote/server_session.h"
#include "core/schema/schema_install.h"
#include "core/process/server_instances.h"
#include "platform/db/connection.h"
#include "platform/inifile.h"
#include "platform/net/rpc_client.h"
#include "platform/variant_json.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <sched.h>
#include <spawn.h>
#include <malloc.h>
#include <sys/wait.h>
#include <cstring>
#include <cstdlib>
#include <sys/resource.h>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {

// A session that answers every call with its arguments: the transport alone.
class EchoSession : public RpcSession {
public:
    QJsonValue call(const RpcRequest& r) override { return r.params; }
};

// A server (ours or the echo) on a thread with an event loop.
class Host {
public:
    explicit Host(std::function<WsRpcServer*()> make)
    {
        thread_.start();
        QObject ctx;
        ctx.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &ctx,
            [this, make] {
                server_ = make();
                server_->start(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~Host()
    {
        QMetaObject::invokeMethod(
            server_,
            [this] {
                server_->shutdown(60000);
                delete server_;
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port_)); }
    int sessions() const { return server_->sessionCount(); }
    void waitIdle() const
    {
        while (sessions() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    QThread thread_;
    WsRpcServer* server_ = nullptr;
    quint16 port_ = 0;
};

// The server home: kem3.ini, the schema on SQLite (or on the PostgreSQL database
// given) and the administrator.
struct Home {
    QTemporaryDir dir;
    TServerInstances online;
    ServerEnvironment env;

    explicit Home(const ConnectionParams* pg = nullptr)
    {
        const QString home = dir.path() + QStringLiteral("/");
        IniFile ini(home + QStringLiteral("kem3.ini"));
        ini.writeString(QStringLiteral("Database"), QStringLiteral("Name"), QStringLiteral("BENCH"));
        if (pg) {
            ini.writeString(QStringLiteral("Database"), QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
            ini.writeString(QStringLiteral("Database"), QStringLiteral("PgConnection"), pg->conninfo);
        }
        env.homeDir = home;
        env.settingsFile = home + QStringLiteral("kem3.ini");
        env.registryFile = home + QStringLiteral("zuvorecord.ini");
        env.localMode = true;
        env.online = &online;
        Connection c;
        ConnectionParams p;
        if (pg)
            p = *pg;
        else
            p.dataDir = home + QStringLiteral("DATA/");
        c.open(p);
        InstallSchema(c);
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, "
                           "L_NAME, F_NAME, S_NAME, BLOCKED) VALUES (1, :PW, 'admin', 10, 30, 'Иванов', "
                           "'Иван', 'Иванович', 0)"),
            {{QStringLiteral("PW"), Variant(MakePasswordHash(QStringLiteral("secret")))}});
    }
};

// Clients that log out and in again at once leave sessions ending behind them (their
// threads finish after the client has gone): the limit of sessions at once is set
// above what 50 such clients reach, so that it measures the rate, not the limit.
// The descriptors are not reckoned either (the servers' clients are in the same
// process, and 1,000 idle sessions are measured at once).
WsServerOptions benchOptions()
{
    WsServerOptions o;
    o.maxSessions = 2000;
    o.minFreeDescriptors = 0;
    // Idle for long (the sessions give back their database files) soon after the
    // quiet spell that frees their caches, so that the idle sessions measure both.
    o.longIdleMs = o.idleReleaseMs + 500;
    return o;
}

struct World {
    Home home;
    Host server{[this] { return new WsRpcServer(ServerSession::factory(home.env), benchOptions()); }};
    Host echo{
        [] { return new WsRpcServer([](const RpcPeer&) { return std::make_unique<EchoSession>(); }, benchOptions()); }};
};

World& world()
{
    static int argc = 1;
    static char arg0[] = "bench";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    static World* w = new World;
    return *w;
}

const QJsonArray kLogin{QStringLiteral("admin"), QStringLiteral("secret"), QStringLiteral("10.0.0.1"),
                        QStringLiteral("bench")};

void loginLogout(const QUrl& url)
{
    RpcClient c;
    c.connectTo(url, 60000);
    const Variant r = variantFromJson(c.call(QStringLiteral("ConnectAs"), kLogin, 120000));
    if (r.at(1).toInt() != 2)
        throw Exception(QStringLiteral("вход не выполнен"));
    c.close();
}

void connectCallClose(const QUrl& url)
{
    RpcClient c;
    c.connectTo(url, 60000);
    c.call(QStringLiteral("Echo"), kLogin);
    c.close();
}

// Seconds per operation of `op`, averaged over n runs on one thread.
double secondsPer(int n, const std::function<void()>& op)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        op();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

// File descriptors the process has open.
int openDescriptors()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// Per idle session: bytes of resident memory and descriptors, logged in and bare.
std::map<std::string, std::vector<double>> g_idle;
int g_idleSessions = 0;

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The part of the resident size that is the process's own memory (RssAnon), not pages
// of mapped files such as the libraries a first connection loads.
long anonymousResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8)) * 1024;
    return 0;
}

void BM_EchoRoundTrip(benchmark::State& state)
{
    World& w = world();
    RpcClient c;
    c.connectTo(w.echo.url());
    for (auto _ : state)
        benchmark::DoNotOptimize(c.call(QStringLiteral("Echo"), kLogin));
    state.SetItemsProcessed(state.iterations());
}

void BM_OperationRoundTrip(benchmark::State& state)
{
    World& w = world();
    RpcClient c;
    c.connectTo(w.server.url());
    c.call(QStringLiteral("ConnectAs"), kLogin);
    RpcClient ref;
    ref.connectTo(w.echo.url());
    const double refSec = secondsPer(500, [&] { ref.call(QStringLiteral("Echo"), kLogin); });
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.call(QStringLiteral("UserID")));
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    state.counters["echo_us"] = refSec * 1e6;
    state.counters["ratio_vs_echo"] = ours / refSec;
    state.SetItemsProcessed(state.iterations());
}

// A call that reads the database (GetSQLValue of a count) made by a session that has
// been idle past [Limits] IdleRelease (second argument 0), which gave back what it kept
// for its next calls, or past IdleFilesRelease as well (1: on SQLite it gave back its
// schema files, attached again by the call), next to the same call made right after
// another one (the reference, in the same repetition). First argument 0 is SQLite, 1
// PostgreSQL.
std::map<int, std::vector<double>> g_afterIdle, g_afterCall;

void BM_CallAfterIdle(benchmark::State& state);

// Logins per second by (debug log on, clients), one figure per repetition; the
// process's processor seconds per login (server and clients, all threads), and the
// cores it kept busy on average while the clients ran.
std::map<std::pair<bool, int>, std::vector<double>> g_loginRates;
std::map<std::pair<bool, int>, std::vector<double>> g_loginCpu;
std::map<std::pair<bool, int>, std::vector<double>> g_loginCores;

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The cores this process may run on.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : int(std::thread::hardware_concurrency());
}

// Login plus logout; the reference (connect, one call, close on the bare session) is
// measured by the first thread before the timed loop, with as many threads at once.
// Argument 1 runs it with the debug log on (a file in the server home, every login
// step an entry), as a server being diagnosed runs.
void BM_LoginLogout(benchmark::State& state)
{
    World& w = world();
    const bool logged = state.range(0) != 0;
    static std::atomic<double> refSeconds{0};
    static std::mutex refLock;
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> g(refLock);
        const int threads = state.threads();
        std::vector<std::thread> ts;
        std::atomic<long> done{0};
        const auto t0 = std::chrono::steady_clock::now();
        for (int t = 0; t < threads; ++t)
            ts.emplace_back([&] {
                for (int i = 0; i < 20; ++i) {
                    connectCallClose(w.echo.url());
                    ++done;
                }
            });
        for (auto& t : ts)
            t.join();
        refSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(done.load());
        w.echo.waitIdle();
        // The other threads wait at the start of the timed loop until this one is there.
        ServerDebugLog().setSettings(
            logged ? DebugLogSettings{QStringLiteral("Да"), w.home.dir.path() + QStringLiteral("/debug.log"), 1000}
                   : DebugLogSettings{});
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = processCpuSeconds();
    for (auto _ : state)
        loginLogout(w.server.url());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The loop ends for all threads together, so this is the work of all of them.
    const double cpu = processCpuSeconds() - cpu0;
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        w.server.waitIdle();
        // Per operation of all threads together, as items_per_second counts them.
        const double logins = double(state.iterations()) * state.threads();
        const double ours = elapsed / logins;
        state.counters["echo_conn_per_s"] = benchmark::Counter(1.0 / refSeconds.load());
        state.counters["ratio_vs_echo_conn"] = ours / refSeconds.load();
        state.counters["cpu_ms_per_login"] = cpu / logins * 1000;
        state.counters["cores_busy"] = cpu / elapsed;
        g_loginRates[{logged, state.threads()}].push_back(1.0 / ours);
        g_loginCpu[{logged, state.threads()}].push_back(cpu / logins);
        g_loginCores[{logged, state.threads()}].push_back(cpu / elapsed);
        ServerDebugLog().setSettings({});
    }
}

// This program's file, for the process of the idle sessions' clients.
std::string g_program;

// The clients of the idle sessions run in a process of their own (this program again,
// with --idle-clients URL N LOGIN): what this process gains is the server's alone.
int runIdleClients(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QUrl url(QString::fromUtf8(argv[2]));
    const int n = std::atoi(argv[3]);
    const bool login = std::atoi(argv[4]) != 0;
    std::vector<std::unique_ptr<RpcClient>> clients;
    try {
        for (int i = 0; i < n; ++i) {
            clients.push_back(std::make_unique<RpcClient>());
            clients.back()->connectTo(url, 60000);
            if (login) {
                const Variant r = variantFromJson(clients.back()->call(QStringLiteral("ConnectAs"), kLogin, 120000));
                if (r.at(1).toInt() != 2)
                    throw Exception(QStringLiteral("вход не выполнен"));
            } else {
                clients.back()->call(QStringLiteral("Echo"), kLogin);
            }
        }
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) { }  // until the benchmark closes the pipe
    return 0;
}

// A process of idle clients, ended when the object goes.
class IdleClients {
public:
    IdleClients(const QUrl& url, int n, bool login)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            throw Exception(QStringLiteral("pipe"));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const std::string u = url.toString().toStdString(), count = std::to_string(n), l = login ? "1" : "0";
        const char* args[] = {g_program.c_str(), "--idle-clients", u.c_str(), count.c_str(), l.c_str(), nullptr};
        const int rc = posix_spawn(&pid_, g_program.c_str(), &actions, nullptr, const_cast<char**>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        toChild_ = toChild[1];
        if (rc != 0) {
            ::close(fromChild[0]);
            throw Exception(QStringLiteral("posix_spawn"));
        }
        std::string line;
        char c;
        while (::read(fromChild[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fromChild[0]);
        if (line != "ready")
            throw Exception(QStringLiteral("клиенты: ") + QString::fromStdString(line));
    }
    ~IdleClients()
    {
        ::close(toChild_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
};

// The threads of this process.
int processThreads()
{
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;)
        if (key == "Threads:") {
            int n = 0;
            status >> n;
            return n;
        }
    return 0;
}

// After the last client of the idle sessions has closed: how long until the process's
// threads were back to their number before the sessions and its resident size within
// a sixteenth of the sessions' growth of it (at most 30 s looked at), by tag.
std::map<std::string, std::vector<double>> g_afterClose;

// The resident memory, heap and descriptors an idle session of `url` costs the server
// (this process), at `sessions` at once, filed under `tag` ("logged", "bare",
// "pg_logged"); `during` is called while the clients are connected and idle. Then the
// clients close, and the time the process takes to give back their threads and memory
// is filed too.
double measureIdle(const QUrl& url, bool login, int sessions, const std::string& tag,
                   const std::function<void()>& during = {})
{
    // The sessions measured before have been given back.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const long before = residentBytes();
    const long anonymousBefore = anonymousResidentBytes();
    const size_t heapBefore = mallinfo2().uordblks;
    const int fdsBefore = openDescriptors();
    const int threadsBefore = processThreads();
    long after = 0;
    {
        IdleClients clients(url, sessions, login);
        // Idle: past the time after which a session frees its caches and gives back its
        // database files, and the server's return of the freed memory to the system.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::max(benchOptions().idleReleaseMs, benchOptions().longIdleMs) + 700));
        after = residentBytes();
        g_idle["heap_" + tag].push_back(double(mallinfo2().uordblks - heapBefore) / sessions);
        g_idle["fds_" + tag].push_back(double(openDescriptors() - fdsBefore) / sessions);
        if (during)
            during();
    }
    // Until the threads are gone (at most 30 s), then 5 s after the close.
    const auto closed = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count(); };
    while (processThreads() > threadsBefore && since() < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_afterClose["threads_" + tag].push_back(processThreads() > threadsBefore ? 99 : since());
    if (since() < 5)
        std::this_thread::sleep_for(std::chrono::duration<double>(5 - since()));
    g_afterClose["threads_left_" + tag].push_back(double(processThreads() - threadsBefore));
    g_afterClose["memory_left_" + tag].push_back(double(residentBytes() - before));
    g_afterClose["anonymous_left_" + tag].push_back(double(anonymousResidentBytes() - anonymousBefore));
    g_afterClose["memory_share_" + tag].push_back(
        after > before ? double(residentBytes() - before) / double(after - before) : 0);
    g_afterClose["heap_left_" + tag].push_back(double(mallinfo2().uordblks) - double(heapBefore));
    const double bytes = double(after - before) / sessions;
    g_idle["bytes_" + tag].push_back(bytes);
    return bytes;
}

// A logged-in client that reads the database every 50 ms on a thread of its own until
// it goes: a session that is never idle while the others are.
class BusyClient {
public:
    explicit BusyClient(const QUrl& url)
    {
        thread_ = std::thread([this, url] {
            RpcClient c;
            c.connectTo(url, 60000);
            c.call(QStringLiteral("ConnectAs"), kLogin, 120000);
            const QJsonArray read{QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USERS")};
            ready_ = true;
            while (!stop_) {
                c.call(QStringLiteral("GetSQLValue"), read);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            c.close();
        });
        while (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~BusyClient()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> ready_{false}, stop_{false};
    std::thread thread_;
};

// Memory of idle sessions: 1,000 clients logged in and waiting, next to 1,000 bare
// connections, the clients in a process of their own; the server's resident memory and
// descriptors per connection. With argument 1, one more session reads the database all
// the while: it keeps the schema files open, and the engine then keeps the descriptors
// of the files (not of their logs) that the idle sessions gave back (closing one would
// drop the busy session's locks of the file).
void BM_IdleSessionsMemory(benchmark::State& state)
{
    World& w = world();
    const bool neighbour = state.range(0) != 0;
    // 1,000 where the process may open the descriptors (a session's own, about 14, with
    // a reserve); fewer otherwise.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const int kSessions = int(std::min<rlim_t>(1000, (files.rlim_cur > 2000 ? files.rlim_cur - 2000 : 0) / 16));
    g_idleSessions = kSessions;
    // What the first sessions of the process make once is not counted.
    measureIdle(w.server.url(), true, 8, "warm");
    w.server.waitIdle();
    for (auto _ : state) {
        const double bare = measureIdle(w.echo.url(), false, kSessions, "bare");
        w.echo.waitIdle();
        std::unique_ptr<BusyClient> busy;
        if (neighbour)
            busy = std::make_unique<BusyClient>(w.server.url());
        const double logged = measureIdle(w.server.url(), true, kSessions, neighbour ? "logged_busy" : "logged");
        busy.reset();
        w.server.waitIdle();
        state.counters["bytes_per_session"] = logged;
        state.counters["bytes_per_bare_conn"] = bare;
        state.counters["ratio_vs_bare"] = bare > 0 ? logged / bare : 0;
    }
}

// One value of the PostgreSQL server of the benchmarks ("" when the query fails).
QString pgValue(const QString& conninfo, const QString& sql)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    QString out;
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            out = QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
    PQfinish(c);
    return out;
}

// The proportional set size (its share of shared pages) of the processes given.
double pssBytes(const QStringList& pids)
{
    double total = 0;
    for (const QString& pid : pids) {
        std::ifstream rollup("/proc/" + pid.toStdString() + "/smaps_rollup");
        std::string key;
        long kb = 0;
        while (rollup >> key)
            if (key == "Pss:" && rollup >> kb) {
                total += double(kb) * 1024;
                break;
            }
    }
    return total;
}

// The processor time of the database server: its processes' own, and that of its
// backends that have ended (counted to the postmaster that waited for them), in seconds.
// Zero where the server is not on this machine.
double pgServerCpuSeconds(const QString& conninfo)
{
    const QString backend = pgValue(conninfo, QStringLiteral("SELECT pg_backend_pid()"));
    auto fields = [](const QString& pid) {
        std::string all;
        try {  // a process that has just ended cannot be read
            std::ifstream f("/proc/" + pid.toStdString() + "/stat");
            all.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            all.clear();
        }
        const size_t close = all.rfind(')');
        std::vector<std::string> out;
        if (close == std::string::npos)
            return out;
        std::istringstream rest(all.substr(close + 2));
        for (std::string v; rest >> v;)
            out.push_back(v);
        return out;  // from the state on: [1] ppid, [11] utime, [12] stime, [13] cutime, [14] cstime
    };
    const std::vector<std::string> mine = fields(backend);
    if (mine.size() < 15)
        return 0;
    const QString postmaster = QString::fromStdString(mine[1]);
    const double tick = double(sysconf(_SC_CLK_TCK));
    const std::vector<std::string> pm = fields(postmaster);
    if (pm.size() < 15)
        return 0;
    double ticks = std::stod(pm[11]) + std::stod(pm[12]) + std::stod(pm[13]) + std::stod(pm[14]);
    // The live children of the postmaster.
    std::ifstream children("/proc/" + postmaster.toStdString() + "/task/" + postmaster.toStdString() + "/children");
    for (std::string child; children >> child;) {
        const std::vector<std::string> c = fields(QString::fromStdString(child));
        if (c.size() >= 15 && child != backend.toStdString())
            ticks += std::stod(c[11]) + std::stod(c[12]);
    }
    return ticks / tick;
}

// The server on a PostgreSQL database of its own, made at the first use.
struct PgWorld {
    zuvo_bench::PgBenchDatabase db{"login"};
    std::unique_ptr<Home> home;
    std::unique_ptr<Host> server;
    QString name;
};

PgWorld* g_pgWorld = nullptr;  // dropped at the end of main()

PgWorld& pgWorld()
{
    world();  // the application
    static PgWorld* w = [] {
        auto* p = g_pgWorld = new PgWorld;
        if (p->db.ok()) {
            p->home = std::make_unique<Home>(&p->db.params());
            p->server = std::make_unique<Host>(
                [p] { return new WsRpcServer(ServerSession::factory(p->home->env), benchOptions()); });
            p->name = pgValue(p->db.params().conninfo, QStringLiteral("SELECT current_database()"));
        }
        return p;
    }();
    return *w;
}

std::map<std::string, std::vector<double>> g_pgBackends;
int g_pgSessions = 0;

// The same on PostgreSQL: the server's own memory per logged-in session (this process),
// and apart from it the PostgreSQL backends of the sessions (their count and
// proportional set size per session, from the database server's process table).
void BM_IdleSessionsMemoryPg(benchmark::State& state)
{
    PgWorld& w = pgWorld();
    if (!w.server) {
        state.SkipWithError("no PostgreSQL server (ZUVO_BENCH_PG or ZUVO_TEST_PG)");
        return;
    }
    const QString admin = zuvo_bench::pgBase();
    const int maxConnections = pgValue(admin, QStringLiteral("SHOW max_connections")).toInt();
    const int inUse = pgValue(admin, QStringLiteral("SELECT count(*) FROM pg_stat_activity")).toInt();
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const int kSessions =
        std::max(1, int(std::min<rlim_t>({1000, rlim_t(std::max(0, maxConnections - inUse - 20)),
                                          (files.rlim_cur > 2000 ? files.rlim_cur - 2000 : 0) / 16})));
    g_pgSessions = kSessions;
    const QString backends =
        QStringLiteral("SELECT string_agg(pid::text, ' ') FROM pg_stat_activity WHERE datname = '%1'").arg(w.name);
    measureIdle(w.server->url(), true, 8, "pg_warm");  // what the first sessions make once
    w.server->waitIdle();
    for (auto _ : state) {
        const QStringList pidsBefore = pgValue(admin, backends).split(u' ', Qt::SkipEmptyParts);
        const double pssBefore = pssBytes(pidsBefore);
        const double dbCpuBefore = pgServerCpuSeconds(admin);
        const double logged = measureIdle(w.server->url(), true, kSessions, "pg_logged", [&] {
            g_pgBackends["db_cpu"].push_back((pgServerCpuSeconds(admin) - dbCpuBefore) / kSessions);
            const QStringList pids = pgValue(admin, backends).split(u' ', Qt::SkipEmptyParts);
            g_pgBackends["count"].push_back(double(pids.size() - pidsBefore.size()) / kSessions);
            g_pgBackends["pss"].push_back((pssBytes(pids) - pssBefore) / kSessions);
        });
        w.server->waitIdle();
        state.counters["bytes_per_session"] = logged;
        state.counters["backend_pss_per_session"] = g_pgBackends["pss"].back();
    }
}

// The server of the engine a case measures (the embedded engine's, or PostgreSQL's with
// its connection string in `conninfo`); null, with the case skipped, when there is no
// PostgreSQL server.
Host* engineHost(benchmark::State& state, bool pg, QString* conninfo = nullptr)
{
    if (!pg)
        return &world().server;
    PgWorld& w = pgWorld();
    if (!w.server) {
        state.SkipWithError("no PostgreSQL server (ZUVO_BENCH_PG or ZUVO_TEST_PG)");
        return nullptr;
    }
    if (conninfo)
        *conninfo = w.db.params().conninfo;
    return w.server.get();
}

// One client's login and logout on each engine side by side: the wall time of a login
// (connect, ConnectAs, close), the processor time of this process (the server and the
// client) and, on PostgreSQL, the database server's, per login. Argument 0 is SQLite, 1
// PostgreSQL; the repetitions of both are interleaved and paired.
std::map<int, std::vector<double>> g_engineLogin, g_engineCpu, g_engineDbCpu;

void BM_LoginLogoutEngines(benchmark::State& state)
{
    const bool pg = state.range(0) != 0;
    QString conninfo;
    Host* host = engineHost(state, pg, &conninfo);
    if (!host)
        return;
    const bool first = state.thread_index() == 0;
    double db0 = 0, cpu0 = 0;
    if (first) {
        loginLogout(host->url());  // the first login of the process is not measured
        host->waitIdle();
        db0 = pg ? pgServerCpuSeconds(conninfo) : 0;
        cpu0 = processCpuSeconds();
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        loginLogout(host->url());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetItemsProcessed(state.iterations());
    if (!first)
        return;
    // The loop ends for all threads together: these are the logins of all of them.
    host->waitIdle();
    const double cpu = processCpuSeconds() - cpu0;
    const double db = pg ? pgServerCpuSeconds(conninfo) - db0 : 0;
    const double n = double(state.iterations()) * state.threads();
    const int key = int(pg) + 2 * state.threads();
    g_engineLogin[key].push_back(elapsed / n);
    g_engineCpu[key].push_back(cpu / n);
    g_engineDbCpu[key].push_back(db / n);
    state.counters["cpu_ms_per_login"] = cpu / n * 1000;
    state.counters["db_cpu_ms_per_login"] = db / n * 1000;
}

void BM_CallAfterIdle(benchmark::State& state)
{
    const bool pg = state.range(0) != 0;
    const bool longIdle = state.range(1) != 0;
    const int key = int(pg) + 2 * int(longIdle);
    Host* host = engineHost(state, pg);
    if (!host)
        return;
    RpcClient c;
    c.connectTo(host->url(), 60000);
    c.call(QStringLiteral("ConnectAs"), kLogin, 120000);
    const QJsonArray read{QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USERS")};
    auto timedCall = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        c.call(QStringLiteral("GetSQLValue"), read);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    timedCall();
    std::vector<double> idle, busy;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(
            std::chrono::milliseconds((longIdle ? benchOptions().longIdleMs : benchOptions().idleReleaseMs) + 300));
        state.ResumeTiming();
        const double first = timedCall();
        state.PauseTiming();
        idle.push_back(first);
        busy.push_back(timedCall());
        state.ResumeTiming();
    }
    g_afterIdle[key].push_back(zuvo_bench::median(idle));
    g_afterCall[key].push_back(zuvo_bench::median(busy));
    state.counters["after_idle_us"] = zuvo_bench::median(idle) * 1e6;
    state.counters["after_call_us"] = zuvo_bench::median(busy) * 1e6;
    c.close();
}

// Memory kept after sessions came and went: the resident size after 400 more login and
// logout cycles (eight clients at a time) against the size after the first 100, next
// to the same measure of the bare connections. A session that leaks shows as a growth
// per cycle; memory the allocator keeps after sessions end is given back by the server
// (malloc_trim once sessions stop ending), so the size returns to where it was.
void BM_LoginLogoutCyclesMemory(benchmark::State& state)
{
    World& w = world();
    constexpr int kWarm = 100, kCycles = 400, kAtOnce = 8;
    auto cycles = [](int n, const std::function<void()>& op) {
        std::vector<std::thread> ts;
        for (int t = 0; t < kAtOnce; ++t)
            ts.emplace_back([&] {
                for (int i = 0; i < n / kAtOnce; ++i)
                    op();
            });
        for (auto& t : ts)
            t.join();
    };
    // The resident size after the first cycles and after the later ones.
    auto sizes = [&](Host& host, const std::function<void()>& op) {
        cycles(kWarm, op);
        host.waitIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long first = residentBytes();
        cycles(kCycles, op);
        host.waitIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return std::make_pair(double(first), double(residentBytes()));
    };
    for (auto _ : state) {
        const auto bareSizes = sizes(w.echo, [&] { connectCallClose(w.echo.url()); });
        const auto ourSizes = sizes(w.server, [&] { loginLogout(w.server.url()); });
        const double bare = bareSizes.second - bareSizes.first;
        const double ours = ourSizes.second - ourSizes.first;
        state.counters["rss_after_first_mb"] = ourSizes.first / (1024 * 1024);
        state.counters["rss_after_all_mb"] = ourSizes.second / (1024 * 1024);
        state.counters["growth_bytes_per_cycle"] = ours / kCycles;
        state.counters["bare_growth_bytes_per_cycle"] = bare / kCycles;
        // Growth per cycle over the bare connection's, each at least a page per run.
        const double page = double(sysconf(_SC_PAGESIZE));
        state.counters["ratio_vs_bare"] = std::max(ours, page) / std::max(bare, page);
    }
}

}  // namespace

BENCHMARK(BM_EchoRoundTrip)->UseRealTime();
BENCHMARK(BM_OperationRoundTrip)->UseRealTime();
BENCHMARK(BM_LoginLogout)->Arg(0)->Arg(1)->Threads(1)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoginLogout)->Arg(0)->Arg(1)->Threads(50)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LoginLogoutEngines)->Arg(0)->Arg(1)->Threads(1)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoginLogoutEngines)->Arg(0)->Arg(1)->Threads(8)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CallAfterIdle)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(5)->UseRealTime();
BENCHMARK(BM_IdleSessionsMemory)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IdleSessionsMemoryPg)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LoginLogoutCyclesMemory)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--idle-clients") == 0)
        return runIdleClients(argc, argv);
    g_program = std::filesystem::absolute(argv[0]).string();
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter);
    if (g_pgWorld) {
        // The server first, then its database.
        g_pgWorld->server.reset();
        g_pgWorld->home.reset();
        delete g_pgWorld;
    }
    const int cores = usableCores();
    for (const bool logged : {false, true}) {
        const std::vector<double>& one = g_loginRates[{logged, 1}];
        const std::vector<double>& many = g_loginRates[{logged, 50}];
        std::vector<double> pairs;
        for (size_t i = 0; i < std::min(one.size(), many.size()); ++i)
            pairs.push_back(many[i] / (cores * one[i]));
        if (pairs.empty())
            continue;
        std::printf("\nlogins, debug log %s: one client %.1f/s, 50 clients %.1f/s (x%.2f) on %d cores; "
                    "50 clients / (cores x one client) %.2f (goal at least 0.7)\n",
                    logged ? "on" : "off", zuvo_bench::median(one), zuvo_bench::median(many),
                    zuvo_bench::median(many) / zuvo_bench::median(one), cores, zuvo_bench::median(pairs));
        std::printf("  processor time per login: one client %.1f ms, 50 clients %.1f ms; cores busy: one client "
                    "%.2f, 50 clients %.2f of %d\n",
                    zuvo_bench::median(g_loginCpu[{logged, 1}]) * 1000,
                    zuvo_bench::median(g_loginCpu[{logged, 50}]) * 1000, zuvo_bench::median(g_loginCores[{logged, 1}]),
                    zuvo_bench::median(g_loginCores[{logged, 50}]), cores);
    }
    for (const int key : {0, 1, 2, 3}) {
        if (g_afterIdle[key].empty())
            continue;
        std::vector<double> pairs;
        for (size_t i = 0; i < std::min(g_afterIdle[key].size(), g_afterCall[key].size()); ++i)
            pairs.push_back(g_afterIdle[key][i] / g_afterCall[key][i]);
        std::printf("%sa call that reads the database, %s: %.0f us after the session was idle%s, %.0f us right after "
                    "another call; ratio %.2f\n",
                    key == 0 ? "\n" : "", key % 2 ? "PostgreSQL" : "SQLite", zuvo_bench::median(g_afterIdle[key]) * 1e6,
                    key >= 2 ? " for long" : "", zuvo_bench::median(g_afterCall[key]) * 1e6, zuvo_bench::median(pairs));
    }
    for (const char* tag : {"logged", "pg_logged"}) {
        const std::vector<double>& threads = g_afterClose[std::string("threads_") + tag];
        if (threads.empty())
            continue;
        auto m = [&](const char* what) { return zuvo_bench::median(g_afterClose[std::string(what) + tag]); };
        std::printf("\nafter the last of the idle sessions%s closed: its threads gone in %.1f s (99: not within 30 "
                    "s); 5 s after the close %+.0f threads, %+.1f MB resident (%.1f%% of what the sessions had "
                    "taken; %+.1f MB of it the process's own memory, the rest pages of mapped files), %+.1f MB of "
                    "heap in use (goal: back within 5 s)\n",
                    std::string(tag) == "pg_logged" ? " on PostgreSQL" : "", zuvo_bench::median(threads),
                    m("threads_left_"), m("memory_left_") / 1048576, m("memory_share_") * 100,
                    m("anonymous_left_") / 1048576, m("heap_left_") / 1048576);
    }
    for (const int clients : {1, 8}) {
        const std::vector<double>& lite = g_engineLogin[2 * clients];
        const std::vector<double>& pg = g_engineLogin[2 * clients + 1];
        std::vector<double> pairs;
        for (size_t i = 0; i < std::min(lite.size(), pg.size()); ++i)
            pairs.push_back(pg[i] / lite[i]);
        if (pairs.empty())
            continue;
        std::printf("\nlogins and logouts of %d client%s at once, per login: SQLite %.1f ms (processor %.1f ms), "
                    "PostgreSQL %.1f ms (processor %.1f ms in this process, %.1f ms in the database server); ratio "
                    "PostgreSQL/SQLite %.2f (goal at most 2)\n",
                    clients, clients == 1 ? "" : "s", zuvo_bench::median(lite) * 1000,
                    zuvo_bench::median(g_engineCpu[2 * clients]) * 1000, zuvo_bench::median(pg) * 1000,
                    zuvo_bench::median(g_engineCpu[2 * clients + 1]) * 1000,
                    zuvo_bench::median(g_engineDbCpu[2 * clients + 1]) * 1000, zuvo_bench::median(pairs));
    }
    if (!g_idle["bytes_logged"].empty())
        std::printf("\nidle sessions (%d at once, their clients in another process): the server's %.0f KB and %.1f "
                    "descriptors per logged-in session, %.0f KB and %.1f descriptors per bare connection\n",
                    g_idleSessions, zuvo_bench::median(g_idle["bytes_logged"]) / 1024,
                    zuvo_bench::median(g_idle["fds_logged"]), zuvo_bench::median(g_idle["bytes_bare"]) / 1024,
                    zuvo_bench::median(g_idle["fds_bare"]));
    if (!g_idle["bytes_logged_busy"].empty())
        std::printf("  with one more session reading all the while: %.0f KB and %.1f descriptors per idle session\n",
                    zuvo_bench::median(g_idle["bytes_logged_busy"]) / 1024,
                    zuvo_bench::median(g_idle["fds_logged_busy"]));
    if (!g_idle["heap_logged"].empty())
        std::printf("  the heap in use (allocated and not freed): %.0f KB per logged-in session, %.0f KB per bare "
                    "connection\n",
                    zuvo_bench::median(g_idle["heap_logged"]) / 1024, zuvo_bench::median(g_idle["heap_bare"]) / 1024);
    if (!g_idle["bytes_pg_logged"].empty())
        std::printf("\nidle sessions on PostgreSQL (%d at once): the server's %.0f KB, %.1f descriptors and %.0f KB of "
                    "heap per logged-in session; apart from it, the database server's %.2f backends per session, "
                    "%.0f KB per session (their proportional set size), %.1f ms of its processor time per login\n",
                    g_pgSessions, zuvo_bench::median(g_idle["bytes_pg_logged"]) / 1024,
                    zuvo_bench::median(g_idle["fds_pg_logged"]), zuvo_bench::median(g_idle["heap_pg_logged"]) / 1024,
                    zuvo_bench::median(g_pgBackends["count"]), zuvo_bench::median(g_pgBackends["pss"]) / 1024,
                    zuvo_bench::median(g_pgBackends["db_cpu"]) * 1000);
    return 0;
}
