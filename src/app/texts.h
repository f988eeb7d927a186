#pragma once
// The texts of the server window and of the server's and the client's command lines, looked
// up by name.
#include "platform/text_table.h"

enum class AppText {
    NoAddress,
    OptionNeedsValue,
    NoServerFolder,
    BadPort,
    UnknownOption,
    ServerUsage,
    OnlinePage,
    Settings,
    ShowOnline,
    UsersHeading,
    ParameterColumn,
    ValueColumn,
    TestServers,
    TestDatabase,
    TrayShow,
    TrayClose,
    DatabaseTestUnavailable,
    Information,
    ConnectionOk,
    Error,
    Ago1Ok,
    Ago1Failed,
    GrivonOk,
    GrivonFailed,
    CheckUnavailable,
    ServersList,
    UpdatesList,
    LogsList,
    DatabaseList,
    HomeNotCreated,
    DatabaseNotPrepared,
    ClientsNotAccepted,
    ClientUsage,
    ClientUnknownOption,
    ClientOptionNeedsValue,
    ClientLoginFailed,
    ClientCallFailed,
    Count
};

QString textOf(AppText name);
