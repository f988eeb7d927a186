#include "xlsheet/xlfont.h"

#include <cstdlib>

#include "xlsheet/xlpersistent.h"

int XLMulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = (long long)a * b;
    const long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(c));
    return int(((p < 0) != (c < 0)) ? -q : q);
}

TXLFont::TXLFont() : name_(QStringLiteral("Arial")), height_(-11), charset_(DEFAULT_CHARSET), color_(clWindowText)
{
}

TXLFont::TXLFont(const TXLFont& other)
    : name_(other.name_), height_(other.height_), charset_(other.charset_), color_(other.color_), style_(other.style_)
{
}

TXLFont& TXLFont::operator=(const TXLFont& other)
{
    Assign(other);
    return *this;
}

void TXLFont::SetName(const QString& name)
{
    if (name_ == name)
        return;
    name_ = name;
    Changed();
}

void TXLFont::SetHeight(int height)
{
    if (height_ == height)
        return;
    height_ = height;
    Changed();
}

void TXLFont::SetCharset(int charset)
{
    if (charset_ == charset)
        return;
    charset_ = charset;
    Changed();
}

void TXLFont::SetStyle(TFontStyles style)
{
    if (style_ == style)
        return;
    style_ = style;
    Changed();
}

void TXLFont::SetColor(TColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    Changed();
}

void TXLFont::Assign(const TXLFont& source)
{
    if (&source == this)
        return;
    name_ = source.name_;
    height_ = source.height_;
    charset_ = source.charset_;
    color_ = source.color_;
    style_ = source.style_;
    // Assigning a font makes it the owner's own, even when nothing differs.
    Changed();
}

bool TXLFont::SameAs(const TXLFont& other) const
{
    return height_ == other.height_ && charset_ == other.charset_ && color_ == other.color_ && style_ == other.style_ &&
           name_.compare(other.name_, Qt::CaseInsensitive) == 0;
}

void TXLFont::Changed()
{
    if (owner_)
        owner_->FontChanged();
}
