#include "platform/db/rowstore.h"

#include "platform/db/dberror.h"

#include <algorithm>
#include <cstring>

namespace {
// Blocks and chunks stay below the allocator's threshold for mapping fresh pages,
// so that buffers freed by one result are reused by the next. Pool chunks start
// small and double up to their full size, so that a small result stays small.
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kFirstChunkBytes = 1024;
constexpr int kMinBlockRows = 16;
}  // namespace

RowStore::RowStore(int columns) : cols_(columns)
{
    blockRows_ = defaultBlockRows();
}

int RowStore::defaultBlockRows() const
{
    return std::max(kMinBlockRows, int(kBlockBytes / (sizeof(Slot) * size_t(std::max(cols_, 1)))));
}

void RowStore::reserveRows(int rows)
{
    if (physRows_ == 0)
        blockRows_ = std::clamp(rows, kMinBlockRows, defaultBlockRows());
}

RowStore::~RowStore() = default;

void RowStore::clear()
{
    rows_ = physRows_ = 0;
    slotBlocks_.clear();
    tagBlocks_.clear();
    order_.clear();
    chunks_.clear();
    chunkUsed_ = chunkSize_ = 0;
    smallChunk_ = -1;
    memory_ = 0;
    blockRows_ = defaultBlockRows();
}

int RowStore::newPhysicalRow()
{
    const int p = physRows_++;
    if (p / blockRows_ >= int(slotBlocks_.size())) {
        const size_t cells = size_t(blockRows_) * size_t(cols_);
        slotBlocks_.emplace_back(new Slot[cells]);
        tagBlocks_.emplace_back(new uint8_t[cells]);
        memory_ += cells * (sizeof(Slot) + 1);
    }
    uint8_t* tags = &tagBlocks_[size_t(p / blockRows_)][size_t(p % blockRows_) * size_t(cols_)];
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

int RowStore::lengthAt(int r, int c) const
{
    uint32_t len;
    std::memcpy(&len, pooled(slot(r, c)), sizeof len);
    return int(len);
}

void RowStore::setText(int r, int c, const QString& v)
{
    const QByteArray utf8 = v.toUtf8();
    setUtf8(r, c, utf8.constData(), int(utf8.size()));
}

void RowStore::setPooled(int r, int c, CellTag t, const char* data, int len)
{
    const size_t need = sizeof(uint32_t) + size_t(len);
    uint32_t chunk;
    size_t off;
    if (need > kChunkBytes / 4) {
        // A large value gets a chunk of its own.
        if (chunks_.size() >= 0xFFFFFFFFu)
            throw EDatabaseError(QStringLiteral("Результат запроса слишком велик"));
        chunks_.emplace_back(new char[need]);
        memory_ += need;
        chunk = uint32_t(chunks_.size() - 1);
        off = 0;
    } else {
        if (smallChunk_ < 0 || chunkUsed_ + need > chunkSize_) {
            const size_t size =
                std::max(need, smallChunk_ < 0 ? kFirstChunkBytes : std::min(kChunkBytes, chunkSize_ * 2));
            chunks_.emplace_back(new char[size]);
            memory_ += size;
            smallChunk_ = int(chunks_.size() - 1);
            chunkSize_ = size;
            chunkUsed_ = 0;
        }
        chunk = uint32_t(smallChunk_);
        off = chunkUsed_;
        chunkUsed_ += (need + 3) & ~size_t(3);
    }
    char* p = chunks_[chunk].get() + off;
    const uint32_t l = uint32_t(len);
    std::memcpy(p, &l, sizeof l);
    if (len > 0)
        std::memcpy(p + sizeof l, data, size_t(len));
    Slot& s = put(r, c, t);
    s.s.off = uint32_t(off);
    s.s.chunk = chunk;
}
