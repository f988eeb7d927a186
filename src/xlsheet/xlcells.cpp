#include "xlsheet/xlcells.h"

#include "platform/format.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlmask.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlstreamio.h"

namespace {

// The display part of a format: the text before the first "|".
QString DisplayPattern(const QString& format)
{
    const int bar = int(format.indexOf(QLatin1Char('|')));
    return bar < 0 ? format : format.left(bar);
}

bool IsBlankVariant(const Variant& v)
{
    return v.isClear() || (v.isString() && v.toString().isEmpty());
}

template <typename T> TXLCell* Make()
{
    return new T();
}

}  // namespace

// ---- text ----

const TXLCellClass* TXLCString::StaticClass()
{
    static const TXLCellClass cls("TXLCString", &Make<TXLCString>);
    return &cls;
}

void TXLCString::SetAsString(const QString& value)
{
    if (value == value_)
        return;
    value_ = value;
    ValueChanged();
}

void TXLCString::SetValue(const Variant& value)
{
    if (IsBlankVariant(value)) {
        SetAsString(QString());
        return;
    }
    SetAsString(XLConvert([&] { return value.toString(); }));
}

QString TXLCString::Masked(const QString& text) const
{
    const QString mask = DisplayPattern(GetFormat());
    return mask.isEmpty() ? text : FormatMaskText(mask, text);
}

QString TXLCString::FormatText() const
{
    return Masked(value_);
}

void TXLCString::WriteValue(QIODevice& stream) const
{
    XLWriteString(stream, value_);
}

void TXLCString::ReadValue(QIODevice& stream)
{
    value_ = XLReadString(stream);
    SetState(stTextStale, true);
}

// ---- pick list ----

const TXLCellClass* TXLCStrings::StaticClass()
{
    static const TXLCellClass cls("TXLCStrings", &Make<TXLCStrings>);
    return &cls;
}

void TXLCStrings::SetAsString(const QString& value)
{
    if (value == items_.Text())
        return;
    items_.SetText(value);
    ValueChanged();
}

void TXLCStrings::SetAsInteger(int32_t value)
{
    if (value == itemIndex_)
        return;
    itemIndex_ = value;
    ValueChanged();
}

void TXLCStrings::SetAsObject(TXLObject* object)
{
    if (!object || object == &items_)
        return;
    if (items_.Assign(*object))
        ValueChanged();
}

QString TXLCStrings::FormatText() const
{
    const QString item = itemIndex_ >= 0 && itemIndex_ < items_.Count() ? items_.Items.at(itemIndex_) : QString();
    return Masked(item);
}

void TXLCStrings::WriteValue(QIODevice& stream) const
{
    TXLCString::WriteValue(stream);
    XLWriteInteger(stream, itemIndex_);
    XLWriteString(stream, items_.Text());
}

void TXLCStrings::ReadValue(QIODevice& stream)
{
    TXLCString::ReadValue(stream);
    itemIndex_ = XLReadInteger(stream);
    items_.SetText(XLReadString(stream));
}

// ---- link ----

const TXLCellClass* TXLCUrl::StaticClass()
{
    static const TXLCellClass cls("TXLCUrl", &Make<TXLCUrl>);
    return &cls;
}

// ---- numbers ----

QString TXLCNumber::FormatNumber(const QString& format, double value)
{
    const QString f = DisplayPattern(format);
    const int semi = int(f.indexOf(QLatin1Char(';')));
    const QString first = semi < 0 ? f : f.left(semi);
    QString pattern = first;
    if (value <= 0 && semi >= 0 && semi + 1 < f.size())
        pattern = f;
    if (pattern.contains(QLatin1Char('%')))
        value *= 100;
    return XLConvert([&] { return FormatFloat(pattern, value); });
}

QString TXLCNumber::FormatText() const
{
    return FormatNumber(GetFormat(), GetAsFloat());
}

const TXLCellClass* TXLCInteger::StaticClass()
{
    static const TXLCellClass cls("TXLCInteger", &Make<TXLCInteger>);
    return &cls;
}

void TXLCInteger::SetAsInteger(int32_t value)
{
    if (value == value_)
        return;
    value_ = value;
    ValueChanged();
}

void TXLCInteger::SetValue(const Variant& value)
{
    SetAsInteger(IsBlankVariant(value) ? 0 : XLConvert([&] { return value.toInt(); }));
}

void TXLCInteger::WriteValue(QIODevice& stream) const
{
    XLWriteInteger(stream, value_);
}

void TXLCInteger::ReadValue(QIODevice& stream)
{
    value_ = XLReadInteger(stream);
    SetState(stTextStale, true);
}

const TXLCellClass* TXLCDouble::StaticClass()
{
    static const TXLCellClass cls("TXLCDouble", &Make<TXLCDouble>);
    return &cls;
}

void TXLCDouble::SetAsFloat(double value)
{
    if (value == value_)
        return;  // exact comparison
    value_ = value;
    ValueChanged();
}

void TXLCDouble::SetValue(const Variant& value)
{
    SetAsFloat(IsBlankVariant(value) ? 0.0 : XLConvert([&] { return value.toDouble(); }));
}

void TXLCDouble::WriteValue(QIODevice& stream) const
{
    XLWriteDouble(stream, value_);
}

void TXLCDouble::ReadValue(QIODevice& stream)
{
    value_ = XLReadDouble(stream);
    SetState(stTextStale, true);
}

const TXLCellClass* TXLCCurrency::StaticClass()
{
    static const TXLCellClass cls("TXLCCurrency", &Make<TXLCCurrency>);
    return &cls;
}

void TXLCCurrency::SetAsCurrency(Currency value)
{
    if (value == value_)
        return;
    value_ = value;
    ValueChanged();
}

void TXLCCurrency::SetValue(const Variant& value)
{
    SetAsCurrency(IsBlankVariant(value) ? Currency{} : XLConvert([&] { return value.toCurrency(); }));
}

void TXLCCurrency::WriteValue(QIODevice& stream) const
{
    XLWriteInt64(stream, value_.raw);
}

void TXLCCurrency::ReadValue(QIODevice& stream)
{
    value_ = Currency::fromRaw(XLReadInt64(stream));
    SetState(stTextStale, true);
}

// ---- date and time ----

const TXLCellClass* TXLCDateTime::StaticClass()
{
    static const TXLCellClass cls("TXLCDateTime", &Make<TXLCDateTime>);
    return &cls;
}

void TXLCDateTime::SetAsDateTime(TDateTime value)
{
    if (value == value_)
        return;
    value_ = value;
    ValueChanged();
}

void TXLCDateTime::SetValue(const Variant& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (auto dt = TryStrToDateTime(text))
            return SetAsDateTime(*dt);
        if (auto d = TryStrToDate(text))
            return SetAsDateTime(*d);
        if (auto t = TryStrToTime(text))
            return SetAsDateTime(*t);
    }
    SetAsDateTime(XLConvert([&] { return value.toDouble(); }));
}

QString TXLCDateTime::FormatText() const
{
    const QString pattern = DisplayPattern(GetFormat());
    return XLConvert([&] { return pattern.isEmpty() ? DateTimeToStr(value_) : FormatDateTime(pattern, value_); });
}

void TXLCDateTime::WriteValue(QIODevice& stream) const
{
    XLWriteDouble(stream, value_);
}

void TXLCDateTime::ReadValue(QIODevice& stream)
{
    value_ = XLReadDouble(stream);
    SetState(stTextStale, true);
}

// ---- Boolean ----

const TXLCellClass* TXLCBoolean::StaticClass()
{
    static const TXLCellClass cls("TXLCBoolean", &Make<TXLCBoolean>);
    return &cls;
}

void TXLCBoolean::SetAsBoolean(bool value)
{
    if (value == value_)
        return;
    value_ = value;
    ValueChanged();
}

void TXLCBoolean::SetValue(const Variant& value)
{
    SetAsBoolean(IsBlankVariant(value) ? false : XLConvert([&] { return value.toBool(); }));
}

QString TXLCBoolean::FormatText() const
{
    const QString& format = GetFormat();
    const int semi = int(format.indexOf(QLatin1Char(';')));
    if (value_)
        return semi < 0 ? format : format.left(semi);
    return semi < 0 ? QString() : format.mid(semi + 1);
}

bool TXLCBoolean::KeyPress(QChar key)
{
    if (key != QLatin1Char(' '))
        return false;
    SetAsBoolean(!value_);
    return true;
}

void TXLCBoolean::WriteValue(QIODevice& stream) const
{
    XLWriteInteger(stream, value_ ? 1 : 0);
}

void TXLCBoolean::ReadValue(QIODevice& stream)
{
    value_ = XLReadInteger(stream) != 0;
    SetState(stTextStale, true);
}

// ---- picture ----

const TXLCellClass* TXLCPicture::StaticClass()
{
    static const TXLCellClass cls("TXLCPicture", &Make<TXLCPicture>);
    return &cls;
}

void TXLCPicture::SetAsObject(TXLObject* object)
{
    if (!object || object == picture_.get())
        return;
    if (picture_->Assign(*object))
        ValueChanged();
}

QSize TXLCPicture::MeasureContent(IXLTextMeasurer&) const
{
    if (GetWrapMode() != wmClip)
        return QSize(0, 0);
    const QSize size = picture_->Size();
    return QSize(size.width() + GetIndent(), size.height());
}

void TXLCPicture::CreateObject()
{
    if (!picture_)
        picture_ = std::make_unique<TXLPicture>();
}

void TXLCPicture::DestroyObject()
{
    picture_->Clear();
}

void TXLCPicture::WriteValue(QIODevice& stream) const
{
    picture_->Serialize(stream, false);
}

void TXLCPicture::ReadValue(QIODevice& stream)
{
    picture_->Serialize(stream, true);
    SetState(stTextStale, true);
}
