// The lists' row helpers: a new row laid out and framed at once (FrameRow,
// FrameRowAsAbove) stores as the same row made cell by cell through the cells' own
// setters, byte for byte, merged cells and the cells of rows made before included.
#include "documents/lists/list_sheets.h"

#include "xlsheet/xlcell.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlsheet.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

constexpr int kColumns = 9;

// A template row 1 of nine cells: layouts that change now and then (runs of one layout
// and lone ones), font sizes, and the merged cells Spans gives (column, width).
void buildAbove(TXLSheet& sheet, const std::vector<std::array<int, 2>>& spans, int aboveHeight)
{
    sheet.SetCount(0, kColumns + 2);
    sheet.SetCount(1, 4);
    for (int c = 1; c <= kColumns; ++c) {
        TXLCell* cell = sheet.GetCell(c, 1);
        cell->SetLayout(TXLLayout{c == 1 ? haRight : c >= 7 ? haCenter : haLeft, vaTop, 0, wmWrapWords});
        cell->GetFont().SetSize(c % 3 == 0 ? 9 : 8);
        FrameCell(*cell);
    }
    for (const auto& [col, width] : spans)
        sheet.GetCell(col, 1)->SetWidth(width);
    if (aboveHeight > 1)
        sheet.GetCell(1, 1)->SetHeight(aboveHeight);
}

// The row below made as the documents made it before: cell by cell, each through its
// setters, the merged ones widened after their frame.
void asAboveCellByCell(TXLSheet& sheet, int row, AsAbove what)
{
    for (int c = 1; c <= kColumns;) {
        TXLCell* above = sheet.GetCell(c, row - 1);
        const int width = what.spans ? std::max(1, above->GetSheetRect().Right - c) : 1;
        TXLCell* cell = sheet.GetCell(c, row);
        cell->SetLayout(above->GetLayout());
        if (what.fontSizes)
            cell->GetFont().SetSize(above->GetFont().GetSize());
        FrameCell(*cell);
        if (width > 1)
            cell->SetWidth(width);
        c += width;
    }
}

QByteArray stored(const std::function<void(TXLSheet&)>& make)
{
    TXLSheet sheet;
    make(sheet);
    return XLSaveSheet(sheet);
}

TEST(ListSheets, ARowFramedAsAboveStoresAsTheRowMadeCellByCell)
{
    struct Case {
        const char* name;
        std::vector<std::array<int, 2>> spans;
        int aboveHeight;  // a first cell reaching into the new row: its cells are not new
    };
    const Case cases[] = {
        {"no merged cells", {}, 1},
        {"merged cells inside runs and at the row's end", {{2, 3}, {8, 2}}, 1},
        {"a merged cell from the first column", {{1, 4}}, 1},
        {"a cell above reaching into the row", {{4, 2}}, 2},
    };
    // As the monthly score statement, the current one and the bridge lists ask.
    const AsAbove asks[] = {{.spans = true, .fontSizes = true}, {.fontSizes = true}, {}};
    for (const Case& c : cases) {
        for (const AsAbove& what : asks) {
            const QByteArray expected = stored([&](TXLSheet& s) {
                buildAbove(s, c.spans, c.aboveHeight);
                asAboveCellByCell(s, 2, what);
            });
            const QByteArray got = stored([&](TXLSheet& s) {
                buildAbove(s, c.spans, c.aboveHeight);
                FrameRowAsAbove(s, 2, kColumns, what);
            });
            EXPECT_EQ(got.toHex(), expected.toHex())
                << c.name << (what.spans ? ", spans" : "") << (what.fontSizes ? ", font sizes" : "");
        }
    }
}

TEST(ListSheets, ARowOfPlacesFramedAtOnceStoresAsItsCellsFramedOneByOne)
{
    // Layouts of the places: runs of one layout, a lone one between them.
    std::array<TXLLayout, kColumns> layouts{};
    for (int i = 0; i < kColumns; ++i)
        layouts[size_t(i)] = TXLLayout{i == 0 ? haRight : i == 4 ? haCenter : haLeft, vaTop, 0, wmWrapWords};
    // Cells at every place, or at the first place only (a heading's row).
    for (bool allCells : {true, false}) {
        const QByteArray expected = stored([&](TXLSheet& s) {
            s.SetCount(0, kColumns + 2);
            s.SetCount(1, 3);
            for (int c = 1; c <= kColumns; ++c) {
                if (c > 1 && !allCells)
                    continue;
                TXLCell* cell = s.GetCell(c, 1);
                cell->SetLayout(layouts[size_t(c - 1)]);
                FrameCell(*cell);
            }
            if (!allCells) {
                TXLCell* first = s.GetCell(1, 1);
                const TXLRect at = first->GetBounds();
                for (int c = 2; c <= kColumns; ++c)
                    FrameBounds(*first->GetSection(), TXLRect{at.Left + c - 1, at.Top, at.Left + c, at.Bottom},
                                layouts[size_t(c - 1)]);
            }
        });
        const QByteArray got = stored([&](TXLSheet& s) {
            s.SetCount(0, kColumns + 2);
            s.SetCount(1, 3);
            std::array<TXLCell*, kColumns> cells{};
            for (int c = 1; c <= (allCells ? kColumns : 1); ++c)
                cells[size_t(c - 1)] = s.GetCell(c, 1);
            FrameRow(*cells[0]->GetSection(), cells[0]->GetBounds(), layouts, cells);
        });
        EXPECT_EQ(got.toHex(), expected.toHex()) << (allCells ? "every place a cell" : "the first place a cell");
    }
}

}  // namespace
