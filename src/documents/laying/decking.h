#pragma once
// TNastilDocDataModule: "Ведомость укладки мостового настила", the decking on the spans,
// piers and stairs of the selected bridges: sidewalk decking and decking between the
// rails, the wooden share of each, and the wooden decking laid per year (m2). One row per
// element on one distance (its records added up), grouped by the structures' location;
// per distance the steel, reinforced-concrete and wooden decking and the wood by year on
// several.
#include "documents/laying/laying_frame.h"

class TNastilDocDataModule : public TLayingDocModule {
public:
    explicit TNastilDocDataModule(const DocumentContext& context);

    // Decking types and materials.
    static constexpr int kSidewalk = 1;
    static constexpr int kBetweenRails = 2;
    static constexpr int kWood = 10;

protected:
    void PrepareQueries() override;
    void CloseQueries() override;
    void FillDetailSheet() override;
    void FillSummaryRow(const Variant& predId) override;

private:
    Query QueryNastil;
};
