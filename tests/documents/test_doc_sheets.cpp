// The sheet helpers of the document kinds: a sheet copied with its cells' classes,
// formatting, values, sizes and merged areas; the height of a cell's rows; the height a
// wrapped text needs in a cell.
#include "documents/common/doc_sheets.h"

#include "xlsheet/xlcell.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsheet.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers a fixed height and remembers what it was asked.
class RecordingMeasurer : public IXLTextMeasurer {
public:
    QSize TextExtent(const TXLFont&, const QString& text) override { return QSize(7 * int(text.size()), 14); }
    int WrappedTextHeight(const TXLFont& font, const QString& text, int width) override
    {
        points = font.GetSize();
        asked = text;
        askedWidth = width;
        return answer;
    }
    int answer = 20;
    int points = 0;
    int askedWidth = 0;
    QString asked;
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
        int measured;
        int points;
        int result;
    } cases[] = {
        {{}, 20, 10, 22},
        {{fsBold}, 20, 11, 22},
        {{fsItalic}, 25, 11, 28},
        {{fsUnderline}, 15, 10, 16},  // 16.5: halves to the even neighbour
    };
    for (const auto& c : cases) {
        cell->GetFont().SetStyle(c.style);
        measurer->answer = c.measured;
        EXPECT_EQ(CalcCellTextHeight(*cell, QStringLiteral("длинный текст")), c.result) << c.measured;
        EXPECT_EQ(measurer->points, c.points);
        EXPECT_EQ(measurer->askedWidth, 60 + 90 - 4);
        EXPECT_EQ(measurer->asked, QStringLiteral("длинный текст"));
    }
    EXPECT_EQ(cell->GetFont().GetSize(), 10);  // the cell's own font is left as it was
}
