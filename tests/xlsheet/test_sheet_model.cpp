// The sheet model: coordinates, sections, counts, sizes and merged areas.
#include <gtest/gtest.h>

#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsheet.h"

namespace {

// Section-local place of a cell.
struct Place {
    TXLSector sector;
    int col;
    int row;
};

// Col() and RowIndex() count from the first column and row of the cell's own section, so they are
// never the negative numbers that address headers on the sheet. GetSheetRect() is the call that
// gives sheet coordinates.
Place PlaceOf(const TXLCell* cell)
{
    return {cell->GetSection()->Sector(), cell->Col(), cell->RowIndex()};
}

TEST(SheetModel, NewSheetHasTheDefaultShape)
{
    TXLSheet sheet;
    EXPECT_EQ(sheet.ColCount(), 5);
    EXPECT_EQ(sheet.RowCount(), 5);
    EXPECT_EQ(sheet.TitleCols(), 1);
    EXPECT_EQ(sheet.TitleRows(), 1);
    EXPECT_EQ(sheet.GetDefSize(0), 60);
    EXPECT_EQ(sheet.GetDefSize(1), 15);
    // Starts at -1 because the single header column and row are sized through the same signed
    // index as the ordinary ones.
    for (int i = -1; i < 5; ++i) {
        EXPECT_EQ(sheet.GetSize(i, 0), 60) << i;
        EXPECT_EQ(sheet.GetSize(i, 1), 15) << i;
    }
    EXPECT_FALSE(sheet.Modified());
}

TEST(SheetModel, GetCellPlacesCellsInTheirSections)
{
    TXLSheet sheet;
    struct Case {
        // In a header section the local index is the sheet index plus the title count: with two
        // title columns, column -2 becomes 0 and column -1 becomes 1. Indexes from 0 up stay as
        // they are.
        int titleCols, col, row;
        TXLSector sector;
        int localCol, localRow;
    } cases[] = {
        {1, -1, -1, sTitle, 0, 0}, {1, 2, -1, sCols, 2, 0},  {2, -2, 0, sRows, 0, 0},
        {2, -1, 3, sRows, 1, 3},   {1, 4, 4, sClient, 4, 4}, {1, 7, 9, sClient, 7, 9},
    };
    for (const Case& c : cases) {
        // Has to come before GetCell: column -2 exists only while there are two title columns. One
        // sheet serves all cases, so the count goes from 1 to 2 and back.
        sheet.SetTitleCount(0, c.titleCols);
        TXLCell* cell = sheet.GetCell(c.col, c.row);
        const Place p = PlaceOf(cell);
        EXPECT_EQ(p.sector, c.sector) << c.col << "," << c.row;
        EXPECT_EQ(p.col, c.localCol) << c.col << "," << c.row;
        EXPECT_EQ(p.row, c.localRow) << c.col << "," << c.row;
        // Right and bottom are exclusive, so the cell at (-1,3) covers {-1,3,0,4}.
        const TXLRect r = cell->GetSheetRect();
        EXPECT_EQ(r, (TXLRect{c.col, c.row, c.col + 1, c.row + 1}));
        EXPECT_EQ(sheet.FindCell(c.col, c.row), cell);
        EXPECT_EQ(sheet.GetCell(c.col, c.row), cell) << "a second GetCell finds the same cell";
    }
}

TEST(SheetModel, CoordinatesOutsideTheHeadersAddressNothing)
{
    TXLSheet sheet;
    // With one header row and column, -1 is the lowest index. GetCell, which creates missing
    // cells, throws below it, while FindCell answers null.
    EXPECT_THROW(sheet.GetCell(-2, 0), EXLGridError);
    EXPECT_THROW(sheet.GetCell(0, -2), EXLGridError);
    EXPECT_EQ(sheet.FindCell(-2, -2), nullptr);
    EXPECT_EQ(sheet.FindCell(1, 1), nullptr);
    EXPECT_EQ(sheet.GetCellAsFloat(1, 1), 0.0);
    EXPECT_EQ(sheet.GetCellAsString(1, 1), QString());
    EXPECT_EQ(sheet.FindCell(1, 1), nullptr) << "reading by coordinates creates no cell";
}

TEST(SheetModel, SetWidthMergesAndOneCellUnmerges)
{
    TXLSheet sheet;
    // Both neighbours are filled first so that the merge has cells to discard; only the text of
    // the cell being widened survives.
    sheet.GetCell(2, 2)->SetAsString(QStringLiteral("gone"));
    sheet.GetCell(3, 2)->SetAsString(QStringLiteral("gone too"));
    TXLCell* cell = sheet.GetCell(1, 2);
    cell->SetAsString(QStringLiteral("kept"));
    cell->SetWidth(3);
    EXPECT_EQ(sheet.GetCell(2, 2), cell);
    EXPECT_EQ(sheet.GetCell(3, 2), cell);
    // Three cells were made and one is left, so a pointer to a covered cell must not be kept
    // across a merge.
    EXPECT_EQ(sheet.Section(sClient)->CellCount(), 1);
    EXPECT_EQ(cell->GetSheetRect(), (TXLRect{1, 2, 4, 3}));
    EXPECT_EQ(cell->GetWidth(), 3);
    EXPECT_EQ(cell->GetHeight(), 1);
    EXPECT_EQ(cell->GetAsString(), QStringLiteral("kept"));
    EXPECT_TRUE(cell->IsMerged());

    cell->SetWidth(1);
    EXPECT_FALSE(cell->IsMerged());
    EXPECT_TRUE(sheet.Section(sClient)->Unions().empty());
    // The place stands alone again, and GetCell makes a new cell for it.
    EXPECT_NE(sheet.GetCell(2, 2), cell);
}

TEST(SheetModel, MergingIsClippedToTheSection)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(3, 3);
    // Only two of the five columns remain from column 3, so the right edge is 5 and not 13; the
    // height is cut the same way.
    cell->SetWidth(10);
    cell->SetHeight(10);
    EXPECT_EQ(cell->GetSheetRect(), (TXLRect{3, 3, 5, 5}));
    TXLCell* outside = sheet.GetCell(8, 8);  // beyond the counts: stored, never merged
    outside->SetWidth(2);
    EXPECT_FALSE(outside->IsMerged());
}

TEST(SheetModel, SizesBeyondTheCountAreIgnored)
{
    TXLSheet sheet;
    // An index past the count is dropped without an exception, and reading it gives the default
    // width.
    sheet.SetSize(10, 0, 100);
    EXPECT_EQ(sheet.GetSize(10, 0), 60);
    sheet.SetSize(-1, 0, 30);
    EXPECT_EQ(sheet.GetSize(-1, 0), 30);
    EXPECT_EQ(sheet.GetSize(0, 0), 60);
    sheet.SetSize(2, 1, 40);
    EXPECT_EQ(sheet.GetSize(2, 1), 40);
    // A size out of range throws, unlike an index out of range, and the 40 stored before stays.
    EXPECT_THROW(sheet.SetSize(2, 1, -5), EXLGridError);
    EXPECT_THROW(sheet.SetSize(2, 1, TXLSheet::kMaxSize + 1), EXLGridError);
    EXPECT_EQ(sheet.GetSize(2, 1), 40);
}

TEST(SheetModel, SetCountTruncatesCellsAndMergedAreas)
{
    TXLSheet sheet;
    // Six columns let the later area (4,1)-(6,2) keep its full width; with the default five it
    // would be clipped to one column.
    sheet.SetCount(0, 6);
    for (int c = 0; c < 5; ++c)
        sheet.GetCell(c, 3)->SetAsString(QString::number(c));
    TXLCell* merged = sheet.GetCell(2, 0);
    merged->SetWidth(3);  // (2,0)-(5,1)
    TXLCell* late = sheet.GetCell(4, 1);
    late->SetWidth(2);  // starts beyond the new count
    sheet.SetSize(4, 0, 99);

    // The cut at column 3 treats the two areas differently: (2,0)-(5,1) begins before it and
    // shrinks to (2,0)-(3,1), still listed as an area though one place wide, while the one
    // beginning at column 4 goes entirely.
    sheet.SetCount(0, 3);
    EXPECT_EQ(sheet.ColCount(), 3);
    EXPECT_EQ(sheet.FindCell(3, 3), nullptr);
    EXPECT_EQ(sheet.FindCell(4, 3), nullptr);
    EXPECT_EQ(sheet.GetCellAsString(2, 3), QStringLiteral("2"));
    EXPECT_EQ(merged->GetSheetRect(), (TXLRect{2, 0, 3, 1}));
    EXPECT_EQ(sheet.Section(sClient)->Unions().size(), 1u);

    // Growing back makes column 4 addressable again, so a leftover width of 99 would show here.
    sheet.SetCount(0, 6);
    EXPECT_EQ(sheet.GetSize(4, 0), 60) << "sizes beyond a smaller count are dropped";
}

TEST(SheetModel, SetRowCountDestroysRowsAndHeaderCells)
{
    TXLSheet sheet;
    sheet.GetCell(0, 4)->SetAsString(QStringLiteral("x"));
    sheet.GetCell(-1, 4)->SetAsString(QStringLiteral("header"));
    sheet.GetCell(0, 1)->SetAsString(QStringLiteral("y"));
    // Rows are shared by the client and row header sections, so the cut must clear row 4 in both.
    sheet.SetCount(1, 2);
    EXPECT_EQ(sheet.FindCell(0, 4), nullptr);
    EXPECT_EQ(sheet.FindCell(-1, 4), nullptr);
    EXPECT_EQ(sheet.GetCellAsString(0, 1), QStringLiteral("y"));
    // A negative count is taken as 0, but one above the maximum throws.
    sheet.SetCount(1, -4);
    EXPECT_EQ(sheet.RowCount(), 0);
    EXPECT_THROW(sheet.SetCount(1, TXLSheet::kMaxCount + 1), EXLGridError);
}

TEST(SheetModel, NeighboursShareOneBorder)
{
    TXLSheet sheet;
    sheet.GetCell(0, 0)->SetBorder(sRight, MakeXLBorder(clBlack, 1));
    TXLBorder border;
    // This overload hands the border back through its second argument and returns a separate
    // value, so both are checked.
    EXPECT_EQ(sheet.GetCell(1, 0)->GetBorder(sLeft, border), 0x20000000);
    EXPECT_EQ(border, MakeXLBorder(clBlack, 1));
    sheet.GetCell(2, 2)->SetBorder(sBottom, MakeXLBorder(clRed, 2));
    EXPECT_EQ(sheet.GetCell(2, 3)->GetBorder(sTop), MakeXLBorder(clRed, 2));
}

TEST(SheetModel, ColourOfAMergedCellCoversTheArea)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(1, 1);
    // Merged before it is coloured, so SetColor itself has to reach all four places. Value takes
    // the row first, then the column.
    cell->SetWidth(2);
    cell->SetHeight(2);
    cell->SetColor(clYellow);
    TXLSection* client = sheet.Section(sClient);
    for (int c = 1; c < 3; ++c)
        for (int r = 1; r < 3; ++r)
            EXPECT_EQ(client->AttrLayer(4).Value(r, c), clYellow) << c << "," << r;
    // (3,3) lies just outside the exclusive corner of the area, and a place with no colour of its
    // own reads as the base style's.
    EXPECT_EQ(client->AttrLayer(4).Value(3, 3), sheet.GetBaseStyle(0)->Attrs()[xaColor]);
}

}  // namespace
