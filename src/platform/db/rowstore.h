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
    int lengthAt(int r, int c) const;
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

    // The physical row of a row number (rows inserted or removed in the middle keep
    // their cells and only change the order).
    int phys(int r) const { return order_.empty() ? r : int(order_[size_t(r)]); }
    // A block holds the slots of blockRows_ rows, then their tags.
    Slot& slotRef(int p, int c) const
    {
        return reinterpret_cast<Slot*>(
            blocks_[size_t(p / blockRows_)])[size_t(p % blockRows_) * size_t(cols_) + size_t(c)];
    }
    uint8_t& tagRef(int r, int c) const
    {
        const int p = phys(r);
        return reinterpret_cast<uint8_t*>(blocks_[size_t(p / blockRows_)] +
                                          tagOffset_)[size_t(p % blockRows_) * size_t(cols_) + size_t(c)];
    }
    const Slot& slot(int r, int c) const { return slotRef(phys(r), c); }
    Slot& put(int r, int c, CellTag t)
    {
        tagRef(r, c) = uint8_t(t);
        return slotRef(phys(r), c);
    }
    const char* pooled(const Slot& s) const { return chunks_[s.s.chunk] + s.s.off; }
    void setPooled(int r, int c, CellTag t, const char* data, int len);
    int newPhysicalRow();
    int defaultBlockRows() const;
    void setBlockRows(int rows);
    char* allocate(size_t bytes);
    void release(char* p, size_t bytes);

    int cols_ = 0;
    int rows_ = 0;
    int physRows_ = 0;
    int blockRows_ = 1024;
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
