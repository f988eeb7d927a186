#include "documents/common/doc_sheets.h"

#include "platform/format.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsection.h"
#include "xlsheet/xlsheet.h"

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

namespace {

// LibreOffice lays a cell's text out in whole pixels of the screen (96 per inch) when it
// fits a row: the advances of the letters and the margins are rounded up, and a line
// that the design advances fit in the width breaks there (the more letters, the more it
// lacks). The rows fitted by FitRowToTexts leave this much more of the width free, and
// take this share of what is left.
constexpr double kReaderPixelRounding = 4.0;
constexpr double kReaderPixelShare = 0.88;

// The width of the cell's text area as the reader of the workbook lays it out, less
// `extra` points.
double ReaderTextWidth(TXLCell& cell, IXLTextMeasurer& measurer, double extra)
{
    TXLSheet* sheet = cell.GetSheet();
    const TXLRect r = cell.GetSheetRect();
    const double zero = measurer.TextWidthPoints(sheet->GetBaseStyle(0)->GetFont(), QStringLiteral("0"));
    double width = -kReaderCellMargins - extra - cell.GetIndent() * 0.75;
    for (int i = r.Left; i < r.Right; ++i)
        width += XLColumnWidthPoints(sheet->GetSize(i, 0), zero);
    return width;
}

// The paragraphs of a text: its parts between line breaks ("\r\n", "\r" or "\n"), empty
// ones kept (a break at the end opens an empty last one). Split by hand: a regular
// expression made for each text is compiled again each time, and the laying statements
// have a break in every row.
QStringList paragraphsOf(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        out << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    out << text.mid(start);
    return out;
}

}  // namespace

void FitRowToTexts(TXLSheet& sheet, int row, int firstCol, int lastCol)
{
    if (row < 0 || row >= sheet.RowCount())
        return;
    int height = sheet.GetSize(row, 1);
    IXLTextMeasurer& measurer = sheet.TextMeasurer();
    for (int c = std::max(firstCol, 0); c <= lastCol && c < sheet.ColCount(); ++c) {
        TXLCell* cell = sheet.FindCell(c, row);
        if (!cell)
            continue;
        const TXLRect r = cell->GetSheetRect();
        if (r.Left != c || r.Top != row || r.Bottom != row + 1)
            continue;
        const QString text = cell->GetDisplayText();
        if (text.isEmpty())
            continue;
        // Every cell as wrapped: the workbook's cells wrap their texts in the reader.
        const int oneLine = CalcCellTextHeight(*cell, QStringLiteral("0"));
        TXLFont font;
        font.Assign(shownFont(*cell));
        if (font.IsBold() || font.IsItalic())
            font.SetSize(font.GetSize() + 1);
        const double width = ReaderTextWidth(*cell, measurer, kReaderPixelRounding) * kReaderPixelShare;
        int lines = 0;
        const bool oneParagraph = !text.contains(u'\n') && !text.contains(u'\r');
        for (const QString& paragraph : oneParagraph ? QStringList{text} : paragraphsOf(text)) {
            // Most texts of a sheet (numbers, codes, short names) fit their line whole.
            if (width > 0 && XLTextWidthPoints(measurer, font, paragraph) <= width) {
                ++lines;
                continue;
            }
            lines += width > 0 ? XLWrappedLineCount(measurer, font, paragraph, width) : 1;
            // A word wider than the cell: LibreOffice breaks it between its letters, over
            // as many lines as its width takes (the line breaking here keeps it whole).
            const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
            for (const QString& word : words) {
                const double w = XLTextWidthPoints(measurer, font, word);
                if (width > 0 && w > width)
                    lines += int(std::ceil(w / width)) - 1;
            }
            // Blanks before the first word and after the last stay with it there: when
            // they do not fit beside it, they take a line of their own.
            if (!words.isEmpty() && width > 0) {
                const qsizetype first = paragraph.indexOf(words.front());
                const qsizetype last = paragraph.lastIndexOf(words.back()) + words.back().size();
                if (first > 0 && XLTextWidthPoints(measurer, font, paragraph.left(first) + words.front()) > width)
                    ++lines;
                if (last < paragraph.size() &&
                    XLTextWidthPoints(measurer, font, words.back() + paragraph.mid(last)) > width)
                    ++lines;
            }
        }
        height = std::max(height, std::max(lines, 1) * oneLine);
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
