#pragma once
// TReport2DataModule: the inspection report "Отчет об осмотре 2": one landscape sheet for
// the whole selection, one block per structure (number, place, kind and track beside its
// defects grouped by element, with their dates, categories, places and planned works,
// and the structure's two coefficients), the averages of the selection, the quality
// words and the totals of open defects by the crew that removes them.
#include "documents/acts/report_rules.h"
#include "documents/common/doc_module.h"
#include "structures/assessment.h"
#include "xlsheet/xlsheet.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class TReport2DataModule : public TDocumentModule {
public:
    explicit TReport2DataModule(const DocumentContext& context);
    ~TReport2DataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    // The page break of the sheet: one 14 rows before its end when the heights of its rows
    // leave less than 150 pixels on the last page of 630 (-1: none).
    static int PageBreakRow(int heightSum, int rowCount);

    ReportCategoryScheme Scheme;
    QString ApproachTrackList;
    TXLSheet SheetReport2;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    // The queries closed and the selection removed; the sheet appended only after a
    // build that went well.
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

    void PrepareReport(const Variant& params);
    void FillReport();
    void CloseReport();

private:
    struct Row;
    void readRows();
    void newLine(int& row);
    void copyRowFormat(int row);
    void writeTotals(int& row, int crew);

    std::vector<Row> rows_;
    std::map<std::pair<int, int>, std::vector<ReportWork>> works_;
    std::unique_ptr<TAssessmentModule> assessment_;
};
