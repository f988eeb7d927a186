#include "documents/acts/act_module2.h"

#include "modules/texts.h"
#include "platform/datetime.h"
#include "platform/format.h"

#include <cmath>

TActDataModule2::TActDataModule2(const DocumentContext& context) : TActDataModule(context)
{
    // No running numbers, no part scores, the structures by location.
    FNumberDefects = false;
    FPartScores = false;
    FOrderByNumber = false;
}

void TActDataModule2::SetInspection(const ActInspection& inspection, bool eliminated, int flags)
{
    CurrentDate = inspection.DateEnd();
    FEliminated = eliminated;
    FOutstanding = !eliminated;
    FBridgeBrigade = (flags & 2) != 0;
    FTrackBrigade = (flags & 1) != 0;
    FSpecialOrg = (flags & 4) != 0;
    FPeriodStartText = DateToStr(inspection.DateStart());
    // The act lists what is outstanding at the end whenever it was found (from the day
    // after the zero date: a defect without a detection day is not listed); the report
    // what was eliminated within the inspection.
    FPeriodStart = eliminated ? inspection.DateStart() : EncodeDate(1899, 12, 31);
    FPeriodEndText = DateToStr(inspection.DateEnd());
    FPeriodEnd = inspection.DateEnd();
    auto flag = [this](int id, double def) { return GetUserPref(id, def) == 1; };
    FShowWorks = flag(250, 1);
    FShowDefectId = flag(251, 0);
    FShowDefectCode = flag(252, 0);
    FGroupByElement = flag(253, 1);
    FZuvoArray = inspection.ZuvoArray();
}

void TActDataModule2::ReadActOptions()
{
    if (GetUserPref(1, 0) == 0) {
        FClassificationYear = 1991;
        FCategoryField = QStringLiteral("KAT_1991");
    } else {
        FClassificationYear = 2003;
        FCategoryField = QStringLiteral("KAT");
    }
    if (!Context().guide1991)
        FCategoryField = QStringLiteral("KAT");
    FShowStructuresWithoutDefects = GetUserPref(263, 1) == 1;
}

bool TActDataModule2::BeginBuild(const Variant&)
{
    return true;
}

bool TActDataModule2::FillDocument(const Variant&, TDocRecordSet& docData)
{
    // An inspection without structures has nothing current to show: the job ends with
    // the selection's no-data text and no record, as an empty selection does.
    if (!FZuvoArray.isArray() || FZuvoArray.highBound(1) < FZuvoArray.lowBound(1))
        throw ENoActualDataError(textOf(ModuleText::NoActualData).arg(NoActualDataDate(CurrentDate)));
    return TActDataModule::FillDocument(FZuvoArray, docData);
}
