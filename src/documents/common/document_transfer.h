#pragma once
// The document transfer of one session: a client saves a large binary value into a BLOB
// column of one row in several calls (StartDocumentSave, PushDocumentData as often as
// needed, CommitDocument), or reads one out the same way (StartDocumentLoad,
// PopDocumentData until it answers less than asked, FinalizeDocumentLoad).
//
// The session keeps one stream at a time, in memory; every start discards the one before.
// Packets travel as texts with one character per byte, in Windows-1251 (0x98 as U+0098),
// so that every byte string survives the way in and out; a character the code page
// lacks is refused, never replaced.
//
// The row is named by a table, its key columns (";"-separated) and a pair array of key
// values [type 0, value 0, type 1, value 1, ...]. The table and every column are looked
// up in the catalogue before they go into SQL; the values are bound. A commit writes the
// one row the key names (none or several are refused, and the stream stays for another
// try); a load reads the first row the key names (none: an empty value).
#include "platform/exception.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Query;
class TableDataHost;

ZUVO_DECLARE_EXCEPTION(EDocumentTransferError, Exception)

class DocumentTransfer {
public:
    // maxSize: the limit of one document in bytes (read at each start).
    DocumentTransfer(TableDataHost& host, std::function<qint64()> maxSize);
    // Made from the session on first use, with the limit of its settings.
    template <class Session>
    explicit DocumentTransfer(Session& s) : DocumentTransfer(s, [&s] { return s.settings().maxDocumentSize(); })
    {
    }
    ~DocumentTransfer();
    DocumentTransfer(const DocumentTransfer&) = delete;
    DocumentTransfer& operator=(const DocumentTransfer&) = delete;

    // A new, empty save stream. Returns 0.
    int StartDocumentSave();
    // Appends the packet's bytes; returns their number. A packet that would take the
    // stream past the limit, or that holds a character outside Windows-1251, is refused
    // and the stream keeps what it had.
    int PushDocumentData(const QString& dataStr);
    // Writes the stream into the BLOB column fieldName of the row the key names, then
    // drops the stream. Returns 0.
    int CommitDocument(const QString& tableName, const QString& keyFields, const Variant& keyValues,
                       const QString& fieldName);
    // Reads the BLOB column of the first row the key names into a new load stream and
    // returns its size (0 for a null value or no row).
    int StartDocumentLoad(const QString& tableName, const QString& fieldName, const QString& keyFields,
                          const Variant& keyValues);
    // The next packet of up to packetSize bytes (shorter at the end, empty after it).
    QString PopDocumentData(int packetSize);
    // Drops the stream. Returns 0.
    int FinalizeDocumentLoad();

    // Which stream is open, and its bytes (tests).
    enum class Mode { None, Save, Load };
    Mode mode() const { return mode_; }
    const QByteArray& stream() const { return stream_; }

private:
    struct KeyedRow;
    KeyedRow keyedRow(const QString& tableName, const QString& keyFields, const Variant& keyValues,
                      const QString& fieldName);
    void drop();

    TableDataHost& host_;
    std::function<qint64()> maxSize_;
    qint64 limit_ = 0;
    Mode mode_ = Mode::None;
    QByteArray stream_;
    int position_ = 0;
};
