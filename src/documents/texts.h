#pragma once
// The documents' texts (the document thread, the session's job, the document factory, the
// document objects and the document transfer): every message their replies carry.
#include "platform/text_table.h"

enum class DocText {
    EmptyIds,
    BuildFailed,
    TaskFailed,
    ExecuteMethod,
    ThreadFailed,
    UnknownDocument,
    NotBuilt,
    NoCorridors,
    NeedsEditor,
    JobRunning,
    AbstractError,
    PendingStatus,
    LastStatus,
    NoCurrentRecord,
    NotARecordSet,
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
    NegativeStructureCount,  // RequestCosts with a count below zero; %1 the count
    Count
};

QString textOf(DocText name);
