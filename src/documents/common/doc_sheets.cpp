#include "documents/common/doc_sheets.h"

#include "platform/format.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsection.h"
#include "xlsheet/xlsheet.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The width a reader of a workbook leaves free in a cell beside its text: LibreOffice's
// margin of a point on either side, and half a point for its rounding.
constexpr double kReaderCellMargins = 2.5;

// The font a cell shows, without making the cell a font of its own.
const TXLFont& shownFont(const TXLCell& cell)
{
    if (const TXLFont* own = cell.FontIfAny())
        return *own;
    TXLPersistent* source = cell.GetPropSource(prFont);
    return source ? source->GetFont() : cell.GetFont();
}

}  // namespace

// A text of one word takes one line at any width, as lines break only between words and
// a word wider than its line stays whole. Most cells of a statement are such (numbers,
// codes, years), and need no measuring of their width.
bool IsOneWordText(const QString& text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = text.at(i);
        if (c == u' ' || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}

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

// The lines LibreOffice adds to a wrapped text for its words wider than the cell: it
// breaks such a word between its letters, over as many lines as its width takes in the
// cell's (the line breaking here keeps every word whole).
int OverWideWordLines(TXLCell& cell, const QString& text)
{
    if (cell.GetLayout().WrapMode != wmWrapWords)
        return 0;
    TXLSheet* sheet = cell.GetSheet();
    const TXLRect r = cell.GetSheetRect();
    TXLFont font;
    font.Assign(shownFont(cell));
    if (font.IsBold() || font.IsItalic())
        font.SetSize(font.GetSize() + 1);
    IXLTextMeasurer& measurer = sheet->TextMeasurer();
    const double zero = measurer.TextWidthPoints(sheet->GetBaseStyle(0)->GetFont(), QStringLiteral("0"));
    double width = -kReaderCellMargins - cell.GetIndent() * 0.75;
    for (int i = r.Left; i < r.Right; ++i)
        width += XLColumnWidthPoints(sheet->GetSize(i, 0), zero);
    if (width <= 0)
        return 0;
    int extra = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("[ \\r\\n]+")), Qt::SkipEmptyParts)) {
        const double w = measurer.TextWidthPoints(font, word);
        if (w > width)
            extra += int(std::ceil(w / width)) - 1;
    }
    return extra;
}

void FitRowToTexts(TXLSheet& sheet, int row, int firstCol, int lastCol)
{
    if (row < 0 || row >= sheet.RowCount())
        return;
    int height = sheet.GetSize(row, 1);
    for (int c = std::max(firstCol, 0); c <= lastCol && c < sheet.ColCount(); ++c) {
        TXLCell* cell = sheet.FindCell(c, row);
        if (!cell)
            continue;
        const TXLRect r = cell->GetSheetRect();
        if (r.Left != c || r.Top != row || r.Bottom != row + 1)
            continue;
        const QString text = cell->GetDisplayText();
        if (!text.isEmpty())
            height =
                std::max(height, CalcCellTextHeight(*cell, text) +
                                     OverWideWordLines(*cell, text) * CalcCellTextHeight(*cell, QStringLiteral("0")));
    }
    if (height > sheet.GetSize(row, 1))
        sheet.SetSize(row, 1, height);
}

int CalcCellTextHeight(TXLCell& cell, const QString& text)
{
    if (text.isEmpty())
        return 0;
    TXLSheet* sheet = cell.GetSheet();
    const TXLRect r = cell.GetSheetRect();
    TXLFont font;
    font.Assign(shownFont(cell));
    if (font.IsBold() || font.IsItalic())
        font.SetSize(font.GetSize() + 1);
    IXLTextMeasurer& measurer = sheet->TextMeasurer();
    // The zero of the base font and the line height are remembered for the last font
    // when the engine's own measurer measures (a statement asks them for every cell).
    const bool remember = TXLQtTextMeasurer::Is(measurer);
    // The lines as the reader of the workbook breaks them: its columns are the widths the
    // workbook records (in zero digits of its font, not our pixels), its text area
    // leaves a margin of a point on either side (and half a point more here, for the
    // reader's rounding), and the indent is taken off.
    int lines = 1;
    if (!IsOneWordText(text)) {
        double width = -kReaderCellMargins - cell.GetIndent() * 0.75;
        thread_local TXLLastFontMeasure<double> zeros;
        const TXLFont& base = sheet->GetBaseStyle(0)->GetFont();
        const auto zeroOf = [&] { return measurer.TextWidthPoints(base, QStringLiteral("0")); };
        const double zero = remember ? zeros.Get(base, zeroOf) : zeroOf();
        for (int i = r.Left; i < r.Right; ++i)
            width += XLColumnWidthPoints(sheet->GetSize(i, 0), zero);
        lines = XLWrappedLineCount(measurer, font, text, width);
    }
    thread_local TXLLastFontMeasure<int> lineHeights;
    const auto lineHeightOf = [&] { return measurer.WrappedTextHeight(font, QStringLiteral("0"), 1 << 20); };
    const int lineHeight = remember ? lineHeights.Get(font, lineHeightOf) : lineHeightOf();
    return int(Round(lines * lineHeight * 1.1));
}
