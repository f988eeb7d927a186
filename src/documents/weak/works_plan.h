#pragma once
// TDocWorksPlan: the plan of recommended works ("ПланРекРабот"). For every current
// defect of the selection's structures, the current repair works linked to it, with
// volume, labour, wages and material costs in 1991 prices and the total cost in current
// prices (times PriceFactor, from the user's economics settings), grouped by track
// section and structure, with totals per structure and for the whole plan. One sheet,
// PlanSheet, built in memory.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <vector>

class TDocWorksPlan : public TDocumentModule {
public:
    explicit TDocWorksPlan(const DocumentContext& context);
    ~TDocWorksPlan() override;

    bool BuildDocument(const Variant& params, TDocRecordSet& docData) override;
    void SetPageSetup(TDocRecordSet& docData) override;

    // Fills the selection, prepares the work query, reads the user's economics settings
    // (storing the defaults for a user without them) and computes PriceFactor.
    void PrepareSelection(const Variant& params);
    void BuildPlan();
    void CloseQueries();

    // The economics settings in their column order: unforeseen costs, overhead
    // charges, planned profit (percent), territorial factor, price index.
    static constexpr int kEconomyValues = 5;
    Variant Economy[kEconomyValues];
    double PriceFactor = 0;
    Query QueryI_RPWORK;
    TXLSheet PlanSheet;

    // One row of the work query.
    struct WorkRow {
        Variant upId;
        int32_t iZuvo = 0;
        QString section, heading, defect, work, unit;
        Variant volume;
        double trud = 0, zpl = 0, stoim = 0;
    };

private:
    std::vector<WorkRow> readRows();
    int advance();
    void writeStructureTotal(double trud, double zpl, double stoim);

    int row_ = 11;
};

// The heading of a structure: number, kind, kilometre, picket and metres, at most 52
// characters.
QString WorksPlanStructureHeading(const QString& number, const QString& kind, const Variant& km, const Variant& pk,
                                  const Variant& m);
