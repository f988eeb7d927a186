#include "platform/compress.h"

#include "platform/texts.h"
#include "platform/variant.h"

#include <bzlib.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::atomic<qint64> g_maxDecompressedSize{kDefaultMaxDecompressedSize};
std::atomic<qint64> g_budget{kDefaultDecompressionBudget};
std::atomic<qint64> g_inFlight{0};
std::atomic<int> g_packThreads{kDefaultPackThreads};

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

namespace {

// `lead` followed by the bzip2 stream of `size` bytes at `data`.
QByteArray packStream(const char* data, qint64 size, const char* lead, int leadSize)
{
    CompressStream cs;
    bz_stream& s = cs.s;

    // bzip2 output never exceeds the input by more than 1% + 600 bytes.
    QByteArray out;
    out.resize(leadSize + size + size / 100 + 600);
    std::copy_n(lead, leadSize, out.data());
    qint64 written = leadSize;
    qint64 consumed = 0;

    for (;;) {
        const qint64 inChunk = std::min(size - consumed, kMaxChunk);
        s.next_in = const_cast<char*>(data + consumed);
        s.avail_in = unsigned(inChunk);
        if (out.size() - written < 4096)
            out.resize(out.size() + out.size() / 2 + 4096);
        const qint64 outChunk = std::min(out.size() - written, kMaxChunk);
        s.next_out = out.data() + written;
        s.avail_out = unsigned(outChunk);

        const bool last = consumed + inChunk == size;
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

// A bzip2 stream is "BZh9", its blocks (each opens with the 48-bit block magic and the
// block's CRC), the 48-bit end magic, the stream's CRC and zero bits up to a byte.
constexpr quint64 kBlockMagic = 0x314159265359;
constexpr quint64 kEndMagic = 0x177245385090;
constexpr qint64 kHeaderBits = 32;

// bzip2's CRC: CRC-32 of polynomial 0x04c11db7, most significant bit first.
struct CrcTable {
    quint32 t[256];
    constexpr CrcTable() : t{}
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04c11db7u : c << 1;
            t[i] = c;
        }
    }
};
constexpr CrcTable kCrc;

quint32 bzipCrc(const char* data, qint64 size)
{
    quint32 c = 0xffffffffu;
    for (qint64 i = 0; i < size; ++i)
        c = (c << 8) ^ kCrc.t[(c >> 24) ^ uchar(data[i])];
    return ~c;
}

// `n` (up to 64) bits of `s` from bit `at`, most significant first.
quint64 bitsAt(const QByteArray& s, qint64 at, int n)
{
    quint64 v = 0;
    for (qint64 b = at; b < at + n; ++b)
        v = (v << 1) | ((uchar(s[b >> 3]) >> (7 - (b & 7))) & 1u);
    return v;
}

// One piece of a large input packed as a stream of its own.
struct Piece {
    QByteArray stream;
    qint64 blockEnd = 0;  // bit where its block ends and the end magic begins
    quint32 crc = 0;      // its block's CRC
};

// Whether `p.stream` is exactly one block of the `size` bytes at `data`; sets where the
// block ends and its CRC. The end magic is found from the stream's end (the stream's
// CRC and 0-7 bits of padding follow it), never by searching the compressed bits; the
// block's CRC must be the stream's and the CRC of the piece's bytes, which a stream of
// more blocks, or a misread end, does not give.
bool readSingleBlock(Piece& p, const char* data, qint64 size)
{
    const QByteArray& s = p.stream;
    const qint64 bits = qint64(s.size()) * 8;
    if (bits < kHeaderBits + 80 + 80 || !s.startsWith("BZh9") || bitsAt(s, kHeaderBits, 48) != kBlockMagic)
        return false;
    qint64 end = -1;
    for (int pad = 0; pad < 8; ++pad) {
        const qint64 at = bits - pad - 80;
        if (bitsAt(s, at, 48) == kEndMagic && bitsAt(s, bits - pad, pad) == 0) {
            if (end >= 0)
                return false;  // two readings: take neither
            end = at;
        }
    }
    if (end < kHeaderBits + 80)
        return false;
    const auto blockCrc = quint32(bitsAt(s, kHeaderBits + 48, 32));
    const auto streamCrc = quint32(bitsAt(s, end + 48, 32));
    // Of one block the stream's CRC is the block's own (the first rotation is of zero).
    if (blockCrc != streamCrc || blockCrc != bzipCrc(data, size))
        return false;
    p.blockEnd = end;
    p.crc = blockCrc;
    return true;
}

// Writes bits most significant first into a buffer known to be large enough.
class BitWriter {
public:
    explicit BitWriter(char* out) : out_(out) { }

    void put(quint64 value, int n)  // n <= 32
    {
        acc_ = (acc_ << n) | (value & ((quint64(1) << n) - 1));
        live_ += n;
        while (live_ >= 8) {
            live_ -= 8;
            *out_++ = char(acc_ >> live_);
        }
    }

    // The first `n` bits of `from`.
    void copy(const char* from, qint64 n)
    {
        const qint64 whole = n / 8;
        if (live_ == 0) {
            std::memcpy(out_, from, size_t(whole));
            out_ += whole;
        } else {
            // live_ bits wait in acc_'s low bits; each byte sent takes them and the new
            // byte's high bits, its low bits wait.
            const int keep = live_;
            quint32 acc = quint32(acc_);
            for (qint64 i = 0; i < whole; ++i) {
                const quint32 b = uchar(from[i]);
                *out_++ = char((acc << (8 - keep)) | (b >> keep));
                acc = b;
            }
            acc_ = acc;
        }
        if (const int rest = int(n % 8))
            put(uchar(from[whole]) >> (8 - rest), rest);
    }

    char* finish()
    {
        if (live_ > 0)
            *out_++ = char(acc_ << (8 - live_));
        live_ = 0;
        return out_;
    }

private:
    char* out_;
    quint64 acc_ = 0;
    int live_ = 0;
};

// Packs the `size` bytes at `data` as one piece; false when they did not pack or read
// back as one block.
bool packPiece(Piece& p, const char* data, qint64 size)
{
    try {
        p.stream = packStream(data, size, nullptr, 0);
        return readSingleBlock(p, data, size);
    } catch (...) {
        return false;
    }
}

// "BZIP0001" and one stream of the pieces' blocks, in order.
QByteArray joinPieces(const std::vector<const Piece*>& pieces)
{
    qint64 blockBits = 0;
    for (const Piece* p : pieces)
        blockBits += p->blockEnd - kHeaderBits;
    QByteArray out(kBzipSignatureSize + 4 + (blockBits + 80 + 7) / 8, Qt::Uninitialized);
    std::copy_n(kBzipSignature, kBzipSignatureSize, out.data());
    std::copy_n("BZh9", 4, out.data() + kBzipSignatureSize);
    BitWriter w(out.data() + kBzipSignatureSize + 4);
    quint32 combined = 0;
    for (const Piece* p : pieces) {
        w.copy(p->stream.constData() + kHeaderBits / 8, p->blockEnd - kHeaderBits);
        combined = ((combined << 1) | (combined >> 31)) ^ p->crc;
    }
    w.put(kEndMagic >> 24, 24);
    w.put(kEndMagic & 0xffffff, 24);
    w.put(combined, 32);
    if (w.finish() != out.data() + out.size())
        return QByteArray();
    return out;
}

// Threads that pack pieces: up to `helpers` of them are started as tasks come, and the
// thread that waits for the tasks (drain) runs them too. Tasks left when the workers
// end are dropped; those running are finished.
class PieceWorkers {
public:
    explicit PieceWorkers(int helpers) : helpers_(helpers) { }
    ~PieceWorkers()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    void push(std::function<void()> task)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
            try {
                if (int(threads_.size()) < helpers_)
                    threads_.emplace_back([this] { serve(); });
            } catch (...) {
                // No more threads to be had: those started and the waiting one do the rest.
            }
        }
        work_.notify_one();
    }

    // Helps with the queue until every task has run.
    void drain()
    {
        std::unique_lock lock(mutex_);
        while (runOne(lock)) { }
        done_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    }

private:
    // Runs the next task; false when there was none.
    bool runOne(std::unique_lock<std::mutex>& lock)
    {
        if (queue_.empty())
            return false;
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        task();
        lock.lock();
        --running_;
        done_.notify_all();
        return true;
    }

    void serve()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!runOne(lock))
                work_.wait(lock);
        }
    }

    const int helpers_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<std::function<void()>> queue_;
    int running_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The packed form of `raw` made on up to `threads` threads, piece by piece, the pieces'
// blocks joined into one stream; empty when a piece could not be packed or read back
// as one block (the caller then packs the whole on its own thread).
QByteArray packInPieces(const QByteArray& raw, int threads, qint64 pieceSize)
{
    const qint64 count = (raw.size() + pieceSize - 1) / pieceSize;
    std::vector<Piece> pieces(static_cast<size_t>(count));
    std::atomic<bool> failed{false};
    {
        PieceWorkers workers(threads - 1);
        try {
            for (qint64 i = 0; i < count; ++i)
                workers.push([&, i] {
                    const qint64 size = std::min(pieceSize, raw.size() - i * pieceSize);
                    if (!failed.load(std::memory_order_relaxed) &&
                        !packPiece(pieces[size_t(i)], raw.constData() + i * pieceSize, size))
                        failed = true;
                });
        } catch (...) {
            workers.drain();  // the tasks given point into this frame
            throw;
        }
        workers.drain();
    }
    if (failed)
        return QByteArray();
    std::vector<const Piece*> order;
    order.reserve(pieces.size());
    for (const Piece& p : pieces)
        order.push_back(&p);
    return joinPieces(order);
}

}  // namespace

int packThreads()
{
    return g_packThreads.load(std::memory_order_relaxed);
}

void setPackThreads(int threads)
{
    g_packThreads.store(threads > 0 ? threads : kDefaultPackThreads, std::memory_order_relaxed);
}

namespace {

// The cores this process may run on (its affinity: a server started under taskset or
// in a container with fewer cores than the machine), at least 1.
int usableCores()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

QByteArray bzipPack(const QByteArray& raw)
{
    const int cores = usableCores();
    const int threads = std::min(packThreads(), cores);
    // The pieces depend on the size alone, never on the threads: the same value packs to
    // the same bytes on any machine.
    const qint64 piece = raw.size() >= 2 * kPackPieceSize ? kPackPieceSize : kPackSmallPieceSize;
    if (threads > 1 && raw.size() >= 2 * piece) {
        QByteArray out = packInPieces(raw, threads, piece);
        if (!out.isEmpty())
            return out;
    }
    return packStream(raw.constData(), raw.size(), kBzipSignature, kBzipSignatureSize);
}

// ---- bytes in parts ----

TSplicedBytes::TSplicedBytes(QByteArray own, std::vector<Insert> inserts)
    : own_(std::move(own)), inserts_(std::move(inserts))
{
    qsizetype end = 0;  // of the whole so far, the own bytes before each insert included
    qsizetype ownUsed = 0;
    for (const Insert& i : inserts_) {
        const qsizetype ownBefore = i.at - end;  // own bytes between the last insert and this one
        if (ownBefore < 0 || ownUsed + ownBefore > own_.size())
            throw std::invalid_argument("an insert out of the order or past the bytes before it");
        ownUsed += ownBefore;
        end = i.at + i.bytes.size();
        inserted_ += i.bytes.size();
    }
}

namespace {

// The parts of spliced bytes in order, each as (offset in the whole, bytes, size), to
// `visit` until it returns false.
template <typename Visit>
void forEachPart(const QByteArray& own, const std::vector<TSplicedBytes::Insert>& inserts, Visit visit)
{
    qsizetype at = 0, ownAt = 0;
    for (const TSplicedBytes::Insert& i : inserts) {
        const qsizetype n = i.at - at;
        if (n > 0 && !visit(at, own.constData() + ownAt, n))
            return;
        ownAt += n;
        if (!i.bytes.isEmpty() && !visit(i.at, i.bytes.constData(), i.bytes.size()))
            return;
        at = i.at + i.bytes.size();
    }
    if (own.size() > ownAt)
        visit(at, own.constData() + ownAt, own.size() - ownAt);
}

}  // namespace

QByteArray TSplicedBytes::Joined() const
{
    if (inserts_.empty())
        return own_;
    QByteArray out(size(), Qt::Uninitialized);
    forEachPart(own_, inserts_, [&](qsizetype at, const char* bytes, qsizetype n) {
        std::memcpy(out.data() + at, bytes, size_t(n));
        return true;
    });
    return out;
}

const char* TSplicedBytes::Range(qsizetype at, qsizetype size, QByteArray& scratch) const
{
    const char* within = nullptr;
    bool crosses = false;
    forEachPart(own_, inserts_, [&](qsizetype partAt, const char* bytes, qsizetype n) {
        if (at + size <= partAt)
            return false;  // past the range
        if (partAt + n <= at)
            return true;  // before it
        if (partAt <= at && at + size <= partAt + n)
            within = bytes + (at - partAt);
        else
            crosses = true;
        return false;
    });
    if (within || !crosses)
        return within;
    scratch.resize(size);
    forEachPart(own_, inserts_, [&](qsizetype partAt, const char* bytes, qsizetype n) {
        const qsizetype from = std::max(at, partAt), to = std::min(at + size, partAt + n);
        if (from < to)
            std::memcpy(scratch.data() + (from - at), bytes + (from - partAt), size_t(to - from));
        return partAt + n < at + size;
    });
    return scratch.constData();
}

// ---- packing ahead ----

namespace {

thread_local constinit TPackAhead* currentAhead = nullptr;
std::atomic<quint64> nextPackerSerial{0};

// The copies of the pieces handed over are made into buffers kept from the packers
// before: a copy into fresh memory takes a page fault every 4 KB (and, with the pack
// threads running on the other cores, a round of interrupts to them), 13 MB of them
// for a register of 10,000 structures. At most kKeptPieceBuffers buffers are kept, the
// pieces of one such register (about 17 MB).
constexpr size_t kKeptPieceBuffers = 48;

class KeptPieceBuffers {
public:
    // A buffer of `size` bytes, not yet written, with room for `room`.
    QByteArray Take(qint64 size, qint64 room)
    {
        QByteArray b;
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                b = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (b.capacity() < room)
            b = QByteArray();
        if (b.isNull())
            b.reserve(room);
        b.resize(size);
        return b;
    }
    void Give(QByteArray&& b)
    {
        // Only a buffer nothing else shares: its bytes are written over when taken again.
        if (b.isNull() || !b.isDetached())
            return;
        std::lock_guard lock(mutex_);
        if (free_.size() < kKeptPieceBuffers)
            free_.push_back(std::move(b));
    }

private:
    std::mutex mutex_;
    std::vector<QByteArray> free_;
};

KeptPieceBuffers& keptPieceBuffers()
{
    static KeptPieceBuffers kept;
    return kept;
}

// A piece of a value handed over while the value was written.
struct AheadPiece {
    QByteArray bytes;  // as they were handed over
    Piece packed;
    bool ok = false;
    bool queued = false;  // given to the pack threads
    AheadPiece() = default;
    AheadPiece(const AheadPiece&) = delete;
    AheadPiece& operator=(const AheadPiece&) = delete;
    ~AheadPiece() { keptPieceBuffers().Give(std::move(bytes)); }
};

struct AheadValue {
    QByteArray bytes;  // the finished value, shared with its record
    qint64 start = 0, end = 0;
    qint64 pieces = 0;  // whole pieces; the rest up to the end is one short piece
    bool finished = false;
    // A whole piece after the first has been handed over: the value is of two whole
    // pieces or more, which Pack takes as they were packed. Until then its pieces wait:
    // a value of fewer (a sheet of one distance, 170 KB handed over as its short last
    // piece) is packed with the record set around it, and a piece packed ahead would be
    // bzip2's work done twice.
    bool worthPacking = false;
    std::map<qint64, std::unique_ptr<AheadPiece>> handed;  // by index
};

}  // namespace

// The pack threads take the pieces in the order they come; Pack's own thread joins
// them at the end.
struct TPackAhead::Impl {
    explicit Impl(int helpers) : workers(helpers) { }
    void packOnWorkers(AheadPiece* piece)
    {
        workers.push([piece] { piece->ok = packPiece(piece->packed, piece->bytes.constData(), piece->bytes.size()); });
    }
    std::mutex mutex;  // guards values
    std::vector<std::unique_ptr<AheadValue>> values;
    PieceWorkers workers;  // last member: its threads end before the values go
};

TPackAhead::TPackAhead(qint64 pieceSize)
    : pieceSize_(std::clamp<qint64>(pieceSize, 1, kPackPieceSize)),
      threads_(std::min(packThreads(), usableCores())),
      serial_(nextPackerSerial.fetch_add(1, std::memory_order_relaxed) + 1)
{
    impl_ = std::make_unique<Impl>(threads_ - 1);
}

TPackAhead::~TPackAhead() = default;

TPackAhead* TPackAhead::Current()
{
    return currentAhead;
}

TPackAhead::Scope::Scope(TPackAhead* ahead) : previous_(currentAhead)
{
    currentAhead = ahead;
}

TPackAhead::Scope::~Scope()
{
    currentAhead = previous_;
}

int TPackAhead::Begin()
{
    std::lock_guard lock(impl_->mutex);
    impl_->values.push_back(std::make_unique<AheadValue>());
    return int(impl_->values.size()) - 1;
}

void TPackAhead::Add(int value, qint64 index, const char* bytes, qint64 size)
{
    if (!Ahead() || size <= 0 || size > pieceSize_)
        return;
    auto made = std::make_unique<AheadPiece>();
    made->bytes = keptPieceBuffers().Take(size, pieceSize_);
    std::memcpy(made->bytes.data(), bytes, size_t(size));
    std::vector<AheadPiece*> ready;
    {
        std::lock_guard lock(impl_->mutex);
        if (value < 0 || value >= int(impl_->values.size()))
            return;
        AheadValue& v = *impl_->values[size_t(value)];
        AheadPiece* piece = made.get();
        v.handed[index] = std::move(made);
        if (!v.worthPacking && index >= 1 && size == pieceSize_) {
            v.worthPacking = true;
            for (auto& [k, p] : v.handed)
                ready.push_back(p.get());
        } else if (v.worthPacking) {
            ready.push_back(piece);
        }
        for (AheadPiece* p : ready)
            p->queued = true;
    }
    handed_.fetch_add(1, std::memory_order_relaxed);
    for (AheadPiece* p : ready) {
        packed_.fetch_add(1, std::memory_order_relaxed);
        impl_->packOnWorkers(p);
    }
}

const QByteArray* TPackAhead::HandedPiece(int value, qint64 index) const
{
    std::lock_guard lock(impl_->mutex);
    if (value < 0 || value >= int(impl_->values.size()))
        return nullptr;
    const auto& handed = impl_->values[size_t(value)]->handed;
    const auto it = handed.find(index);
    return it == handed.end() ? nullptr : &it->second->bytes;
}

void TPackAhead::Finish(int value, const QByteArray& bytes, qint64 start, qint64 end)
{
    std::lock_guard lock(impl_->mutex);
    if (value < 0 || value >= int(impl_->values.size()) || start < 0 || end > bytes.size())
        return;
    AheadValue& v = *impl_->values[size_t(value)];
    v.bytes = bytes;
    v.start = start;
    v.end = std::max(start, end);
    v.pieces = std::max<qint64>(0, end - start) / pieceSize_;
    v.finished = true;
}

QByteArray TPackAhead::Pack(const TSplicedBytes& raw)
{
    taken_ = 0;
    if (!Ahead())
        return bzipPack(raw.Joined());

    // The stream's pieces in order: the bytes between the values' pieces in pieces of
    // at most PieceSize(), each value's whole pieces as they were cut.
    struct Part {
        qint64 at = 0, size = 0;
        AheadPiece* ahead = nullptr;  // handed over, with the same bytes
        Piece own;
        QByteArray scratch;  // its bytes when they cross from one part of raw to the next
    };
    std::vector<Part> parts;
    auto part = [&](qint64 at, qint64 size) -> Part& {
        Part& p = parts.emplace_back();
        p.at = at;
        p.size = size;
        return p;
    };
    auto between = [&](qint64 from, qint64 to) {
        for (qint64 at = from; at < to; at += pieceSize_)
            part(at, std::min(pieceSize_, to - at));
    };
    qint64 pos = 0;
    bool matched = false;
    std::vector<bool> used(impl_->values.size(), false);
    for (const TSplicedBytes::Insert& insert : raw.Inserts()) {
        // The values handed over within this one (a stored sheet is one or more runs of
        // it), by their places: the record still shares their bytes.
        std::vector<size_t> within;
        for (size_t i = 0; i < impl_->values.size(); ++i) {
            const AheadValue& v = *impl_->values[i];
            if (!used[i] && v.finished && v.pieces >= 2 && v.bytes.constData() == insert.bytes.constData() &&
                v.bytes.size() == insert.bytes.size())
                within.push_back(i);
        }
        if (within.empty())
            continue;
        std::sort(within.begin(), within.end(),
                  [&](size_t a, size_t b) { return impl_->values[a]->start < impl_->values[b]->start; });
        for (size_t i : within) {
            const AheadValue& v = *impl_->values[i];
            if (insert.at + v.start < pos)
                continue;  // overlaps the value before it
            used[i] = true;
            matched = true;
            const qint64 first = insert.at + v.start;
            between(pos, first);
            // Its whole pieces, then the rest as one short piece.
            const qint64 rest = v.end - v.start - v.pieces * pieceSize_;
            for (qint64 k = 0; k <= v.pieces; ++k) {
                const qint64 size = k < v.pieces ? pieceSize_ : rest;
                if (size <= 0)
                    break;
                Part& p = part(first + k * pieceSize_, size);
                const auto it = v.handed.find(k);
                if (it != v.handed.end() && it->second->bytes.size() == size &&
                    std::memcmp(it->second->bytes.constData(), v.bytes.constData() + v.start + k * pieceSize_,
                                size_t(size)) == 0)
                    p.ahead = it->second.get();
            }
            pos = insert.at + v.end;
        }
    }
    if (!matched)
        return bzipPack(raw.Joined());  // none of the values is there
    between(pos, raw.size());

    std::atomic<bool> failed{false};
    try {
        // Pieces of the values taken that still wait (handed over out of order, or not
        // all of them): packed now with the rest.
        for (Part& p : parts)
            if (p.ahead && !p.ahead->queued) {
                p.ahead->queued = true;
                packed_.fetch_add(1, std::memory_order_relaxed);
                impl_->packOnWorkers(p.ahead);
            }
        for (Part& p : parts)
            if (!p.ahead) {
                const char* bytes = raw.Range(p.at, p.size, p.scratch);
                impl_->workers.push([bytes, &p, &failed] {
                    if (!packPiece(p.own, bytes, p.size))
                        failed = true;
                });
            }
    } catch (...) {
        impl_->workers.drain();  // the tasks given point into this frame
        throw;
    }
    impl_->workers.drain();  // every piece is packed now, those handed over too
    for (const Part& p : parts)
        if (p.ahead && !p.ahead->ok)
            failed = true;
    if (failed)
        return bzipPack(raw.Joined());
    std::vector<const Piece*> order;
    order.reserve(parts.size());
    for (const Part& p : parts) {
        order.push_back(p.ahead ? &p.ahead->packed : &p.own);
        taken_ += p.ahead ? 1 : 0;
    }
    QByteArray out = joinPieces(order);
    return out.isEmpty() ? bzipPack(raw.Joined()) : out;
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
