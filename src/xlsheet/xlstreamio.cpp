#include "xlsheet/xlstreamio.h"

#include "platform/binary_io.h"
#include "platform/compress.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xllists.h"
#include "platform/textcodec.h"
#include "xlsheet/xlnotices.h"
#include "xlsheet/xltexts.h"

#include <QSysInfo>

#include <algorithm>

namespace {
// The thread's byte writer that takes values directly (see TXLByteWriter).
thread_local constinit TXLByteWriter* direct = nullptr;
}  // namespace

TXLByteWriter::TXLByteWriter(QByteArray& out)
    : out_(out), base_(out.data()), start_(out.size()), at_(start_), end_(start_), capacity_(start_), previous_(direct)
{
    // Unbuffered: QIODevice keeps no copy of what is written, and its place is ours.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    direct = this;
}

TXLByteWriter::~TXLByteWriter()
{
    if (direct == this)
        direct = previous_;
    out_.resize(end_);
}

bool TXLByteWriter::seek(qint64 pos)
{
    if (pos < 0)
        return false;
    QIODevice::seek(pos);
    at_ = start_ + pos;
    // A place past the end pads the bytes up to it with zeros, as QBuffer does.
    if (at_ > end_) {
        if (at_ > capacity_)
            Grow(at_);
        std::memset(base_ + end_, 0, size_t(at_ - end_));
        end_ = at_;
    }
    return true;
}

namespace {
// How far past a piece the writer is before it hands the piece over: farther than a
// cell's block, whose length is written when the block ends.
constexpr qint64 kCutMargin = 64 * 1024;
}  // namespace

void TXLByteWriter::PackAhead(TPackAhead* ahead, int value)
{
    ahead_ = ahead;
    value_ = value;
    runStart_ = start_;
    runs_.clear();
    pieces_ = 0;
    nextCut_ = ahead ? start_ + ahead->PieceSize() + kCutMargin : INT64_MAX;
    if (end_ >= nextCut_)
        Cut();
}

void TXLByteWriter::HandPiece(qint64 size)
{
    ahead_->Add(value_, pieces_, base_ + runStart_ + pieces_ * ahead_->PieceSize(), size);
    ++pieces_;
}

void TXLByteWriter::Cut()
{
    const qint64 size = ahead_->PieceSize();
    while (end_ >= nextCut_) {
        HandPiece(size);
        nextCut_ = runStart_ + (pieces_ + 1) * size + kCutMargin;
    }
}

void TXLByteWriter::HandRest()
{
    if (!ahead_ || nextCut_ == INT64_MAX)
        return;
    const qint64 size = ahead_->PieceSize();
    const qint64 length = end_ - runStart_;
    const qint64 whole = length / size;
    while (pieces_ < whole)
        HandPiece(size);
    if (pieces_ == whole && length > whole * size)
        HandPiece(length - whole * size);
    nextCut_ = INT64_MAX;
}

void TXLByteWriter::BeginRun(int value, qint64 handed)
{
    if (!ahead_ || value < 0 || handed < 0 || at_ != end_)
        return;
    HandRest();
    runs_.push_back({value_, runStart_ - start_, at_ - start_});
    value_ = value;
    runStart_ = at_;
    pieces_ = handed;
    nextCut_ = runStart_ + (pieces_ + 1) * ahead_->PieceSize() + kCutMargin;
}

std::vector<TXLByteWriter::AheadRun> TXLByteWriter::FinishRuns()
{
    if (!ahead_)
        return {};
    HandRest();
    std::vector<AheadRun> runs = runs_;
    runs.push_back({value_, runStart_ - start_, end_ - start_});
    return runs;
}

void TXLByteWriter::Grow(qint64 need)
{
    // The array doubles so that appending stays linear; the bytes past the end written
    // are left as they are until they are written.
    const qint64 capacity = std::max(need, std::max<qint64>(capacity_ * 2, 4096));
    out_.resize(capacity);
    base_ = out_.data();
    capacity_ = capacity;
}

void XLWriteBytes(QIODevice& stream, const char* data, qint64 size)
{
    if (size <= 0)
        return;
    if (&stream == direct) {
        direct->Put(data, size);
        return;
    }
    if (stream.write(data, size) != size)
        throw EXLGridError(textOf(XlText::StreamWriteError).arg(stream.errorString()));
}

void XLReadBytes(QIODevice& stream, char* data, qint64 size)
{
    if (size <= 0)
        return;
    if (stream.read(data, size) != size)
        throw EXLReadError(textOf(XlText::ReadError));
}

namespace {
template <typename T> void WriteLE(QIODevice& stream, T value)
{
    char buf[sizeof(T)];
    byteorder::storeLE<T>(buf, value);
    XLWriteBytes(stream, buf, sizeof(T));
}
template <typename T> T ReadLE(QIODevice& stream)
{
    char buf[sizeof(T)];
    XLReadBytes(stream, buf, sizeof(T));
    return byteorder::loadLE<T>(buf);
}
}  // namespace

void XLWriteInteger(QIODevice& stream, int32_t value)
{
    WriteLE<int32_t>(stream, value);
}
int32_t XLReadInteger(QIODevice& stream)
{
    return ReadLE<int32_t>(stream);
}
void XLWriteWord(QIODevice& stream, uint16_t value)
{
    WriteLE<uint16_t>(stream, value);
}
uint16_t XLReadWord(QIODevice& stream)
{
    return ReadLE<uint16_t>(stream);
}
void XLWriteByte(QIODevice& stream, uint8_t value)
{
    WriteLE<uint8_t>(stream, value);
}
uint8_t XLReadByte(QIODevice& stream)
{
    return ReadLE<uint8_t>(stream);
}
void XLWriteInt64(QIODevice& stream, int64_t value)
{
    WriteLE<int64_t>(stream, value);
}
int64_t XLReadInt64(QIODevice& stream)
{
    return ReadLE<int64_t>(stream);
}

void XLWriteDouble(QIODevice& stream, double value)
{
    WriteLE<double>(stream, value);
}

double XLReadDouble(QIODevice& stream)
{
    return ReadLE<double>(stream);
}

void XLWriteRawString(QIODevice& stream, const QByteArray& bytes)
{
    XLWriteInteger(stream, int32_t(bytes.size()));
    XLWriteBytes(stream, bytes.constData(), bytes.size());
}

QByteArray XLReadRawString(QIODevice& stream)
{
    const int32_t length = XLReadInteger(stream);
    if (length < 1)
        return {};
    // A length beyond the rest of the stream is a broken block, not a request for memory.
    if (!stream.isSequential() && length > stream.bytesAvailable())
        throw EXLReadError(textOf(XlText::ReadError));
    QByteArray bytes(length, Qt::Uninitialized);
    XLReadBytes(stream, bytes.data(), length);
    return bytes;
}

void XLWriteString(QIODevice& stream, const QString& text)
{
    // A cell's text is converted on the stack; a longer one into an array of its own.
    char local[256];
    QByteArray heap;
    char* bytes = local;
    if (text.size() > qsizetype(sizeof local)) {
        heap.resize(text.size());
        bytes = heap.data();
    }
    bool lost = false;
    const qsizetype size = toCp1251(text, bytes, lost);
    // The stored form is single-byte: a character Windows-1251 lacks is stored as "?",
    // as it always was, but not without a word.
    if (lost)
        XLNotify(nullptr, textOf(XlText::CharsNotStored).arg(text.left(200)));
    XLWriteRawString(stream, QByteArray::fromRawData(bytes, size));
}
QString XLReadString(QIODevice& stream)
{
    return fromCp1251(XLReadRawString(stream));
}

TXLStream::TXLStream()
{
    open(QIODevice::ReadWrite);
}

TXLStream::TXLStream(const QByteArray& bytes)
{
    setData(bytes);
    open(QIODevice::ReadWrite);
}

// ---- stored form of the value lists ----

void TSList::WriteData(QIODevice& stream) const
{
    XLWriteByte(stream, uint8_t(Mode()));
    XLWriteInteger(stream, Count());
    XLWriteInteger(stream, AllocatedBlocks());
    const int size = BlockSize();
    // A block is stored as its values in little-endian order: on such a machine its
    // memory as it is.
    QByteArray words;
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        words.resize(size * 4);
    for (int b = 0; b < BlockSlots(); ++b) {
        const int32_t* block = BlockAt(b);
        if (!block)
            continue;
        XLWriteInteger(stream, b);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            XLWriteBytes(stream, reinterpret_cast<const char*>(block), qint64(size) * 4);
        } else {
            for (int i = 0; i < size; ++i)
                byteorder::storeLE<int32_t>(words.data() + 4 * i, block[i]);
            XLWriteBytes(stream, words.constData(), words.size());
        }
    }
}

void TSList::ReadData(QIODevice& stream)
{
    Clear();
    const uint8_t mode = XLReadByte(stream);
    if (mode > 1)
        throw EXLReadError(textOf(XlText::ReadError));
    SetMode(mode);
    SetCountField(XLReadInteger(stream));
    const int32_t blocks = XLReadInteger(stream);
    if (blocks < 0 || blocks > kMaxBlocks)
        throw EXLReadError(textOf(XlText::ReadError));
    const int size = BlockSize();
    QByteArray words(size * 4, Qt::Uninitialized);
    for (int32_t k = 0; k < blocks; ++k) {
        const int32_t index = XLReadInteger(stream);
        if (index < 0 || index >= kMaxBlocks)
            throw EXLReadError(textOf(XlText::ReadError));
        XLReadBytes(stream, words.data(), words.size());
        int32_t* block = EnsureBlock(index);
        for (int i = 0; i < size; ++i)
            block[i] = byteorder::loadLE<int32_t>(words.constData() + 4 * i);
    }
    InvalidateCache();
    RecomputeLast(MaxIndex());
}
