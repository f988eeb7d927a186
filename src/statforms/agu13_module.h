#pragma once
// TAGU13Datamodule: the yearly statistical form of the structures of a selection, as
// form AGU-4 table 13 (nine sheets А to И, "АГУ-4, таблица 13 <letter>") or as form
// AGO-1 table 12 (the same nine tables, each sheet with a block for the main and station
// tracks above and one for the access tracks below, "АГО-1, таблица 12 <letter>").
// TAGO12Datamodule is the AGO-1 kind of the document objects.
//
// A build: the report date from preference 802 (1 January of the next year by default),
// the selection without the technological, not owned and retired structures and the
// configured track sections, then each table asked for (TableList; empty: all nine) on
// its sheet, in letter order; the AGO-1 form splits the selection by track kind (access
// tracks: special-track codes 16 and 17) and fills each table twice, then adds up its
// totals. Each built table is one record, in letter order. In transfer mode (params
// -777, no record set) the selection and the report date are the caller's and no record
// is written; the filled sheets stay for the caller to read.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "statforms/agu13_layouts.h"
#include "xlsheet/xlsheet.h"

#include <array>
#include <memory>

class TAGU13Datamodule : public TDocumentModule {
public:
    explicit TAGU13Datamodule(const DocumentContext& context);
    ~TAGU13Datamodule() override;

    Variant GetDocumentParam() const override;
    void SetDocumentParam(const Variant& value) override;
    void SetPageSetup(TDocRecordSet& docData) override;

    // The params of a build for the transfer.
    static constexpr int kTransferParams = -777;

    QString TableList;   // the letters of the tables to build; empty: all
    bool Ago12 = false;  // the AGO-1 form
    int TrackKind = 0;   // 0 the whole selection, 1 main and station tracks, 2 access tracks
    int RowOffset = 0;   // the row shift of the block being filled
    bool TransferMode = false;
    QString DistanceLabel;  // appended to the progress texts (the transfer's distance)
    // The sheets built in this build, index 0..8 for А..И (nullptr: not built).
    std::array<TXLSheet*, kAgu13TableCount> Sheets{};

    bool TableSelected(const QString& letter) const;
    void SetTrackKind(int kind);
    // The AGU-4 (form 0) and AGO-1 (form 1) sheet of a table.
    TXLSheet& SheetOf(int index, int form) { return *(form == 0 ? agu4_ : ago1_)[size_t(index)]; }
    // Empties the report cells of every AGO-1 sheet (report ids 21 to 38).
    void ClearAgo1Cells();

    // The AGO-1 form's split of selection 0 by track kind into selections 1 (main and
    // station tracks) and 2 (access tracks), and its removal.
    void PrepareTrackSplit();
    void ClearTrackSplit();
    // A build's step: its progress, and its status text to a transfer thread.
    void ReportProgress(int percent, const QString& text);

    // Rounding half away from zero, and the form's two number texts.
    static double RoundAway(double value, int decimals);
    static QString Text2(double value);  // "#0.00"
    static QString Text3(double value);  // "#0.000"
    // A cell's value as a number: 0 for an empty or non-numeric cell.
    static double CellNumber(TXLSheet& sheet, int col, int row);
    static bool CellIsNumber(TXLSheet& sheet, int col, int row);

protected:
    TAGU13Datamodule(const DocumentContext& context, bool ago12Module);

    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

    // The table builders, in slot order А..И; each fills the sheet it is given.
    virtual void BuildTableA(TXLSheet*& sheet);
    virtual void BuildTableB(TXLSheet*& sheet);
    virtual void BuildTableV(TXLSheet*& sheet);
    virtual void BuildTableG(TXLSheet*& sheet);
    virtual void BuildTableD(TXLSheet*& sheet);
    virtual void BuildTableE(TXLSheet*& sheet);
    virtual void BuildTableZh(TXLSheet*& sheet);
    virtual void BuildTableZ(TXLSheet*& sheet);
    virtual void BuildTableI(TXLSheet*& sheet);

    // ---- helpers of the builders ----
    // A query on the module's connection: the lines prepared for the current selection.
    std::unique_ptr<Query> Prepared(const QStringList& lines);
    // Opens a prepared query and gives the field of its first row (Null when none).
    Variant FirstValue(Query& q, const QString& field);
    // Writes the cell (col, row + RowOffset).
    void Put(TXLSheet& sheet, int col, int row, const Variant& value);
    // The report date as a literal of the engine's SQL.
    QString DateLiteral() const;

private:
    void RunTableBuilder(int index);
    void WriteRoadHeading();
    void WriteCompileDate(TXLSheet& sheet, int col, int row1, int row2);
    void FormatSheetNumbers(TXLSheet& sheet);
    void FinishAgo1Tables();
    void RemoveBeforePainting();
    void WriteRecords(TDocRecordSet& docData);
    // Fills the session's defect table with the selection's defects open at the report
    // date and their latest category (declaring the table when the session has none).
    void FillDefectHistoryTemp();

    // The AGO-1 totals of tables А, Б, В, Г, Д and Ж.
    void FinishTableA(TXLSheet& sheet);
    void FinishTableB(TXLSheet& sheet);
    void FinishTableV(TXLSheet& sheet);
    void FinishTableG(TXLSheet& sheet);
    void FinishTableD(TXLSheet& sheet);
    void FinishTableZh(TXLSheet& sheet);

    std::array<std::unique_ptr<TXLSheet>, kAgu13TableCount> agu4_;
    std::array<std::unique_ptr<TXLSheet>, kAgu13TableCount> ago1_;
    int recordIndex_ = -1;  // the table whose record is being written
};

// The AGO-1 table-12 kind of the document objects: the same module on the AGO-1 form,
// with its own templates.
class TAGO12Datamodule : public TAGU13Datamodule {
public:
    explicit TAGO12Datamodule(const DocumentContext& context);
};
