#pragma once
// A document kind for the tests: a statement of the selected structures (number and
// id of each current structure), one sheet, landscape A4 fitted one page wide with a
// horizontal page break after the second row. Its "held" form waits, publishing
// progress, until it is cancelled or let go, so that tests can close a session while
// its job runs. A number given as the document's parameter adds that many vertical page
// breaks (one after each of the first columns), more than a workbook holds when above 255.
#include "documents/common/document_factory.h"
#include "xlsheet/xlsheet.h"

#include <atomic>

namespace zuvo_test {

inline constexpr const char* kTestStatementTitle = "Тестовая ведомость сооружений";

class TSheetTestModule : public TDocumentModule {
public:
    TSheetTestModule(const DocumentContext& context, bool held) : TDocumentModule(context), held_(held) { }

    void SetPageSetup(TDocRecordSet& docData) override;
    // A number: the column breaks of the sheet; the text "broken": a second sheet
    // record whose stream no workbook can be made of.
    void SetDocumentParam(const Variant& value) override
    {
        columnBreaks_ = value.isNumeric() ? value.toInt() : 0;
        broken_ = value.isString() && value.toString() == QLatin1String("broken");
    }

    // Held modules of the process go on when this turns true.
    static std::atomic<bool>& Release();
    // Held modules now waiting.
    static std::atomic<int>& Waiting();

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    TXLSheet sheet_;
    bool held_;
    int columnBreaks_ = 0;
    bool broken_ = false;
};

// Registers the test kind as the class of "Перечень" and its held form as the class of
// "Сводная ведомость 1"; unregistering gives those names back the classes the server
// builds for them (or none).
void RegisterSheetTestModules();
void UnregisterSheetTestModules();

}  // namespace zuvo_test
