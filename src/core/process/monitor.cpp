/*
 * Reports session activity to a systemd service from a background thread. LogAndNotifyMonitor
 * writes a line and sets a flag; the thread wakes, waits briefly to gather a burst, then runs
 * ReportZuvoMonitor, which asks the IServiceMonitor and logs a failure. The flags and the counter
 * are shared under one mutex, which is released while the service is being asked. Destroying the
 * thread object stops and joins the thread.
 */
#include "core/process/monitor.h"

#include "core/process/debug_log.h"
#include "core/texts.h"

#include <QHash>
#include <QProcess>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kMaxReasonLength = 255;

QString cut(QString text)
{
    // Trimming comes first so that outer blanks do not use up the length limit; line feeds become
    // blanks to keep the reason on one log line.
    text = text.trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.left(kMaxReasonLength);
}

MonitorInterrogation failure(MonitorInterrogation::Status status, const QString& reason)
{
    return {status, cut(reason)};
}

// Registered message numbers, as the window system hands them out: one per name, from
// 0xC000 on, the same for every later registration of that name.
int registerMessage(const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, int> numbers;
    std::lock_guard lock(mutex);
    auto it = numbers.constFind(name);
    if (it != numbers.constEnd())
        return *it;
    // The size before the insertion is the offset: the first name gets 0xC000, the second 0xC001.
    // Entries are never removed, so no number is given out twice.
    const int number = 0xC000 + static_cast<int>(numbers.size());
    numbers.insert(name, number);
    return number;
}

MonitorLogFn defaultLog()
{
    return [](const QString& text) { WriteDebugLog(text, 0); };
}

}  // namespace

SystemdServiceMonitor::SystemdServiceMonitor(QString systemctl, int timeoutMs)
    : program_(std::move(systemctl)), timeoutMs_(timeoutMs)
{
}

MonitorInterrogation SystemdServiceMonitor::interrogate(const QString& serviceName)
{
    using Status = MonitorInterrogation::Status;
    QProcess p;
    p.start(program_, {QStringLiteral("show"), QStringLiteral("--property=LoadState"),
                       QStringLiteral("--property=ActiveState"), serviceName + QStringLiteral(".service")});
    if (!p.waitForStarted(timeoutMs_))
        return failure(Status::ManagerFailed, textOf(CoreText::MonitorNotStarted).arg(program_, p.errorString()));
    // Starting and finishing each have the full timeout, so with the default 5000 ms a call may
    // block for about 10 seconds, plus up to one more after the kill.
    if (!p.waitForFinished(timeoutMs_)) {
        p.kill();
        // Gives the killed process time to end, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished(1000);
        return failure(Status::ManagerFailed, textOf(CoreText::ServiceManagerTimeout));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromUtf8(p.readAllStandardError());
        return failure(Status::ManagerFailed,
                       err.trimmed().isEmpty() ? textOf(CoreText::ServiceManagerUnavailable).arg(p.exitCode()) : err);
    }
    QString load;
    QString active;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // The offsets 10 and 12 are the lengths of "LoadState=" and "ActiveState="; matching by
        // prefix makes the order of the output lines irrelevant.
        if (line.startsWith(QLatin1String("LoadState=")))
            load = line.mid(10).trimmed();
        else if (line.startsWith(QLatin1String("ActiveState=")))
            active = line.mid(12).trimmed();
    }
    // systemctl show also exits with 0 for an unknown unit, so a missing service shows up only
    // here and not in the exit code check.
    if (load == QLatin1String("not-found"))
        return failure(Status::AccessFailed, textOf(CoreText::ServiceNotInstalled));
    if (load != QLatin1String("loaded"))
        return failure(Status::AccessFailed, textOf(CoreText::ServiceUnavailable).arg(load));
    if (active != QLatin1String("active"))
        return failure(Status::SendFailed, textOf(CoreText::ServiceNotRunning));
    return {};
}

MonitorInterrogation ReportZuvoMonitor(IServiceMonitor& monitor, const MonitorLogFn& log)
{
    using Status = MonitorInterrogation::Status;
    MonitorInterrogation result;
    // Called from the monitor thread, where an exception leaving the thread function would end the
    // whole process; it becomes an ordinary failure result instead.
    try {
        result = monitor.interrogate(QString::fromLatin1(kMonitorServiceName));
    } catch (const std::exception& e) {
        result = failure(Status::ManagerFailed, QString::fromUtf8(e.what()));
    }
    const char* step = nullptr;
    switch (result.status) {
    case Status::Ok: return result;
    case Status::ManagerFailed: step = "E_MONITOR_SCMANAGER_FAILED"; break;
    case Status::AccessFailed: step = "E_MONITOR_ACCESS_FAILED"; break;
    case Status::SendFailed: step = "E_MONITOR_SEND_FAILED"; break;
    }
    if (log)
        log(textOf(CoreText::MonitorReportFailed).arg(QLatin1String(step), result.reason));
    return result;
}

int ZuvoMonitorMessage()
{
    return registerMessage(QStringLiteral("ZuvoMonitorMessage"));
}

TMonitorThread::TMonitorThread(std::shared_ptr<IServiceMonitor> monitor, MonitorLogFn log)
    : monitor_(std::move(monitor)), log_(log ? std::move(log) : defaultLog()), messageId_(ZuvoMonitorMessage())
{
    // Started in the constructor's body, when every member is initialised, because run() uses the
    // mutex and the flags at once.
    thread_ = std::thread([this] { run(); });
}

TMonitorThread::~TMonitorThread()
{
    stop();
}

void TMonitorThread::notify()
{
    {
        std::lock_guard lock(mutex_);
        // A flag and not a counter: a hundred calls before the thread clears it still cost one
        // interrogation.
        pending_ = true;
    }
    wake_.notify_one();
}

void TMonitorThread::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // An interrogation under way is finished first, so the join can last as long as that takes. A
    // second call, such as the destructor's after an explicit stop(), finds nothing to join.
    if (thread_.joinable())
        thread_.join();
}

int TMonitorThread::interrogations() const
{
    std::lock_guard lock(mutex_);
    return interrogations_;
}

void TMonitorThread::run()
{
    // The lowest priority: a slow service manager must never delay a client call.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    std::unique_lock lock(mutex_);
    for (;;) {
        // The predicate is tested before sleeping, so a notify() that came before this wait is not
        // lost.
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        if (stopping_)
            return;
        // Gather the burst: every step logged within the wake interval costs one
        // interrogation together.
        if (wake_.wait_for(lock, kWakeInterval, [this] { return stopping_; }))
            return;
        // Cleared before unlocking: a step logged during the interrogation sets it again and gets
        // a round of its own.
        pending_ = false;
        ++interrogations_;
        // Logging and asking the service can be slow; without the unlock, notify() would block the
        // client call for that time.
        lock.unlock();
        log_(textOf(CoreText::MonitorMessageSent));
        if (monitor_)
            ReportZuvoMonitor(*monitor_, log_);
        lock.lock();
    }
}

std::unique_ptr<TMonitorThread> CreateMonitorThread(std::shared_ptr<IServiceMonitor> monitor, MonitorLogFn log)
{
    auto thread = std::make_unique<TMonitorThread>(std::move(monitor), log);
    // The conditional yields a temporary, which the const reference keeps alive to the end of the
    // function. The log was passed on above by copy, so it is still usable here.
    const MonitorLogFn& sink = log ? log : defaultLog();
    sink(textOf(CoreText::MonitorMessageRegistered).arg(thread->messageId()));
    return thread;
}

void LogAndNotifyMonitor(TMonitorThread* monitor, const QString& text, int mode)
{
    WriteDebugLog(text, mode);
    if (monitor)
        monitor->notify();
}
