/*
 * Reads and writes one column of a dataset's current row. A Field holds no value itself: readers
 * ask the dataset for the row each time, either through readSource() for the raw cell or through
 * value() for a converted Variant, and the writers end in the dataset's setFieldValue(). The raw
 * path is a shortcut for cells whose storage matches the field's type and has to agree with
 * value(). Text and byte readers reuse a buffer in the field, so even const reads change it, and
 * two threads must not read one field at the same time.
 */
#include "platform/db/field.h"

#include "platform/db/dataset.h"
#include "platform/db/client_errors.h"
#include "platform/db/dberror.h"
#include "platform/db/rowstore.h"
#include "platform/format.h"
#include "platform/textcodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

bool Field::inKey() const
{
    // A field not attached to a dataset can only answer from its own flag.
    return ds_ ? ds_->fieldInKey(*this) : inKey_;
}

Variant Field::value() const
{
    return ds_->cellValue(*this, ds_->readRow(), false);
}

Variant Field::oldValue() const
{
    // Looks at currentRow() where value() looks at readRow(); the last argument asks for the value
    // from before the edit.
    return ds_->cellValue(*this, ds_->currentRow(), true);
}

// The typed readers take the common cases straight from the buffered cell: a value
// of the field's own type read as that type. Everything else (a text in a number
// column, a number in a text column, a value out of the range asked for) goes
// through value(), whose conversions and errors are the rule; the direct reads give
// exactly what value() would, without making a Variant per cell.

namespace {

// Storage larger than this is not kept for the next read.
constexpr qsizetype kKeptBufferBytes = 16 * 1024;

QString handOut(QString& buf)
{
    // The copy returned shares its storage with the buffer, so nothing is duplicated here.
    // Capacity counts, not length: up to 8192 characters of two bytes are kept, and a larger
    // buffer is moved out to the caller, leaving the field an empty one.
    if (buf.capacity() * qsizetype(sizeof(QChar)) <= kKeptBufferBytes)
        return buf;
    return std::exchange(buf, QString());
}

}  // namespace

bool Field::isNull() const
{
    int row = 0;
    const RowStore* s = ds_->readSource(row);
    // No source means there is no row to read, which counts as null.
    return !s || s->isNull(row, column_);
}

QString Field::asString() const
{
    int row = 0;
    const RowStore* s = ds_->readSource(row);
    if (!s)
        return QString();
    const RowStore::RowCells cells = s->cells(row);
    const CellTag tag = cells.tag(column_);
    if (tag == CellTag::Null)
        return QString();
    if ((tag == CellTag::Text || tag == CellTag::Bytes) && textType_) {
        const int len = cells.lengthAt(column_);
        // An empty text does not touch textBuf_, so its storage stays for the next read.
        if (len == 0)
            return decodeUtf8(cells.dataAt(column_), 0);
        decodeUtf8(cells.dataAt(column_), len, textBuf_);
        return handOut(textBuf_);
    }
    const Variant v = value();
    // Bytes read as text become one character per byte, without UTF-8 decoding.
    if (v.isByteArray())
        return QString::fromLatin1(v.toBytes());
    if (type_ == ftDate)
        return DateToStr(v.toDate());
    if (type_ == ftTime)
        return TimeToStr(v.toDate());
    return v.toString();
}

int32_t Field::asInteger() const
{
    int row = 0;
    const RowStore* s = ds_->readSource(row);
    if (!s)
        return 0;
    const RowStore::RowCells cells = s->cells(row);
    const CellTag tag = cells.tag(column_);
    if (tag == CellTag::Null)
        return 0;
    if (tag == CellTag::Int) {
        const int64_t i = cells.intAt(column_);
        // The cell holds 64 bits whatever the column's type, so the value is cut to the width of
        // the field's type. Only ftLargeint can rightly hold more than the result: 3000000000 is
        // above INT32_MAX and is left to value().toInt().
        switch (type_) {
        case ftInteger:
        case ftAutoInc: return int32_t(i);
        case ftSmallint: return int16_t(i);
        case ftWord: return uint16_t(i);
        case ftLargeint:
            if (i >= INT32_MIN && i <= INT32_MAX)
                return int32_t(i);
            break;
        default: break;
        }
    }
    return value().toInt();
}

int64_t Field::asLargeInt() const
{
    // There is no raw path here; null is tested first so that it gives 0 without a conversion.
    const Variant v = value();
    return v.isClear() ? 0 : v.toInt64();
}

double Field::asFloat() const
{
    int row = 0;
    const RowStore* s = ds_->readSource(row);
    if (!s)
        return 0.0;
    const RowStore::RowCells cells = s->cells(row);
    const CellTag tag = cells.tag(column_);
    if (tag == CellTag::Null)
        return 0.0;
    switch (type_) {
    case ftFloat:
    case ftFMTBcd:
    case ftCurrency:
        if (tag == CellTag::Double)
            return cells.doubleAt(column_);
        if (tag == CellTag::Int)
            return double(cells.intAt(column_));
        break;
    case ftBCD:
        // A currency cell holds the amount times 10000 as an integer: raw 12500 is 1.25.
        if (tag == CellTag::Currency)
            return Currency::fromRaw(cells.intAt(column_)).toDouble();
        // Going through Currency brings a double to four decimals, as a BCD field has them:
        // 2.00004 reads as 2.
        if (tag == CellTag::Double)
            return Currency::fromDouble(cells.doubleAt(column_)).toDouble();
        break;
    default: break;
    }
    return value().toDouble();
}

Currency Field::asCurrency() const
{
    const Variant v = value();
    return v.isClear() ? Currency{} : v.toCurrency();
}

TDateTime Field::asDateTime() const
{
    int row = 0;
    const RowStore* s = ds_->readSource(row);
    if (!s)
        return 0.0;
    const RowStore::RowCells cells = s->cells(row);
    const CellTag tag = cells.tag(column_);
    if (tag == CellTag::Null)
        return 0.0;
    // A double in a date field is already the count of days, so it needs no conversion. Null gave
    // 0.0 above, the same as a real day 0; only isNull() tells them apart.
    if ((tag == CellTag::Date || tag == CellTag::Double) && dateType_)
        return cells.doubleAt(column_);
    return value().toDate();
}

bool Field::asBoolean() const
{
    const Variant v = value();
    return v.isClear() ? false : v.toBool();
}

QByteArray Field::asBytes() const
{
    int row = 0;
    const RowStore* s = ds_->readSource(row);
    if (!s)
        return {};
    const RowStore::RowCells cells = s->cells(row);
    const CellTag tag = cells.tag(column_);
    if (tag == CellTag::Null)
        return {};
    if ((tag == CellTag::Bytes || tag == CellTag::Text) && binaryType_) {
        const int len = cells.lengthAt(column_);
        // Empty and large values get an array of their own and leave bytesBuf_ alone, so the field
        // never holds on to more than a small buffer.
        if (len == 0 || len > kKeptBufferBytes)
            return QByteArray(cells.dataAt(column_), len);
        // The buffer is shared while a caller still holds the last result. A new one is then
        // started, which leaves the caller's bytes unchanged and avoids the copy that detaching
        // would make of bytes about to be overwritten. The minimum of 64 lets a value of 40 bytes
        // reuse the buffer made for one of 13.
        if (!bytesBuf_.isDetached() || bytesBuf_.capacity() < len) {
            bytesBuf_ = QByteArray();
            bytesBuf_.reserve(std::max(len, 64));
        }
        if (bytesBuf_.size() != len)
            bytesBuf_.resize(len);
        std::memcpy(bytesBuf_.data(), cells.dataAt(column_), size_t(len));
        return bytesBuf_;
    }
    const Variant v = value();
    if (v.isClear())
        return {};
    // Anything but an array gives the UTF-8 bytes of its text, so the number 12 gives the two
    // bytes of "12".
    return v.isArray() ? v.toBytes() : v.toString().toUtf8();
}

QString Field::displayText() const
{
    const Variant v = value();
    if (v.isClear())
        return QString();
    // The format applies to numbers and dates only; a text field with a format set still shows its
    // plain text.
    if (!format_.isEmpty()) {
        if (isFloatFieldType(type_) || isIntegerFieldType(type_))
            return FormatFloat(format_, v.toDouble());
        if (isDateFieldType(type_))
            return FormatDateTime(format_, v.toDate());
    }
    return asString();
}

void Field::setValue(const Variant& v)
{
    ds_->setFieldValue(*this, v);
}

void Field::setAsString(const QString& v)
{
    // An empty text clears a number, date or binary field, whereas a string or memo field stores
    // it as an empty string, which is not null.
    if (v.isEmpty() && !isStringFieldType(type_) && !isMemoFieldType(type_)) {
        setValue(Variant::null());
        return;
    }
    if (isDateFieldType(type_)) {
        try {
            // Only ftDate is parsed as a bare date; time fields go through StrToDateTime too. The
            // try covers setValue() as well, so a platform Exception raised there is also passed
            // on as EDatabaseError.
            setValue(Variant::fromDate(type_ == ftDate ? StrToDate(v) : StrToDateTime(v)));
        } catch (const Exception& e) {
            throw EDatabaseError(ClientErrorText(e), QString(), e);
        }
        return;
    }
    if (isFloatFieldType(type_)) {
        try {
            setValue(Variant(StrToFloat(v)));
        } catch (const Exception& e) {
            throw EDatabaseError(ClientErrorText(e), QString(), e);
        }
        return;
    }
    // Integer and boolean texts arrive here still as text, and their conversion is left to the
    // dataset.
    setValue(Variant(v));
}

namespace {

// Sizes and precisions come from data packets a client sends as well: a width
// worked out of them stays a valid int.
int saturatedWidth(qint64 width)
{
    // Callers must widen to 64 bits before they calculate: 1500000000 bytes at two characters each
    // make 3000000000, which is cut to 2147483647 here.
    return int(std::min<qint64>(width, std::numeric_limits<int>::max()));
}

}  // namespace

int defaultDisplayWidth(FieldType type, int size, int precision)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar: return size > 0 ? size : 20;
    case ftSmallint:
    case ftWord: return 6;
    case ftInteger:
    case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftFloat:
    case ftCurrency: return 10;
    case ftBCD:
    // Two more than the digits: DECIMAL(6,3) gets 8, just enough for -123.456.
    case ftFMTBcd: return precision > 0 ? saturatedWidth(qint64(precision) + 2) : 10;
    case ftDate: return 10;
    case ftTime: return 10;
    case ftDateTime:
    case ftTimeStamp: return 18;
    case ftBytes:
    // Two characters per byte, so 13 bytes take 26.
    case ftVarBytes: return size > 0 ? saturatedWidth(qint64(size) * 2) : 10;
    default: return 10;
    }
}

QString Field::origin() const
{
    if (baseTable_.isEmpty())
        return {};
    // Without a schema the name starts at the table, with no leading point.
    return (baseSchema_.isEmpty() ? QString() : baseSchema_ + u'.') + baseTable_ + u'.' + baseColumn_;
}
