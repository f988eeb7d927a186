// Column widths, row heights, fit-to-content sizes and the text measurer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <QFont>
#include <QFontMetrics>

#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsheet.h"

namespace {

// Every character is 7 pixels wide and a line is the font's pixel height plus 3.
class FakeMeasurer : public IXLTextMeasurer {
public:
    QSize TextExtent(const TXLFont& font, const QString& text) override
    {
        ++calls;
        return QSize(7 * int(text.size()), -font.GetHeight() + 3);
    }
    int WrappedTextHeight(const TXLFont& font, const QString& text, int) override
    {
        return text.isEmpty() ? 0 : -font.GetHeight() + 3;
    }
    int calls = 0;
};

class SheetSizes : public ::testing::Test {
protected:
    void SetUp() override { sheet.SetTextMeasurer(measurer); }
    std::shared_ptr<FakeMeasurer> measurer = std::make_shared<FakeMeasurer>();
    TXLSheet sheet;
};

TEST_F(SheetSizes, FitToContentTakesTheWidestCellOfTheColumn)
{
    sheet.GetCell(1, 0)->SetAsString(QStringLiteral("abc"));         // 21 + 2
    sheet.GetCell(1, 3)->SetAsString(QStringLiteral("abcdefghij"));  // 70 + 2 + indent 4
    sheet.GetCell(1, 3)->SetIndent(4);
    sheet.GetCell(1, -1)->SetAsString(QStringLiteral("abcd"));  // header row
    TXLCell* wide = sheet.GetCell(0, 2);
    wide->SetAsString(QStringLiteral("a very long merged text"));
    wide->SetWidth(2);  // spans columns 0 and 1: skipped
    sheet.GetCell(1, 7)->SetAsString(QStringLiteral("beyond the row count, not shown"));
    sheet.SetSize(1, 0, -1);
    EXPECT_EQ(sheet.GetSize(1, 0), 76);
    sheet.SetSize(3, 0, -1);
    EXPECT_EQ(sheet.GetSize(3, 0), 60) << "an empty column gets the default width";
}

TEST_F(SheetSizes, FitToContentOfARowUsesHeightsAndFonts)
{
    sheet.SetSize(2, 1, -1);
    EXPECT_EQ(sheet.GetSize(2, 1), 15) << "a row of empty cells gets the default height";
    EXPECT_EQ(measurer->calls, 0);
    sheet.GetCell(0, 2)->SetAsString(QStringLiteral("x"));
    sheet.GetCell(-1, 2)->SetAsString(QStringLiteral("y"));
    sheet.GetCell(-1, 2)->GetFont().SetSize(20);  // 27 pixels
    sheet.SetSize(2, 1, -1);
    EXPECT_EQ(sheet.GetSize(2, 1), 27 + 3 + 2);
    TXLCell* tall = sheet.GetCell(3, 2);
    tall->SetAsString(QStringLiteral("z"));
    tall->GetFont().SetSize(40);
    tall->SetHeight(2);  // spans rows 2 and 3: skipped
    sheet.SetSize(2, 1, -1);
    EXPECT_EQ(sheet.GetSize(2, 1), 32);
}

// A row is fitted to the height of its cells' extents without their widths measured:
// the height the Qt measurer gives alone is the extent's, whatever the text and font.
TEST(QtTextMeasurer, TextHeightIsTheExtentsHeight)
{
    TXLQtTextMeasurer m;
    TXLFont arial;
    arial.SetSize(10);
    TXLFont bold = arial;
    bold.SetStyle({fsBold, fsItalic});
    TXLFont times;
    times.SetName(QStringLiteral("Times New Roman"));
    times.SetSize(14);
    TXLFont courier;
    courier.SetName(QStringLiteral("Courier New"));
    courier.SetSize(7);
    // Font after font, and each font again after another (a height is remembered).
    for (const char* text : {"x", "12 ", "Мост через реку", "Ёж\nв две строки", "ŞÃ ﬁ ∑ 𝄞"})
        for (const TXLFont* font : {&arial, &bold, &times, &courier, &arial, &courier, &times})
            EXPECT_EQ(m.TextHeight(*font, QString::fromUtf8(text)),
                      m.TextExtent(*font, QString::fromUtf8(text)).height())
                << font->GetName().toStdString() << " " << text;
    // A sheet on the Qt measurer fits a row to the tallest font among its cells.
    TXLSheet sheet;
    sheet.SetTextMeasurer(std::make_shared<TXLQtTextMeasurer>());
    sheet.GetCell(0, 1)->SetAsString(QStringLiteral("Пролётное строение"));
    TXLCell* big = sheet.GetCell(1, 1);
    big->SetAsString(QStringLiteral("1"));
    big->GetFont().SetSize(16);
    sheet.SetSize(1, 1, -1);
    EXPECT_EQ(sheet.GetSize(1, 1), m.TextExtent(big->GetFont(), QStringLiteral("1")).height() + 2);
}

TEST_F(SheetSizes, SizingEventAndMaximumShapeTheValue)
{
    std::vector<std::tuple<int, int, int>> seen;
    sheet.OnSizing = [&](TXLSheet&, int axis, int index, int& value) {
        seen.emplace_back(axis, index, value);
        if (index == 0)
            value = 500;
    };
    sheet.SetMaxSize(0, 200);
    sheet.SetSize(0, 0, 100);
    EXPECT_EQ(sheet.GetSize(0, 0), 200);
    sheet.SetSize(2, 0, 150);
    EXPECT_EQ(sheet.GetSize(2, 0), 150);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], std::make_tuple(0, 2, 150));
}

TEST_F(SheetSizes, MaximumBelowTheDefaultLowersTheDefault)
{
    sheet.SetSize(1, 1, 40);
    sheet.SetSize(2, 1, 20);
    sheet.SetMaxSize(1, 30);
    EXPECT_EQ(sheet.GetSize(1, 1), 30);
    EXPECT_EQ(sheet.GetSize(2, 1), 20);
    sheet.SetMaxSize(1, 10);
    EXPECT_EQ(sheet.GetDefSize(1), 10);
    EXPECT_EQ(sheet.GetSize(2, 1), 10) << "explicit sizes are forgotten with the default";
    sheet.SetMaxSize(1, 0);
    sheet.SetSize(2, 1, 300);
    EXPECT_EQ(sheet.GetSize(2, 1), 300) << "0 means no maximum";
}

TEST_F(SheetSizes, NewDefaultForgetsExplicitSizes)
{
    sheet.SetSize(0, 0, 90);
    sheet.SetSize(-1, 0, 20);
    sheet.SetModified(false);
    sheet.SetDefSize(0, 60);
    EXPECT_EQ(sheet.GetSize(0, 0), 60);
    EXPECT_EQ(sheet.GetSize(-1, 0), 60);
    EXPECT_TRUE(sheet.Modified());
    EXPECT_TRUE(sheet.SizeList(0, false).IsEmpty());
    EXPECT_THROW(sheet.SetDefSize(1, -2), EXLGridError);
}

TEST_F(SheetSizes, SizesFollowTheirIndexesInHeaders)
{
    sheet.SetTitleCount(1, 2);
    sheet.SetSize(-2, 1, 33);
    EXPECT_EQ(sheet.GetSize(-2, 1), 33);
    EXPECT_EQ(sheet.GetSize(-1, 1), 15);
    sheet.SetTitleCount(1, 1);
    sheet.SetTitleCount(1, 2);
    EXPECT_EQ(sheet.GetSize(-2, 1), 15);
}

// ---- the Qt measurer with the Liberation fonts ----

TEST(QtTextMeasurer, MeasuresWithMetricCompatibleFonts)
{
    TXLQtTextMeasurer m;
    TXLFont arial;
    arial.SetSize(10);
    const QSize plain = m.TextExtent(arial, QStringLiteral("Мост через реку"));
    EXPECT_GT(plain.width(), 60);
    EXPECT_LT(plain.width(), 120);
    EXPECT_GE(plain.height(), 13);
    EXPECT_LE(plain.height(), 18);
    TXLFont bold = arial;
    bold.SetStyle({fsBold});
    EXPECT_GT(m.TextExtent(bold, QStringLiteral("Мост через реку")).width(), plain.width());
    TXLFont times = arial;
    times.SetName(QStringLiteral("Times New Roman"));
    EXPECT_NE(m.TextExtent(times, QStringLiteral("Мост через реку")).width(), plain.width());
    EXPECT_EQ(TXLQtTextMeasurer::FamilyFor(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(TXLQtTextMeasurer::FamilyFor(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(TXLQtTextMeasurer::FamilyFor(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
}

TEST(QtTextMeasurer, WrappedHeightCountsLines)
{
    TXLQtTextMeasurer m;
    TXLFont font;
    const int line = m.WrappedTextHeight(font, QStringLiteral("a"), 1000);
    EXPECT_GT(line, 0);
    EXPECT_EQ(m.WrappedTextHeight(font, QString(), 100), 0);
    EXPECT_EQ(m.WrappedTextHeight(font, QStringLiteral("a\r\nb"), 1000), 2 * line);
    EXPECT_EQ(m.WrappedTextHeight(font, QStringLiteral("a\r\n"), 1000), line) << "a final break opens no line";
    const QString words = QStringLiteral("один два три четыре пять шесть семь");
    const int oneWord = m.TextExtent(font, QStringLiteral("четыре")).width();
    const int narrow = m.WrappedTextHeight(font, words, oneWord + 2);
    EXPECT_GE(narrow, 4 * line);
    EXPECT_EQ(narrow % line, 0);
    EXPECT_EQ(m.WrappedTextHeight(font, QStringLiteral("неразрывноедлинноеслово"), 5), line)
        << "a word wider than the line stays whole";
}

// The widths a reader of a workbook lays text out with: the design advances at the font's
// point size (Arial's zero digit is 0.556 em), and a column of 90 pixels, recorded as 12 x
// 290 / 256 zero digits of the workbook's Arial 8, is 60.47 points wide. Less the margins,
// a place with a three-digit kilometre needs two lines there, one with two digits one.
TEST(QtTextMeasurer, ReaderWidthsInPoints)
{
    TXLQtTextMeasurer m;
    TXLFont arial;
    arial.SetSize(8);
    EXPECT_NEAR(m.TextWidthPoints(arial, QStringLiteral("0")), 4.448, 0.01);
    EXPECT_NEAR(m.TextWidthPoints(arial, QStringLiteral("00")), 2 * 4.448, 0.01);
    TXLFont big = arial;
    big.SetSize(16);
    EXPECT_NEAR(m.TextWidthPoints(big, QStringLiteral("0")), 2 * 4.448, 0.02);
    TXLSheet sheet;
    sheet.GetBaseStyle(0)->GetFont().SetSize(8);
    EXPECT_NEAR(XLColumnWidthPoints(sheet, m, 90), 12 * 290 / 256.0 * 4.448, 0.05);
    const double area = XLColumnWidthPoints(sheet, m, 90) - 2.5;
    EXPECT_EQ(XLWrappedLineCount(m, arial, QStringLiteral("103, пк3, 37,74м"), area), 2);
    EXPECT_EQ(XLWrappedLineCount(m, arial, QStringLiteral("24, пк5, 54,55м"), area), 1);
    EXPECT_EQ(XLWrappedLineCount(m, arial, QString(), area), 1);
    EXPECT_EQ(XLWrappedLineCount(m, arial, QStringLiteral("a\r\nb\n"), area), 2);
}

// The line count as the measurer defines it: words taken while the line from its start
// to the word's end, measured whole, is no wider than the area.
int LinesMeasuredWhole(IXLTextMeasurer& m, const TXLFont& font, const QString& text, double width)
{
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        const int n = int(paragraph.size());
        int pos = 0;
        lines += n == 0 ? 1 : 0;
        while (pos < n) {
            ++lines;
            int end = -1;
            for (int scan = pos; scan < n;) {
                int wordEnd = scan;
                while (wordEnd < n && paragraph[wordEnd] == QLatin1Char(' '))
                    ++wordEnd;
                while (wordEnd < n && paragraph[wordEnd] != QLatin1Char(' '))
                    ++wordEnd;
                const double w = m.TextWidthPoints(font, paragraph.mid(pos, wordEnd - pos));
                if (w > width && end >= 0)
                    break;
                end = scan = wordEnd;
                if (w > width)
                    break;
            }
            for (pos = end; pos < n && paragraph[pos] == QLatin1Char(' ');)
                ++pos;
        }
    }
    return lines;
}

// The engine's measurer adds a line's words up instead of measuring the line again for
// every word: the count must be the one of the lines measured whole, even where a line's
// width lies exactly on the area's or just above it, for every pair of the characters the
// documents write on either side of a blank (kerning pairs and ligatures included), in
// each family and style; tabs and other characters outside the added-up set are measured
// whole.
TEST(QtTextMeasurer, WordsAddedUpBreakLinesAsLinesMeasuredWhole)
{
    TXLQtTextMeasurer m;
    const QString edges = QStringLiteral("AVTYLfirw.,-0147;:\"'(«»—№ЁГДЛТУЪЯбгдлрфъя");
    QStringList texts = {QStringLiteral("Мост 1234, 5,67м путь 1"),
                         QStringLiteral("Труба   12,  пк3, 37,74м путь 2 "),
                         QStringLiteral(" ПЧ-15 office fluffy affine fjord"),
                         QStringLiteral("Ведомость «балльных» оценок — 2024 г. № 12…"),
                         QStringLiteral("неразрывноедлинноеслово и ещё одно длинноеслово"),
                         QStringLiteral("Табуляция\tвнутри слова и soft\u00ADhyphen, e\u0301 и ẞ"),
                         QStringLiteral("две строки\nи вторая строка")};
    for (const QChar a : edges)
        for (const QChar b : edges)
            texts << QStringLiteral("Ф%1 %2ф").arg(a, b);
    int compared = 0;
    for (const char* name : {"Arial", "Times New Roman", "Courier New"}) {
        for (const TFontStyles style : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}}) {
            TXLFont font;
            font.SetName(QString::fromLatin1(name));
            font.SetStyle(style);
            font.SetSize(8);
            for (const QString& text : texts) {
                // Every width a line's end can meet: each prefix's own, and the nearest below it.
                std::vector<double> widths{0.0, 1000.0};
                for (int end = 1; end <= text.size(); ++end) {
                    if (end < text.size() && text[end] != QLatin1Char(' '))
                        continue;
                    for (int start = 0; start < end; ++start) {
                        const double w = m.TextWidthPoints(font, text.mid(start, end - start));
                        widths.push_back(w);
                        widths.push_back(std::nextafter(w, 0.0));
                    }
                }
                for (const double width : widths) {
                    ASSERT_EQ(XLWrappedLineCount(m, font, text, width), LinesMeasuredWhole(m, font, text, width))
                        << name << " " << int(style.ToBits()) << " \"" << text.toStdString() << "\" in " << width;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 100000);
}

// Digits, the Russian letters and the punctuation of numbers and places are added up
// character by character: every pair of them, as two words ("ab ba"), breaks as the
// line measured whole, at its own width and just below it, in each family and style.
TEST(QtTextMeasurer, CharactersAddedUpBreakAsWordsMeasuredWhole)
{
    TXLQtTextMeasurer m;
    QString alone = QStringLiteral(",.-()/:;Ёё");
    for (char16_t c = u'0'; c <= u'9'; ++c)
        alone += QChar(c);
    for (char16_t c = 0x410; c <= 0x44F; ++c)
        alone += QChar(c);
    int compared = 0;
    for (const char* name : {"Arial", "Times New Roman", "Courier New"}) {
        for (const TFontStyles style : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}}) {
            TXLFont font;
            font.SetName(QString::fromLatin1(name));
            font.SetStyle(style);
            font.SetSize(9);
            for (const QChar a : alone) {
                for (const QChar b : alone) {
                    const QString text = QString(a) + b + u' ' + b + a;
                    const double w = m.TextWidthPoints(font, text);
                    for (const double width : {w, std::nextafter(w, 0.0)}) {
                        ASSERT_EQ(XLWrappedLineCount(m, font, text, width), LinesMeasuredWhole(m, font, text, width))
                            << name << " " << int(style.ToBits()) << " \"" << text.toStdString() << "\" in " << width;
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_EQ(compared, 9 * 2 * alone.size() * alone.size());
}

// The width the documents' rows are fitted by adds a text of plain characters up from
// its words (each with the blanks before it) and a word of characters that stand alone
// from their own advances: it must be the width of the text measured whole exactly, for
// the documents' texts, every pair of the characters they write side by side and on
// either side of a blank (kerning pairs and ligatures included), blanks leading and
// trailing, in each family, style and size; a text of other characters is measured
// whole.
TEST(QtTextMeasurer, TextsAddedUpAreAsWideAsMeasuredWhole)
{
    TXLQtTextMeasurer m;
    const QString edges = QStringLiteral("AVTYLfirw.,-0147;:\"'(«»—№ЁГДЛТУЪЯбгдлрфъя=/");
    QStringList texts = {QString(),
                         QStringLiteral(" "),
                         QStringLiteral("103, пк3, 37,74м"),
                         QStringLiteral("Трещины в плите, Ш=0.3мм (ширина раскрытия)"),
                         QStringLiteral("  Мост ч/з р. Волга 1234, 5,67м путь 1  "),
                         QStringLiteral("20.06.25"),
                         QStringLiteral("4.25/3.75"),
                         QStringLiteral(" ПЧ-15 office fluffy affine fjord"),
                         QStringLiteral("Ведомость «балльных» оценок — 2024 г. № 12…"),
                         QStringLiteral("Табуляция\tвнутри слова и soft\u00ADhyphen, e\u0301 и ẞ")};
    for (const QChar a : edges)
        for (const QChar b : edges)
            texts << QStringLiteral("Ф%1 %2ф %1%2").arg(a, b);
    int compared = 0;
    for (const char* name : {"Arial", "Times New Roman", "Courier New"}) {
        for (const TFontStyles style : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}}) {
            for (const int size : {8, 11}) {
                TXLFont font;
                font.SetName(QString::fromLatin1(name));
                font.SetStyle(style);
                font.SetSize(size);
                for (const QString& text : texts) {
                    ASSERT_EQ(XLTextWidthPoints(m, font, text), m.TextWidthPoints(font, text))
                        << name << " " << int(style.ToBits()) << " " << size << " \"" << text.toStdString() << "\"";
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 18 * (10 + edges.size() * edges.size()));
}

TEST(QtTextMeasurer, SheetsUseTheDefaultMeasurerUnlessGivenOne)
{
    TXLSheet sheet;
    sheet.GetCell(0, 0)->SetAsString(QStringLiteral("Пролётное строение"));
    sheet.SetSize(0, 0, -1);
    const int width = sheet.GetSize(0, 0);
    EXPECT_GT(width, 60);
    TXLFont font;
    EXPECT_EQ(width, TXLQtTextMeasurer().TextExtent(font, QStringLiteral("Пролётное строение")).width() + 2);
}

}  // namespace

namespace {

TEST(QtTextMeasurer, DocumentThreadsBuildAndMeasureSheetsAtTheSameTime)
{
    TXLFont font;
    const int expected = TXLQtTextMeasurer().TextExtent(font, QStringLiteral("Ведомость 12")).width() + 2;
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            TXLSheet sheet;
            sheet.SetCount(1, 200);
            for (int r = 0; r < 200; ++r)
                sheet.GetCell(0, r)->SetAsString(QStringLiteral("Ведомость %1").arg(r % 20));
            sheet.SetSize(0, 0, -1);
            if (sheet.GetSize(0, 0) == expected)
                ++good;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 4);
}

// What one thread measured another finds remembered: a measure is the one its own font
// gives, whichever fonts the threads before it measured the same texts in. Qt's measures
// of the Liberation fonts made here, each thread with fonts of its own: the design advance
// at an em of 1000 pixels (no hinting), and the pixel advance and height at the font's
// own pixel size (full hinting), kerning off.
TEST(QtTextMeasurer, ThreadsFindTheMeasuresOfTheirOwnFonts)
{
    struct Case {
        const char* name;
        int size;
        TFontStyles style;
    };
    const Case cases[] = {{"Arial", 8, {}},
                          {"Arial", 8, {fsBold}},
                          {"Arial", 12, {}},
                          {"Arial", 8, {fsItalic}},
                          {"Times New Roman", 8, {}},
                          {"Courier New", 8, {}},
                          {"Arial", 10, {fsBold, fsItalic}}};
    const QStringList texts = {QStringLiteral("Мост через реку"), QStringLiteral("W"), QStringLiteral("1907"),
                               QStringLiteral("Path, км 12"), QStringLiteral("Пролётное строение № 2")};
    const auto fontOf = [](const Case& c) {
        TXLFont font;
        font.SetName(QString::fromLatin1(c.name));
        font.SetSize(c.size);
        font.SetStyle(c.style);
        return font;
    };
    const auto qtFont = [](const TXLFont& font, int pixels, QFont::HintingPreference hinting) {
        QFont f(TXLQtTextMeasurer::FamilyFor(font.GetName()));
        f.setPixelSize(pixels);
        f.setBold(font.IsBold());
        f.setItalic(font.IsItalic());
        f.setKerning(false);
        f.setHintingPreference(hinting);
        f.setStyleStrategy(QFont::PreferMatch);
        return f;
    };
    // Each thread measures every font in its own order, after the threads before it.
    for (int order = 0; order < 3; ++order) {
        std::thread([&] {
            TXLQtTextMeasurer m;
            for (int i = 0; i < int(std::size(cases)); ++i) {
                const Case& c = cases[order == 1 ? std::size(cases) - 1 - i : (i + order) % std::size(cases)];
                const TXLFont font = fontOf(c);
                ASSERT_LT(font.GetHeight(), 0);
                const QFontMetricsF design(qtFont(font, 1000, QFont::PreferNoHinting));
                const QFontMetrics pixels(qtFont(font, -font.GetHeight(), QFont::PreferFullHinting));
                const std::string what = std::string(c.name) + " " + std::to_string(c.size) + " " +
                                         std::to_string(c.style.ToBits()) + ", thread " + std::to_string(order);
                EXPECT_EQ(m.TextHeight(font, QString()), pixels.height()) << what;
                EXPECT_EQ(m.WrappedTextHeight(font, QStringLiteral("0"), 1 << 20), pixels.height() + pixels.leading())
                    << what;
                for (const QString& text : texts) {
                    EXPECT_DOUBLE_EQ(m.TextWidthPoints(font, text), design.horizontalAdvance(text) * c.size / 1000)
                        << what << " " << text.toStdString();
                    EXPECT_DOUBLE_EQ(XLTextWidthPoints(m, font, text), design.horizontalAdvance(text) * c.size / 1000)
                        << what << " " << text.toStdString();
                    EXPECT_EQ(m.TextExtent(font, text), QSize(pixels.horizontalAdvance(text), pixels.height()))
                        << what << " " << text.toStdString();
                }
            }
        }).join();
    }
}

}  // namespace
