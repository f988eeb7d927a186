#pragma once
// TBookBigAndMidReport: the one module behind the three structure books (the book of a
// big or middle bridge, the tunnel book, the book of a small structure). A service-mode
// request names one blank of a book (a book entry of the form list); the module walks
// the structures, opens the card data module of the book's family on each and lets the
// blank's builder fill its requests. The template-mode book "Книга ЗУВО" writes the
// bridge book's structure document (three sheets) for every structure of the request;
// it reads the structures' rows in batches (TemplateBatch), each batch's reads sent
// together, where the blanks read structure by structure.
#include "passport/books/book_report.h"
#include "passport/books/book_rows.h"

#include <QStringList>
#include <memory>
#include <vector>

class Query;
class TPUDataModule;

// One collected defect of an inspection group.
struct TDefectData {
    int DefectId = 0;
    qint64 DocId = -1;
    TDateTime RepairDate = 0;
    TDateTime DocDate = 0;
};

struct DefectGroup {
    QString key;  // the inspection date in the short date format
    std::vector<std::pair<QString, TDefectData>> defects;
};

// What one inspection's groups are made of: its date, its defects (all element codes),
// the plain defects the two-stage blanks weigh against them, and the works of its date.
struct InspectionRows {
    TDateTime date = 0;
    BookRows defects;
    BookRows plain;
    BookRows works;
};

class TBookBigAndMidReport : public TBookReportModule {
public:
    TBookBigAndMidReport(const DocumentContext& context, bool qelMode, bool testMode, const QString& documentName);
    ~TBookBigAndMidReport() override;

    QString DocumentName;
    int FormIndex = 29;
    int ZuvoId = 0;
    Variant VersionKey;
    TDateTime BookStart = 0;
    TDateTime BookEnd = 0;
    std::vector<DefectGroup> DefectGroups;
    // The template book reads this many structures' rows together (on PostgreSQL three
    // round trips for all of them) before it writes their books; 1 on SQLite. Larger
    // batches hold more rows at once: 8 was faster than 64 in the two runs made.
    int TemplateBatch = 8;

    QString GetTemplateName(int index) const override;
    QString GetBlankName(int index) const override;
    int GetBlankCount() const override;
    int GetBlankZuvoId(int index) const override;
    Variant GetBlankVersionKey(int index) const override;
    void CollectBlanks() override;

    // The defects of the element codes by inspection (ForQel: the two-stage blanks'
    // query, which leaves out what the service already holds).
    void CollectDefectGroups(const std::vector<double>& elementCodes, bool forQel);
    // The groups of the inspections read (`tracks`: the structure's tracks).
    void BuildDefectGroups(const std::vector<double>& elementCodes, bool forQel, const BookRows& tracks,
                           const std::vector<InspectionRows>& inspections);

private:
    struct Queries;
    std::unique_ptr<Queries> q_;
    // The card modules: the book's own in service mode; in template mode the three
    // books', made once a build, whose common row reads the batches' places copy.
    // card_: the current structure's (none when no book has its common row).
    std::vector<std::unique_ptr<TPUDataModule>> cardModules_;
    TPUDataModule* card_ = nullptr;
    // The template book's structures of one batch, kept for the next batches.
    struct TemplateSlot;
    std::vector<std::unique_ptr<TemplateSlot>> slots_;
    const TemplateSlot* slot_ = nullptr;  // the structure whose book is being written

    void writeTemplateBooks(int low, int high);
    void findTemplateCards(size_t count);
    void readTemplateRows(size_t count);
    void openCardQueries();
    void setBookStructure();
    void buildQelBlanks();
    void writeBridgeBook();
    void writeMainDataSheet(int docIndex);
    void writeSchemeHistorySheet(int docIndex);
    void writeDefectsSheet(int docIndex);

    // The frame's builders.
    void buildDefectUpdateBlank(int formIndex);
    std::unique_ptr<SoapObject> createStage1Request(int formIndex);
    void buildInspectorNotesBlank(int formIndex);
    void addPreviousDocument(const QString& name, int kind);
    bool hasQelDocSince(TDateTime date);

    // The blanks of the books.
    void buildMainDataBlank();
    void buildSchemeHistoryBlank();
    void buildWatercourseBlank();
    void buildTunnelSchemeHistoryBlank();
    void buildTunnelCharacteristicsBlank();
    void buildSmallCharacteristicsBlank();
    void buildPaintingBlank(int book);
    void buildDeckBlank(int formIndex);
    void buildRepairWorksBlank(int book);

    // Helpers of the builders.
    QString prefix() const;
    QString number();
    QString previousName(int formIndex);
    void append(std::unique_ptr<SoapObject> request, const QString& name);
    void finish() { BlankCount = int(Blanks.size()); }
    BookRow common();
    BookRows cardRows(const QString& query);
    QByteArray schemeJpeg();
    void fillHeader(SoapObject& r, const QStringList& names, const QString& obstacle, bool noDataSection = false);
    QString obstacle(const BookRow& c, const QString& opening, int limit);
};
