#pragma once
// The texts of the statement of weak and defective structures: the titles of its two
// sheets, the statement's headings, the group titles of the list and of the legend, the
// parts of a structure line and the message of a failed recording, looked up by name.
#include "platform/text_table.h"

enum class WeakText {
    StatementDocName,
    ListDocName,
    // %1 the document date as dd.mm.yyyy.
    Title,
    Instruction,
    Division,
    DivisionPrefix,
    ByGroups,
    Total,
    Weak,
    Defective,
    Section,
    Km,
    Picket,
    Tracks,
    RecordFailed,
    SystemMessage,
    // The login's table of results cannot be written; %1 its name.
    ResultsTableUnavailable,
    Count
};

QString textOf(WeakText name);

// The title of group g (1..10) as the list shows it over the group's structures.
QString WeakGroupTitle(int group);
// The legend text of group g (1..10) under the statement's table.
QString WeakLegendTitle(int group);

// The texts of the plan of recommended works.
enum class WorksText {
    DocName,
    Title,
    // %1 the document date as the no-data text shows it.
    Date,
    Unforeseen,
    Prices1991,
    CurrentPrices,
    Overhead,
    MaterialCost,
    PlanStock,
    Salary,
    Territorial,
    ScaleFactor,
    Labour,
    ManHours,
    Percent,
    Number,
    Defect,
    Work,
    Volume,
    Unit,
    LabourColumn,
    WorkCost,
    SalaryCost,
    MaterCost,
    In1991,
    InCurrent,
    NoDefects,
    StructureTotal,
    PlanTotal,
    MaterialNeeds,
    Material,
    Count
};

QString textOf(WorksText name);
