/*
 * Runs a document kind's build in fixed steps and stores finished sheets as records. BuildDocument
 * calls the kind's BeginBuild, FillDocument and FinishBuild in that order. Appending a sheet
 * creates a record, saves the grid into it and then calls the kind's SetPageSetup, which can use
 * StorePageSetup to write the layout. PageSetup and the break lists belong to the module and are
 * reused from one record to the next.
 */
#include "documents/common/doc_module.h"

#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlsheet.h"

#include <exception>

Q_LOGGING_CATEGORY(lcDocuments, "zuvo.documents")

namespace {

TDocumentPageSetup zeroPageSetup()
{
    TDocumentPageSetup s;
    s.PaperSize = s.ScalePercent = s.StartPageNumber = s.FitPageCountW = s.FitPageCountH = s.OPTIONS = 0;
    s.PrintResolution = s.PrintResolutionVertical = 0;
    s.HeaderMargin = s.FooterMargin = 0;
    s.NumberOfCopies = s.LeftMargin = s.RightMargin = s.TopMargin = s.BottomMargin = 0;
    return s;
}

}  // namespace

TDocumentModule::TDocumentModule(const DocumentContext& context) : TDocDataModule(context), PageSetup(zeroPageSetup())
{
}

bool TDocumentModule::BuildDocument(const Variant& params, TDocRecordSet& docData)
{
    if (!BeginBuild(params))
        return false;
    bool built = false;
    std::exception_ptr failure;
    try {
        built = FillDocument(params, docData);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // A refusal by FillDocument comes here too and passes true, since it returned without an
        // exception. An exception from this FinishBuild reaches the caller, unlike one from the
        // clean-up after a failure.
        FinishBuild(docData, true);
        return built;
    }
    try {
        FinishBuild(docData, false);
    } catch (const std::exception& e) {
        qCWarning(lcDocuments) << "the clean-up after a failed build failed:" << e.what();
    } catch (...) {
        qCWarning(lcDocuments) << "the clean-up after a failed build failed";
    }
    std::rethrow_exception(failure);
}

bool TDocumentModule::BeginBuild(const Variant&)
{
    return true;
}

void TDocumentModule::FinishBuild(TDocRecordSet&, bool)
{
}

// Leaves the four page margins alone: they stay zero from the constructor unless the kind sets
// them.
void TDocumentModule::SetPrintLayout(int scalePercent, int fitPagesWide, int fitPagesTall, int orientation)
{
    PageSetup.PaperSize = 9;
    PageSetup.ScalePercent = uint16_t(scalePercent);
    PageSetup.StartPageNumber = 0;
    PageSetup.FitPageCountW = uint16_t(fitPagesWide);
    PageSetup.FitPageCountH = uint16_t(fitPagesTall);
    PageSetup.OPTIONS = uint16_t(orientation);
    PageSetup.PrintResolution = 0;
    PageSetup.PrintResolutionVertical = 0;
    PageSetup.HeaderMargin = 0;
    PageSetup.FooterMargin = 0;
    PageSetup.NumberOfCopies = 1;
}

void TDocumentModule::StorePageSetup(TDocRecordSet& docData, bool vertical, bool horizontal)
{
    TDocRecord& rec = docData.Current();
    rec.PageSetup = PageSetup.toBytes();
    if (vertical)
        rec.VPageBreaks = VPageBreaks.ToBytes();
    if (horizontal)
        rec.HPageBreaks = HPageBreaks.ToBytes();
    // Both lists are emptied even when a flag kept one from being written, so breaks that were not
    // stored are dropped, not carried into the next sheet's record.
    VPageBreaks.Clear();
    HPageBreaks.Clear();
}

void TDocumentModule::AppendSheetRecord(TDocRecordSet& docData, const QString& docName, TXLSheet& sheet)
{
    // Every row as tall as a reader of the workbook needs for its texts (a hidden row,
    // of no height, stays hidden).
    for (int r = 0; r < sheet.RowCount(); ++r)
        if (sheet.GetSize(r, 1) > 0)
            FitRowToTexts(sheet, r, 0, sheet.ColCount() - 1);
    AppendFittedSheetRecord(docData, docName, sheet);
}

void TDocumentModule::AppendFittedSheetRecord(TDocRecordSet& docData, const QString& docName, TXLSheet& sheet)
{
    TDocRecord& rec = docData.Append();
    rec.DocName = docName;
    rec.DocKind = QString::fromLatin1(kDocKindXLGrid);
    rec.DocData = XLSaveSheet(sheet);
    // Must follow Append, because the page setup goes into the current record, which has to be
    // this new one.
    SetPageSetup(docData);
}
