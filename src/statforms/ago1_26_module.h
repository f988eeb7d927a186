#pragma once
// TAGO1_26Module: form AGO-1 table 26 "Мосты": for the structures of a selection, one
// line per track section with the number of bridges, of the temporary ones among them
// and their full length, then the totals line. As a document (kind "АГО-1, 26") it
// writes one sheet record; the transfer to the AGO-1 statistics server uses the same
// queries (transfer/ago1_transfer.h) and builds no sheet.
//
// A section line counts the structures of the selection that lie on a main track of the
// section (their own UP_ID) or on a station track whose main track belongs to it;
// temporary are those marked TEMPORAL or of kind 100. The lines come by the bridge count,
// then the temporary count (then the section, so that equal counts keep one order on
// every engine).
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <memory>

class TAGO1_26Module : public TDocumentModule {
public:
    explicit TAGO1_26Module(const DocumentContext& context);
    ~TAGO1_26Module() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    TXLSheet ListSheet;
    std::unique_ptr<Query> ListQuery;    // one row per section: UP_ID, NAME, CNT, CNT_TEMP, DLINA, UP_KOD, PUT
    std::unique_ptr<Query> TotalsQuery;  // one row: the totals

    // The report date: preference 802, by default 1 January of the year after the
    // current date; it becomes the module's current date.
    void SetReportDate();
    // Sets and opens ListQuery and TotalsQuery over the current selection.
    void OpenListQueries();
    void CloseListQueries();
    // The progress of a build or a transfer step, with the step's text (the transfer's).
    void ReportAgo1_26Progress(int progress, const QString& text);

    // The queries' texts (the selection placeholder not yet rewritten).
    static QStringList ListSql();
    static QStringList TotalsSql();

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    void BuildTemplate();
    void FormatListRow(int row);
    void NextListRow(int& row);
    void WriteLine(int row, Query& q, bool sameName);
};
