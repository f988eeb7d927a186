#pragma once
// TPaintDocDataModule: "Ведомость окраски", the steel of the spans, piers and stairs of the
// selected structures with its tonnage and the tonnage painted per year. One row per
// steel element on one distance (spans with their tracks); per distance on any other
// number of distances, none included, the steel tonnage, the tonnage whose paint is
// overdue and the tonnage painted per year. The elements and their paintings come from
// the table functions IPI0.F_METAL_DET and IPI0.F_METAL_PAINT.
#include "documents/laying/laying_frame.h"

#include <QString>

#include <map>

class TPaintDocDataModule : public TLayingDocModule {
public:
    explicit TPaintDocDataModule(const DocumentContext& context);

    // The repainting period when an element has none of its own: the user's preference
    // 0, 8 years by default.
    static constexpr int kNeglectPeriodPref = 0;
    int NeglectPeriod = 8;

    // The overdue tonnage (UNPAINTED) of every distance of the selection, a row per
    // distance with steel (PRED_ID, UNPAINTED): the steel of each element not covered by
    // the tonnes painted in the years after Y - T (Y - P for an element without a period
    // T, a work without a date counting as done in 1900), none for a period of 999;
    // never negative per element.
    static QString OverdueByDistanceSql(int year, int period, const QString& onDate, int32_t userId, int32_t modifier);

protected:
    QStringList DistanceSql() const override;
    void PrepareQueries() override;
    void CloseQueries() override;
    void FillDetailSheet() override;
    void BeginSummary() override;
    void FillSummaryRow(const Variant& predId) override;
    void EndSummary() override;
    double SummaryTotal(int col, double total) const override;

private:
    QString SqlDate() const;

    Query QueryMETALL;
    Query QueryPUT_PS;
    Query QueryPaint;
    Query QueryMET_TOTAL;
    Query QueryOKR_SUB;

    // The overdue tonnage of every distance, read at once, by distance.
    std::map<int, double> overdueOf_;
};
