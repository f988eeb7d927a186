#include "platform/db/rowstore.h"

#include "platform/db/dberror.h"

#include <algorithm>
#include <cstring>

void RowStore::reserveRows(int rows)
{
    slots_.reserve(size_t(rows) * cols_);
    tags_.reserve(size_t(rows) * cols_);
}

void RowStore::clear()
{
    rows_ = 0;
    slots_.clear();
    tags_.clear();
    pool_.clear();
}

int RowStore::appendRow()
{
    slots_.resize(slots_.size() + cols_, Slot{0});
    tags_.resize(tags_.size() + cols_, uint8_t(CellTag::Null));
    return rows_++;
}

void RowStore::insertRow(int at)
{
    slots_.insert(slots_.begin() + ptrdiff_t(at) * cols_, size_t(cols_), Slot{0});
    tags_.insert(tags_.begin() + ptrdiff_t(at) * cols_, size_t(cols_), uint8_t(CellTag::Null));
    ++rows_;
}

void RowStore::removeRow(int row)
{
    slots_.erase(slots_.begin() + ptrdiff_t(row) * cols_, slots_.begin() + ptrdiff_t(row + 1) * cols_);
    tags_.erase(tags_.begin() + ptrdiff_t(row) * cols_, tags_.begin() + ptrdiff_t(row + 1) * cols_);
    --rows_;
}

void RowStore::copyRow(int to, const RowStore& from, int fromRow)
{
    for (int c = 0; c < cols_ && c < from.cols_; ++c) {
        switch (from.tag(fromRow, c)) {
        case CellTag::Text:
        case CellTag::Bytes:
            setPooled(to, c, from.tag(fromRow, c), from.dataAt(fromRow, c), from.lengthAt(fromRow, c));
            break;
        default:
            tags_[idx(to, c)] = uint8_t(from.tag(fromRow, c));
            slots_[idx(to, c)] = from.slot(fromRow, c);
        }
    }
}

void RowStore::setText(int r, int c, const QString& v)
{
    const QByteArray utf8 = v.toUtf8();
    setUtf8(r, c, utf8.constData(), int(utf8.size()));
}

void RowStore::setPooled(int r, int c, CellTag t, const char* data, int len)
{
    const size_t off = pool_.size();
    if (off + size_t(len) > 0xFFFFFFFFu)
        throw EDatabaseError(QStringLiteral("Результат запроса слишком велик"));
    if (pool_.capacity() < off + size_t(len))
        pool_.reserve(std::max(pool_.capacity() * 2, off + size_t(len) + 4096));
    pool_.resize(off + size_t(len));
    if (len > 0)
        std::memcpy(pool_.data() + off, data, size_t(len));
    Slot& s = put(r, c, t);
    s.s.off = uint32_t(off);
    s.s.len = uint32_t(len);
}

size_t RowStore::memoryUsed() const
{
    return slots_.capacity() * sizeof(Slot) + tags_.capacity() + pool_.capacity();
}
