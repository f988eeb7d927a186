#pragma once
// TMBDocDataModule: "Ведомость укладки мостового бруса" (its record and title: the
// statement of wooden cross-ties, "Ведомость укладки деревянных поперечин"), the wooden
// bridge timbers and wall-plate timbers on the spans of the selected bridges by type,
// section and length, the number of bars and the running metres laid per year. One row
// per timber record on one distance; per distance the bars and the bars by year on
// several. The user's preference 2004 (default 1) other than 1 leaves out the timbers of
// spans with a ballastless deck.
#include "documents/laying/laying_frame.h"

class TMBDocDataModule : public TLayingDocModule {
public:
    explicit TMBDocDataModule(const DocumentContext& context);

    // The timbers of spans with a ballastless deck are counted.
    bool CountBmpBeams = true;

    static constexpr int kCountBmpBeamsPref = 2004;
    // The type of timber that is bridge timber (any other is wall-plate timber).
    static constexpr int kBridgeTimber = 10;

protected:
    bool BeginBuild(const Variant& params) override;
    void PrepareQueries() override;
    void CloseQueries() override;
    void FillDetailSheet() override;
    void FillSummaryRow(const Variant& predId) override;
    double SummaryTotal(int col, double total) const override;

private:
    Query QueryBEAM;
};
