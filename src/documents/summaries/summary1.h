#pragma once
// TCommon1DataModule: "Сводная ведомость 1", the summary figures of a selection by track
// distance. One sheet, transposed: the 39 indicators are rows (counts and lengths of the
// structures by kind, steel spans by the load norms of their design, concrete volumes,
// bridge timber), each distance of the selection a column "ПЧ-<n>", then "Итого".
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <array>
#include <memory>
#include <vector>

class TCommon1DataModule : public TDocumentModule {
public:
    explicit TCommon1DataModule(const DocumentContext& context);
    ~TCommon1DataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    static constexpr int kIndicatorRows = 39;
    static constexpr int kFirstIndicatorRow = 4;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    struct Indicator {
        QStringList lines;
        int passes = 1;
        std::unique_ptr<Query> query;
    };

    void PrepareSelection(const Variant& params);
    void FillSheet();
    void FillHeader();
    void AddDistanceColumn(int& col, int row);
    void CopyColumnFormat(int col, int row);
    void CloseQueries();

    TXLSheet Sheet1;
    Query QueryPRED;
    std::vector<Indicator> indicators_;
    std::array<double, kIndicatorRows> totals_{};
    int distanceColumns_ = 0;
};
