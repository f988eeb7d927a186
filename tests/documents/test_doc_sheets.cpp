// The sheet helpers of the document kinds: a sheet copied with its cells' classes,
// formatting, values, sizes and merged areas; the height of a cell's rows; the height a
// wrapped text needs in a cell.
#include "documents/common/doc_sheets.h"

#include "xlsheet/xlcell.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xlmeasure.h"
#include "support/qt_fonts_app.h"
#include "xlsheet/xlsheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Answers fixed sizes and remembers the font sizes it was asked for.
class RecordingMeasurer : public IXLTextMeasurer {
public:
    QSize TextExtent(const TXLFont&, const QString& text) override { return QSize(7 * int(text.size()), 14); }
    // One line of the font, whatever the text.
    int WrappedTextHeight(const TXLFont& font, const QString&, int) override
    {
        points = font.GetSize();
        return answer;
    }
    // Five points a character, the workbook font's zero digit as well.
    double TextWidthPoints(const TXLFont& font, const QString& text) override
    {
        if (text != QStringLiteral("0"))
            widthPoints = font.GetSize();
        return 5.0 * double(text.size());
    }
    int answer = 20;
    int points = 0;
    int widthPoints = 0;
};

TXLBorder line(int width)
{
    TXLBorder b;
    MakeXLBorder(clBlack, width, b);
    return b;
}

}  // namespace

TEST(CopySheet, CopiesCellsWithTheirFormattingSizesAndMergesIntoAClearedSheet)
{
    TXLSheet source;
    source.SetCount(0, 4);
    source.SetCount(1, 3);
    TXLCell* title = source.GetCell(0, 0);
    title->SetAsString(QStringLiteral("Мост"));
    title->GetFont().SetStyle({fsBold});
    title->GetFont().SetSize(12);
    title->SetBorder(sLeft, line(1));
    title->SetBorder(sBottom, line(2));
    title->SetLayout(TXLLayout{haCenter, vaCenter, 2, wmWrapWords});
    TXLCell* number = source.CreateCell(TXLCDouble::StaticClass(), 1, 1);
    number->SetAsFloat(2.5);
    number->SetWidth(2);
    number->SetHeight(2);
    source.SetSize(1, 0, 90);
    source.SetSize(1, 1, 30);
    source.GetCell(0, -1)->SetAsString(QStringLiteral("шапка"));  // a header cell stays behind

    TXLSheet dest;
    dest.SetCount(0, 10);
    dest.SetCount(1, 10);
    dest.GetCell(3, 5)->SetAsString(QStringLiteral("старое"));

    CopySheet(source, dest);
    EXPECT_EQ(dest.ColCount(), 4);
    EXPECT_EQ(dest.RowCount(), 3);
    EXPECT_EQ(dest.FindCell(3, 5), nullptr);
    EXPECT_EQ(dest.FindCell(0, -1), nullptr);

    TXLCell* t = dest.FindCell(0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetAsString(), QStringLiteral("Мост"));
    EXPECT_EQ(t->GetLayout(), (TXLLayout{haCenter, vaCenter, 2, wmWrapWords}));
    EXPECT_EQ(t->GetBorder(sLeft), line(1));
    EXPECT_EQ(t->GetBorder(sBottom), line(2));
    EXPECT_EQ(t->GetBorder(sTop).Width, 0);
    EXPECT_TRUE(t->GetFont().IsBold());
    EXPECT_EQ(t->GetFont().GetSize(), 12);

    TXLCell* n = dest.FindCell(1, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetCellClass(), TXLCDouble::StaticClass());
    EXPECT_DOUBLE_EQ(n->GetAsFloat(), 2.5);
    EXPECT_EQ(n->GetWidth(), 2);
    EXPECT_EQ(n->GetHeight(), 2);
    EXPECT_EQ(dest.FindCell(2, 2), n);  // inside the merged area
    EXPECT_EQ(dest.GetSize(1, 0), 90);
    EXPECT_EQ(dest.GetSize(1, 1), 30);
    EXPECT_EQ(dest.GetSize(0, 1), source.GetSize(0, 1));
}

TEST(GetCellSpanHeight, AddsTheRowsTheCellSpans)
{
    TXLSheet sheet;
    sheet.SetSize(1, 1, 30);
    sheet.SetSize(2, 1, 20);
    sheet.SetSize(3, 1, 11);
    sheet.GetCell(1, 1)->SetHeight(2);
    sheet.GetCell(0, 3)->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(GetCellSpanHeight(sheet, 1, 1), 50);
    EXPECT_EQ(GetCellSpanHeight(sheet, 1, 2), 50);  // a place inside the merged area
    EXPECT_EQ(GetCellSpanHeight(sheet, 0, 3), 11);
    EXPECT_EQ(GetCellSpanHeight(sheet, 4, 2), 20);  // no cell there: its own row
}

// The lines are those a reader of the workbook breaks the text into: the columns as wide as
// the workbook records them (whole sevenths of their pixels, 290/256 of the font's zero
// digit each), less a margin of 2.5 points and the indent; each line the font's height,
// all times 1.1. Here a character is 5 points wide: the two columns give
// (8 + 12) x 290 / 256 x 5 = 113.28 points, less 2.5 and 3 (4 pixels of indent), 107.78:
// 21 characters a line.
TEST(CalcCellTextHeight, MeasuresIntoTheSpannedWidthLessIndentAndAddsATenth)
{
    TXLSheet sheet;
    auto measurer = std::make_shared<RecordingMeasurer>();
    sheet.SetTextMeasurer(measurer);
    sheet.SetSize(0, 0, 60);
    sheet.SetSize(1, 0, 90);
    TXLCell* cell = sheet.GetCell(0, 0);
    cell->SetWidth(2);
    cell->SetIndent(4);
    cell->GetFont().SetSize(10);

    const struct {
        TFontStyles style;
        const char* text;
        int lineHeight;
        int points;
        int result;
    } cases[] = {
        {{}, "длинный текст", 20, 10, 22},
        {{fsBold}, "длинный текст", 20, 11, 22},
        {{fsItalic}, "длинный текст", 25, 11, 28},
        {{fsUnderline}, "длинный текст", 15, 10, 16},  // 16.5: halves to the even neighbour
        // 21 characters fit, 22 do not.
        {{}, "aaaaaaaaaa bbbbbbbbbb", 20, 10, 22},
        {{}, "aaaaaaaaaa bbbbbbbbbbb", 20, 10, 44},
        {{}, "aaaaaaaaaa bbbbbbbbbb cccccccccc", 20, 10, 44},
        // Line breaks of every kind, a final one opening no line.
        {{}, "a\r\nb\rc\nd\n", 20, 10, 88},
        // A word wider than the line stays whole on its own.
        {{}, "x yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy z", 20, 10, 66},
    };
    for (const auto& c : cases) {
        cell->GetFont().SetStyle(c.style);
        measurer->answer = c.lineHeight;
        EXPECT_EQ(CalcCellTextHeight(*cell, QString::fromUtf8(c.text)), c.result) << c.text;
        EXPECT_EQ(measurer->points, c.points) << c.text;
        EXPECT_EQ(measurer->widthPoints, c.points) << c.text;
    }
    EXPECT_EQ(CalcCellTextHeight(*cell, QString()), 0);
    // One word, with or without blanks around it, is one line at any width: also one wider
    // than the two columns, and blanks alone.
    for (const char* text : {"12", " 1234 ", "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", "   ", "1x9"})
        EXPECT_EQ(CalcCellTextHeight(*cell, QString::fromUtf8(text)), 22) << text;
    for (const char* text : {"12", " 1234 ", "   ", "1x9", "а,б"})
        EXPECT_TRUE(IsOneWordText(QString::fromUtf8(text))) << text;
    for (const char* text : {"abc def", " 1 2 ", "a\nb", "a\r\nb", "12\r"})
        EXPECT_FALSE(IsOneWordText(QString::fromUtf8(text))) << text;
    // One column: 8 x 290 / 256 x 5 = 45.31 points, less 2.5 and 3: 7 characters.
    cell->SetWidth(1);
    EXPECT_EQ(CalcCellTextHeight(*cell, QStringLiteral("abc def")), 22);
    EXPECT_EQ(CalcCellTextHeight(*cell, QStringLiteral("abc defg")), 44);
    EXPECT_EQ(cell->GetFont().GetSize(), 10);  // the cell's own font is left as it was
}

// A row is fitted to its texts line by line: a break of each kind ("\r\n" one break, "\r"
// and "\n" one each) starts a line, an empty part between or after breaks is a line of its
// own. Each part here fits its line (a character 5 points wide), and a line is 22 pixels
// as CalcCellTextHeight makes one word of the font.
TEST(FitRowToTexts, GivesEachLineBreakOneLine)
{
    const struct {
        const char* text;
        int lines;
    } cases[] = {
        {"ab", 1},    {"a\r\nb", 2},   {"a\rb\nc", 3},  {"a\n\nb", 3}, {"a\r\n", 2},
        {"a\n\r", 3}, {"\r\n\r\n", 3}, {"a\r\r\nb", 3}, {"\ra", 2},
    };
    for (const auto& c : cases) {
        TXLSheet sheet;
        sheet.SetTextMeasurer(std::make_shared<RecordingMeasurer>());
        sheet.SetCount(0, 2);
        sheet.SetCount(1, 2);
        sheet.SetSize(0, 0, 60);
        sheet.SetSize(0, 1, 5);
        TXLCell* cell = sheet.GetCell(0, 0);
        cell->SetAsString(QString::fromUtf8(c.text));
        FitRowToTexts(sheet, 0, 0, 1);
        EXPECT_EQ(sheet.GetSize(0, 1), c.lines * 22) << QByteArray(c.text).toPercentEncoding().constData();
    }
}

// With the engine's own measurer a thread remembers the last font's line height and the
// last base font's zero: heights measured one after another, back and forth between
// fonts (names, sizes, styles) and base fonts, are those a thread that remembers nothing
// yet (each measured on a thread of its own) gives.
TEST(CalcCellTextHeight, RealFontsMeasureTheSameWhateverWasMeasuredBefore)
{
    const struct {
        const char* font;
        int size;
        bool bold;
        const char* base;
        int baseSize;
    } fonts[] = {{"Arial", 8, false, "Arial", 8},
                 {"Arial", 10, false, "Arial", 8},                   // the size
                 {"Times New Roman", 10, false, "Arial", 8},         // the name
                 {"Times New Roman", 10, false, "Arial", 10},        // the base font's size
                 {"Times New Roman", 10, false, "Courier New", 10},  // the base font's name
                 {"Times New Roman", 10, true, "Courier New", 10},   // the style (and so the size)
                 {"Arial", 12, false, "Arial Narrow", 10},
                 {"Arial", 12, false, "Courier New", 10}};
    const char* texts[] = {"Мост через реку Исеть на перегоне", "103, пк3, 37,74м", "пролетное строение",
                           "a b c d e f g h i j k l m n o p"};
    auto measure = [&](size_t f, const char* text) {
        TXLSheet sheet;
        sheet.SetTextMeasurer(std::make_shared<TXLQtTextMeasurer>());
        sheet.GetBaseStyle(0)->GetFont().SetName(QString::fromUtf8(fonts[f].base));
        sheet.GetBaseStyle(0)->GetFont().SetSize(fonts[f].baseSize);
        sheet.SetSize(0, 0, 90);
        TXLCell* cell = sheet.GetCell(0, 0);
        cell->GetFont().SetName(QString::fromUtf8(fonts[f].font));
        cell->GetFont().SetSize(fonts[f].size);
        if (fonts[f].bold)
            cell->GetFont().SetStyle(TFontStyles{fsBold});
        return CalcCellTextHeight(*cell, QString::fromUtf8(text));
    };
    std::vector<std::vector<int>> fresh(std::size(fonts));
    for (size_t f = 0; f < std::size(fonts); ++f)
        for (const char* text : texts)
            std::thread([&] { fresh[f].push_back(measure(f, text)); }).join();
    // Each font gives other heights than the one before it, so that a height remembered
    // for the wrong font (or the wrong base font's zero) would show.
    for (size_t f = 1; f < std::size(fonts); ++f)
        EXPECT_NE(fresh[f], fresh[f - 1]) << f;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t f = 0; f < std::size(fonts); ++f)
            for (size_t t = 0; t < std::size(texts); ++t)
                EXPECT_EQ(measure(f, texts[t]), fresh[f][t])
                    << fonts[f].font << " " << fonts[f].size << " " << texts[t];
}
