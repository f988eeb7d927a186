#pragma once
// Text metrics at 96 DPI for fit-to-content sizes and word-wrapped text heights. The sheet
// measures through an IXLTextMeasurer so that tests can put a measurer of their own in
// place of the real one.
#include "xlsheet/xlfont.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <typeinfo>

class IXLTextMeasurer {
public:
    virtual ~IXLTextMeasurer() = default;
    // The extent of Text drawn as one line in Font (no line breaking), in pixels: the
    // advance width and the font's cell height (ascent + descent).
    virtual QSize TextExtent(const TXLFont& font, const QString& text) = 0;
    // The height in pixels that Text needs when drawn into Width pixels with word breaks:
    // lines break at CR LF, CR or LF and between words; a word wider than Width stays whole
    // on its own line; every line is the font's height plus its external leading. An empty
    // text needs 0.
    virtual int WrappedTextHeight(const TXLFont& font, const QString& text, int width) = 0;
    // The advance width of Text in points when drawn as one line at Font's point size with
    // the font's design metrics (no hinting, no kerning), as a reader of an exported
    // workbook lays out its cells. The default converts TextExtent's pixels at 96 DPI.
    virtual double TextWidthPoints(const TXLFont& font, const QString& text);
    // The height of TextExtent alone (a row fitted to its cells needs no widths). The
    // default asks TextExtent.
    virtual int TextHeight(const TXLFont& font, const QString& text);
};

// The number of lines Text takes in a text area WidthPoints wide, widths by the
// measurer's TextWidthPoints: lines break at CR LF, CR or LF (a final break opens no
// line) and between words, blanks at a break vanish, and a word wider than the area
// stays whole on a line of its own. An empty text takes one line.
int XLWrappedLineCount(IXLTextMeasurer& measurer, const TXLFont& font, const QString& text, double widthPoints);

// The measurer's TextWidthPoints of a text. The engine's own measurer adds a text of the
// characters XLWrappedLineCount adds up (Latin, Cyrillic, digits, punctuation) up from
// its words, and a word of characters that stand alone from their remembered advances:
// the same width, without shaping a text that a statement's rows seldom repeat.
double XLTextWidthPoints(IXLTextMeasurer& measurer, const TXLFont& font, const QString& text);

// The measurer built on Qt's font metrics and the Liberation fonts, which are
// metric-compatible with Arial (Liberation Sans), Times New Roman (Liberation Serif) and
// Courier New (Liberation Mono). The fonts are loaded from ZUVO_FONT_DIR, else from
// /usr/share/fonts/truetype/liberation, so results do not depend on the fonts that the
// system would otherwise choose. It needs a QGuiApplication (the server has one; tests
// create one with the offscreen platform) and may be used from any thread.
class TXLQtTextMeasurer : public IXLTextMeasurer {
public:
    QSize TextExtent(const TXLFont& font, const QString& text) override;
    int WrappedTextHeight(const TXLFont& font, const QString& text, int width) override;
    double TextWidthPoints(const TXLFont& font, const QString& text) override;
    // The font's height, whatever the text: no advance measured.
    int TextHeight(const TXLFont& font, const QString& text) override;
    // The Liberation family that stands in for a font name.
    static QString FamilyFor(const QString& fontName);
    // Whether a measurer is this one, whose measures a thread may remember (a measurer
    // of a test's own may answer differently from call to call).
    static bool Is(const IXLTextMeasurer& measurer) { return typeid(measurer) == typeid(TXLQtTextMeasurer); }
};

// A measure of a font that depends on its name, height and style alone, remembered for
// the last font it was asked for: a sheet measures cell after cell in one or two fonts,
// and a name compared costs less than a font's metrics looked up by their hash. Kept by
// a thread (thread_local), as the metrics are.
template <class T> class TXLLastFontMeasure {
public:
    template <class Measure> T Get(const TXLFont& font, Measure measure)
    {
        const uint8_t style = uint8_t(font.GetStyle().ToBits());
        if (known_ && height_ == font.GetHeight() && style_ == style && name_ == font.GetName())
            return value_;
        value_ = measure();
        known_ = true;
        name_ = font.GetName();
        height_ = font.GetHeight();
        style_ = style;
        return value_;
    }

private:
    bool known_ = false;
    QString name_;
    int height_ = 0;
    uint8_t style_ = 0;
    T value_{};
};

// The measurer that sheets use unless they are given another one: the Qt measurer,
// unless SetXLDefaultTextMeasurer installed a different one (nullptr restores the Qt one).
std::shared_ptr<IXLTextMeasurer> XLDefaultTextMeasurer();
void SetXLDefaultTextMeasurer(std::shared_ptr<IXLTextMeasurer> measurer);
