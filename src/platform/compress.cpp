#include "platform/compress.h"

#include "platform/texts.h"
#include "platform/variant.h"

#include <bzlib.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

std::atomic<qint64> g_maxDecompressedSize{kDefaultMaxDecompressedSize};
std::atomic<qint64> g_budget{kDefaultDecompressionBudget};
std::atomic<qint64> g_inFlight{0};

// The share of the process budget one decompression holds: taken as its output grows,
// given back when it ends (its result then belongs to the caller).
class BudgetShare {
public:
    BudgetShare() = default;
    ~BudgetShare() { g_inFlight.fetch_sub(held_, std::memory_order_relaxed); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    // Grows the share to `bytes`; raises when the budget has no room for it.
    void growTo(qint64 bytes)
    {
        const qint64 more = bytes - held_;
        if (more <= 0)
            return;
        const qint64 budget = g_budget.load(std::memory_order_relaxed);
        qint64 now = g_inFlight.load(std::memory_order_relaxed);
        do {
            if (now + more > budget)
                throw EDecompressionError(textOf(PlatformText::DecompressBudgetExceeded).arg(budget));
        } while (!g_inFlight.compare_exchange_weak(now, now + more, std::memory_order_relaxed));
        held_ = bytes;
    }

private:
    qint64 held_ = 0;
};

// Block size 9 (900 kB), verbosity 0, default work factor: what the engine uses.
constexpr int kBlockSize100k = 9;
constexpr int kWorkFactor = 0;

// The largest piece handed to libbz2 at once (its counters are 32-bit).
constexpr qint64 kMaxChunk = qint64(1) << 30;

struct CompressStream {
    bz_stream s{};
    CompressStream()
    {
        const int rc = BZ2_bzCompressInit(&s, kBlockSize100k, 0, kWorkFactor);
        if (rc != BZ_OK)
            throw ECompressionError(rc == BZ_MEM_ERROR ? textOf(PlatformText::CompressNoMemory)
                                                       : textOf(PlatformText::CompressError).arg(rc));
    }
    ~CompressStream() { BZ2_bzCompressEnd(&s); }
};

struct DecompressStream {
    bz_stream s{};
    DecompressStream()
    {
        const int rc = BZ2_bzDecompressInit(&s, 0, 0);
        if (rc != BZ_OK)
            throw EDecompressionError(rc == BZ_MEM_ERROR ? textOf(PlatformText::DecompressNoMemory)
                                                         : textOf(PlatformText::DecompressError).arg(rc));
    }
    ~DecompressStream() { BZ2_bzDecompressEnd(&s); }
};

}  // namespace

qint64 defaultMaxDecompressedSize()
{
    return g_maxDecompressedSize.load(std::memory_order_relaxed);
}

void setDefaultMaxDecompressedSize(qint64 bytes)
{
    g_maxDecompressedSize.store(bytes > 0 ? bytes : kDefaultMaxDecompressedSize, std::memory_order_relaxed);
}

qint64 decompressionBudget()
{
    return g_budget.load(std::memory_order_relaxed);
}

void setDecompressionBudget(qint64 bytes)
{
    g_budget.store(bytes > 0 ? bytes : kDefaultDecompressionBudget, std::memory_order_relaxed);
}

qint64 decompressionInFlight()
{
    return g_inFlight.load(std::memory_order_relaxed);
}

QByteArray bzipPack(const QByteArray& raw)
{
    CompressStream cs;
    bz_stream& s = cs.s;

    // bzip2 output never exceeds the input by more than 1% + 600 bytes.
    QByteArray out;
    out.resize(kBzipSignatureSize + raw.size() + raw.size() / 100 + 600);
    std::copy_n(kBzipSignature, kBzipSignatureSize, out.data());
    qint64 written = kBzipSignatureSize;
    qint64 consumed = 0;

    for (;;) {
        const qint64 inChunk = std::min(raw.size() - consumed, kMaxChunk);
        s.next_in = const_cast<char*>(raw.constData() + consumed);
        s.avail_in = unsigned(inChunk);
        if (out.size() - written < 4096)
            out.resize(out.size() + out.size() / 2 + 4096);
        const qint64 outChunk = std::min(out.size() - written, kMaxChunk);
        s.next_out = out.data() + written;
        s.avail_out = unsigned(outChunk);

        const bool last = consumed + inChunk == raw.size();
        const int rc = BZ2_bzCompress(&s, last ? BZ_FINISH : BZ_RUN);
        consumed += inChunk - s.avail_in;
        written += outChunk - s.avail_out;
        if (rc == BZ_STREAM_END)
            break;
        if (rc != BZ_RUN_OK && rc != BZ_FINISH_OK)
            throw ECompressionError(textOf(PlatformText::CompressError).arg(rc));
    }
    out.truncate(written);
    return out;
}

QByteArray bzipUnpack(const QByteArray& packed, qint64 maxSize)
{
    if (maxSize < 0)
        maxSize = defaultMaxDecompressedSize();
    maxSize = std::min(maxSize, std::numeric_limits<qint64>::max() / 2);
    if (packed.size() < kBzipSignatureSize ||
        !std::equal(kBzipSignature, kBzipSignature + kBzipSignatureSize, packed.constData()))
        return QByteArray();

    DecompressStream ds;
    bz_stream& s = ds.s;

    const qint64 inSize = packed.size() - kBzipSignatureSize;
    qint64 consumed = 0;
    QByteArray out;
    BudgetShare share;
    // A first guess at the expansion; grown as needed, never beyond the limit + 1 byte
    // (the extra byte tells "exactly at the limit" from "over it").
    const qint64 first = std::min<qint64>(std::max<qint64>(inSize * 4, 4096), maxSize + 1);
    share.growTo(first);
    out.resize(first);
    qint64 written = 0;

    for (;;) {
        if (written == out.size()) {
            if (written > maxSize)
                throw EDecompressionError(textOf(PlatformText::DecompressTooLarge).arg(maxSize));
            const qint64 grown = std::min<qint64>(out.size() * 2, maxSize + 1);
            share.growTo(grown);
            out.resize(grown);
        }
        const qint64 inChunk = std::min(inSize - consumed, kMaxChunk);
        s.next_in = const_cast<char*>(packed.constData() + kBzipSignatureSize + consumed);
        s.avail_in = unsigned(inChunk);
        const qint64 outChunk = std::min(out.size() - written, kMaxChunk);
        s.next_out = out.data() + written;
        s.avail_out = unsigned(outChunk);

        const int rc = BZ2_bzDecompress(&s);
        consumed += inChunk - s.avail_in;
        written += outChunk - s.avail_out;

        if (rc == BZ_STREAM_END) {
            if (written > maxSize)
                throw EDecompressionError(textOf(PlatformText::DecompressTooLarge).arg(maxSize));
            break;  // bytes after the end of the stream are not part of the data
        }
        if (rc == BZ_MEM_ERROR)
            throw EDecompressionError(textOf(PlatformText::DecompressNoMemory));
        if (rc != BZ_OK)
            throw EDecompressionError(textOf(PlatformText::DecompressCorrupt).arg(rc));
        // BZ_OK: more to do, unless nothing moved and the input is exhausted.
        if (consumed == inSize && s.avail_out > 0)
            throw EDecompressionError(textOf(PlatformText::DecompressIncomplete));
    }
    out.truncate(written);
    return out;
}

namespace {

// The routines move bytes: arrays of bytes, one byte per element (what every caller
// passes). Other element types have no byte image here and are refused rather than
// read or written past their end.
void requireByteArray(const Variant& v, const char* what)
{
    if (!v.isByteArray())
        throw EVariantError(textOf(PlatformText::ExpectedByteArray).arg(QLatin1String(what), VarTypeAsText(v.vtype())));
}

void requireByteElements(int varType, int elementSize, const char* what)
{
    if ((varType & varTypeMask) != varByte || elementSize != 1)
        throw EVariantError(
            textOf(PlatformText::OnlyByteArrays).arg(QLatin1String(what)).arg(varType).arg(elementSize));
}

}  // namespace

qint64 VarArrayByteSize(const Variant& v, int elementSize)
{
    if (!v.isArray())
        throw EVariantError(textOf(PlatformText::NotAnArray).arg(VarTypeAsText(v.vtype())));
    return (qint64(v.highBound(1)) - v.lowBound(1) + 1) * elementSize;
}

void CompressVarArray(const Variant& source, int varType, int elementSize, Variant& dest)
{
    Q_UNUSED(varType);
    requireByteArray(source, "CompressVarArray");
    if (elementSize != 1)
        requireByteElements(varByte, elementSize, "CompressVarArray");
    const QByteArray bytes = source.toBytes().left(VarArrayByteSize(source, elementSize));
    dest = Variant::fromBytes(bzipPack(bytes), source.lowBound(1));
}

void DecompressVarArray(const Variant& source, int varType, int elementSize, Variant& dest, qint64 maxSize)
{
    requireByteElements(varType, elementSize, "DecompressVarArray");
    requireByteArray(source, "DecompressVarArray");
    dest = Variant::fromBytes(bzipUnpack(source.toBytes(), maxSize), source.lowBound(1));
}
