#pragma once
// The monitor service beside the server wants a sign of life whenever a session does
// something. Each logged-in session owns a monitor thread; every logged step wakes
// it, and it interrogates the service at most once per 10 ms, however many steps
// came in the meantime. The interrogation goes through IServiceMonitor: on Linux the
// service manager is systemd; tests put a fake in its place.
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The monitor service's name; the systemd unit is this name with ".service".
inline constexpr const char* kMonitorServiceName = "ZuvoMonitorSvc";

// The outcome of one interrogation, by the step that failed.
struct MonitorInterrogation {
    enum class Status {
        Ok,
        ManagerFailed,  // the service manager cannot be reached
        AccessFailed,   // the service is not installed or cannot be opened
        SendFailed      // the service does not answer (not running)
    };
    Status status = Status::Ok;
    QString reason;  // the system's text of the failure (at most 255 characters)
};

class IServiceMonitor {
public:
    virtual ~IServiceMonitor() = default;
    virtual MonitorInterrogation interrogate(const QString& serviceName) = 0;
};

// Asks systemd for the unit's load and active state through systemctl.
class SystemdServiceMonitor : public IServiceMonitor {
public:
    // `systemctl` is the program to run (a full path or a name found on PATH).
    explicit SystemdServiceMonitor(QString systemctl = QStringLiteral("systemctl"), int timeoutMs = 5000);
    MonitorInterrogation interrogate(const QString& serviceName) override;

private:
    QString program_;
    int timeoutMs_;
};

// Where the monitor writes its lines: the debug log (mode 0) unless a test says other.
using MonitorLogFn = std::function<void(const QString&)>;

// One interrogation of the monitor service; a failure is written to the log as
// "ReportZuvoMonitor: E_MONITOR_<STEP>_FAILED. Причина: <text>". Never raises.
MonitorInterrogation ReportZuvoMonitor(IServiceMonitor& monitor, const MonitorLogFn& log);

// The number registered for the wake-up message (the same number at every call).
int ZuvoMonitorMessage();

class TMonitorThread {
public:
    TMonitorThread(std::shared_ptr<IServiceMonitor> monitor, MonitorLogFn log);
    // Stops the thread and waits for it (it ends within one 10 ms wait).
    ~TMonitorThread();
    TMonitorThread(const TMonitorThread&) = delete;
    TMonitorThread& operator=(const TMonitorThread&) = delete;

    // Posts the wake-up message; returns at once.
    void notify();
    // Tells the thread to end (the close message) and waits for it.
    void stop();
    int messageId() const { return messageId_; }
    // Interrogations made so far.
    int interrogations() const;

    static constexpr std::chrono::milliseconds kWakeInterval{10};

private:
    void run();

    std::shared_ptr<IServiceMonitor> monitor_;
    MonitorLogFn log_;
    int messageId_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stopping_ = false;
    int interrogations_ = 0;
    std::thread thread_;
};

// Creates and starts a session's monitor thread and logs
// "CreateMonitorThread: зарегистрировано сообщение с ID=<number>". Called as the last
// step of a successful login.
std::unique_ptr<TMonitorThread> CreateMonitorThread(std::shared_ptr<IServiceMonitor> monitor, MonitorLogFn log = {});

// Writes Text to the debug log, then wakes the session's monitor thread when it has
// one (sessions that never logged in have none).
void LogAndNotifyMonitor(TMonitorThread* monitor, const QString& text, int mode = 0);
