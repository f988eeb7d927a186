#pragma once
// The lists per railway on the priority rail corridors: the programme of structures
// that need repair, reconstruction or strengthening so that the corridors carry the
// rolling stock they are to carry. They do not work on the client's selection: each
// lists every matching structure of a railway that has corridors (IPI0.S_PRI_TRACK),
// one sheet (one record) per such railway, grouped under the corridors' headings and
// route lines.
//   TBridge1907ListDataModule  bridges with spans designed to the norms of 1907 or before
//   TBridgeH7ListDataModule    ... to the norms H7 and lower
//   TBridgeCMListDataModule    ... with steel-concrete composite spans, with the reasons
//   TBridgePSCListDataModule   ... with prestressed slab spans, with the reasons
//   TBridgeAutoListDataModule  road overpasses on the railway's balance, with defects
//   TBridgePedastListDataModule pedestrian bridges on the railway's balance, with defects
#include "documents/lists/bridge_list.h"

#include <map>

class TBridge1907ListDataModule : public TBridgeListDataModule {
public:
    explicit TBridge1907ListDataModule(const DocumentContext& context);
    ~TBridge1907ListDataModule() override;

    void RemoveForeignStructures() override { }
    bool ReportsProgress() const override { return false; }
    QString GetTitle() const override;
    void OpenQueries() override;
    void WriteGroupHeading(int& row) override;
    void FinishStructureRows(int firstRow, int lastRow) override;
    void PrepareSelection(const Variant&) override { }

    Query DorQuery;
    TXLSheet TemplateSheet;

protected:
    // The template and the corridors, then one sheet per railway that has corridors
    // (the whole register: the ids are not read); the railways' query closed at the end.
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;
    // The kind's title after the railway code, the section line's number and text, and
    // the statement line of the sheet.
    virtual QString KindTitle() const;
    virtual int SectionNumber() const { return 1; }
    virtual QString SectionText() const;
    virtual QString StatementLine() const;
    // The title line's own text ("Перечень", with a blank after it in one kind).
    virtual QString TitleLine() const;
    // The span condition (alias PS) of the kind; empty for kinds that choose otherwise.
    virtual QString SpanCondition() const;
    ListTemplate SheetTemplate() const override;
    QStringList ListSql() const override;
    QStringList SupportSql() const override;
    QStringList SpanSql() const override;
    // Opens a query of the railway being written (DOR_KOD where the text takes it).
    void OpenForRailway(Query& query, QStringList sql, bool indexed);

    int dorKod_ = 0;
    QString dorName_;

private:
    struct Corridor {
        QString heading;
        QString route;
    };
    std::map<int, std::map<int, Corridor>> corridors_;  // by railway, by key
    bool haveKey_ = false;
    int corridorKey_ = 0;
    QString corridorHeading_;
};

class TBridgeH7ListDataModule : public TBridge1907ListDataModule {
public:
    using TBridge1907ListDataModule::TBridge1907ListDataModule;

protected:
    QString KindTitle() const override;
    int SectionNumber() const override { return 2; }
    QString SectionText() const override;
    QString TitleLine() const override;
    QString SpanCondition() const override;
};

// The composite spans: the reasons why each bridge's spans are defective, from a
// session table that the build fills first and drops at its end.
class TBridgeCMListDataModule : public TBridge1907ListDataModule {
public:
    using TBridge1907ListDataModule::TBridge1907ListDataModule;

    int GetColumnCount() const override { return 16; }
    int WriteExtraColumns(int offset, int row, const Variant& hIZuvo, int iZuvo) override;
    void FinishStructureRows(int firstRow, int lastRow) override;

protected:
    // The reasons' session table declared after the corridor list's beginning, filled
    // before its sheets, and dropped after its end.
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;
    QString KindTitle() const override;
    int SectionNumber() const override { return 3; }
    QString SectionText() const override;
    QString StatementLine() const override;
    QString SpanCondition() const override;
    ListTemplate SheetTemplate() const override;
    QStringList ListSql() const override;
};

class TBridgePSCListDataModule : public TBridgeCMListDataModule {
public:
    using TBridgeCMListDataModule::TBridgeCMListDataModule;

protected:
    QString KindTitle() const override;
    int SectionNumber() const override { return 4; }
    QString SectionText() const override;
    QString StatementLine() const override;
    QString SpanCondition() const override;
};

// The road overpasses on the railway's balance, with their current defects.
class TBridgeAutoListDataModule : public TBridge1907ListDataModule {
public:
    explicit TBridgeAutoListDataModule(const DocumentContext& context);
    ~TBridgeAutoListDataModule() override;

    bool HasKindColumn() const override { return false; }
    int GetColumnCount() const override { return 15; }
    void OpenQueries() override;
    int WriteExtraColumns(int offset, int row, const Variant& hIZuvo, int iZuvo) override;
    int WriteElementRows(int offset, int row, const Variant& hIZuvo, int iZuvo) override;
    void FinishStructureRows(int firstRow, int lastRow) override;
    // The text of DefectQuery's current defect (its element and place, its assessment
    // and its degrees), ended by ";\r\n"; DefectQuery is left on the next defect.
    QString DisplayDefectReason(int iZuvo, const Variant& hIZuvo, int iDef);

    Query DefectQuery;

protected:
    QString KindTitle() const override;
    int SectionNumber() const override { return 6; }
    QString SectionText() const override;
    QString StatementLine() const override;
    ListTemplate SheetTemplate() const override;
    QStringList ListSql() const override;
    QStringList SupportSql() const override;
    QStringList SpanSql() const override;
    virtual const char* StructureTable() const { return "IPI0.I_ADP"; }
};

class TBridgePedastListDataModule : public TBridgeAutoListDataModule {
public:
    using TBridgeAutoListDataModule::TBridgeAutoListDataModule;

protected:
    QString KindTitle() const override;
    int SectionNumber() const override { return 7; }
    QString SectionText() const override;
    QString StatementLine() const override;
    QStringList SupportSql() const override;
    QStringList SpanSql() const override;
    const char* StructureTable() const override { return "IPI0.I_PEM"; }
};

// The weak and defective structures of the railway: each build classifies every
// current structure of the railway (TDocWeakedModule) into the login's table of weak
// structures and lists those of its own kind recorded there, with their reasons in
// the column "Дефекты". The table stays in place (emptied and filled afresh by every
// classification) for the other documents that read it.
//   TBridgeWeakedListDataModule  railway bridges on a priority corridor, piers and spans
//   TCulvertWeakedListDataModule culverts on a priority corridor, one element row each
//   TZuvoWeakedListDataModule    every other structure of the railway (on no corridor),
//                                one row per element of its material records
class TBridgeWeakedListDataModule : public TBridgeAutoListDataModule {
public:
    explicit TBridgeWeakedListDataModule(const DocumentContext& context);
    ~TBridgeWeakedListDataModule() override;

    bool HasKindColumn() const override { return true; }
    int GetColumnCount() const override { return 16; }
    void OpenQueries() override;
    // Column 10: the structure's reasons, as recorded.
    int WriteExtraColumns(int offset, int row, const Variant& hIZuvo, int iZuvo) override;
    void FinishStructureRows(int firstRow, int lastRow) override;

protected:
    QString KindTitle() const override;
    int SectionNumber() const override { return 5; }
    QString SectionText() const override;
    QString StatementLine() const override;
    ListTemplate SheetTemplate() const override;
    QStringList ListSql() const override;
    QStringList SupportSql() const override;
    QStringList SpanSql() const override;
    const char* StructureTable() const override { return "IPI0.I_GDP"; }
    // The condition (on the structure I) of the classified structures kept in the
    // selection for the list; empty for all of them.
    virtual QString SelectionCondition() const { return {}; }
    // Fills the selection with the railway's structures and classifies them, with the
    // reasons written as these lists write them.
    void ClassifyRailway();
    // The structures (alias Z) whose defects the reasons describe: the kind's structures
    // on a corridor.
    virtual QString DefectStructures() const;
    // The text of a defect of the reasons (DisplayDefectReason); empty when the defect is
    // not one of DefectStructures' described defects.
    QString DescribeDefect(int32_t iZuvo, const Variant& hIZuvo, const Variant& iDef);
    // The listed structure's row of the table of results (EXISTS condition) and its
    // reasons column.
    QString RecordedCondition() const;
    QString ReasonsColumn() const;
};

class TCulvertWeakedListDataModule : public TBridgeWeakedListDataModule {
public:
    using TBridgeWeakedListDataModule::TBridgeWeakedListDataModule;

    int GetColumnCount() const override { return 13; }
    // One row "сооружение" with the culvert's metal weight and concrete volume.
    int WriteElementRows(int offset, int row, const Variant& hIZuvo, int iZuvo) override;

protected:
    QString KindTitle() const override;
    int SectionNumber() const override { return 8; }
    QString SectionText() const override;
    QString StatementLine() const override;
    ListTemplate SheetTemplate() const override;
    QStringList SupportSql() const override;
    QStringList SpanSql() const override;
    const char* StructureTable() const override { return "IPI0.I_TRUBA"; }
};

class TZuvoWeakedListDataModule : public TCulvertWeakedListDataModule {
public:
    using TCulvertWeakedListDataModule::TCulvertWeakedListDataModule;

    void OpenQueries() override;
    void WriteGroupHeading(int&) override { }
    // One row per element of the material records: its kind (with its number, but for
    // the stairs), its metal weight and concrete volume; other element kinds are left out.
    int WriteElementRows(int offset, int row, const Variant& hIZuvo, int iZuvo) override;

protected:
    QString KindTitle() const override;
    int SectionNumber() const override { return 9; }
    QString SectionText() const override;
    QString StatementLine() const override;
    QStringList ListSql() const override;
    QStringList SupportSql() const override;
    QString SelectionCondition() const override;
    // The structures it lists, the railway's on no corridor, have their defects described.
    QString DefectStructures() const override;
};
