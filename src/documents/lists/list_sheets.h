#pragma once
// The template sheets of the statement lists, made in code: title lines, a header of
// one or two rows (columns of a group share a heading over their own headers), a row of
// column numbers and the first data row, framed. And the few cell operations the lists
// repeat (a text with its alignment, font and span; a framed row).
#include "xlsheet/xltypes.h"

#include <QString>

#include <span>
#include <vector>

class TXLCell;
class TXLSection;
class TXLSheet;

struct ListColumn {
    const char* header;
    const char* group = nullptr;  // the heading over a run of columns with the same group
    int width = 60;
};

struct ListTitle {
    int col;
    int row;
    QString text;
    int span = 1;  // columns
    int fontSize = 10;
    bool bold = true;
    THorzAlign align = haCenter;
};

struct ListTemplate {
    int colCount = 16;  // client columns (column 0 and the columns after the last stay empty)
    int headerRow = 3;  // the header; its second row when some column has a group
    std::vector<ListTitle> titles;
    std::vector<ListColumn> columns;  // columns 1, 2, ...
};

// Clears the sheet and lays out the template: titles, headers, column numbers in the
// row after the header and one framed, empty data row after that.
void BuildListTemplate(TXLSheet& sheet, const ListTemplate& layout);
// The row of the column numbers and the first data row of a template.
int HeaderRowCount(const ListTemplate& layout);
int FirstDataRow(const ListTemplate& layout);

// A text cell: value, span, alignment, font size and bold style.
TXLCell* PutText(TXLSheet& sheet, int col, int row, const QString& text, int span = 1, THorzAlign align = haLeft,
                 int fontSize = 0, bool bold = false);
// A thin black line on the left, right and bottom side of the cell.
void FrameCell(TXLCell& cell);
// The layout and the frame of places at Bounds of Section that get no cell, written as
// each place's cell's own SetLayout and FrameCell would write them (Bounds may span
// several columns of one row: each gets the same layout and a frame of its own).
void FrameBounds(TXLSection& section, const TXLRect& bounds, const TXLLayout& layout);
// The layouts and the frames of a row of places, the first at First (a cell's bounds,
// one place): place i takes Layouts[i] and a frame, as each place's cell's own
// SetLayout and FrameCell would give them; Cells[i], where not null, is the cell at
// place i and takes them as its own. A run of places of one layout is written at once.
void FrameRow(TXLSection& section, const TXLRect& first, std::span<const TXLLayout> layouts,
              std::span<TXLCell* const> cells);
// What a new row takes of the row above besides the layouts and the frames: Spans, a
// cell under a merged cell spans as many columns (one cell for each cell above; else
// every column gets a cell); FontSizes, each cell the font size of the cell above.
struct AsAbove {
    bool spans = false;
    bool fontSizes = false;
};
// A new row's cells, columns 1 to LastColumn of Row, each laid out as the cell above it
// and framed (and what What asks), as each cell's own SetLayout, font size, FrameCell
// and SetWidth would give them.
void FrameRowAsAbove(TXLSheet& sheet, int row, int lastColumn, AsAbove what);
// A thin black line on every side.
void BoxCell(TXLCell& cell);
