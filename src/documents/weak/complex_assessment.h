#pragma once
// TDocComplexAssesment: the rating of every kilometre of main track on which the
// selected structures lie ("Оценка километра пути по состоянию ЗУВО"). For each track
// (IC01.PH_PUTGL) and kilometre: the structures by kind, each with its open defects and
// their categories and, when it is weak or defective, its reasons; whether a speed
// restriction is in force or was imposed repeatedly in the last six months; and the
// kilometre's rating, "Отлично", "Хорошо", "Удовлетворительно" or "Неудовлетворительно".
// A summary counts the kilometres of each rating per track. The weak and defective
// structures come from TDocWeakedModule, run first over the same selection.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

class TDocComplexAssesment : public TDocumentModule {
public:
    explicit TDocComplexAssesment(const DocumentContext& context);
    ~TDocComplexAssesment() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    // The start of the period of repeated restrictions: six months before the date, the
    // day cut to the length of that month.
    static TDateTime PeriodStart(TDateTime date);

    TXLSheet ComplexSheet;
    Query QueryPutgl;
    Query QueryZuvoPutgl;
    Query QueryLimCurrent;
    Query QueryWasLimited;
    Query QueryWeaked;
    Query QueryDefects1;

protected:
    // The selection and the statement's results, then one block per main track and the
    // summary; the queries closed and the selection removed at the end.
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;
};
