#pragma once
// Primitive readers and writers of every stored block of the engine (the XLStream unit)
// and the engine's memory stream. All values are little-endian; a read that finds the
// stream at its end raises EXLReadError.
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>

void XLWriteInteger(QIODevice& stream, int32_t value);
int32_t XLReadInteger(QIODevice& stream);
void XLWriteDouble(QIODevice& stream, double value);
double XLReadDouble(QIODevice& stream);
void XLWriteWord(QIODevice& stream, uint16_t value);
uint16_t XLReadWord(QIODevice& stream);
void XLWriteByte(QIODevice& stream, uint8_t value);
uint8_t XLReadByte(QIODevice& stream);
void XLWriteInt64(QIODevice& stream, int64_t value);
int64_t XLReadInt64(QIODevice& stream);

// Text: Integer length in bytes, then that many bytes of single-byte (Windows-1251) text,
// no terminator. A stored length below 1 reads as the empty string and nothing more is
// read. The Raw forms move the bytes without converting them. A character the code page
// lacks is written as "?" and reported as a notice of the engine (xlnotices.h).
void XLWriteString(QIODevice& stream, const QString& text);
QString XLReadString(QIODevice& stream);
void XLWriteRawString(QIODevice& stream, const QByteArray& bytes);
QByteArray XLReadRawString(QIODevice& stream);

// Writes or reads exactly the given bytes.
void XLWriteBytes(QIODevice& stream, const char* data, qint64 size);
void XLReadBytes(QIODevice& stream, char* data, qint64 size);

// The engine's memory stream: a buffer that is open for reading and writing from the
// start. Documents save a sheet into it and rewind it before they take its bytes.
class TXLStream : public QBuffer {
public:
    TXLStream();
    explicit TXLStream(const QByteArray& bytes);
    const QByteArray& Bytes() const { return buffer(); }
};
