#pragma once
// The texts of the documentation-service client (its messages and the labels of the
// error message of a refused request), looked up by name.
#include "platform/text_table.h"

enum class QelText {
    CannotBuildRequest,
    ErrorCodeLabel,
    ResponseLabel,
    RequestLabel,
    NoServiceAddress,
    UnknownPort,
    UnknownMessage,
    BadDeclaration,
    WrongRequest,
    EmptyRequest,
    UnknownCaption,
    CallFailed,
    SaveDocumentFailed,
    SaveDefectsFailed,
    SaveSourceFailed,
    SavePu30Failed,
    BadSourceTable,
    BadSourceKey,
    BadSourceValues,
    BookNotAccepted,
    NoAnswerCode,
    NoDocumentId,
    BadDocumentId,
    NotStorable,
    NotADate,
    ObservationRow,
    WorkRow,
    DefectRow,
    StructureRow,
    Count
};

QString textOf(QelText name);
