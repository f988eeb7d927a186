#pragma once
// The buffered rows of a result: one 8-byte slot and one tag byte per cell, texts
// (UTF-8) and byte strings kept in a pool. Cells live in blocks of rows and the
// pool in chunks, so that reading 100,000 rows neither allocates per cell nor moves
// what it has already read; values become Variants only when a field is read.
#include "platform/db/fieldtype.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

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
    explicit RowStore(int columns = 0);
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
    QString textAt(int r, int c) const { return QString::fromUtf8(dataAt(r, c), lengthAt(r, c)); }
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
    Slot& slotRef(int p, int c) const
    {
        return slotBlocks_[size_t(p / blockRows_)][size_t(p % blockRows_) * size_t(cols_) + size_t(c)];
    }
    uint8_t& tagRef(int r, int c) const
    {
        const int p = phys(r);
        return tagBlocks_[size_t(p / blockRows_)][size_t(p % blockRows_) * size_t(cols_) + size_t(c)];
    }
    const Slot& slot(int r, int c) const { return slotRef(phys(r), c); }
    Slot& put(int r, int c, CellTag t)
    {
        tagRef(r, c) = uint8_t(t);
        return slotRef(phys(r), c);
    }
    const char* pooled(const Slot& s) const { return chunks_[s.s.chunk].get() + s.s.off; }
    void setPooled(int r, int c, CellTag t, const char* data, int len);
    int newPhysicalRow();
    int defaultBlockRows() const;

    int cols_ = 0;
    int rows_ = 0;
    int physRows_ = 0;
    int blockRows_ = 1024;
    std::vector<std::unique_ptr<Slot[]>> slotBlocks_;
    std::vector<std::unique_ptr<uint8_t[]>> tagBlocks_;
    std::vector<uint32_t> order_;  // empty while rows are in physical order
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkUsed_ = 0;  // of the last small-value chunk
    size_t chunkSize_ = 0;
    int smallChunk_ = -1;  // index of the chunk small values go to
    size_t memory_ = 0;
};
