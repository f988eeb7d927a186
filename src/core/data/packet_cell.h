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
int fixedWidth(CellEncoding enc);
// A present cell of a fixed-width encoding from its bytes at `p` (fixedWidth(enc) of them).
void decodeFixed(const char* p, CellEncoding enc, RawCell& c);
// The bytes a present cell takes (the length first where the encoding has one).
inline int encodedSize(CellEncoding enc, const RawCell& c)
{
    const int w = fixedWidth(enc);
    return w > 0 ? w : int(sizeof(uint32_t)) + c.len;
}
// Writes the bytes of a present cell at `p` (encodedSize of them); returns their end.
char* write(char* p, CellEncoding enc, const RawCell& c);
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
        return tag == CellTag::Int && row.intAt(column) >= std::numeric_limits<int16_t>::min() &&
                       row.intAt(column) <= std::numeric_limits<int16_t>::max()
                   ? 2
                   : -1;
    case CellEncoding::UInt16:
        return tag == CellTag::Int && row.intAt(column) >= 0 &&
                       row.intAt(column) <= std::numeric_limits<uint16_t>::max()
                   ? 2
                   : -1;
    case CellEncoding::Int32:
        return tag == CellTag::Int && row.intAt(column) >= std::numeric_limits<int32_t>::min() &&
                       row.intAt(column) <= std::numeric_limits<int32_t>::max()
                   ? 4
                   : -1;
    case CellEncoding::Int64: return tag == CellTag::Int ? 8 : -1;
    case CellEncoding::Bool: return tag == CellTag::Int ? 1 : -1;
    case CellEncoding::Float64: return tag == CellTag::Double ? 8 : -1;
    case CellEncoding::Date: return tag == CellTag::Date ? 8 : -1;
    case CellEncoding::Currency: return tag == CellTag::Currency ? 8 : -1;
    }
    return -1;
}

// Writes a cell that storedSize takes at `p`; returns its end.
inline char* writeStored(char* p, const RowStore::RowCells& row, int column, CellEncoding enc)
{
    using byteorder::storeLE;
    switch (enc) {
    case CellEncoding::Int16: storeLE<int16_t>(p, int16_t(row.intAt(column))); return p + 2;
    case CellEncoding::UInt16: storeLE<uint16_t>(p, uint16_t(row.intAt(column))); return p + 2;
    case CellEncoding::Int32: storeLE<int32_t>(p, int32_t(row.intAt(column))); return p + 4;
    case CellEncoding::Int64:
    case CellEncoding::Currency: storeLE<int64_t>(p, row.intAt(column)); return p + 8;
    case CellEncoding::Bool: *p = row.intAt(column) != 0 ? 1 : 0; return p + 1;
    case CellEncoding::Float64:
    case CellEncoding::Date: storeLE<double>(p, row.doubleAt(column)); return p + 8;
    case CellEncoding::Text:
    case CellEncoding::Bytes: {
        const int len = row.lengthAt(column);
        storeLE<uint32_t>(p, uint32_t(len));
        if (len > 0)
            std::memcpy(p + sizeof(uint32_t), row.dataAt(column), size_t(len));
        return p + sizeof(uint32_t) + len;
    }
    case CellEncoding::Tagged: break;
    }
    return p;
}

// A buffered result's present cell, when its stored form is the encoding's own and its
// number in range (storedSize); false otherwise (the field's value serves then).
bool fromStore(const RowStore& store, int row, int column, CellEncoding enc, RawCell& out);
// Puts a present cell into a buffered result; values of types without a column form go
// in as their text.
void toStore(RowStore& store, int row, int column, const RawCell& c, CellEncoding enc, FieldType type);

}  // namespace packetcell
