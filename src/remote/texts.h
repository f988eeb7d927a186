#pragma once
// The session's texts (dispatch, login, operation registry, database preparation): every
// message its replies carry, looked up by name.
#include "platform/text_table.h"

enum class RemoteText {
    DeltaExpected,
    WrongPassword,
    UserNotFound,
    GrivonConnectMethod,
    DirectConnectNotLoggedIn,
    DatabaseNotForSession,
    ReconnectFailed,
    AnonymousLastName,
    AnonymousFirstName,
    BadModuleReference,
    ProfileNotLoggedIn,
    DefectsModuleMissing,
    StructureSelectionMissing,
    BadArgument,
    ExpectedUserInfoCut,
    OperationNotImplemented,
    UnknownOperation,
    ArgumentRange,
    WrongArgumentCount,
    OperationNeedsLogin,
    OperationRegisteredTwice,
    OperationNotRegistered,
    Count
};

QString textOf(RemoteText name);
