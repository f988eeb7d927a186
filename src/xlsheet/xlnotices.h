#pragma once
// Notices of the engine: what it had to change in a sheet or a workbook it wrote, so that
// the result differs from the document (characters the stored sheet form cannot hold,
// page breaks beyond the workbook's limits). The engine never drops such a thing without
// a word: each notice goes to the collector of the call that caused it (the document
// puts them into its error information), to the process's notice sink (the server's
// debug log) and to the engine's logging category.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcXLSheet)

// The notices of one call, in the order they arose.
class TXLNotices {
public:
    void Add(const QString& text) { items_.append(text); }
    const QStringList& Items() const { return items_; }
    bool IsEmpty() const { return items_.isEmpty(); }
    // All notices, one per line.
    QString Text() const { return items_.join(QStringLiteral("\r\n")); }

private:
    QStringList items_;
};

// The process's notice sink; an empty function removes it. The server sets it at start.
using TXLNoticeSink = std::function<void(const QString& text)>;
void XLSetNoticeSink(TXLNoticeSink sink);

// Reports a notice: into Notices when given, to the sink and to the logging category.
void XLNotify(TXLNotices* notices, const QString& text);

// While one lives, the notices of its thread are held back and counted, not reported:
// a part of a sheet made ahead of its storing that would report one is left to the
// sheet's writer, which reports it when it stores the part.
class TXLNoticesHeld {
public:
    TXLNoticesHeld();
    ~TXLNoticesHeld();
    TXLNoticesHeld(const TXLNoticesHeld&) = delete;
    TXLNoticesHeld& operator=(const TXLNoticesHeld&) = delete;
    int Count() const { return count_; }

private:
    friend void XLNotify(TXLNotices* notices, const QString& text);
    TXLNoticesHeld* previous_;
    int count_ = 0;
};
