#pragma once
// The texts of the AGO-1 table 26 form and of the transfer to the AGO-1 statistics
// server: every message, status text and report method they show.
#include "platform/text_table.h"

enum class Ago1Text {
    NoDataToProcess,
    ExecuteMethod,
    VersionCheckMethod,
    PrepareAgu13Method,
    PrepareAgo26Method,
    StartMethod,
    StartAgo1DataMethod,
    TaskFailed,
    BadReportIds,
    BadPredIds,
    NoDistancesOfRailway,
    LoginFailed,
    BadRecord,
    SendReportPrefix,
    SaveDataBlockPrefix,
    Agu13FailedMethod,
    ProgressTable13,
    ProgressTable26,
    FormingTable26,
    SelectionProgress,
    EmptyIds,
    NoAccessCode,
    BadDistanceId,
    BadReportId,
    TooManyDistances,
    ConnectionInfo,
    Table26DocName,
    Table26Totals,
    TransferJobName,
    Table26FormName,
    Table26Title,
    Table26Sections,
    Table26Track,
    Table26Count,
    Table26All,
    Table26Temporary,
    Table26Length,
    Table26DateLine,
    Table26SameName,
    ThreadFailed,
    ServerUnreachable,
    ConnectionRefused,
    ConnectionClosedByServer,
    NoAnswerWithin,
    Count
};

QString textOf(Ago1Text name);
