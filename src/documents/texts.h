#pragma once
// The documents' texts (the document thread, the session's job, the document factory and
// the document-module base): every message their replies carry, looked up by name.
#include "platform/text_table.h"

enum class DocText {
    NoActualData,
    NoActualDataPrefix,
    EmptyIds,
    BuildFailed,
    TaskFailed,
    ExecuteMethod,
    ThreadFailed,
    UnknownDocument,
    NotBuilt,
    JobRunning,
    JobCancelled,
    AbstractError,
    PendingStatus,
    LastStatus,
    YearSuffix,
    NoCurrentRecord,
    NotARecordSet,
    ModuleWithoutConnection,
    BadStructureArray,
    SelectionNumber,
    SplitIntoItself,
    NoSaveStream,
    NoLoadStream,
    DocumentTooLarge,
    PacketCharacter,
    BadPacketSize,
    NotBlobField,
    KeyRowNotFound,
    KeyNotUnique,
    EmptyKeyFields,
    IdsNotTable,
    IndexOutOfRange,
    EmptyList,
    BadPageSetupValue,
    BadPageSetupMargin,
    Count
};

QString textOf(DocText name);
