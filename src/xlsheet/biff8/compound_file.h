#pragma once
// A writer of compound files (the structured-storage container of Excel 97 workbooks):
// version 3, 512-byte sectors, a root storage holding streams. Streams shorter than
// 4,096 bytes live in the mini stream (64-byte sectors) as the format requires; larger
// ones get their own sector chains. The allocation table grows past its 109 header
// slots through DIFAT sectors, so streams of any size that fits the format are written.
#include "platform/exception.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Failures of the structured storage (the platform raised its OLE error for them).
ZUVO_DECLARE_EXCEPTION(EOleError, Exception)

class CompoundFileWriter {
public:
    // Adds a stream to the root storage. Names are at most 31 characters and unique
    // (ignoring letter case, as the format compares them).
    void addStream(const QString& name, const QByteArray& data);
    // The whole file.
    QByteArray build() const;
    // Writes the file, replacing an existing one of that name.
    void saveToFile(const QString& fileName) const;

    // Turns Data, the bytes of one stream, into the compound file that holds it as
    // StreamName, in place: the tables go in front of the stream and the sectors are
    // padded. A buffer with Overhead(size) bytes of spare capacity is not copied.
    static void wrapStream(const QString& streamName, QByteArray& data);
    // At least the bytes a compound file of one stream of that size adds to it.
    static qsizetype overhead(qsizetype streamSize);
    // Writes the bytes of a file, replacing an existing one of that name.
    static void saveBytes(const QString& fileName, const QByteArray& bytes);

private:
    struct Stream {
        QString name;
        QByteArray data;  // empty for a stream whose bytes the caller places (wrapStream)
        qsizetype size = 0;
    };
    void checkStream(const QString& name, qsizetype size) const;
    // The file up to the data of its large streams, which follow it in order, each
    // padded to whole sectors; Capacity is reserved for the whole.
    QByteArray head(qsizetype& capacity) const;
    std::vector<Stream> streams_;
};

// A compound file with a single stream (the workbook writer's "Workbook").
QByteArray buildCompoundFile(const QString& streamName, const QByteArray& data);
