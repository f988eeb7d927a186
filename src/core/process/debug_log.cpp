#include "core/process/debug_log.h"

#include "core/process/globals.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "core/process/settings.h"

#include <QFile>

void DebugLog::setSettings(const DebugLogSettings& settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

DebugLogSettings DebugLog::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

bool DebugLog::isOn() const
{
    std::lock_guard lock(mutex_);
    return settings_.operate == QStringLiteral("Да");
}

QString DebugLog::entry(const QString& text, int mode)
{
    QString e;
    if (text.isEmpty())
        e = QStringLiteral("\r\n\r\n");
    else if (mode == 0)
        e = FormatDateTime(QStringLiteral("hh:nn:ss "), Clock::now()) + text + QStringLiteral("\r\n");
    else
        e = text + QStringLiteral("\r\n");
    if (e.size() > kEntryLimit) {
        // Never split a character made of two UTF-16 units.
        const int cut = e.at(kEntryLimit - 1).isHighSurrogate() ? kEntryLimit - 1 : kEntryLimit;
        e.truncate(cut);
    }
    return e;
}

void DebugLog::write(const QString& text, int mode) noexcept
{
    try {
        const DebugLogSettings s = settings();
        if (s.operate != QStringLiteral("Да"))
            return;
        std::lock_guard online(csOnline());
        QFile file(localFilePath(s.fileName));
        if (!file.open(QIODevice::ReadWrite))
            return;
        if (file.size() / 1024 > s.maxSizeKb)
            file.resize(0);
        file.seek(file.size());
        file.write(entry(text, mode).toUtf8());
        file.close();
    } catch (...) {
        // The log never raises into its callers.
    }
}

DebugLog& ServerDebugLog()
{
    static DebugLog log;
    return log;
}

void WriteDebugLog(const QString& text, int mode) noexcept
{
    ServerDebugLog().write(text, mode);
}
