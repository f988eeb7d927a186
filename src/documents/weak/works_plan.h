#pragma once
// TDocWorksPlan: the plan of recommended works ("ПланРекРабот"). For every current
// defect of the selection's structures, the current repair works linked to it, with
// volume, labour, wages and material costs in 1991 prices and the total cost in current
// prices (times PriceFactor, from the user's economics settings), grouped by track
// section and structure, with totals per structure and for the whole plan. One sheet,
// PlanSheet, built in memory.
#include "core/sql/sql_utils.h"
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <map>
#include <vector>

class TDocWorksPlan : public TDocumentModule {
public:
    explicit TDocWorksPlan(const DocumentContext& context);
    ~TDocWorksPlan() override;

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
    Query QueryMAT;
    TMaterialTotals StructureMaterials;
    TMaterialTotals PlanMaterials;
    TXLSheet PlanSheet;

    // One row of the work query.
    struct WorkRow {
        Variant upId;
        int32_t iZuvo = 0;
        QString section, heading, defect, work, unit;
        Variant volume;
        Variant cRwork;
        double trud = 0, zpl = 0, stoim = 0;
    };

protected:
    // The plan over the selection (no ids: refused); the queries closed, the selection
    // removed and the sheet appended also after a failure.
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    std::vector<WorkRow> readRows();
    int advance();
    void writeStructureTotal(double trud, double zpl, double stoim);
    void readNorms();
    void WriteWorkMaterials(int workRow, const WorkRow& w);
    void WriteGrandTotalAndMaterials(double trud, double zpl, double stoim);

    struct Norm {
        QString name, unit;
        Variant volume;
    };
    std::map<int, std::vector<Norm>> norms_;  // by work kind, in the order of the names

    int row_ = 11;
};

// The heading of a structure: number, kind, kilometre, picket and metres, at most 52
// characters.
QString WorksPlanStructureHeading(const QString& number, const QString& kind, const Variant& km, const Variant& pk,
                                  const Variant& m);
