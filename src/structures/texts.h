#pragma once
// The structure subsystem's texts: every message its modules and operations give,
// looked up by name.
#include "platform/text_table.h"

enum class StructText {
    CatalogueEditNotAllowed,  // a user without the right applies changes to a span catalogue; %1 the provider
    CatalogueOtherTable,  // changes through a span catalogue's provider aimed at another table; %1 provider, %2 table
    CatalogueRunsNoCommands,  // AS_Execute on a span catalogue's provider; %1 the provider
    SelectionNumbersTaken,    // no free selection number was found for a table module
    Count
};

QString textOf(StructText name);
