#pragma once
// The module layer's texts (the data-module base: its selection, its statements, its
// cancellation): every message their replies carry, looked up by name.
#include "platform/text_table.h"

enum class ModuleText {
    NoActualData,        // the selection holds nothing current; %1 the date
    NoActualDataPrefix,  // the same text without its date: how a result is told from an error
    JobCancelled,
    YearSuffix,  // after a date in the no-data text
    ModuleWithoutConnection,
    BadStructureArray,
    SelectionNumber,  // %1 the user, %2 the selection number
    SplitIntoItself,  // %1 the selection number
    Count
};

QString textOf(ModuleText name);
