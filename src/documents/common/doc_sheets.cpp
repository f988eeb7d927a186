#include "documents/common/doc_sheets.h"

#include "platform/format.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsection.h"
#include "xlsheet/xlsheet.h"

#include <vector>

namespace {

// The font a cell shows, without making the cell a font of its own.
const TXLFont& shownFont(const TXLCell& cell)
{
    if (const TXLFont* own = cell.FontIfAny())
        return *own;
    TXLPersistent* source = cell.GetPropSource(prFont);
    return source ? source->GetFont() : cell.GetFont();
}

}  // namespace

void CopySheet(TXLSheet& source, TXLSheet& dest)
{
    dest.ClearSections();
    dest.SetCount(0, source.ColCount());
    dest.SetCount(1, source.RowCount());
    std::vector<TXLCell*> cells;
    source.Section(sClient)->ForEachCell([&](TXLCell* cell) { cells.push_back(cell); });
    for (TXLCell* cell : cells) {
        const TXLRect at = cell->GetSheetRect();
        // A cell covered by another's merged area is that area's; it is copied with it.
        if (source.FindCell(at.Left, at.Top) != cell)
            continue;
        TXLCell* copy = dest.CreateCell(cell->GetCellClass(), at.Left, at.Top);
        CopyCellFormat(*cell, *copy);
        copy->AssignProp(*cell, prValue);
    }
}

void CopyCellFormat(TXLCell& source, TXLCell& dest)
{
    TXLSheet* from = source.GetSheet();
    TXLSheet* to = dest.GetSheet();
    const TXLRect src = source.GetSheetRect();
    const TXLRect dst = dest.GetSheetRect();
    dest.SetLayout(source.GetLayout());
    for (TXLSide side : {sLeft, sTop, sRight, sBottom})
        dest.SetBorder(side, source.GetBorder(side));
    TXLFont& font = dest.GetFont();
    font.SetStyle(shownFont(source).GetStyle());
    font.SetSize(shownFont(source).GetSize());
    to->SetSize(dst.Left, 0, from->GetSize(src.Left, 0));
    to->SetSize(dst.Top, 1, from->GetSize(src.Top, 1));
    dest.SetWidth(src.Width());
    dest.SetHeight(src.Height());
}

int GetCellSpanHeight(TXLSheet& sheet, int col, int row)
{
    const TXLCell* cell = sheet.FindCell(col, row);
    const TXLRect r = cell ? cell->GetSheetRect() : TXLRect{col, row, col + 1, row + 1};
    int height = 0;
    for (int i = r.Top; i < r.Bottom; ++i)
        height += sheet.GetSize(i, 1);
    return height;
}

int CalcCellTextHeight(TXLCell& cell, const QString& text)
{
    TXLSheet* sheet = cell.GetSheet();
    const TXLRect r = cell.GetSheetRect();
    TXLFont font;
    font.Assign(shownFont(cell));
    if (font.IsBold() || font.IsItalic())
        font.SetSize(font.GetSize() + 1);
    int width = 0;
    for (int i = r.Left; i < r.Right; ++i)
        width += sheet->GetSize(i, 0);
    width -= cell.GetIndent();
    const int height = sheet->TextMeasurer().WrappedTextHeight(font, text, width);
    return int(Round(height * 1.1));
}
