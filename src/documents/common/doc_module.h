#pragma once
// TDocumentModule: the document protocol that a document kind implements, over the
// data-module base of the module layer (modules/data_module.h): BuildDocument fills the
// record set, SetPageSetup writes a record's page setup and page breaks.
#include "modules/data_module.h"
#include "xlsheet/biff8/biff8_page.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// The logging category of the documents.
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)

class TDocRecordSet;
class TXLSheet;

// The document protocol: what the document thread asks of a document kind.
class TDocumentModule : public TDocDataModule {
public:
    explicit TDocumentModule(const DocumentContext& context);

    // The explanation a module leaves when it refuses to build (BuildDocument False).
    QString AdditionalErrorInfo;
    // What a build that succeeds has to say of its result, one notice each (a stored
    // picture that could not be read and was left out or replaced): once the build has
    // ended they are the session's additional error information, one per line.
    QStringList Notices;
    TDocumentPageSetup PageSetup;  // all zero in a new module
    TVerticalPageBreaks VPageBreaks;
    THorizontalPageBreaks HPageBreaks;

    // Builds the document into DocData, the same way for every kind: BeginBuild (False
    // refuses, and nothing has begun), FillDocument, then FinishBuild, always once the
    // build has begun: also after FillDocument failed, whose failure then goes on to the
    // caller (a failure of the clean-up after it is logged, not raised in its place).
    // False refuses (with AdditionalErrorInfo).
    bool BuildDocument(const Variant& params, TDocRecordSet& docData);
    // Fills PageSetup and the page breaks and stores them into the current record.
    virtual void SetPageSetup(TDocRecordSet& docData) = 0;
    virtual Variant GetDocumentParam() const { return Variant(); }
    virtual void SetDocumentParam(const Variant& value) { (void)value; }

protected:
    // The steps of a build; a kind writes its FillDocument, and BeginBuild and FinishBuild
    // where it has something to prepare or to clean up. BeginBuild: the checks and
    // templates before any work (False refuses; the default begins). FillDocument: the
    // document's work (False refuses). FinishBuild: the clean-up, and the sheets a kind
    // appends whatever happened; `filled` says whether FillDocument returned (the
    // default does nothing).
    virtual bool BeginBuild(const Variant& params);
    virtual bool FillDocument(const Variant& params, TDocRecordSet& docData) = 0;
    virtual void FinishBuild(TDocRecordSet& docData, bool filled);

    // Writes PageSetup (42 bytes) and the non-empty break lists into the current
    // record, then clears the lists, so that each record gets only its own breaks.
    void StorePageSetup(TDocRecordSet& docData, bool vertical, bool horizontal);
    // The page setup the documents print with: A4, page numbers from the start, the
    // printer's resolution, no header or footer margin, one copy; the scale (0 to fit),
    // the pages wide and tall to fit to, and the orientation are the document's own.
    static constexpr int kPortrait = 2;
    static constexpr int kLandscape = 0;
    void SetPrintLayout(int scalePercent, int fitPagesWide, int fitPagesTall, int orientation);
    // Appends an "XLGrid" record with the sheet's stored form (from memory), every row
    // first made as tall as a reader of the workbook needs for its texts, then calls
    // SetPageSetup for it.
    void AppendSheetRecord(TDocRecordSet& docData, const QString& docName, TXLSheet& sheet);
    // The same for a sheet whose rows the module has made that tall itself (each row
    // with texts as FitRowToTexts over all its columns leaves it).
    void AppendFittedSheetRecord(TDocRecordSet& docData, const QString& docName, TXLSheet& sheet);
};
