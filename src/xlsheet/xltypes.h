#pragma once
// Enumerations, sets and packed records of the sheet's formatting model. The ordinal
// values are part of the stored sheet form and must not change.
#include <cstdint>
#include <initializer_list>

#include "xlsheet/xlcolor.h"

// A small set over an enumeration, kept in the bits of Bits (bit n = member n).
template <typename E, typename Bits> class TXLSet {
public:
    constexpr TXLSet() = default;
    constexpr TXLSet(std::initializer_list<E> items)
    {
        for (E e : items)
            bits_ = Bits(bits_ | Bit(e));
    }
    static constexpr TXLSet FromBits(Bits bits)
    {
        TXLSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr Bits ToBits() const { return bits_; }
    constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr void Include(E e) { bits_ = Bits(bits_ | Bit(e)); }
    constexpr void Exclude(E e) { bits_ = Bits(bits_ & ~Bit(e)); }
    constexpr TXLSet operator|(TXLSet o) const { return FromBits(Bits(bits_ | o.bits_)); }
    constexpr TXLSet operator&(TXLSet o) const { return FromBits(Bits(bits_ & o.bits_)); }
    constexpr bool operator==(const TXLSet&) const = default;

private:
    static constexpr Bits Bit(E e) { return Bits(Bits(1) << static_cast<int>(e)); }
    Bits bits_ = 0;
};

// Property groups of a formatting object.
enum TXLProp : uint8_t {
    prBasedOn = 0,
    prControl = 1,
    prLayout = 2,
    prColor = 3,
    prFont = 4,
    prBorder = 5,
    prFrame = 6,
    prStyles = 7,
    prValue = 8,
    prHint = 9,
};
inline constexpr int kXLPropCount = 10;
using TXLProps = TXLSet<TXLProp, uint16_t>;
inline constexpr TXLProps kAllXLProps = TXLProps::FromBits(0x03FF);

// Border sides; a side is also the id of its border attribute.
enum TXLSide : uint8_t {
    sLeft = 0,
    sTop = 1,
    sRight = 2,
    sBottom = 3,
    sBias1 = 4,
    sBias2 = 5,
    sHInside = 6,
    sVInside = 7,
};
using TXLSides = TXLSet<TXLSide, uint8_t>;

enum THorzAlign : uint8_t { haLeft = 0, haRight = 1, haCenter = 2 };
enum TVertAlign : uint8_t { vaTop = 0, vaBottom = 1, vaCenter = 2 };
enum TWrapMode : uint8_t { wmClip = 0, wmEllipsis = 1, wmWrapWords = 2 };

enum TXLFrame : uint8_t {
    frNone = 0,
    frFlatUp = 1,
    frFlatDown = 2,
    frDeepUp = 3,
    frDeepDown = 4,
    frBevelUp = 5,
    frBevelDown = 6,
};

enum TXLCellStyle : uint8_t { csHidden = 0, csProtect = 1, csReadOnly = 2, csNotify = 3, csExtHint = 4 };
using TXLCellStyles = TXLSet<TXLCellStyle, uint8_t>;

// Attribute ids: 0-7 are the borders of the sides above, then colour, frame, cell
// styles and layout. Each attribute is one 32-bit value.
enum TXLAttrId : uint8_t {
    xaLeft = 0,
    xaTop = 1,
    xaRight = 2,
    xaBottom = 3,
    xaBias1 = 4,
    xaBias2 = 5,
    xaHInside = 6,
    xaVInside = 7,
    xaColor = 8,
    xaFrame = 9,
    xaStyles = 10,
    xaLayout = 11,
};
inline constexpr int kXLAttrCount = 12;

// The property group an attribute belongs to.
constexpr TXLProp XLAttrProp(int id)
{
    return id <= 7 ? prBorder : id == 8 ? prColor : id == 9 ? prFrame : id == 10 ? prStyles : prLayout;
}

// A border line: Width 0..3 (0 = no line) and its colour.
struct TXLBorder {
    int Width = 0;
    TColor Color = clNone;
    bool operator==(const TXLBorder&) const = default;
};

// Fills Border with the given colour and width (documents pass clBlack and 1).
inline void MakeXLBorder(TColor color, int width, TXLBorder& border)
{
    border.Color = color;
    border.Width = width;
}
inline TXLBorder MakeXLBorder(TColor color, int width)
{
    return TXLBorder{width, color};
}

// 0 when there is no line; otherwise the colour without bits 29-30, and the width in them.
constexpr int32_t PackXLBorder(const TXLBorder& b)
{
    if (b.Width == 0 || b.Color == clNone)
        return 0;
    return int32_t((uint32_t(b.Color) & 0x9FFFFFFFu) | (uint32_t(b.Width & 3) << 29));
}
constexpr TXLBorder UnpackXLBorder(int32_t value)
{
    if (value == 0)
        return TXLBorder{0, clNone};
    return TXLBorder{int((uint32_t(value) >> 29) & 3), TColor(uint32_t(value) & 0x9FFFFFFFu)};
}

// Alignment, indent (pixels) and wrapping of a cell.
struct TXLLayout {
    THorzAlign HorzAlign = haLeft;
    TVertAlign VertAlign = vaTop;
    uint16_t Indent = 0;
    TWrapMode WrapMode = wmClip;
    bool operator==(const TXLLayout&) const = default;
};

constexpr int32_t PackXLLayout(const TXLLayout& l)
{
    return int32_t(uint32_t(l.Indent) | (uint32_t(l.HorzAlign & 0xF) << 16) | (uint32_t(l.VertAlign & 0xF) << 20) |
                   (uint32_t(l.WrapMode & 0xF) << 24));
}
constexpr TXLLayout UnpackXLLayout(int32_t value)
{
    const uint32_t v = uint32_t(value);
    return TXLLayout{THorzAlign((v >> 16) & 0xF), TVertAlign((v >> 20) & 0xF), uint16_t(v & 0xFFFF),
                     TWrapMode((v >> 24) & 0xF)};
}

// A rectangle of cells: Left and Top inclusive, Right and Bottom exclusive.
struct TXLRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(int col, int row) const { return col >= Left && col < Right && row >= Top && row < Bottom; }
    constexpr bool Intersects(const TXLRect& o) const
    {
        return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    constexpr TXLRect United(const TXLRect& o) const
    {
        return TXLRect{Left < o.Left ? Left : o.Left, Top < o.Top ? Top : o.Top, Right > o.Right ? Right : o.Right,
                       Bottom > o.Bottom ? Bottom : o.Bottom};
    }
    constexpr bool operator==(const TXLRect&) const = default;
};
