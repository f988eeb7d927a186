#pragma once
// Primitive readers and writers of every stored block of the engine (the XLStream unit)
// and the engine's memory stream. All values are little-endian; a read that finds the
// stream at its end raises EXLReadError.
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

class TPackAhead;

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

// A device that appends a stored sheet to a byte array. The writers of this unit put
// their bytes into it directly rather than through QIODevice::write, whose bookkeeping
// costs about 150 instructions a value (the stored register of 10,000 structures is
// 1.7 million values); any other caller writes through the device as usual. It can seek
// back to patch what it wrote (a block's length) and grows the array as needed; the
// array takes its final size when the writer is destroyed. One writer at a time per
// thread takes the direct path (the last one made; an earlier one goes on through the
// device).
class TXLByteWriter : public QIODevice {
public:
    explicit TXLByteWriter(QByteArray& out);
    ~TXLByteWriter() override;
    TXLByteWriter(const TXLByteWriter&) = delete;
    TXLByteWriter& operator=(const TXLByteWriter&) = delete;

    // Hands each whole piece of what it writes (the packer's piece size from where the
    // writer began) to `ahead` as piece of its value `value`, once the writer is well
    // past it: a block's length, patched when the block ends, is then written. (A piece
    // patched after all is found changed and packed again.)
    void PackAhead(TPackAhead* ahead, int value);
    TPackAhead* Ahead() const { return ahead_; }
    // Ends the value handed over until here, its pieces not yet handed over (the last
    // one short) handed over now, and begins the value `value` here, whose first
    // `handed` pieces were handed over by whoever made them (the rows of a sheet packed
    // while the sheet was filled); the writer hands over the others as it passes them.
    void BeginRun(int value, qint64 handed);
    // A value handed over: where its bytes begin and end, from where the writer began.
    struct AheadRun {
        int value = -1;
        qint64 begin = 0, end = 0;
    };
    // Ends the last value as BeginRun does; the values handed over, in the order of
    // their places, the last one ending where the writer ends now; none when the writer
    // does not pack ahead.
    std::vector<AheadRun> FinishRuns();

    bool isSequential() const override { return false; }
    qint64 pos() const override { return at_ - start_; }
    qint64 size() const override { return end_ - start_; }
    bool seek(qint64 pos) override;
    // Writes at the current place, past the end if need be.
    void Put(const char* data, qint64 size)
    {
        if (at_ + size > capacity_)
            Grow(at_ + size);
        std::memcpy(base_ + at_, data, size_t(size));
        at_ += size;
        if (at_ > end_) {
            end_ = at_;
            if (end_ >= nextCut_)
                Cut();
        }
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        Put(data, size);
        return size;
    }

private:
    void Grow(qint64 need);
    void Cut();
    // Hands over the value's next piece, `size` bytes from its place.
    void HandPiece(qint64 size);
    // Hands over the pieces of the value not yet handed over, the last one short.
    void HandRest();

    QByteArray& out_;
    char* base_;       // out_'s bytes
    qint64 start_;     // where the writer began in out_
    qint64 at_;        // the current place in out_
    qint64 end_;       // the end of what was written
    qint64 capacity_;  // out_'s size while writing (bytes past end_ are not yet written)
    TXLByteWriter* previous_;
    TPackAhead* ahead_ = nullptr;
    int value_ = -1;
    qint64 runStart_ = 0;         // where value_ begins in out_
    std::vector<AheadRun> runs_;  // the values before value_
    qint64 pieces_ = 0;           // pieces of value_ handed over
    qint64 nextCut_ = INT64_MAX;  // where the next piece is handed over
};

// The engine's memory stream: a buffer that is open for reading and writing from the
// start. Documents save a sheet into it and rewind it before they take its bytes.
class TXLStream : public QBuffer {
public:
    TXLStream();
    explicit TXLStream(const QByteArray& bytes);
    const QByteArray& Bytes() const { return buffer(); }
};
