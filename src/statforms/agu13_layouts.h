#pragma once
// The printed forms of the yearly statistics of the structures: the nine tables А to И
// of form AGU-4 table 13 (one table per sheet) and of form AGO-1 table 12 (the same
// table twice on a sheet: main and station tracks above, access tracks below). Each
// template carries the titles, the column headings, the row captions and the empty
// framed cells the builders fill; rows are addressed as on the AGU-4 sheet and the
// AGO-1 blocks are the same rows shifted by the block's offset.
#include <QString>

class TXLSheet;

// The shared place of one table on both forms.
struct Agu13TableInfo {
    const char* letter;    // "А" .. "И"
    const char* sheetKey;  // "A", "B", "V", "G", "D", "E", "J", "Z", "I"
    int upperOffset;       // AGO-1 row offset of the main and station tracks' block
    int lowerOffset;       // AGO-1 row offset of the access tracks' block
    int compileColumn;     // the "Составлено" date of the AGO-1 blocks
    int compileRow1;
    int compileRow2;
    int breakRow;  // the page break between the AGO-1 blocks
    bool portrait;
    int progressAgu4;  // progress before the table: AGU-4, AGO-1 upper and lower
    int progressUpper;
    int progressLower;
};

constexpr int kAgu13TableCount = 9;
// Index 0..8 for А..И.
const Agu13TableInfo& Agu13Table(int index);

// The template variants: the AGU-4 form of the AGU-13 module, the AGO-1 form of it, and
// the same two of the AGO-1 table-12 module (whose ballast-deck captions and first cell
// differ).
struct Agu13TemplateKind {
    bool ago1Sheet = false;    // the two-block AGO-1 sheet
    bool ago12Module = false;  // made for the AGO-1 table-12 module
};

// Builds the template of table `index` into an empty sheet.
void BuildAgu13Template(TXLSheet& sheet, int index, Agu13TemplateKind kind);

// The AGO-1 report cells of one block (report ids 21..38: 21 + 2 * index the upper
// block, 22 + 2 * index the lower), as the report-structure table lists them: the
// client column and row of each data cell.
struct Agu13ReportCell {
    int column;
    int row;
};
