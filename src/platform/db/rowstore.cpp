#include "platform/db/rowstore.h"

#include "platform/db/dberror.h"
#include "platform/texts.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
// Blocks and chunks stay below the allocator's threshold for mapping fresh pages,
// so that buffers freed by one result are reused by the next. Pool chunks start
// small and double up to their full size, so that a small result stays small.
constexpr size_t kBlockBytes = RowBlockPool::kBlockBytes;
constexpr size_t kChunkBytes = RowBlockPool::kBlockBytes;
constexpr size_t kFirstChunkBytes = 1024;
constexpr int kMinBlockRows = 16;
constexpr size_t kCellBytes = 8 + 1;  // slot and tag
}  // namespace

RowBlockPool::~RowBlockPool()
{
    for (char* b : free_)
        delete[] b;
}

char* RowBlockPool::take()
{
    {
        std::lock_guard g(mutex_);
        if (!free_.empty()) {
            char* b = free_.back();
            free_.pop_back();
            return b;
        }
    }
    return new char[kBlockBytes];
}

void RowBlockPool::give(char* block)
{
    {
        std::lock_guard g(mutex_);
        if (free_.size() < keep_) {
            free_.push_back(block);
            return;
        }
    }
    delete[] block;
}

void RowBlockPool::clear()
{
    std::vector<char*> kept;
    {
        std::lock_guard g(mutex_);
        kept.swap(free_);
    }
    for (char* b : kept)
        delete[] b;
}

size_t RowBlockPool::keptBytes() const
{
    std::lock_guard g(mutex_);
    return free_.size() * kBlockBytes;
}

RowStore::RowStore(int columns, std::shared_ptr<RowBlockPool> pool) : cols_(columns), pool_(std::move(pool))
{
    setBlockRows(defaultBlockRows());
}

// The most rows whose cells fill at most a block, as a power of two.
int RowStore::defaultBlockRows() const
{
    return int(std::bit_floor(
        unsigned(std::max(kMinBlockRows, int(kBlockBytes / (kCellBytes * size_t(std::max(cols_, 1))))))));
}

void RowStore::setBlockRows(int rows)
{
    const unsigned n = std::bit_ceil(unsigned(rows));
    blockShift_ = unsigned(std::countr_zero(n));
    blockMask_ = n - 1;
    tagOffset_ = size_t(n) * size_t(cols_) * sizeof(Slot);
    blockBytes_ = std::max<size_t>(1, size_t(n) * size_t(cols_) * kCellBytes);
}

void RowStore::reserveRows(int rows)
{
    if (physRows_ == 0)
        setBlockRows(std::clamp(rows, kMinBlockRows, defaultBlockRows()));
}

RowStore::~RowStore()
{
    clear();
}

// Blocks of about a pool block's size take a whole one, so that they can go back to
// the pool; those of small results are the allocator's.
static bool fromPool(const std::shared_ptr<RowBlockPool>& pool, size_t bytes)
{
    return pool && bytes > kBlockBytes / 2 && bytes <= kBlockBytes;
}

char* RowStore::allocate(size_t bytes)
{
    if (fromPool(pool_, bytes))
        return pool_->take();
    return new char[bytes];
}

void RowStore::release(char* p, size_t bytes)
{
    if (fromPool(pool_, bytes))
        pool_->give(p);
    else
        delete[] p;
}

void RowStore::clear()
{
    for (char* b : blocks_)
        release(b, blockBytes_);
    for (size_t i = 0; i < chunks_.size(); ++i)
        release(chunks_[i], chunkBytes_[i]);
    rows_ = physRows_ = 0;
    blocks_.clear();
    order_.clear();
    chunks_.clear();
    chunkBytes_.clear();
    chunkUsed_ = chunkSize_ = 0;
    smallChunk_ = -1;
    memory_ = 0;
    setBlockRows(defaultBlockRows());
}

int RowStore::newPhysicalRow()
{
    const int p = physRows_++;
    if ((unsigned(p) >> blockShift_) >= blocks_.size()) {
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back(allocate(blockBytes_));
        memory_ += blockBytes_;
    }
    uint8_t* tags = reinterpret_cast<uint8_t*>(blockOf(p) + tagOffset_) + cellIndex(p, 0);
    std::memset(tags, 0, size_t(cols_));
    return p;
}

int RowStore::appendRow()
{
    const int p = newPhysicalRow();
    if (!order_.empty())
        order_.push_back(uint32_t(p));
    return rows_++;
}

void RowStore::insertRow(int at)
{
    if (order_.empty()) {
        order_.resize(size_t(rows_));
        for (int i = 0; i < rows_; ++i)
            order_[size_t(i)] = uint32_t(i);
    }
    const int p = newPhysicalRow();
    order_.insert(order_.begin() + at, uint32_t(p));
    ++rows_;
}

void RowStore::removeRow(int row)
{
    if (order_.empty()) {
        order_.resize(size_t(rows_));
        for (int i = 0; i < rows_; ++i)
            order_[size_t(i)] = uint32_t(i);
    }
    order_.erase(order_.begin() + row);
    --rows_;
}

void RowStore::copyRow(int to, const RowStore& from, int fromRow)
{
    for (int c = 0; c < cols_ && c < from.cols_; ++c) {
        const CellTag t = from.tag(fromRow, c);
        if (t == CellTag::Text || t == CellTag::Bytes) {
            setPooled(to, c, t, from.dataAt(fromRow, c), from.lengthAt(fromRow, c));
        } else {
            tagRef(to, c) = uint8_t(t);
            slotRef(phys(to), c) = from.slot(fromRow, c);
        }
    }
}

void RowStore::setText(int r, int c, const QString& v)
{
    const QByteArray utf8 = v.toUtf8();
    setUtf8(r, c, utf8.constData(), int(utf8.size()));
}

void RowStore::storePooledElsewhere(Slot& s, uint8_t& tag, CellTag t, const char* data, int len)
{
    const size_t need = sizeof(uint32_t) + size_t(len);
    uint32_t chunk;
    size_t off;
    if (need > kSmallValueBytes) {
        // A large value gets a chunk of its own.
        if (chunks_.size() >= 0xFFFFFFFFu)
            throw EDatabaseError(textOf(PlatformText::ResultTooLarge));
        chunks_.reserve(chunks_.size() + 1);
        chunkBytes_.reserve(chunks_.size() + 1);
        chunks_.push_back(allocate(need));
        chunkBytes_.push_back(uint32_t(need));
        memory_ += need;
        chunk = uint32_t(chunks_.size() - 1);
        off = 0;
    } else {
        if (smallChunk_ < 0 || chunkUsed_ + need > chunkSize_) {
            const size_t size =
                std::max(need, smallChunk_ < 0 ? kFirstChunkBytes : std::min(kChunkBytes, chunkSize_ * 2));
            chunks_.reserve(chunks_.size() + 1);
            chunkBytes_.reserve(chunks_.size() + 1);
            chunks_.push_back(allocate(size));
            chunkBytes_.push_back(uint32_t(size));
            memory_ += size;
            smallChunk_ = int(chunks_.size() - 1);
            chunkSize_ = size;
            chunkUsed_ = 0;
        }
        chunk = uint32_t(smallChunk_);
        off = chunkUsed_;
        chunkUsed_ += (need + 3) & ~size_t(3);
    }
    char* p = chunks_[chunk] + off;
    const uint32_t l = uint32_t(len);
    std::memcpy(p, &l, sizeof l);
    if (len > 0)
        std::memcpy(p + sizeof l, data, size_t(len));
    tag = uint8_t(t);
    s.s.off = uint32_t(off);
    s.s.chunk = chunk;
}
