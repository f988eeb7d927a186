#pragma once
// The debug log: one text file for diagnosis, written by every part of the server
// (the main thread, every session, the monitor threads, the document and transfer
// threads) through WriteDebugLog. It is on only while the server window's switch
// row reads exactly "Да"; the writer takes the switch, the file path and the size
// limit from the window's rows at every call (the window hands them over whenever
// they change), so switching takes effect at the next entry.
//
// An entry is "hh:nn:ss " (mode 0; mode 1 writes the text as it is), the text and
// CRLF; an empty text writes an empty line pair. An entry is cut to 10,240 characters
// (the line end is then lost). When the file's size in whole kilobytes exceeds the
// limit, the file is emptied before the entry. The file is UTF-8.
//
// Every session logs its login step by step, so the log must never make sessions wait
// for each other: an entry is made (time, text, UTF-8) before any lock, and only its
// append to the file, kept open between entries, holds the log's own short lock
// (never csOnline). Each entry is one write of the whole, so entries never mix, and a
// thread's entries stay in its order. A file removed or replaced meanwhile (by an
// administrator) is opened anew at the next entry.
#include <QFile>
#include <QString>

#include <atomic>
#include <mutex>

struct DebugLogSettings {
    QString operate;   // "Вести журнал отладки ПО ЗУВО": on only when exactly "Да"
    QString fileName;  // "Имя файла и путь журнала отладки" (as localFilePath() takes it)
    int maxSizeKb = 1000;  // "Максимальный размер файла журнала, кб"
};

class DebugLog {
public:
    void setSettings(const DebugLogSettings& settings);
    DebugLogSettings settings() const;
    bool isOn() const;
    // Never raises: a file that cannot be opened loses the entry.
    void write(const QString& text, int mode = 0) noexcept;

    static constexpr int kEntryLimit = 10240;
    // The entry for Text as it goes to the file, with the time of Clock::now().
    static QString entry(const QString& text, int mode);

private:
    // Appends under fileMutex_: the file at Path, opened anew when another one.
    void append(const QString& path, int maxSizeKb, const QByteArray& bytes);
    bool isOpenAt(const QString& path) const;

    mutable std::mutex mutex_;  // the settings
    DebugLogSettings settings_;
    std::atomic<bool> on_{false};  // read without the lock by every entry
    std::mutex fileMutex_;         // the open file
    QFile file_;
};

// The server's one debug log, fed by the server window's rows.
DebugLog& ServerDebugLog();

// ServerDebugLog().write(Text, Mode). Mode 0 prefixes the time, mode 1 does not.
void WriteDebugLog(const QString& text, int mode = 0) noexcept;
