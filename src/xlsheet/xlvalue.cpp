#include "xlsheet/xlvalue.h"

#include "xlsheet/xlerror.h"

TXLValue::TXLValue()
{
    SetState(stTextStale, true);
}

double TXLValue::GetAsFloat() const
{
    return XLConvert([&] { return GetValue().toDouble(); });
}

TDateTime TXLValue::GetAsDateTime() const
{
    return XLConvert([&] { return GetValue().toDate(); });
}

int32_t TXLValue::GetAsInteger() const
{
    return XLConvert([&] { return GetValue().toInt(); });
}

QString TXLValue::GetAsString() const
{
    return XLConvert([&] { return GetValue().toString(); });
}

bool TXLValue::GetAsBoolean() const
{
    return XLConvert([&] { return GetValue().toBool(); });
}

Currency TXLValue::GetAsCurrency() const
{
    return XLConvert([&] { return GetValue().toCurrency(); });
}

void TXLValue::SetAsFloat(double value)
{
    SetValue(Variant(value));
}
void TXLValue::SetAsDateTime(TDateTime value)
{
    SetValue(Variant::fromDate(value));
}
void TXLValue::SetAsInteger(int32_t value)
{
    SetValue(Variant(value));
}
void TXLValue::SetAsString(const QString& value)
{
    SetValue(Variant(value));
}
void TXLValue::SetAsBoolean(bool value)
{
    SetValue(Variant(value));
}
void TXLValue::SetAsCurrency(Currency value)
{
    SetValue(Variant(value));
}
void TXLValue::SetValue(const Variant&)
{
    ValueChanged();
}

void TXLValue::ValueChanged()
{
    SetState(stTextStale, true);
    Changed(prValue);
}
