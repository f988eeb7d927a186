#pragma once
// TReport1DataModule: the inspection report "Отчет об осмотре 1": one portrait sheet per
// structure of the selection, in the order of the request: the approval block, the title
// with the structure's place, the purpose of the inspection, its spans, piers and
// approaches, its open defects grouped by element with their categories, places, values
// and planned works, and the counts of its defects by category with its two
// coefficients.
#include "documents/acts/report_rules.h"
#include "documents/common/doc_module.h"
#include "structures/assessment.h"
#include "xlsheet/xlsheet.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Query;

class TReport1DataModule : public TDocumentModule {
public:
    explicit TReport1DataModule(const DocumentContext& context);
    ~TReport1DataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    ReportCategoryScheme Scheme;
    TXLSheet SheetReportTemplate;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    void prepareReport();
    // Fills the working sheet of one structure version (current or not); false when it is
    // no bridge or the register does not hold it (no sheet, no record).
    bool buildStructureSheet(int zuvo, const Variant& key);
    void copyRowFormat(int row);
    void newLine(int& row);
    void copyTemplateRows(int fromRow, int lastRow, int destRow);
    void appendCellText(const QString& prefix, const QString& value, const QString& suffix, int col, int row);
    std::unique_ptr<Query> query(const QString& sql);
    // The heading of a structure version: its place, kind, scheme and section texts.
    struct Heading {
        QString nZuvo, zuvo, put, km, pkt, m, chema, tPr, upName;
    };
    // Reads the headings of the whole selection in one statement when its rows are the
    // request's (the request's first two columns are the selection's).
    void readHeadings(const Variant& params);
    // The heading of a version, none for a version that is no bridge or that the
    // register does not hold.
    std::optional<Heading> heading(int zuvo, const Variant& key);
    // The heading of the current row of a heading statement (headingSql).
    static Heading headingOf(Query& q);

    std::unique_ptr<TXLSheet> sheet_;
    QString documentName_;
    std::map<std::pair<int, int>, std::vector<ReportWork>> works_;
    // The selection's headings (bridges alone), when read at once; their versions by key.
    bool headingsRead_ = false;
    std::map<std::pair<int, QByteArray>, Heading> headings_;
    std::unique_ptr<TAssessmentModule> assessment_;
};
