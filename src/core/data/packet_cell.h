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
#include "platform/db/fieldtype.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QByteArray>

#include <cstdint>

class RowStore;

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

// A buffered result's present cell, when its stored form is the encoding's own and its
// number in range; false otherwise (the field's value serves then).
bool fromStore(const RowStore& store, int row, int column, CellEncoding enc, RawCell& out);
// Puts a present cell into a buffered result; values of types without a column form go
// in as their text.
void toStore(RowStore& store, int row, int column, const RawCell& c, CellEncoding enc, FieldType type);

}  // namespace packetcell
