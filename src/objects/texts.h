#pragma once
// The automation objects' texts: every message their replies carry, looked up by name.
#include "platform/text_table.h"

enum class ObjectText {
    NoObjectInSlot,      // Objects / ReleaseObject with an id whose slot holds nothing; %1 the id
    UnknownReference,    // a reference that names no living object of the session; %1 the reference
    TooManyReferences,   // the session refers to as many objects as Limits/MaxObjectReferences allows; %1 the limit
    PositionOutOfRange,  // a position past a list of an object; %1 the position, %2 the list's length
    DeltaOfAnotherStructure,  // a structure object's delta names another structure; %1 the object's structure id
    NotAnObject,              // DestroyObject with a value that is no object
    OwnedObject,              // DestroyObject of an object that ends with its owner; %1 its class
    TextTooLong,              // a name or caption longer than its column; %1 the text, %2 the length
    NoSuchChapter,            // a chapter of the works catalogue outside 0..4; %1 the chapter
    NoSuchWork,               // Associate with a work code the catalogue lacks; %1 the code
    NoSuchDefect,             // Associate with a defect code the defect dictionary lacks; %1 the code
    AssociateFailed,          // the link of a defect and a work could not be stored
    NormsEditNotAllowed,  // a change through a norms editor provider by a user without the editing status; %1 the provider
    NormsRunNoCommands,               // AS_Execute on a norms editor provider; %1 the provider
    InspectionDateOutsideStructures,  // DateStart or DateEnd of an inspection past a structure's inspection day
    InspectionDateOutsidePeriod,      // a structure's inspection day outside its inspection's period
    InspectionOverlaps,               // a structure held by an inspection whose period meets this one's
    InspectedSaveFailed,              // the structures of an inspection could not be stored
    NewInspectionCaption,             // the caption of a new inspection
    NotAStructureList,                // a structure list that is not rows [n, 1..2] of ids and keys
    NoSuchPointKind,                  // an assessment point kind outside 0..15; %1 the kind
    NotAnInspection,                  // an inspection statement for a value that is no inspection object
    InspectionStatementFailed,        // DocInspectionStatement could not start; %1 the message
    Count
};

QString textOf(ObjectText name);
