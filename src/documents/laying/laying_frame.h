#pragma once
// TLayingDocModule: the frame of the laying and painting statements (guard devices,
// bridge timber, bridge decking, paint of steel spans and piers). A selection on exactly
// one track distance gives the detail sheet, one row per element under the names of
// stations and stages with one column per year of laying and a totals row; any other
// number of distances the summary sheet, one row per distance. The four statements are
// subclasses that bring their queries and fill the rows; the walks, the year columns,
// the row formats, the heading and the record are the frame's.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class TXLCell;

// A text of a template: its cell, the columns and rows it spans.
struct LayingHeader {
    int col;
    int row;
    const char* text;
    int cols = 1;
    int rows = 1;
};

// One sheet of a statement: its columns, title, headers, sizes and year columns.
struct LayingSheetLayout {
    const char* name;   // the sheet's component name
    int columns;        // client columns
    int titleCol;       // the title in row 0 from this column ...
    int titleLastCol;   // ... to this one
    const char* title;  // the statement's title
    std::vector<LayingHeader> headers;
    std::vector<int> widths;   // pixels, columns 0, 1, ...; the rest keep the default
    std::vector<int> heights;  // pixels, rows 0 to 4
    int firstYearCol;          // the year columns: the first ...
    int yearCount;             // ... and how many
};

// What a statement tells the frame.
struct LayingStatement {
    const char* docName;  // the record's name
    LayingSheetLayout detail;
    LayingSheetLayout summary;
    int firstRangeCol;            // the columns the detail rows are fitted and formatted over
    int lastRangeCol;             //
    std::vector<int> zeroCols;    // summary cells that start at 0 in every distance's row
    std::vector<int> creamCols;   // summary columns coloured light cream
    int summaryFirstTotal;        // the summary totals, from this column ...
    int summaryLastTotal;         // ... to this one
    bool summaryWithoutDistance;  // the summary is filled also when the selection has no distance
    bool storesVPageBreaks;       // the record gets the (empty) vertical page-break list
    int detailRowHeight = 0;      // the height of each new detail row (0: the row above's)
};

// The summary's sums of a statement: the rows of `table` of the selection's structures
// (joined to IPI0.I_ZUVO ZUVO) that meet `conditions`, summed into `columns` by the
// expressions `groupBy`, per distance. Every distance's are read at once, a row per
// distance and group, and handed out per distance.
struct LayingSumsSql {
    QString columns;
    QString table;
    QString conditions;
    QStringList groupBy;
    QStringList fields;  // the fields handed out, in this order
    // A group whose key is null comes first on every engine; otherwise where the
    // engine groups it (first on SQLite, last on PostgreSQL).
    bool nullsFirst = false;
};

// One field of a row of sums, as the row's own field gave it.
struct LayingSum {
    Variant value;
    int32_t asInteger = 0;
    double asFloat = 0;
};
using LayingSumRow = std::vector<LayingSum>;

// Builds a statement's template sheet: one title row and column, margins 0, no grid
// lines, default column width 60 and row height 15, Times New Roman; the title in row 0,
// the framed headers in rows 2 and 3 and one framed empty data row 4.
void BuildLayingTemplate(TXLSheet& sheet, const LayingSheetLayout& layout);

// The label of a distance in the summary: its name, or the 5 characters from "ПЧ-" on.
QString DistanceLabel(const QString& name);

class TLayingDocModule : public TDocumentModule {
public:
    void SetPageSetup(TDocRecordSet& docData) override;

    // The earliest year with a year column of its own (set by WriteYearHeader).
    int FirstYear = 0;
    // The selection has exactly one distance: the detail sheet.
    bool SingleDistance = false;

    TXLSheet DetailSheet;
    TXLSheet SummarySheet;

protected:
    TLayingDocModule(const DocumentContext& context, const LayingStatement& statement);

    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

    // ---- the statement's part -------------------------------------------------------
    // Its query texts after the selection is filled (each through PrepareSql).
    virtual void PrepareQueries() = 0;
    virtual void CloseQueries() = 0;
    // The distance query's text (PRED_ID, NAME, D_NAME, Num), not yet prepared.
    virtual QStringList DistanceSql() const;
    // The road heading into both sheets (the distance query open).
    virtual void WriteHeading();
    virtual void FillDetailSheet() = 0;
    // Before the distances of the summary (after the year labels).
    virtual void BeginSummary() { }
    // The figures of one distance into summary row Row.
    virtual void FillSummaryRow(const Variant& predId) = 0;
    // After the distances, before the totals row.
    virtual void EndSummary() { }
    // The value a summary total is written as.
    virtual double SummaryTotal(int col, double total) const;

    // ---- the frame's helpers --------------------------------------------------------
    // The year labels into row `row` from column `firstCol`: "До <Y - count + 2> г.", then
    // one label per year up to the document's year Y. Sets FirstYear.
    void WriteYearHeader(TXLSheet& sheet, int firstCol, int row, int count);
    // The year column of `year` (null: none known) among `count` columns from `firstCol`:
    // the first for every year up to FirstYear, -1 for a year after the document's.
    int YearColumn(int firstCol, int count, const Variant& year) const;
    // Adds `amount` to the number of cell (col, Row) of the sheet (an empty cell counts 0).
    void AddToCell(TXLSheet& sheet, int col, double amount);
    // Adds `amount` to the year column of `year` in row Row and to its total; a year
    // after the document's has no column and is left out. False when left out.
    bool AddToYear(TXLSheet& sheet, int firstCol, int count, const Variant& year, double amount);
    // The detail walk: totals zeroed, Row 4, Number 1, the year labels.
    void BeginDetailWalk();
    // A change of the station or stage name gives a heading row: the row in hand is
    // finished and the name written into it at `col`, spanning 5 columns.
    void DetailHeading(const QString& name, int col);
    // A new structure: true when `id` differs from the one in hand (and it is taken);
    // its number, card number and place then go into columns col, col + 1, col + 2.
    bool DetailStructure(int id, int col, const QString& card, const QString& place);
    // Row heights fitted to the texts of the row in hand over the statement's range;
    // the next row, formatted as the one above.
    void FinishDetailRow();
    void CopyDetailRowFormat();
    // The progress of k of `count` records (or distances) done.
    void WalkProgress(int k, int count);
    // The totals row of the detail sheet: "ИТОГО" at `col` spanning `span` columns, bold,
    // and the totals of columns first to last as numbers.
    void DetailTotals(int col, int span, int first, int last);
    void NextSummaryRow();
    void CopySummaryRowFormat();
    // A cell of the sheet in row Row.
    TXLCell* At(TXLSheet& sheet, int col);
    // The summary's sums (from PrepareQueries): their statement's text prepared.
    void PrepareDistanceSums(const LayingSumsSql& sums);
    // The rows of the sums of distance `predId` (none for a distance without any), in
    // the order of their groups.
    const std::vector<LayingSumRow>& DistanceSums(const Variant& predId) const;
    // Opens `sets` and the summary's sums (when prepared) after them, their statements
    // together (DataSet::openTogether): for the reads of BeginSummary.
    void OpenWithDistanceSums(std::vector<DataSet*> sets);

    const LayingStatement& Statement;
    Query QueryPRED;
    int Row = 4;
    int Number = 1;
    std::vector<double> Totals;  // one per column of the sheet in hand

private:
    void FillSummarySheet();
    // Every distance's sums read at once (or taken as OpenWithDistanceSums opened them),
    // by distance.
    void ReadEveryDistanceSums();

    Query QuerySums;  // the summary's sums of every distance, led by PRED_ID
    QStringList sumFields_;
    bool sumsPrepared_ = false;
    std::map<int, std::vector<LayingSumRow>> sumsOf_;

    int distances_ = 0;
    QString name_;       // the station or stage name in hand
    int structure_ = 0;  // the structure in hand
    bool anyStructure_ = false;
};
