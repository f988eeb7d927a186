/*
 * Lays out the empty sheets that the score statements are then filled into. Both builders start
 * with prepare, which clears the sheet and sets its counts and default sizes, then set single
 * widths and heights, and then put texts, merges and frames cell by cell. PutScoreText is the
 * common way to write a text, and heading adds wrapping and a frame to it. Positions are fixed
 * numbers counted from 0, so moving a row or column here also means changing the constants in the
 * header that name the first data rows and the month columns.
 */
#include "documents/scores/score_sheets.h"

#include "documents/lists/list_sheets.h"
#include "documents/scores/score_texts.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlsheet.h"

namespace {

// Cleared, with its counts, default sizes, print settings and the font of the whole
// sheet.
void prepare(TXLSheet& sheet, int cols, int rows, int defWidth, int defHeight)
{
    sheet.ClearSections();
    sheet.Title = textOf(ScoreText::SheetTitle);
    // The axis comes first in these calls, 0 for columns and 1 for rows; SetSize takes the index
    // first and the axis second.
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.SetCount(0, cols);
    sheet.SetCount(1, rows);
    sheet.SetDefSize(0, defWidth);
    sheet.SetDefSize(1, defHeight);
    sheet.PrintGridLines = false;
    sheet.PrintLeftMargin = sheet.PrintTopMargin = sheet.PrintRightMargin = sheet.PrintBottomMargin = 0;
    for (int style : {0, 1})
        sheet.GetBaseStyle(style)->GetFont().SetName(QStringLiteral("Times New Roman"));
}

// Frames every cell of the area on all four sides.
void box(TXLSheet& sheet, int col, int row, int cols, int rows)
{
    for (int c = col; c < col + cols; ++c)
        for (int r = row; r < row + rows; ++r)
            BoxCell(*sheet.GetCell(c, r));
}

// A centred caption in size 8. The same cols and rows go to the merge and to the frame: 4 by 2
// from column 2, row 10 covers columns 2 to 5 of rows 10 and 11.
TXLCell* heading(TXLSheet& sheet, int col, int row, const QString& text, int cols = 1, int rows = 1)
{
    TXLCell* cell = PutScoreText(sheet, col, row, text, cols, rows, haCenter, vaCenter, 8, false);
    cell->SetWrapMode(wmWrapWords);
    box(sheet, col, row, cols, rows);
    return cell;
}

}  // namespace

TXLCell* PutScoreText(TXLSheet& sheet, int col, int row, const QString& text, int cols, int rows, THorzAlign align,
                      TVertAlign valign, int fontSize, bool bold)
{
    TXLCell* cell = sheet.GetCell(col, row);
    // A span of 1 is not written, and bold can only set the style, so a second call on the same
    // cell does not undo an earlier merge or bold font.
    if (cols > 1)
        cell->SetWidth(cols);
    if (rows > 1)
        cell->SetHeight(rows);
    cell->SetHorzAlign(align);
    cell->SetVertAlign(valign);
    TXLFont& font = cell->GetFont();
    if (fontSize > 0)
        font.SetSize(fontSize);
    if (bold)
        font.SetStyle(TFontStyles{fsBold});
    cell->SetValue(Variant(text));
    return cell;
}

// To be called after PutScoreText, which would set the alignment again.
void MarkSignatureLine(TXLCell& cell)
{
    cell.SetBorder(sTop, MakeXLBorder(clBlack, 1));
    cell.GetFont().SetSize(7);
    cell.SetHorzAlign(haCenter);
    cell.SetVertAlign(vaTop);
}

void BuildBallTemplate(TXLSheet& sheet, bool shortForm)
{
    prepare(sheet, 19, 14, 60, 32);
    // Columns 0 and 18 are narrow margins, column 1 holds the row number, 2 to 5 the place and 6
    // to 17 the twelve months.
    const int widths[19] = {6, 39, 40, 40, 40, 40, 71, 71, 71, 71, 71, 71, 71, 71, 71, 71, 71, 71, 5};
    for (int c = 0; c < 19; ++c)
        sheet.SetSize(c, 0, widths[c]);
    sheet.SetSize(-1, 0, 16);
    const int heights[14] = {17, 16, 16, 32, 17, 17, 17, 16, 16, 14, 16, 14, 16, 32};
    for (int r = 0; r < 14; ++r)
        sheet.SetSize(r, 1, shortForm && r >= 7 ? 32 : heights[r]);

    // The approval block.
    PutScoreText(sheet, 15, 0, textOf(ScoreText::Approve), 3, 1, haCenter, vaBottom, 10, true);
    PutScoreText(sheet, 14, 1, textOf(ScoreText::DistanceChief), 4, 1, haCenter, vaBottom, 9);
    PutScoreText(sheet, 14, 2, textOf(ScoreText::FullName), shortForm ? 4 : 1, 1, haCenter, vaTop, 7);
    // Blank texts, written for the merge and the font: columns 1 to 5 become one cell in each row.
    for (int r = 1; r <= 3; ++r)
        PutScoreText(sheet, 1, r, QString(), 5, 1, haLeft, vaCenter, 9);
    // The monthly averages and their signatures.
    heading(sheet, 1, 4, textOf(ScoreText::Month), 5);
    heading(sheet, 1, 5, textOf(ScoreText::KsKmCaption), 5);
    heading(sheet, 1, 6, textOf(ScoreText::Signature), 5);
    for (int m = 1; m <= 12; ++m) {
        heading(sheet, kBallMonthColumn + m, 4, MonthName(m));
        heading(sheet, kBallMonthColumn + m, 5, QString());
        heading(sheet, kBallMonthColumn + m, 6, QString());
    }
    if (shortForm)
        return;

    PutScoreText(sheet, 6, 7, textOf(ScoreText::SummaryTitle), 8, 1, haCenter, vaBottom, 11, true);
    PutScoreText(sheet, 5, 8, textOf(ScoreText::BrigadeLine), 5, 1, haRight, vaBottom, 10, true);
    TXLCell* brigade = PutScoreText(sheet, 10, 9, textOf(ScoreText::FullName), 4, 1, haCenter, vaTop, 7);
    brigade->SetBorder(sTop, MakeXLBorder(clBlack, 1));
    // The table header.
    heading(sheet, 1, 10, textOf(ScoreText::RowNumber), 1, 2);
    heading(sheet, 2, 10, textOf(ScoreText::PlaceHeading), 4, 2);
    heading(sheet, 6, 10, textOf(ScoreText::ReducedScores), 12);
    for (int m = 1; m <= 12; ++m)
        heading(sheet, kBallMonthColumn + m, 11, MonthName(m));
    heading(sheet, 1, 12, QStringLiteral("1"));
    heading(sheet, 2, 12, QStringLiteral("2"), 4);
    // Number 2 covers four columns, hence the shift of 3: number 3 is in column 6 and 14 in column
    // 17.
    for (int n = 3; n <= 14; ++n)
        heading(sheet, n + 3, 12, QString::number(n));
    // The first data row: the place over columns 2-5, each cell framed.
    for (int c = 1; c <= kBallLastColumn; ++c) {
        // These lie under the merge of column 2, which is 4 wide and ends at column 5.
        if (c >= 3 && c <= 5)
            continue;
        TXLCell* cell = sheet.GetCell(c, kBallFirstRow);
        if (c == 2)
            cell->SetWidth(4);
        cell->SetLayout(TXLLayout{c == 2 ? haLeft : haCenter, vaCenter, 0, wmWrapWords});
        cell->GetFont().SetSize(8);
        FrameCell(*cell);
    }
}

void BuildCurrentTemplate(TXLSheet& sheet, const CurrentListHeadings& headings)
{
    prepare(sheet, 12, 6, 60, 15);
    const int widths[12] = {5, 42, 83, 81, 97, 177, 155, 103, 65, 45, 40, 6};
    for (int c = 0; c < 12; ++c)
        sheet.SetSize(c, 0, widths[c]);
    const int heights[6] = {15, 21, 21, 17, 16, 15};
    for (int r = 0; r < 6; ++r)
        sheet.SetSize(r, 1, heights[r]);
    sheet.SetSize(-1, 1, 14);

    PutScoreText(sheet, 1, 1, headings.title, 10, 1, haCenter, vaCenter, 12, true);
    PutScoreText(sheet, 1, 2, textOf(ScoreText::DateWord), 10, 1, haCenter, vaCenter, 10);
    // In column order: column c takes titles[c - 1], so the two scores land in columns 9 and 10.
    const QString titles[10] = {textOf(ScoreText::RowNumber),
                                textOf(ScoreText::CardNumber),
                                headings.place,
                                textOf(ScoreText::Track),
                                textOf(ScoreText::StructureName),
                                textOf(ScoreText::Scheme),
                                textOf(ScoreText::YearBuilt),
                                textOf(ScoreText::Length),
                                headings.ks,
                                headings.km};
    for (int c = 1; c <= kListLastColumn; ++c) {
        heading(sheet, c, 3, titles[c - 1]);
        heading(sheet, c, 4, QString::number(c));
        TXLCell* cell = sheet.GetCell(c, kListFirstRow);
        // Right for the row number and the length, centred for the two scores, left for the rest.
        cell->SetLayout(TXLLayout{c == 1 || c == 8 ? haRight : c >= 9 ? haCenter : haLeft, vaTop, 0, wmWrapWords});
        cell->GetFont().SetSize(8);
        FrameCell(*cell);
    }
}
