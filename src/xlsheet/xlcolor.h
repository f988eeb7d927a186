#pragma once
// Colours as the sheet stores them: a 32-bit TColor. With the top bit set it is a system
// colour whose index is the low byte (templates write $80000005, new base styles
// $FF000005: both mean the same colour); otherwise it is $00BBGGRR.
#include <QColor>
#include <cstdint>

using TColor = int32_t;

inline constexpr TColor clSystemColor = TColor(0xFF000000u);
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

// System colours by their index.
inline constexpr TColor clScrollBar = TColor(0xFF000000u);
inline constexpr TColor clBackground = TColor(0xFF000001u);
inline constexpr TColor clActiveCaption = TColor(0xFF000002u);
inline constexpr TColor clInactiveCaption = TColor(0xFF000003u);
inline constexpr TColor clMenu = TColor(0xFF000004u);
inline constexpr TColor clWindow = TColor(0xFF000005u);
inline constexpr TColor clWindowFrame = TColor(0xFF000006u);
inline constexpr TColor clMenuText = TColor(0xFF000007u);
inline constexpr TColor clWindowText = TColor(0xFF000008u);
inline constexpr TColor clCaptionText = TColor(0xFF000009u);
inline constexpr TColor clActiveBorder = TColor(0xFF00000Au);
inline constexpr TColor clInactiveBorder = TColor(0xFF00000Bu);
inline constexpr TColor clAppWorkSpace = TColor(0xFF00000Cu);
inline constexpr TColor clHighlight = TColor(0xFF00000Du);
inline constexpr TColor clHighlightText = TColor(0xFF00000Eu);
inline constexpr TColor clBtnFace = TColor(0xFF00000Fu);
inline constexpr TColor clBtnShadow = TColor(0xFF000010u);
inline constexpr TColor clGrayText = TColor(0xFF000011u);
inline constexpr TColor clBtnText = TColor(0xFF000012u);
inline constexpr TColor clInactiveCaptionText = TColor(0xFF000013u);
inline constexpr TColor clBtnHighlight = TColor(0xFF000014u);
inline constexpr TColor cl3DDkShadow = TColor(0xFF000015u);
inline constexpr TColor cl3DLight = TColor(0xFF000016u);
inline constexpr TColor clInfoText = TColor(0xFF000017u);
inline constexpr TColor clInfoBk = TColor(0xFF000018u);

// True for a system colour (top bit set).
constexpr bool IsSystemColor(TColor c)
{
    return c < 0;
}

// The $00BBGGRR value of a colour: a system colour is looked up by its index in the
// classic Windows defaults (an unknown index gives black); others are returned as they
// are, so clNone and clDefault stay recognisable.
TColor ColorToRGB(TColor color);

// The colour for painting; clNone gives a transparent colour.
QColor XLColorToQColor(TColor color);
constexpr TColor XLRGB(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
