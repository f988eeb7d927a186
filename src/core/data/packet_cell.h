#pragma once
// The cell codec of data packets: how one value of a field travels (its cell encoding,
// written down in docs/protocol.md, section "Data packets"). Every way a cell comes and
// goes passes here: written from a Variant or from a buffered result, read into a
// Variant or into a buffered result.
//
// RawCell is the pivot between them: a cell as it stands in the packet, not converted.
// Fixed-width encodings carry their number in `i` or `d`; Text, Bytes and Tagged carry
// a length and a pointer to bytes owned by somebody else (the packet, a row store, or a
// caller's buffer).
#include "platform/binary_io.h"
#include "platform/db/fieldtype.h"
#include "platform/db/rowstore.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <limits>

ZUVO_DECLARE_EXCEPTION(EDataPacketError, Exception)

// How a field's values are written.
enum class CellEncoding : uint8_t { Text, Int16, UInt16, Int32, Int64, Bool, Float64, Currency, Date, Bytes, Tagged };
CellEncoding cellEncodingOf(FieldType type);

// One cell of a packet, without conversion.
struct RawCell {
    enum State : uint8_t { Value, Null, Unassigned } state = Null;
    int64_t i = 0;            // integer, Boolean and currency encodings
    double d = 0;             // Float64 and Date
    const char* p = nullptr;  // Text (UTF-8), Bytes and Tagged (UTF-8 JSON)
    int len = 0;
};

namespace packetcell {

// The bytes a present cell takes; 0 for the encodings that carry a 32-bit length first.
inline int fixedWidth(CellEncoding enc)
{
    switch (enc) {
    case CellEncoding::Bool: return 1;
    case CellEncoding::Int16:
    case CellEncoding::UInt16: return 2;
    case CellEncoding::Int32: return 4;
    case CellEncoding::Int64:
    case CellEncoding::Currency:
    case CellEncoding::Float64:
    case CellEncoding::Date: return 8;
    case CellEncoding::Text:
    case CellEncoding::Bytes:
    case CellEncoding::Tagged: return 0;
    }
    return 0;
}
// The integer range of an integer encoding (Boolean: any number, written as 0 or 1).
struct IntRange {
    int64_t lo;
    int64_t hi;
};
inline IntRange rangeOf(CellEncoding enc)
{
    switch (enc) {
    case CellEncoding::Int16: return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
    case CellEncoding::UInt16: return {0, std::numeric_limits<uint16_t>::max()};
    case CellEncoding::Int32: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    default: return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    }
}
// A present cell of a fixed-width encoding from its bytes at `p` (fixedWidth(enc) of them).
void decodeFixed(const char* p, CellEncoding enc, RawCell& c);
// The bytes a present cell takes (the length first where the encoding has one).
inline int encodedSize(CellEncoding enc, const RawCell& c)
{
    const int w = fixedWidth(enc);
    return w > 0 ? w : int(sizeof(uint32_t)) + c.len;
}
// Writes the bytes of a present cell at `p` (encodedSize of them); returns their end.
inline char* write(char* p, CellEncoding enc, const RawCell& c)
{
    using byteorder::storeLE;
    switch (enc) {
    case CellEncoding::Int16: storeLE<int16_t>(p, int16_t(c.i)); return p + 2;
    case CellEncoding::UInt16: storeLE<uint16_t>(p, uint16_t(c.i)); return p + 2;
    case CellEncoding::Int32: storeLE<int32_t>(p, int32_t(c.i)); return p + 4;
    case CellEncoding::Int64:
    case CellEncoding::Currency: storeLE<int64_t>(p, c.i); return p + 8;
    case CellEncoding::Bool: *p = c.i != 0 ? 1 : 0; return p + 1;
    case CellEncoding::Float64:
    case CellEncoding::Date: storeLE<double>(p, c.d); return p + 8;
    case CellEncoding::Text:
    case CellEncoding::Bytes:
    case CellEncoding::Tagged:
        storeLE<uint32_t>(p, uint32_t(c.len));
        if (c.len > 0)
            std::memcpy(p + sizeof(uint32_t), c.p, size_t(c.len));
        return p + sizeof(uint32_t) + c.len;
    }
    return p;
}
// Appends the bytes of a present cell.
void append(QByteArray& out, CellEncoding enc, const RawCell& c);

// A value in the encoding. Texts, bytes and tagged values are put into `storage`, which
// the cell points into. A number out of the encoding's range raises EVariantError.
RawCell fromVariant(const Variant& v, CellEncoding enc, QByteArray& storage);
// A present, null or unassigned cell as a Variant of the field's type: Null for null,
// Empty for unassigned.
Variant toVariant(const RawCell& c, CellEncoding enc, FieldType type);

// The bytes a buffered result's present cell takes in the packet when its stored form
// is the encoding's own and its number in the encoding's range; -1 otherwise (the
// field's value serves then).
inline int storedSize(const RowStore::RowCells& row, int column, CellEncoding enc)
{
    const CellTag tag = row.tag(column);
    switch (enc) {
    case CellEncoding::Text:
    case CellEncoding::Bytes:
        return tag == CellTag::Text || tag == CellTag::Bytes ? int(sizeof(uint32_t)) + row.lengthAt(column) : -1;
    case CellEncoding::Tagged: return -1;
    case CellEncoding::Int16:
    case CellEncoding::UInt16:
    case CellEncoding::Int32:
    case CellEncoding::Int64:
    case CellEncoding::Bool: {
        if (tag != CellTag::Int)
            return -1;
        const IntRange r = rangeOf(enc);
        const int64_t v = row.intAt(column);
        return v >= r.lo && v <= r.hi ? fixedWidth(enc) : -1;
    }
    case CellEncoding::Float64: return tag == CellTag::Double ? fixedWidth(enc) : -1;
    case CellEncoding::Date: return tag == CellTag::Date ? fixedWidth(enc) : -1;
    case CellEncoding::Currency: return tag == CellTag::Currency ? fixedWidth(enc) : -1;
    }
    return -1;
}

// A cell that storedSize takes, as it stands in the packet.
inline RawCell storedCell(const RowStore::RowCells& row, int column, CellEncoding enc)
{
    RawCell c;
    c.state = RawCell::Value;
    if (enc == CellEncoding::Text || enc == CellEncoding::Bytes) {
        c.p = row.dataAt(column);
        c.len = row.lengthAt(column);
    } else if (enc == CellEncoding::Float64 || enc == CellEncoding::Date) {
        c.d = row.doubleAt(column);
    } else {
        c.i = row.intAt(column);
    }
    return c;
}

// A buffered result's present cell, when its stored form is the encoding's own and its
// number in range (storedSize); false otherwise (the field's value serves then).
bool fromStore(const RowStore& store, int row, int column, CellEncoding enc, RawCell& out);
// Puts a present cell into a buffered result; values of types without a column form go
// in as their text.
void toStore(RowStore& store, int row, int column, const RawCell& c, CellEncoding enc, FieldType type);

}  // namespace packetcell
