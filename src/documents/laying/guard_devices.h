#pragma once
// TOxrDocDataModule: "Ведомость укладки охранных приспособлений", the guard angles and
// wooden guard timbers laid on the spans of the selected bridges, the timbers by year of
// laying (running metres). One row per guard device on one distance; per distance the
// total of angles, of timbers and the timbers by year on several.
#include "documents/laying/laying_frame.h"

class TOxrDocDataModule : public TLayingDocModule {
public:
    explicit TOxrDocDataModule(const DocumentContext& context);

    // The kind of guard device that is a wooden guard timber (any other is an angle).
    static constexpr int kGuardTimber = 30;

protected:
    void PrepareQueries() override;
    void CloseQueries() override;
    void WriteHeading() override;
    void FillDetailSheet() override;
    void FillSummaryRow(const Variant& predId) override;

private:
    Query QueryMP_MB;
};
