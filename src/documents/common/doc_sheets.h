#pragma once
// Sheet helpers of the document kinds: copying a sheet or one cell's formatting to
// another sheet, and the heights a cell's rows and a wrapped text need (for rows that
// must grow to show a long text).
#include <QString>

class TXLCell;
class TXLSheet;

// Clears Dest's cells, gives it Source's column and row counts, then copies every client
// cell of Source (its class, formatting as CopyCellFormat copies it, and value) to the
// same place of Dest.
void CopySheet(TXLSheet& source, TXLSheet& dest);
// Copies, for one place, the layout (alignment, indent, wrapping), the four borders, the
// font's style and size, the column's width, the row's height and the merged extent of
// Source (a cell of one sheet) onto Dest (a cell of another).
void CopyCellFormat(TXLCell& source, TXLCell& dest);
// The sum of the heights of the rows the cell at (col, row) spans.
int GetCellSpanHeight(TXLSheet& sheet, int col, int row);
// The height Text needs when drawn word-wrapped into the cell as a reader of the exported
// workbook (LibreOffice) draws it: the lines it takes in the width the workbook gives the
// columns the cell spans (XLColumnWidthPoints) less the reader's cell margins and the
// indent, in the cell's font one point larger when bold or italic, each line the font's
// height; the lines' height times 1.1, rounded (0 for an empty text).
int CalcCellTextHeight(TXLCell& cell, const QString& text);
// Grows the row to the texts of its cells from firstCol to lastCol that lie in that row
// alone (CalcCellTextHeight of each); a cell merged over several rows is left as it is.
void FitRowToTexts(TXLSheet& sheet, int row, int firstCol, int lastCol);
// Whether a text is one word, whatever blanks stand before and after it, with no line
// break: CalcCellTextHeight gives it one line at any width, so every such text of one
// cell format is as tall as any other.
bool IsOneWordText(const QString& text);
