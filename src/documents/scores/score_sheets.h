#pragma once
// The template sheets of the score statements, laid out in code cell by cell: the
// monthly statement's approval block, averages row and table header (full form), the
// same without a table (short form), and the current statements' list header. And the
// cell operations their builds repeat.
#include "xlsheet/xltypes.h"

#include <QString>

class TXLCell;
class TXLSheet;

// The monthly statements' first data row and last column of the table (the columns
// 1..17 are framed; months are columns 6..17).
constexpr int kBallFirstRow = 13;
constexpr int kBallLastColumn = 17;
constexpr int kBallMonthColumn = 5;  // month m is column m + 5
// The current statements' first data row and last column.
constexpr int kListFirstRow = 5;
constexpr int kListLastColumn = 10;

// The monthly statement: 19 columns, 14 rows. The short form keeps the approval block
// and the averages row; its rows 7-13 are empty and 32 pixels high.
void BuildBallTemplate(TXLSheet& sheet, bool shortForm);

struct CurrentListHeadings {
    QString title;   // row 1
    QString place;   // column 3
    QString ks, km;  // columns 9 and 10
};
// The current statements' list: 12 columns, 6 rows.
void BuildCurrentTemplate(TXLSheet& sheet, const CurrentListHeadings& headings);

// A text merged over `cols` columns and `rows` rows, with its alignment, font size
// (0 keeps the sheet's) and weight.
TXLCell* PutScoreText(TXLSheet& sheet, int col, int row, const QString& text, int cols = 1, int rows = 1,
                      THorzAlign align = haLeft, TVertAlign valign = vaCenter, int fontSize = 0, bool bold = false);
// A signature caption: the top border black, width 1, font size 7, centred, top.
void MarkSignatureLine(TXLCell& cell);

// The group headings over a statement's structure rows: railway (font size 10),
// distance (9) and section (8). Each level is written when it changes, and a change
// writes every level below it again.
struct ScoreGroupHeadings {
    QString railway, distance, section;

    template <typename Write> void update(const QString& r, const QString& d, const QString& s, Write write)
    {
        if (r != railway) {
            write(r, 10);
            railway = r;
            distance.clear();
            section.clear();
        }
        if (d != distance) {
            write(d, 9);
            distance = d;
            section.clear();
        }
        if (s != section) {
            write(s, 8);
            section = s;
        }
    }
};
