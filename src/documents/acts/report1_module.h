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
#include <QStringList>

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

    // The lists of a sheet read from the register: the tracks, spans, piers and
    // approaches of a structure, the open defects of a structure version.
    enum class Part { Tracks, Spans, Piers, Approaches, Defects };
    // A part's rows of one structure (or version), in the order the sheet lists them.
    struct PartRows {
        QStringList columns;
        std::vector<std::vector<Variant>> rows;
        // The value of a column (named as the statement names it) of a row.
        Variant value(size_t row, const char* column) const;
    };
    // A structure version: its id and its version key (empty for the parts that belong to
    // the structure, whichever version).
    using VersionKey = std::pair<int, QByteArray>;
    // The rows of a part of one structure (of its version `key` for the defects).
    PartRows ReadPart(Part part, int zuvo, const Variant& key);
    // The rows of a part of every structure (every version for the defects) of the
    // selection in one statement; a structure without rows is not there.
    std::map<VersionKey, PartRows> ReadSelectionPart(Part part);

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
    // Reads the headings and the parts of the whole selection, one statement each, when
    // its rows are the request's (the request's first two columns are the selection's).
    void readSelection(const Variant& params);
    // Whether a version of the request was read with the selection: a byte key, which
    // the selection holds as it is (an empty one it leaves out).
    bool inSelection(const Variant& key) const;
    // A part's rows of a version of the request: from the selection's read, else read
    // by itself (kept until the same part of the next version is asked for).
    const PartRows& partRows(Part part, int zuvo, const Variant& key);
    // The heading of a version, none for a version that is no bridge or that the
    // register does not hold.
    std::optional<Heading> heading(int zuvo, const Variant& key);
    // The heading of the current row of a heading statement (headingSql).
    static Heading headingOf(Query& q);

    std::unique_ptr<TXLSheet> sheet_;
    QString documentName_;
    std::map<std::pair<int, int>, std::vector<ReportWork>> works_;
    // The selection's headings (bridges alone) and parts, when read at once; their
    // versions by key.
    bool selectionRead_ = false;
    std::map<VersionKey, Heading> headings_;
    std::map<Part, std::map<VersionKey, PartRows>> parts_;
    // The parts of the version being written when read by themselves.
    std::map<Part, PartRows> ownRead_;
    std::unique_ptr<TAssessmentModule> assessment_;
};
