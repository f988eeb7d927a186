#pragma once
// The font of a cell or style: name, size (points; height in pixels at 96 DPI), character
// set, style and colour, as the sheet stores it. A font that belongs to a cell or style
// reports every change to its owner, which marks its font group as changed.
#include <QString>
#include <cstdint>

#include "xlsheet/xlcolor.h"
#include "xlsheet/xltypes.h"

class TXLPersistent;

enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };
using TFontStyles = TXLSet<TFontStyle, uint8_t>;

inline constexpr int kXLPixelsPerInch = 96;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int RUSSIAN_CHARSET = 204;

// Round(a * b / c) with halves away from zero, as the platform's MulDiv.
int XLMulDiv(int a, int b, int c);

class TXLFont {
public:
    // "Arial", 8 points (height -11 pixels), default character set, no style, window-text colour.
    TXLFont();
    TXLFont(const TXLFont& other);
    TXLFont& operator=(const TXLFont& other);  // copies the attributes, keeps the owner

    const QString& GetName() const { return name_; }
    void SetName(const QString& name);
    // Points: -Height x 72 / 96, rounded.
    int GetSize() const { return -XLMulDiv(height_, 72, kXLPixelsPerInch); }
    void SetSize(int points) { SetHeight(-XLMulDiv(points, kXLPixelsPerInch, 72)); }
    // Pixels; negative = character height (the em size), positive = cell height.
    int GetHeight() const { return height_; }
    void SetHeight(int height);
    int GetCharset() const { return charset_; }
    void SetCharset(int charset);
    TFontStyles GetStyle() const { return style_; }
    void SetStyle(TFontStyles style);
    bool IsBold() const { return style_.Contains(fsBold); }
    bool IsItalic() const { return style_.Contains(fsItalic); }
    TColor GetColor() const { return color_; }
    void SetColor(TColor color);

    // Takes every attribute of Source with one change notification.
    void Assign(const TXLFont& source);
    // Same attributes (the name compared ignoring letter case).
    bool SameAs(const TXLFont& other) const;

    // The cell or style this font belongs to (none for a free font).
    TXLPersistent* Owner() const { return owner_; }

private:
    friend class TXLPersistent;
    void Changed();

    QString name_;
    int height_;
    int charset_;
    TColor color_;
    TFontStyles style_;
    TXLPersistent* owner_ = nullptr;
};
