#pragma once
// TBridgeListDataModule: the statement "Ведомость мостов, опор и пролетных строений" of
// the chosen railway bridges with their piers and spans, and the template of the other
// structure lists. Its build is a fixed sequence of virtual steps; a list kind overrides
// the steps in which it differs (which structures it keeps, its columns, the element
// rows of a structure, headings, its queries).
//
// A structure takes as many sheet rows as it has piers or spans, whichever are more
// (one row when it has none): the structure's own columns on its first row, the pier
// and span columns row by row. A section's name is written on its first structure only.
#include "documents/lists/list_module.h"
#include "documents/lists/list_sheets.h"

#include <unordered_map>

// The metal weight (Q_MET) and the concrete volume (Q_GB) of material rows V: metal
// is codes 10, 120, 130 and 170; concrete everything but metal, stone facing (110).
QString MetalAndConcreteSums();

class TBridgeListDataModule : public TListDataModule {
public:
    explicit TBridgeListDataModule(const DocumentContext& context);
    ~TBridgeListDataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    // ---- the steps of the build ---------------------------------------------------
    // Removes from the selection the structures that are not of the list's kind.
    virtual void RemoveForeignStructures();
    virtual int GetColumnCount() const { return 14; }
    // Column 3 holds the structure's kind (else the columns after it move left by one).
    virtual bool HasKindColumn() const { return true; }
    // The record's DocName.
    virtual QString GetTitle() const;
    virtual bool ReportsProgress() const { return true; }
    // Writes the kind's own columns of a structure row; the column offset of the
    // element rows.
    virtual int WriteExtraColumns(int offset, int row, const Variant& hIZuvo, int iZuvo);
    // Writes the structure's piers and spans from Row on; the row after the last one.
    virtual int WriteElementRows(int offset, int row, const Variant& hIZuvo, int iZuvo);
    virtual void FinishStructureRows(int firstRow, int lastRow);
    // A new sheet row: the layout of the row above and a frame.
    virtual void FormatRow(int row);
    // The next row, added and framed while more structures follow.
    virtual void NextRow(int& row);
    // Every row at least as high as its texts need.
    virtual void FitRowHeights(int fromRow);
    // Headings before a structure row.
    virtual void WriteGroupHeading(int& row);
    virtual void PrepareSelection(const Variant& params);
    virtual void OpenQueries();

    Query OPQuery;
    Query PSQuery;

protected:
    // The template sheet of the kind.
    virtual ListTemplate SheetTemplate() const;
    // The query texts of the kind.
    virtual QStringList ListSql() const;
    virtual QStringList SupportSql() const;
    virtual QStringList SpanSql() const;
    // The structure table whose rows the kind keeps in the selection.
    virtual const char* KindTable() const { return "IPI0.I_GDP"; }
    // Removes the selection's structures that have no current row in Table.
    void KeepStructuresOf(const char* table);
    // Positions Query on the first row of structure iZuvo (false when it has none).
    bool LocateStructure(Query& query, int iZuvo);
    // Opens a query with the module's date, its text prepared for the selection; the
    // rows of each structure are then found without a scan.
    void OpenIndexed(Query& query, QStringList sql, const SqlParams& params = {});
    // Writes a field's value into a cell (numbers as numbers, texts as texts).
    void PutField(int col, int row, const Field& field);
    // The element part of the culvert lists: a structure's whole metal weight and
    // concrete volume (the support query's Q_MET and Q_GB per structure of the
    // selection), no span query, and one "сооружение" row with the two figures.
    static QStringList StructureTotalsSql();
    static QStringList NoSpansSql();
    int WriteStructureTotalsRow(int offset, int row, int iZuvo);
    // The template, then one sheet over the selection (BuildSheet, which cleans up after
    // itself); nothing left to finish.
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;
    // The build of the template over the current selection (or the current railway).
    bool BuildSheet(const Variant& params, TDocRecordSet& docData);

    QString lastSection_;

private:
    std::unordered_map<const Query*, std::unordered_map<int, int>> firstRows_;
};

// The road overpasses: their supports and spans, no kind column.
class TABridgeListDataModule : public TBridgeListDataModule {
public:
    using TBridgeListDataModule::TBridgeListDataModule;
    int GetColumnCount() const override { return 13; }
    bool HasKindColumn() const override { return false; }
    QString GetTitle() const override;

protected:
    ListTemplate SheetTemplate() const override;
    QStringList SupportSql() const override;
    QStringList SpanSql() const override;
    const char* KindTable() const override { return "IPI0.I_ADP"; }
};

// The pedestrian bridges.
class TPBridgeListDataModule : public TABridgeListDataModule {
public:
    using TABridgeListDataModule::TABridgeListDataModule;
    QString GetTitle() const override;

protected:
    ListTemplate SheetTemplate() const override;
    QStringList SupportSql() const override;
    QStringList SpanSql() const override;
    const char* KindTable() const override { return "IPI0.I_PEM"; }
};

// The columns 1 to 9 of the bridge lists, with or without the kind column.
std::vector<ListColumn> BridgeListColumns(bool kindColumn);
