/*
 * Switches the two logs through the caller's settings object, deletes the debug log file, and
 * turns client actions into log lines that also wake the session's monitor thread.
 */
#include "core/process/log_operations.h"

#include "core/process/globals.h"
#include "core/process/monitor.h"
#include "core/process/server_window_model.h"
#include "core/process/settings.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/format.h"

#include <QFile>

bool ChangeLogEnabled(const Kem3Settings& settings)
{
    return settings.changeLogEnabled();
}

void SetChangeLogEnabled(Kem3Settings& settings, bool on, ServerWindowModel* window)
{
    // Held over both the write and the reload, so two sessions switching at once cannot
    // interleave. The mutex is recursive, so the reload may enter it again on this thread.
    std::lock_guard online(csOnline());
    settings.setChangeLogEnabled(on);
    if (window)
        window->reloadSettings();
}

bool DebugLogEnabled(const Kem3Settings& settings)
{
    return settings.debugLogEnabled();
}

void SetDebugLogEnabled(Kem3Settings& settings, bool on, ServerWindowModel* window)
{
    std::lock_guard online(csOnline());
    settings.setDebugLogEnabled(on);
    if (window)
        window->reloadSettings();
}

void DebugLogClear(const Kem3Settings& settings)
{
    std::lock_guard online(csOnline());
    const QString path = settings.debugLogPath();
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

QString ClientActionText(const QString& actionText)
{
    return FormatDateTime(QStringLiteral("hh:nn:zzz"), Clock::now()) + textOf(CoreText::ClientActionPrefix) +
           actionText;
}

void LogClientAction(TMonitorThread* monitor, const QString& actionText, bool /*addTimeMark*/)
{
    // The line is built before the call, so its time is that of the action; with a null monitor it
    // is still logged.
    LogAndNotifyMonitor(monitor, ClientActionText(actionText), 0);
}

void LogClientAction2(TMonitorThread* monitor, const QString& action)
{
    LogClientAction(monitor, action, true);
}
