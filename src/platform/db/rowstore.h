#pragma once
// The buffered rows of a result: one 8-byte slot and one tag byte per cell, texts
// (UTF-8) and byte strings kept in one pool. Reading 100,000 rows makes no heap
// allocation per cell; values become Variants only when a field is read.
#include "platform/db/fieldtype.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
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
};

class RowStore {
public:
    explicit RowStore(int columns = 0) : cols_(columns) {}

    int columnCount() const { return cols_; }
    int rowCount() const { return rows_; }
    void reserveRows(int rows);
    void clear();

    // Appends a row of nulls; returns its index.
    int appendRow();
    void insertRow(int at);
    void removeRow(int row);
    // Copies a row of another store with the same column count into row `to`.
    void copyRow(int to, const RowStore& from, int fromRow);

    CellTag tag(int r, int c) const { return CellTag(tags_[size_t(r) * cols_ + c]); }
    bool isNull(int r, int c) const { return tag(r, c) == CellTag::Null; }
    int64_t intAt(int r, int c) const { return slot(r, c).i; }
    double doubleAt(int r, int c) const { return slot(r, c).d; }
    // Text and byte cells.
    const char* dataAt(int r, int c) const { return pool_.data() + slot(r, c).s.off; }
    int lengthAt(int r, int c) const { return int(slot(r, c).s.len); }
    QString textAt(int r, int c) const { return QString::fromUtf8(dataAt(r, c), lengthAt(r, c)); }
    QByteArray bytesAt(int r, int c) const { return QByteArray(dataAt(r, c), lengthAt(r, c)); }

    void setNull(int r, int c) { tags_[idx(r, c)] = uint8_t(CellTag::Null); }
    void setInt(int r, int c, int64_t v) { put(r, c, CellTag::Int).i = v; }
    void setDouble(int r, int c, double v) { put(r, c, CellTag::Double).d = v; }
    void setDate(int r, int c, double v) { put(r, c, CellTag::Date).d = v; }
    void setCurrency(int r, int c, int64_t raw) { put(r, c, CellTag::Currency).i = raw; }
    void setUtf8(int r, int c, const char* data, int len) { setPooled(r, c, CellTag::Text, data, len); }
    void setText(int r, int c, const QString& v);
    void setBytes(int r, int c, const char* data, int len) { setPooled(r, c, CellTag::Bytes, data, len); }
    void setBytes(int r, int c, const QByteArray& v) { setBytes(r, c, v.constData(), int(v.size())); }

    size_t memoryUsed() const;

private:
    union Slot {
        int64_t i;
        double d;
        struct {
            uint32_t off;
            uint32_t len;
        } s;
    };
    static_assert(sizeof(Slot) == 8);

    size_t idx(int r, int c) const { return size_t(r) * cols_ + c; }
    const Slot& slot(int r, int c) const { return slots_[idx(r, c)]; }
    Slot& put(int r, int c, CellTag t)
    {
        tags_[idx(r, c)] = uint8_t(t);
        return slots_[idx(r, c)];
    }
    void setPooled(int r, int c, CellTag t, const char* data, int len);

    int cols_ = 0;
    int rows_ = 0;
    std::vector<Slot> slots_;
    std::vector<uint8_t> tags_;
    std::vector<char> pool_;
};
