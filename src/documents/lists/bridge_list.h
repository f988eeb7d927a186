#pragma once
// TBridgeListDataModule: the module of every structure list kind (list_kinds.h). Made
// from the context alone it builds "Ведомость мостов, опор и пролетных строений", the
// chosen railway bridges with their piers and spans.
//
// A structure takes as many sheet rows as it has element rows (piers or spans, whichever
// are more; one row when it has none): the structure's own columns on its first row, the
// element columns row by row. A section's name is written on its first structure only
// (again after a corridor's heading).
#include "documents/lists/list_kinds.h"
#include "documents/lists/list_module.h"

#include <initializer_list>
#include <map>
#include <unordered_map>

class TBridgeListDataModule : public TListDataModule {
public:
    explicit TBridgeListDataModule(const DocumentContext& context);
    TBridgeListDataModule(const DocumentContext& context, const ListKind& kind);
    ~TBridgeListDataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    // The columns a row frames and a heading spans.
    int GetColumnCount() const { return kind_.framedColumns(); }
    // The record's DocName (a railway list's after the railway's code).
    QString GetTitle() const;

    Query OPQuery;
    Query PSQuery;
    Query DefectQuery;  // the current defects the reasons describe
    Query DorQuery;     // railway lists: the railways
    TXLSheet TemplateSheet;

protected:
    // Selection lists: the template. Railway lists: the template and the corridors (none:
    // refused with a clear error), and the composite spans' session table declared.
    bool BeginBuild(const Variant& params) override;
    // One sheet over the selection, or one per railway that has corridors.
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    // The railways' query closed and the session table dropped.
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    // The build of one sheet over the current selection (or the current railway); the
    // query is closed and the selection removed whatever happens.
    void buildSheet(const Variant& params, TDocRecordSet& docData);
    void prepareSelection(const Variant& params);
    void openQueries();
    void removeForeignStructures();
    // Opens a query with the module's date (and a railway list's railway), its text
    // prepared for the selection; Indexed: the rows of each structure are then found
    // without a scan.
    void open(Query& query, QStringList sql, bool indexed);
    // Positions Query on the first row of structure iZuvo (false when it has none).
    bool locateStructure(Query& query, int iZuvo);
    void progress(int percent);

    void writeGroupHeading(int& row);
    // Writes the reasons column; the offset of the element columns.
    int writeReasons(int offset, int row, int iZuvo);
    // Writes the structure's element rows from Row on; the row after the last one.
    int writeElementRows(int offset, int row, int iZuvo);
    // Writes the rows of structure iZuvo of Query from Row on, its Fields into the columns
    // Col, Col + 1, ...; the row after the last one.
    int writeRowsOf(Query& query, int iZuvo, int row, int col, std::initializer_list<const char*> fields);
    int writeMaterialElements(int offset, int row, int iZuvo);
    void finishStructureRows(int firstRow, int lastRow);
    // Writes a field's value into a cell (numbers as numbers, texts as texts).
    void putField(int col, int row, const Field& field);
    // A new sheet row: the layout of the row above and a frame.
    void formatRow(int row);
    // The next row, added and framed while more structures follow.
    void nextRow(int& row);
    // Every row at least as high as its texts need.
    void fitRowHeights(int fromRow);

    // The text of DefectQuery's current defect (its element and place, its assessment
    // and its degrees), ended by ";\r\n"; DefectQuery is left on the next defect.
    QString displayDefectReason(int iZuvo, int iDef);
    // The text of a defect the classification names; empty when DefectQuery does not
    // describe it.
    QString describeDefect(int32_t iZuvo, const Variant& iDef);
    // Fills the selection with the railway's structures and classifies them, with the
    // reasons written as these lists write them.
    void classifyRailway();

    // Opens ListQuery: on PostgreSQL a kind with recordedRows reads a working table of the
    // selection's recorded structure versions, filled here and dropped once read.
    void openStructures();

    ListTemplate sheetTemplate() const;
    QString weakTable() const;

    const ListKind& kind_;
    QString lastSection_;
    std::unordered_map<const Query*, std::unordered_map<int, int>> firstRows_;

    // Railway lists: the railway being written, the corridors (by railway, by key) and
    // the last corridor written.
    struct Corridor {
        QString heading;
        QString route;
    };
    int dorKod_ = 0;
    QString dorName_;
    std::map<int, std::map<int, Corridor>> corridors_;
    bool haveKey_ = false;
    int corridorKey_ = 0;
    QString corridorHeading_;
};
