#include "platform/db/field.h"

#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/format.h"

bool Field::inKey() const
{
    return ds_ ? ds_->fieldInKey(*this) : inKey_;
}

Variant Field::value() const
{
    return ds_->cellValue(*this, ds_->readRow(), false);
}

Variant Field::oldValue() const
{
    return ds_->cellValue(*this, ds_->currentRow(), true);
}

bool Field::isNull() const
{
    return value().isClear();
}

QString Field::asString() const
{
    const Variant v = value();
    if (v.isClear())
        return QString();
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
    const Variant v = value();
    return v.isClear() ? 0 : v.toInt();
}

int64_t Field::asLargeInt() const
{
    const Variant v = value();
    return v.isClear() ? 0 : v.toInt64();
}

double Field::asFloat() const
{
    const Variant v = value();
    return v.isClear() ? 0.0 : v.toDouble();
}

Currency Field::asCurrency() const
{
    const Variant v = value();
    return v.isClear() ? Currency{} : v.toCurrency();
}

TDateTime Field::asDateTime() const
{
    const Variant v = value();
    return v.isClear() ? 0.0 : v.toDate();
}

bool Field::asBoolean() const
{
    const Variant v = value();
    return v.isClear() ? false : v.toBool();
}

QByteArray Field::asBytes() const
{
    const Variant v = value();
    if (v.isClear())
        return {};
    return v.isArray() ? v.toBytes() : v.toString().toUtf8();
}

QString Field::displayText() const
{
    const Variant v = value();
    if (v.isClear())
        return QString();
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
    if (v.isEmpty() && !isStringFieldType(type_) && !isMemoFieldType(type_)) {
        setValue(Variant::null());
        return;
    }
    if (isDateFieldType(type_)) {
        try {
            setValue(Variant::fromDate(type_ == ftDate ? StrToDate(v) : StrToDateTime(v)));
        } catch (const Exception& e) {
            throw EDatabaseError(e.message());
        }
        return;
    }
    if (isFloatFieldType(type_)) {
        try {
            setValue(Variant(StrToFloat(v)));
        } catch (const Exception& e) {
            throw EDatabaseError(e.message());
        }
        return;
    }
    setValue(Variant(v));
}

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
    case ftFMTBcd: return precision > 0 ? precision + 2 : 10;
    case ftDate: return 10;
    case ftTime: return 10;
    case ftDateTime:
    case ftTimeStamp: return 18;
    case ftBytes:
    case ftVarBytes: return size > 0 ? size * 2 : 10;
    default: return 10;
    }
}
