#include "core/process/debug_log.h"

#include "platform/clock.h"
#include "platform/format.h"
#include "core/process/settings.h"

#include <sys/stat.h>

void DebugLog::setSettings(const DebugLogSettings& settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
    on_.store(settings_.operate == SettingText::Yes, std::memory_order_release);
    if (!on_.load(std::memory_order_relaxed)) {
        // Switched off: the file is let go (the next entry after switching on opens it).
        std::lock_guard fileLock(fileMutex_);
        file_.close();
    }
}

DebugLogSettings DebugLog::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

bool DebugLog::isOn() const
{
    return on_.load(std::memory_order_acquire);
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
        if (!isOn())
            return;
        const DebugLogSettings s = settings();
        if (s.operate != SettingText::Yes)
            return;
        // The entry is made before the lock: only the append is shared.
        const QByteArray bytes = entry(text, mode).toUtf8();
        const QString path = localFilePath(s.fileName);
        std::lock_guard lock(fileMutex_);
        append(path, s.maxSizeKb, bytes);
    } catch (...) {
        // The log never raises into its callers.
    }
}

bool DebugLog::isOpenAt(const QString& path) const
{
    if (!file_.isOpen() || file_.fileName() != path)
        return false;
    // Still the file of that name (not removed or replaced since it was opened)?
    struct stat named { };
    struct stat open { };
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(file_.handle(), &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void DebugLog::append(const QString& path, int maxSizeKb, const QByteArray& bytes)
{
    if (!isOpenAt(path)) {
        file_.close();
        file_.setFileName(path);
        // Unbuffered: each entry goes to the file with one write, at its end (Append).
        if (!file_.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
            return;
    }
    struct stat st { };
    if (::fstat(file_.handle(), &st) != 0)
        return;
    if (st.st_size / 1024 > maxSizeKb)
        file_.resize(0);
    file_.write(bytes);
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
