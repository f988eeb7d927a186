// The monitor thread and the interrogation of the monitor service.
#include "core/process/monitor.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using Status = MonitorInterrogation::Status;

namespace {

class FakeServiceMonitor : public IServiceMonitor {
public:
    explicit FakeServiceMonitor(MonitorInterrogation answer = {}) : answer_(std::move(answer)) { }
    MonitorInterrogation interrogate(const QString& serviceName) override
    {
        std::unique_lock lock(mutex_);
        lastService = serviceName;
        ++calls;
        released_.wait(lock, [this] { return !held_; });
        return answer_;
    }
    // While held, an interrogation waits inside the service until release().
    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    std::atomic<int> calls{0};
    QString lastService;

private:
    MonitorInterrogation answer_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

// Log lines collected from any thread.
class LogCapture {
public:
    MonitorLogFn fn()
    {
        return [this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_ << line;
        };
    }
    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

// Waits (at most 10 s, the machine may be busy) until the condition holds.
bool eventually(const std::function<bool()>& condition)
{
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::steady_clock::now() - start > 10s)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Long enough for a wrongly made extra interrogation to show.
void quiet()
{
    std::this_thread::sleep_for(60ms);
}

}  // namespace

TEST(MonitorThread, BurstOfStepsCostsOneInterrogation)
{
    auto monitor = std::make_shared<FakeServiceMonitor>();
    LogCapture log;
    TMonitorThread thread(monitor, log.fn());
    // The first step's interrogation is held in the service while ten more steps
    // are logged: together they cost one more interrogation, not ten.
    monitor->hold();
    thread.notify();
    ASSERT_TRUE(eventually([&] { return monitor->calls.load() == 1; }));
    for (int i = 0; i < 10; ++i)
        thread.notify();
    monitor->release();
    ASSERT_TRUE(eventually([&] { return monitor->calls.load() == 2; }));
    quiet();
    EXPECT_EQ(monitor->calls.load(), 2);
    EXPECT_EQ(log.lines(), QStringList(2, QStringLiteral("Сообщение монитору КЕМ ЗУВО послано...")));
    EXPECT_EQ(monitor->lastService, QStringLiteral("ZuvoMonitorSvc"));
}

TEST(MonitorThread, SteadyStepsAreInterrogatedAtMostOncePer10Ms)
{
    auto monitor = std::make_shared<FakeServiceMonitor>();
    LogCapture log;
    TMonitorThread thread(monitor, log.fn());
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 100ms) {
        thread.notify();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(eventually([&] { return monitor->calls.load() >= 1; }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LE(monitor->calls.load(), elapsed / 10ms + 1);
}

TEST(MonitorThread, NoStepNoInterrogationAndStopIsPrompt)
{
    auto monitor = std::make_shared<FakeServiceMonitor>();
    auto thread = std::make_unique<TMonitorThread>(monitor, LogCapture().fn());
    quiet();
    EXPECT_EQ(monitor->calls.load(), 0);
    thread->notify();
    const auto start = std::chrono::steady_clock::now();
    thread.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(MonitorThread, CreateLogsTheRegisteredMessageNumber)
{
    LogCapture log;
    auto a = CreateMonitorThread(std::make_shared<FakeServiceMonitor>(), log.fn());
    auto b = CreateMonitorThread(std::make_shared<FakeServiceMonitor>(), log.fn());
    EXPECT_EQ(a->messageId(), b->messageId());
    EXPECT_GE(a->messageId(), 0xC000);
    EXPECT_EQ(
        log.lines(),
        QStringList(2, QStringLiteral("CreateMonitorThread: зарегистрировано сообщение с ID=%1").arg(a->messageId())));
}

TEST(ReportZuvoMonitor, EachFailedStepWritesItsLine)
{
    struct Case {
        Status status;
        const char* line;  // nullptr: nothing written
    } cases[] = {
        {Status::Ok, nullptr},
        {Status::ManagerFailed, "ReportZuvoMonitor: E_MONITOR_SCMANAGER_FAILED. Причина: причина"},
        {Status::AccessFailed, "ReportZuvoMonitor: E_MONITOR_ACCESS_FAILED. Причина: причина"},
        {Status::SendFailed, "ReportZuvoMonitor: E_MONITOR_SEND_FAILED. Причина: причина"},
    };
    for (const Case& c : cases) {
        FakeServiceMonitor monitor({c.status, c.status == Status::Ok ? QString() : QStringLiteral("причина")});
        LogCapture log;
        EXPECT_EQ(ReportZuvoMonitor(monitor, log.fn()).status, c.status);
        EXPECT_EQ(log.lines(), c.line ? QStringList{QString::fromUtf8(c.line)} : QStringList{});
    }
}

TEST(ReportZuvoMonitor, FailuresOfTheThreadEndInTheLogOnly)
{
    auto monitor = std::make_shared<FakeServiceMonitor>(
        MonitorInterrogation{Status::AccessFailed, QStringLiteral("Указанная служба не установлена.")});
    LogCapture log;
    TMonitorThread thread(monitor, log.fn());
    thread.notify();
    ASSERT_TRUE(eventually([&] { return log.lines().size() == 2; }));
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Сообщение монитору КЕМ ЗУВО послано..."),
                                        QStringLiteral("ReportZuvoMonitor: E_MONITOR_ACCESS_FAILED. Причина: "
                                                       "Указанная служба не установлена.")}));
}

// systemctl is replaced by a script that records its arguments and answers as told.
class SystemdMonitorTest : public ::testing::Test {
protected:
    QString fakeSystemctl(const QByteArray& stdoutText, int exitCode, const QByteArray& stderrText = {})
    {
        const QString path = dir.path() + QStringLiteral("/systemctl");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\necho \"$@\" > '" + dir.path().toUtf8() + "/args'\nprintf '" + stdoutText + "'\nprintf '" +
                stderrText + "' >&2\nexit " + QByteArray::number(exitCode) + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    QByteArray args() const
    {
        QFile f(dir.path() + QStringLiteral("/args"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(SystemdMonitorTest, UnitStatesMapToTheSteps)
{
    struct Case {
        QByteArray out;
        int exitCode;
        QByteArray err;
        Status status;
        QString reason;
    } cases[] = {
        {"LoadState=loaded\\nActiveState=active\\n", 0, {}, Status::Ok, {}},
        {"LoadState=not-found\\nActiveState=inactive\\n",
         0,
         {},
         Status::AccessFailed,
         QStringLiteral("Указанная служба не установлена.")},
        {"LoadState=masked\\nActiveState=inactive\\n",
         0,
         {},
         Status::AccessFailed,
         QStringLiteral("Служба недоступна (LoadState=masked).")},
        {"LoadState=loaded\\nActiveState=failed\\n", 0, {}, Status::SendFailed, QStringLiteral("Служба не запущена.")},
        {"", 1, "Failed to connect to bus: Host is down", Status::ManagerFailed,
         QStringLiteral("Failed to connect to bus: Host is down")},
    };
    for (const Case& c : cases) {
        SystemdServiceMonitor monitor(fakeSystemctl(c.out, c.exitCode, c.err));
        const MonitorInterrogation r = monitor.interrogate(QStringLiteral("ZuvoMonitorSvc"));
        EXPECT_EQ(r.status, c.status) << c.out.toStdString();
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(args(), QByteArray("show --property=LoadState --property=ActiveState ZuvoMonitorSvc.service"));
    }
}

TEST_F(SystemdMonitorTest, MissingServiceManagerIsTheFirstStepFailing)
{
    SystemdServiceMonitor monitor(dir.path() + QStringLiteral("/no-such-systemctl"));
    const MonitorInterrogation r = monitor.interrogate(QStringLiteral("ZuvoMonitorSvc"));
    EXPECT_EQ(r.status, Status::ManagerFailed);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_LE(r.reason.size(), 255);
}
