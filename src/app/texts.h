#pragma once
// The server window's and the server command line's texts, looked up by name.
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
    Count
};

QString textOf(AppText name);
