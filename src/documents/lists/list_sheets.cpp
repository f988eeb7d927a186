#include "documents/lists/list_sheets.h"

#include "xlsheet/xlcell.h"
#include "xlsheet/xlsection.h"
#include "xlsheet/xlsheet.h"

#include <algorithm>
#include <vector>

namespace {

// The sides a framed cell has a line on (FrameBounds writes the same).
constexpr TXLSide kFrameSides[] = {sLeft, sRight, sBottom};

bool hasGroups(const ListTemplate& layout)
{
    for (const ListColumn& c : layout.columns)
        if (c.group)
            return true;
    return false;
}

void setFont(TXLCell& cell, int size, bool bold)
{
    TXLFont& font = cell.GetFont();
    if (size > 0)
        font.SetSize(size);
    TFontStyles style = font.GetStyle();
    if (bold)
        style.Include(fsBold);
    font.SetStyle(style);
}

}  // namespace

int HeaderRowCount(const ListTemplate& layout)
{
    return hasGroups(layout) ? 2 : 1;
}

int FirstDataRow(const ListTemplate& layout)
{
    return layout.headerRow + HeaderRowCount(layout) + 1;
}

TXLCell* PutText(TXLSheet& sheet, int col, int row, const QString& text, int span, THorzAlign align, int fontSize,
                 bool bold)
{
    TXLCell* cell = sheet.GetCell(col, row);
    // Aligned before it is widened: the merged area then takes the cell's layout once,
    // instead of being made uniform again when its layout changes.
    cell->SetHorzAlign(align);
    if (span > 1)
        cell->SetWidth(span);
    setFont(*cell, fontSize, bold);
    cell->SetValue(Variant(text));
    return cell;
}

void FrameCell(TXLCell& cell)
{
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    for (TXLSide side : kFrameSides)
        cell.SetBorder(side, line);
}

void FrameBounds(TXLSection& section, const TXLRect& bounds, const TXLLayout& layout)
{
    const int32_t line = PackXLBorder(MakeXLBorder(clBlack, 1));
    const std::pair<int, int32_t> attrs[] = {{xaLayout, PackXLLayout(layout)},
                                             {sLeft, line},
                                             {sRight, line},
                                             {sBottom, line},
                                             // The lines between the places of a row of
                                             // them, each place's right and left side.
                                             {xaVInside, line}};
    section.SetCellAttrs(bounds, std::span(attrs).first(bounds.Width() > 1 ? 5 : 4));
}

void FrameRow(TXLSection& section, const TXLRect& first, std::span<const TXLLayout> layouts,
              std::span<TXLCell* const> cells)
{
    const int n = int(layouts.size());
    for (int i = 0; i < n;) {
        int end = i + 1;
        while (end < n && PackXLLayout(layouts[size_t(end)]) == PackXLLayout(layouts[size_t(i)]))
            ++end;
        FrameBounds(section, TXLRect{first.Left + i, first.Top, first.Left + end, first.Bottom}, layouts[size_t(i)]);
        i = end;
    }
    // What the cells' own setters would have noted after writing them.
    for (TXLCell* cell : cells) {
        if (!cell)
            continue;
        cell->Changed(prLayout);
        cell->Changed(prBorder);
    }
}

void FrameRowAsAbove(TXLSheet& sheet, int row, int lastColumn, AsAbove what)
{
    // The cells of the row, one for each cell above (or column), with the layouts of
    // the cells above and the widths they take.
    std::vector<TXLCell*> cells;
    std::vector<TXLLayout> layouts;
    std::vector<int> widths;
    // A cell that is not a place of its own yet (one column, one row, not merged: a cell
    // of a row made before, under a merged cell reaching into it) takes its attributes
    // through its setters, one by one, as before.
    bool fresh = true;
    for (int c = 1; c <= lastColumn;) {
        TXLCell* above = sheet.GetCell(c, row - 1);
        const int width = what.spans ? std::max(1, above->GetSheetRect().Right - c) : 1;
        TXLCell* cell = sheet.GetCell(c, row);
        if (what.fontSizes)
            cell->GetFont().SetSize(above->GetFont().GetSize());
        const TXLRect at = cell->GetSheetRect();
        fresh = fresh && !cell->IsMerged() && at.Left == c && at.Top == row && at.Width() == 1 && at.Height() == 1;
        cells.push_back(cell);
        layouts.push_back(above->GetLayout());
        widths.push_back(width);
        c += width;
    }
    const size_t n = cells.size();
    if (!fresh) {
        for (size_t i = 0; i < n; ++i) {
            cells[i]->SetLayout(layouts[i]);
            FrameCell(*cells[i]);
            if (widths[i] > 1)
                cells[i]->SetWidth(widths[i]);
        }
        return;
    }
    // Each stretch of places side by side (a merged cell ends one: the next cell stands
    // past its area) is framed as a row of places.
    TXLSection& section = *cells.front()->GetSection();
    for (size_t i = 0; i < n;) {
        size_t end = i + 1;
        while (end < n && widths[end - 1] == 1)
            ++end;
        FrameRow(section, cells[i]->GetBounds(), std::span<const TXLLayout>(layouts).subspan(i, end - i),
                 std::span<TXLCell* const>(cells).subspan(i, end - i));
        i = end;
    }
    // The merged cells last: each makes its area uniform as it would have after its
    // frame (the places to its right hold nothing of its area).
    for (size_t i = 0; i < n; ++i)
        if (widths[i] > 1)
            cells[i]->SetWidth(widths[i]);
}

void BoxCell(TXLCell& cell)
{
    FrameCell(cell);
    cell.SetBorder(sTop, MakeXLBorder(clBlack, 1));
}

void BuildListTemplate(TXLSheet& sheet, const ListTemplate& layout)
{
    const int headerRows = HeaderRowCount(layout);
    const int numbers = layout.headerRow + headerRows;
    const int data = numbers + 1;
    const int top = layout.headerRow;
    sheet.ClearSections();
    sheet.SetCount(0, layout.colCount);
    sheet.SetCount(1, data + 1);
    for (int i = 0; i < int(layout.columns.size()); ++i)
        sheet.SetSize(i + 1, 0, layout.columns[size_t(i)].width);
    sheet.SetSize(top, 1, headerRows == 2 ? 20 : 45);
    if (headerRows == 2)
        sheet.SetSize(top + 1, 1, 45);
    for (const ListTitle& t : layout.titles)
        PutText(sheet, t.col, t.row, t.text, t.span, t.align, t.fontSize, t.bold);

    auto header = [&](int col, int row, const char* text, int span, int height) {
        TXLCell* cell = sheet.GetCell(col, row);
        cell->SetWidth(span);
        cell->SetHeight(height);
        cell->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
        setFont(*cell, 8, true);
        cell->SetValue(Variant(QString::fromUtf8(text)));
        for (int c = col; c < col + span; ++c)
            for (int r = row; r < row + height; ++r)
                BoxCell(*sheet.GetCell(c, r));
    };
    const int n = int(layout.columns.size());
    for (int i = 0; i < n;) {
        const ListColumn& c = layout.columns[size_t(i)];
        if (!c.group) {
            header(i + 1, top, c.header, 1, headerRows);
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < n && layout.columns[size_t(i + run)].group &&
               QByteArray(layout.columns[size_t(i + run)].group) == QByteArray(c.group))
            ++run;
        header(i + 1, top, c.group, run, 1);
        for (int k = 0; k < run; ++k)
            header(i + 1 + k, top + 1, layout.columns[size_t(i + k)].header, 1, 1);
        i += run;
    }
    for (int i = 1; i <= n; ++i) {
        TXLCell* num = sheet.GetCell(i, numbers);
        num->SetHorzAlign(haCenter);
        setFont(*num, 8, false);
        num->SetValue(Variant(QString::number(i)));
        BoxCell(*num);
        TXLCell* cell = sheet.GetCell(i, data);
        cell->SetLayout(TXLLayout{i == 1 ? haRight : haLeft, vaTop, 0, wmWrapWords});
        setFont(*cell, 8, false);
        FrameCell(*cell);
    }
}
