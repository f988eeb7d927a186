#pragma once
// The texts of the passport books (record names, document names, the rows and messages
// the blanks carry), looked up by name.
#include "platform/text_table.h"

enum class BookText {
    NotAnArray,
    NoTemplate,
    BridgeBookRecord,
    BridgePrefix,
    TunnelPrefix,
    SmallPrefix,
    NotFormedBefore,
    NoDefectsFound,
    UnknownDocumentType,
    UpdateSuffix,
    NotesSuffix,
    MainDataSuffix,
    SchemeHistorySuffix,
    WatercourseSuffix,
    CharacteristicsSuffix,
    SmallCharacteristicsSuffix,
    PaintingSuffix,
    DeckSuffix,
    RepairSuffix,
    NoData,
    NoDataCapital,
    AbsentPlural,
    AbsentSingular,
    RepairLabel,
    TrackLabel,
    BuildYear,
    TunnelFormat,
    NoFaultsFound,
    InspectionBookUpdate,
    SupportLabel,
    Count
};

QString textOf(BookText name);
