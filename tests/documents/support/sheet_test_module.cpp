/*
 * Builds a small statement of the selected structures for the tests and swaps it into the kind
 * registry in place of two server classes. A build fills the selection from the request, joins it
 * to the structures current at the build date, writes one sheet row per structure, then drops the
 * selection and appends the sheet as a record. The held form pauses between filling the selection
 * and running the query. Two process-wide atomics link it to the test's thread: one lets it go on,
 * the other counts the modules waiting.
 */
#include "documents/support/sheet_test_module.h"

#include "documents/common/document_kind.h"
#include "documents/common/record_set.h"
#include "platform/db/query.h"
#include "remote/document_kinds.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xlsheet.h"

#include <QScopeGuard>

#include <chrono>
#include <map>
#include <thread>

namespace zuvo_test {

std::atomic<bool>& TSheetTestModule::Release()
{
    static std::atomic<bool> release{false};
    return release;
}

std::atomic<int>& TSheetTestModule::Waiting()
{
    static std::atomic<int> waiting{0};
    return waiting;
}

bool TSheetTestModule::BeginBuild(const Variant& params)
{
    return !params.isClear();
}

bool TSheetTestModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    if (held_) {
        ++Waiting();
        // The guard lowers the count even when SetProgress raises on a cancel, so a cancelled job
        // isn't left counted as waiting.
        const auto goneOn = qScopeGuard([] { --Waiting(); });
        while (!Release()) {
            SetProgress(20);  // raises once the job is cancelled
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Validity is half-open: a version counts from DATE_ND up to, but not including, DATE_KD.
    // Matching H_I_ZUVO as well as the id ties the row to the selected version.
    QStringList sql{QStringLiteral("SELECT I.N_ZUVO, I.I_ZUVO FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO I"),
                    QStringLiteral("WHERE I.I_ZUVO = IL.I_ZUVO AND I.H_I_ZUVO = IL.H_I_ZUVO AND"),
                    QStringLiteral("  I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE"),
                    QStringLiteral("ORDER BY 2")};
    PrepareSql(sql);
    Query q(Database());
    q.setSql(sql);
    HookQuery(q);
    q.open();
    sheet_.SetCount(0, 2);
    sheet_.SetCount(1, 1);
    sheet_.CreateCell(TXLCString::StaticClass(), 0, 0)->SetAsString(QStringLiteral("Номер"));
    sheet_.CreateCell(TXLCString::StaticClass(), 1, 0)->SetAsString(QStringLiteral("Код"));
    int row = 1;
    for (q.first(); !q.eof(); q.next(), ++row) {
        // Row 0 holds the headings, so the first structure goes to row 1 and needs a count of 2.
        sheet_.SetCount(1, row + 1);
        sheet_.CreateCell(TXLCString::StaticClass(), 0, row)->SetAsString(q.field(0).asString());
        sheet_.CreateCell(TXLCString::StaticClass(), 1, row)->SetValue(Variant(q.field(1).asInteger()));
        SetProgress(15 + row);
    }
    q.close();
    return true;
}

void TSheetTestModule::FinishBuild(TDocRecordSet& docData, bool filled)
{
    // Comes before the check of filled, so a build that wasn't filled drops its selection too.
    ClearSelection();
    if (!filled)
        return;
    AppendSheetRecord(docData, QString::fromUtf8(kTestStatementTitle), sheet_);
    if (broken_) {
        TDocRecord& rec = docData.Append();
        rec.DocName = QStringLiteral("Испорченный лист");
        rec.DocKind = QString::fromLatin1(kDocKindXLGrid);
        rec.DocData = QByteArray("not a sheet stream");
    }
}

void TSheetTestModule::SetPageSetup(TDocRecordSet& docData)
{
    PageSetup.PaperSize = 9;
    PageSetup.OPTIONS = 0;
    PageSetup.FitPageCountW = 1;
    PageSetup.FitPageCountH = 65535;
    PageSetup.NumberOfCopies = 1;
    HPageBreaks.Add({2, 0, 1});
    // A parameter of 3 gives breaks at columns 1, 2 and 3; zero or a negative number gives none.
    for (int i = 0; i < columnBreaks_; ++i)
        VPageBreaks.Add({static_cast<uint16_t>(i + 1), 0, 1});
    StorePageSetup(docData, columnBreaks_ > 0, true);
}

namespace {

// The classes the test kinds stand in for, as the server had them before (a built
// class comes back when the test kinds go).
std::map<QString, DocumentModuleMaker>& replacedClasses()
{
    // Created on first use, because registration can run from another source's static initializer,
    // before this one's globals would exist.
    static std::map<QString, DocumentModuleMaker> replaced;
    return replaced;
}

void standIn(const QString& className, bool held)
{
    // Saved only the first time: a repeated registration would otherwise store the test maker as
    // the class to bring back.
    if (!replacedClasses().count(className))
        replacedClasses()[className] = documentKindRegistry().makerOf(className);
    documentKindRegistry().setMaker(
        className, [held](const DocumentContext& c, const DocumentRequest&) -> std::unique_ptr<TDocumentModule> {
            return std::make_unique<TSheetTestModule>(c, held);
        });
}

}  // namespace

void RegisterSheetTestModules()
{
    standIn(QStringLiteral("TListDataModule"), false);
    standIn(QStringLiteral("TCommon1DataModule"), true);
}

void UnregisterSheetTestModules()
{
    for (auto& [className, built] : replacedClasses())
        documentKindRegistry().setMaker(className, built);
    // Emptied so that the next registration saves the makers afresh.
    replacedClasses().clear();
}

}  // namespace zuvo_test
