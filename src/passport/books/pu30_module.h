#pragma once
// TPU30ReportModule: the inspection book PU-30 of one distance and location, sent to the
// documentation service: one new book document (PU30Request) with a row per structure
// inspected since its last book and its defects at that inspection, then one update
// (PU30_1Request) per earlier document whose defects have been repaired since; a defect
// repaired on the day of the new inspection goes into an update of the new book, whose id
// the sender fills in once the book was accepted.
//
// The build's parameter is the pair (distance PRED_ID, location text).
#include "passport/books/book_report.h"

class TPU30ReportModule : public TBookReportModule {
public:
    TPU30ReportModule(const DocumentContext& context, bool qelMode, bool testMode);

    int PredId = 0;
    QString Location;

    QString GetBlankName(int index) const override;
    int GetBlankCount() const override;
    void CollectBlanks() override;

private:
    void buildPU30Document();
};
