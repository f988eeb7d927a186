#pragma once
// The buffered rows of a result: one 8-byte slot and one tag byte per cell, texts
// (UTF-8) and byte strings kept in a pool. Cells live in blocks of rows and the
// pool in chunks, so that reading 100,000 rows neither allocates per cell nor moves
// what it has already read; values become Variants only when a field is read.
#include "platform/db/fieldtype.h"
#include "platform/textcodec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// The blocks of the results a connection has freed, kept for its next results up to
// a number of bytes. Without it every large result would take its memory afresh
// from the system, page by page (the allocator gives a large freed area back), and
// on a busy machine those page faults cost more than reading the rows. Used by the
// thread that holds the connection and by whoever frees a result, so it locks.
class RowBlockPool {
public:
    // The size of every block and pool chunk of a row store.
    static constexpr size_t kBlockBytes = 64 * 1024;

    explicit RowBlockPool(size_t keepBytes) : keep_(keepBytes / kBlockBytes) { }
    ~RowBlockPool();
    RowBlockPool(const RowBlockPool&) = delete;
    RowBlockPool& operator=(const RowBlockPool&) = delete;

    // A block of kBlockBytes: a kept one, or a new one.
    char* take();
    // Keeps a block of kBlockBytes, or frees it when the pool is full.
    void give(char* block);
    size_t keptBytes() const;
    // Frees the kept blocks.
    void clear();

private:
    mutable std::mutex mutex_;
    size_t keep_;
    std::vector<char*> free_;
};

enum class CellTag : uint8_t {
    Null = 0,
    Int,       // int64
    Double,    // double
    Text,      // UTF-8 in the pool
    Bytes,     // bytes in the pool
    Date,      // TDateTime (double)
    Currency,  // value x 10000 (int64)
};

// What the engine says about one column of a result.
struct ColumnDesc {
    QString name;
    FieldType type = ftUnknown;
    int size = 0;       // characters of a text, bytes of a byte string, scale of a BCD
    int precision = 0;  // digits of a DECIMAL
    // Where the column comes from (upper case); empty for an expression.
    QString baseSchema;
    QString baseTable;
    QString baseColumn;
    bool notNull = false;
    // An expression that makes text (CHAR(date), VARCHAR(...)): never typed as a date
    // by the values it holds.
    bool textExpression = false;
};

class RowStore {
public:
    // Blocks come from `pool` and go back to it when the store is cleared or
    // destroyed; without a pool they are the allocator's.
    explicit RowStore(int columns = 0, std::shared_ptr<RowBlockPool> pool = {});
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int columnCount() const { return cols_; }
    int rowCount() const { return rows_; }
    // The number of rows about to be stored, before the first: a result of a few rows
    // then takes a few hundred bytes rather than blocks made for thousands (whose
    // release, on every small read, would hand memory back to the system only to
    // ask for it again).
    void reserveRows(int rows);
    void clear();

    // Appends a row of nulls; returns its index.
    int appendRow();
    // A row of nulls at `at` (rows after it move down by one).
    void insertRow(int at);
    void removeRow(int row);
    // Copies a row of another store with the same column count into row `to`.
    void copyRow(int to, const RowStore& from, int fromRow);

    CellTag tag(int r, int c) const { return CellTag(tagRef(r, c)); }
    bool isNull(int r, int c) const { return tag(r, c) == CellTag::Null; }
    int64_t intAt(int r, int c) const { return slot(r, c).i; }
    double doubleAt(int r, int c) const { return slot(r, c).d; }
    // Text and byte cells.
    const char* dataAt(int r, int c) const { return pooled(slot(r, c)) + sizeof(uint32_t); }
    int lengthAt(int r, int c) const { return pooledLength(slot(r, c)); }
    QString textAt(int r, int c) const { return decodeUtf8(dataAt(r, c), lengthAt(r, c)); }
    QByteArray bytesAt(int r, int c) const { return QByteArray(dataAt(r, c), lengthAt(r, c)); }

    void setNull(int r, int c) { tagRef(r, c) = uint8_t(CellTag::Null); }
    void setInt(int r, int c, int64_t v) { put(r, c, CellTag::Int).i = v; }
    void setDouble(int r, int c, double v) { put(r, c, CellTag::Double).d = v; }
    void setDate(int r, int c, double v) { put(r, c, CellTag::Date).d = v; }
    void setCurrency(int r, int c, int64_t raw) { put(r, c, CellTag::Currency).i = raw; }
    void setUtf8(int r, int c, const char* data, int len) { setPooled(r, c, CellTag::Text, data, len); }
    void setText(int r, int c, const QString& v);
    void setBytes(int r, int c, const char* data, int len) { setPooled(r, c, CellTag::Bytes, data, len); }
    void setBytes(int r, int c, const QByteArray& v) { setBytes(r, c, v.constData(), int(v.size())); }

    size_t memoryUsed() const { return memory_; }

private:
    union Slot {
        int64_t i;
        double d;
        struct {
            uint32_t off;    // offset in the chunk (of the length prefix)
            uint32_t chunk;  // chunk index
        } s;
    };
    static_assert(sizeof(Slot) == 8);

public:
    // The cells of one row, its place in the blocks found once: for loops that read
    // every column of a row (the packet writer). Valid until rows are added, inserted
    // or removed.
    class RowCells {
    public:
        CellTag tag(int c) const { return CellTag(tags_[c]); }
        int64_t intAt(int c) const { return slots_[c].i; }
        double doubleAt(int c) const { return slots_[c].d; }
        const char* dataAt(int c) const { return store_->pooled(slots_[c]) + sizeof(uint32_t); }
        int lengthAt(int c) const { return store_->pooledLength(slots_[c]); }

    private:
        friend class RowStore;
        // (No parameter is called "slots": Qt defines it away.)
        RowCells(const RowStore* store, const Slot* cellSlots, const uint8_t* cellTags)
            : store_(store), slots_(cellSlots), tags_(cellTags)
        {
        }
        const RowStore* store_;
        const Slot* slots_;
        const uint8_t* tags_;
    };
    RowCells cells(int r) const
    {
        const int p = phys(r);
        return RowCells(this, &slotRef(p, 0),
                        reinterpret_cast<const uint8_t*>(blockOf(p) + tagOffset_) + cellIndex(p, 0));
    }

    // A row of nulls appended, written column by column (the engines' fetch loops):
    // the row's place is found once, not at every cell. Valid until the next row is
    // added, inserted or removed.
    class RowWriter {
    public:
        void setInt(int c, int64_t v) { put(c, CellTag::Int).i = v; }
        void setDouble(int c, double v) { put(c, CellTag::Double).d = v; }
        void setDate(int c, double v) { put(c, CellTag::Date).d = v; }
        void setCurrency(int c, int64_t raw) { put(c, CellTag::Currency).i = raw; }
        void setUtf8(int c, const char* data, int len)
        {
            store_->storePooled(slots_[c], tags_[c], CellTag::Text, data, len);
        }
        void setBytes(int c, const char* data, int len)
        {
            store_->storePooled(slots_[c], tags_[c], CellTag::Bytes, data, len);
        }

    private:
        friend class RowStore;
        RowWriter(RowStore* store, Slot* cellSlots, uint8_t* cellTags)
            : store_(store), slots_(cellSlots), tags_(cellTags)
        {
        }
        Slot& put(int c, CellTag t)
        {
            tags_[c] = uint8_t(t);
            return slots_[c];
        }
        RowStore* store_;
        Slot* slots_;
        uint8_t* tags_;
    };
    RowWriter appendRowWriter()
    {
        const int p = phys(appendRow());
        return RowWriter(this, &slotRef(p, 0), reinterpret_cast<uint8_t*>(blockOf(p) + tagOffset_) + cellIndex(p, 0));
    }

private:
    // The physical row of a row number (rows inserted or removed in the middle keep
    // their cells and only change the order).
    int phys(int r) const { return order_.empty() ? r : int(order_[size_t(r)]); }
    // A block holds the slots of 2^blockShift_ rows, then their tags. The number of
    // rows is a power of two so that finding a cell takes a shift and a mask, not a
    // division (tens of cycles, twice for every cell read or written).
    char* blockOf(int p) const { return blocks_[size_t(unsigned(p) >> blockShift_)]; }
    size_t cellIndex(int p, int c) const { return size_t(unsigned(p) & blockMask_) * size_t(cols_) + size_t(c); }
    Slot& slotRef(int p, int c) const { return reinterpret_cast<Slot*>(blockOf(p))[cellIndex(p, c)]; }
    uint8_t& tagRef(int r, int c) const
    {
        const int p = phys(r);
        return reinterpret_cast<uint8_t*>(blockOf(p) + tagOffset_)[cellIndex(p, c)];
    }
    const Slot& slot(int r, int c) const { return slotRef(phys(r), c); }
    Slot& put(int r, int c, CellTag t)
    {
        tagRef(r, c) = uint8_t(t);
        return slotRef(phys(r), c);
    }
    const char* pooled(const Slot& s) const { return chunks_[s.s.chunk] + s.s.off; }
    // The length a pooled value is stored after.
    int pooledLength(const Slot& s) const
    {
        uint32_t len;
        std::memcpy(&len, pooled(s), sizeof len);
        return int(len);
    }
    void setPooled(int r, int c, CellTag t, const char* data, int len)
    {
        storePooled(slotRef(phys(r), c), tagRef(r, c), t, data, len);
    }
    // A value goes into the current chunk when it has room (inline: every text and
    // byte cell of a result comes this way); else storePooledElsewhere finds it a
    // place. The cell's slot and tag are given: a new chunk moves no block.
    void storePooled(Slot& s, uint8_t& tag, CellTag t, const char* data, int len)
    {
        const size_t need = sizeof(uint32_t) + size_t(len);
        if (smallChunk_ < 0 || need > kSmallValueBytes || chunkUsed_ + need > chunkSize_) {
            storePooledElsewhere(s, tag, t, data, len);
            return;
        }
        char* p = chunks_[size_t(smallChunk_)] + chunkUsed_;
        const uint32_t l = uint32_t(len);
        std::memcpy(p, &l, sizeof l);
        copyShort(p + sizeof l, data, size_t(len));
        tag = uint8_t(t);
        s.s.off = uint32_t(chunkUsed_);
        s.s.chunk = uint32_t(smallChunk_);
        chunkUsed_ += (need + 3) & ~size_t(3);
    }
    void storePooledElsewhere(Slot& s, uint8_t& tag, CellTag t, const char* data, int len);
    // Copies a value of up to 64 bytes with a few moves of 8 or 16 bytes (overlapping
    // at the end) instead of a call; longer ones with memcpy.
    static void copyShort(char* to, const char* from, size_t n)
    {
        if (n >= 16 && n <= 64) {
            size_t i = 0;
            for (; i + 16 < n; i += 16)
                std::memcpy(to + i, from + i, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        } else if (n >= 8 && n < 16) {
            uint64_t a, b;
            std::memcpy(&a, from, 8);
            std::memcpy(&b, from + n - 8, 8);
            std::memcpy(to, &a, 8);
            std::memcpy(to + n - 8, &b, 8);
        } else if (n > 0) {
            std::memcpy(to, from, n);
        }
    }
    // Values larger than this get a chunk of their own.
    static constexpr size_t kSmallValueBytes = RowBlockPool::kBlockBytes / 4;
    int newPhysicalRow();
    int defaultBlockRows() const;
    void setBlockRows(int rows);
    char* allocate(size_t bytes);
    void release(char* p, size_t bytes);

    int cols_ = 0;
    int rows_ = 0;
    int physRows_ = 0;
    unsigned blockShift_ = 10;
    unsigned blockMask_ = 1023;
    size_t tagOffset_ = 0;   // of the tags in a block
    size_t blockBytes_ = 0;  // of a block
    std::shared_ptr<RowBlockPool> pool_;
    std::vector<char*> blocks_;
    std::vector<uint32_t> order_;  // empty while rows are in physical order
    std::vector<char*> chunks_;
    std::vector<uint32_t> chunkBytes_;
    size_t chunkUsed_ = 0;  // of the last small-value chunk
    size_t chunkSize_ = 0;
    int smallChunk_ = -1;  // index of the chunk small values go to
    size_t memory_ = 0;
};
