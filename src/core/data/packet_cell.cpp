#include "core/data/packet_cell.h"

#include "core/texts.h"
#include "platform/binary_io.h"
#include "platform/db/rowstore.h"
#include "platform/variant_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>
#include <limits>

CellEncoding cellEncodingOf(FieldType type)
{
    if (isStringFieldType(type) || isMemoFieldType(type))
        return CellEncoding::Text;
    if (isDateFieldType(type))
        return CellEncoding::Date;
    if (isBinaryFieldType(type) || type == ftParadoxOle || type == ftDBaseOle)
        return CellEncoding::Bytes;
    switch (type) {
    case ftSmallint: return CellEncoding::Int16;
    case ftWord: return CellEncoding::UInt16;
    case ftInteger:
    case ftAutoInc: return CellEncoding::Int32;
    case ftLargeint: return CellEncoding::Int64;
    case ftBoolean: return CellEncoding::Bool;
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd: return CellEncoding::Float64;
    case ftBCD: return CellEncoding::Currency;
    default: return CellEncoding::Tagged;
    }
}

namespace packetcell {

namespace {

bool isIntegerEncoding(CellEncoding enc)
{
    return enc == CellEncoding::Int16 || enc == CellEncoding::UInt16 || enc == CellEncoding::Int32 ||
           enc == CellEncoding::Int64 || enc == CellEncoding::Bool;
}

RawCell present()
{
    RawCell c;
    c.state = RawCell::Value;
    return c;
}

RawCell pointing(QByteArray& storage, QByteArray bytes)
{
    storage = std::move(bytes);
    RawCell c = present();
    c.p = storage.constData();
    c.len = int(storage.size());
    return c;
}

}  // namespace

void decodeFixed(const char* p, CellEncoding enc, RawCell& c)
{
    using byteorder::loadLE;
    c.state = RawCell::Value;
    switch (enc) {
    case CellEncoding::Int16: c.i = loadLE<int16_t>(p); break;
    case CellEncoding::UInt16: c.i = loadLE<uint16_t>(p); break;
    case CellEncoding::Int32: c.i = loadLE<int32_t>(p); break;
    case CellEncoding::Int64:
    case CellEncoding::Currency: c.i = loadLE<int64_t>(p); break;
    case CellEncoding::Bool: c.i = uint8_t(*p); break;
    case CellEncoding::Float64:
    case CellEncoding::Date: c.d = loadLE<double>(p); break;
    case CellEncoding::Text:
    case CellEncoding::Bytes:
    case CellEncoding::Tagged: break;
    }
}

void append(QByteArray& out, CellEncoding enc, const RawCell& c)
{
    const qsizetype at = out.size();
    out.resize(at + encodedSize(enc, c));
    write(out.data() + at, enc, c);
}

RawCell fromVariant(const Variant& v, CellEncoding enc, QByteArray& storage)
{
    RawCell c = present();
    if (isIntegerEncoding(enc)) {
        if (enc == CellEncoding::Bool) {
            c.i = v.toBool() ? 1 : 0;
            return c;
        }
        c.i = v.toInt64();
        const IntRange r = rangeOf(enc);
        if (c.i < r.lo || c.i > r.hi)
            throw EVariantError(textOf(CoreText::PacketValueOutOfRange).arg(c.i));
        return c;
    }
    switch (enc) {
    case CellEncoding::Float64: c.d = v.toDouble(); return c;
    case CellEncoding::Date: c.d = v.toDate(); return c;
    case CellEncoding::Currency: c.i = v.toCurrency().raw; return c;
    case CellEncoding::Text: return pointing(storage, v.toString().toUtf8());
    case CellEncoding::Bytes: return pointing(storage, v.isString() ? v.toString().toUtf8() : v.toBytes());
    case CellEncoding::Tagged:
        return pointing(storage, QJsonDocument(QJsonArray{variantToJson(v)}).toJson(QJsonDocument::Compact));
    default: return c;
    }
}

Variant toVariant(const RawCell& c, CellEncoding enc, FieldType type)
{
    if (c.state == RawCell::Null)
        return Variant::null();
    if (c.state == RawCell::Unassigned)
        return Variant();
    switch (enc) {
    case CellEncoding::Text: return Variant(QString::fromUtf8(c.p, c.len));
    case CellEncoding::Int16:
    case CellEncoding::UInt16:
    case CellEncoding::Int32: return Variant(int(c.i));
    case CellEncoding::Int64: return Variant(static_cast<long long>(c.i));
    case CellEncoding::Bool: return Variant(c.i != 0);
    case CellEncoding::Float64: return Variant(c.d);
    case CellEncoding::Currency: return Variant(Currency::fromRaw(c.i));
    case CellEncoding::Date: return Variant::fromDate(c.d);
    case CellEncoding::Bytes: return Variant::fromBytes(QByteArray(c.p, c.len));
    case CellEncoding::Tagged: {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(c.p, c.len), &err);
        if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
            throw EDataPacketError(textOf(CoreText::PacketJsonValueNotArray).arg(fieldTypeName(int(type))));
        return variantFromJson(doc.array().at(0));
    }
    }
    return Variant();
}

bool fromStore(const RowStore& store, int row, int column, CellEncoding enc, RawCell& out)
{
    const RowStore::RowCells cells = store.cells(row);
    if (storedSize(cells, column, enc) < 0) {
        out = present();
        return false;
    }
    out = storedCell(cells, column, enc);
    return true;
}

void toStore(RowStore& store, int row, int column, const RawCell& c, CellEncoding enc, FieldType type)
{
    switch (enc) {
    case CellEncoding::Text: store.setUtf8(row, column, c.p, c.len); break;
    case CellEncoding::Bytes: store.setBytes(row, column, c.p, c.len); break;
    case CellEncoding::Int16:
    case CellEncoding::UInt16:
    case CellEncoding::Int32:
    case CellEncoding::Int64:
    case CellEncoding::Bool: store.setInt(row, column, c.i); break;
    case CellEncoding::Float64: store.setDouble(row, column, c.d); break;
    case CellEncoding::Date: store.setDate(row, column, c.d); break;
    case CellEncoding::Currency: store.setCurrency(row, column, c.i); break;
    case CellEncoding::Tagged: store.setText(row, column, VarToStr(toVariant(c, enc, type))); break;
    }
}

}  // namespace packetcell
