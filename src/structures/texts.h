#pragma once
// The structure subsystem's texts: every message its modules and operations give,
// looked up by name.
#include "platform/text_table.h"

enum class StructText {
    CatalogueEditNotAllowed,  // a user without the right applies changes to a span catalogue; %1 the provider
    CatalogueOtherTable,  // changes through a span catalogue's provider aimed at another table; %1 provider, %2 table
    CatalogueRunsNoCommands,  // AS_Execute on a span catalogue's provider; %1 the provider
    SelectionNumbersTaken,    // no free selection number was found for a table module
    TreeRequestMethod,        // the method of a tree request's error report; %1 the structure id, %2 the full flag
    TreeTableUnknown,         // a tree lists a table the database lacks; %1 the table
    FindFieldUnknown,         // a search condition names no field of the structures; %1 the name
    FindBadPacket,            // the search parameters are no data packet
    LookupNameBad,            // GetLookupData with a text that is no name; %1 the text
    LookupTargetUnknown,      // the lookup of a field names what the database lacks; %1 the table, %2 the fields
    DesktopSqlRefused,        // GetDesktopData with a statement in place of a provider name
    DesktopNoStructures,      // the provider's rows carry no I_ZUVO and H_I_ZUVO; %1 the provider
    RowsNoStructures,         // UpdateDesktopData with rows that carry no I_ZUVO and H_I_ZUVO
    ZuvoRefTableBad,          // GetDataForZuvo with a reference table that is no name; %1 the text
    ZuvoNoWhere,              // GetDataForZuvo with a text that has no WHERE to tie the selection to
    CheckDataFailed,          // CheckData could not check the record
    IdListBad,                // a list of ids holds what is no number; %1 the list's name, %2 the item
    TrackPacketBad,           // track, location or unit data that is no data packet
    TrackPacketField,         // a data packet lacks a field an operation reads; %1 the field
    KilometreOutOfBounds,     // a kilometre outside the distance's bounds; %1 from, %2 to
    PicketOutOfBounds,        // a picket above 10
    TunnelPartsBad,           // the division of a tunnel is no array of texts
    VersionTableFailed,       // closing or copying a table's rows failed; %1 the table, %2 the message
    VersionTableUnknown,      // a table to close or copy is no table of the register; %1 the name
    CardDeletedEvent,         // the event of a deleted structure; %1 its id
    HistoryNothing,           // status 0 of a restore
    HistoryLaterSaves,        // status 1 of a restore, before the later dates
    HistoryRestored,          // status 5 of a restore
    HistoryFailed,            // status 9 of a restore, before the failure's message
    HistoryNoEvent,           // the save mark of a restore is not in the database
    HistoryNoRight,           // a user without the right to change structure data asks for a restore
    DefectParamNoColumn,      // a defect editor statement's parameter has no column in the delta; %1 param, %2 column
    Count
};

QString textOf(StructText name);
