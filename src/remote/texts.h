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
    BadArgument,
    ExpectedUserInfoCut,
    OperationNotImplemented,
    UnknownOperation,
    ArgumentRange,
    WrongArgumentCount,
    OperationNeedsLogin,
    OperationRegisteredTwice,
    HandlerCountMismatch,         // a handler whose parameters are not the operation's arguments in number
    HandlerArgumentMismatch,      // a handler parameter whose C++ type does not fit its declared argument
    HandlerResultMismatch,        // a handler whose result does not fit the property's declared type
    OperationNeedsEditor,         // a user without the editing status calls an operation that writes
    OperationNeedsAdministrator,  // a user who is not the administrator changes the server
    LogLoginStart,
    LogDirectoryConnecting,
    LogDirectoryConnected,
    LogDirectoryAuthenticating,
    LogDirectoryAuthenticated,
    LogDatabaseConnecting,
    LogDatabaseConnectFailed,
    LogDatabaseConnected,
    LogDb2Check,
    LogDb2CheckPassed,
    LogLoginDatabaseClosed,
    LogDirectoryDisconnecting,
    LogDirectoryDisconnected,
    LogAfterConnectEnter,
    LogCommitDone,
    LogAfterConnectLeave,
    LogAssessment1991,
    LogAssessment2006,
    LogDirectConnectEnter,
    LogDirectConnectResult,
    LogServerCreating,
    LogModulesInit,
    LogUsersModuleReady,
    LogServerCreated,
    LogServerDestroying,
    LogThreadsStopping,
    LogSessionEndWritten,
    LogOnlineListRemoving,
    OperationNotLoggedIn,
    LogInitMetaDataEnter,
    LogInitMetaDataLeave,
    LogConnectAsEnter,
    LogConnectAsLeave,
    LogUserInfoEnter,
    LogUserInfoLeave,
    LogUserInfoExEnter,
    LogUserInfoExLeave,
    DatabaseReady,
    DatabaseCreatedWithDemo,
    ClientRoleMissing,         // %1 the ClientLogin setting that names no PostgreSQL role
    DatabaseLoginTooPowerful,  // %1 the PostgreSQL role the server logs in with
    SessionsAboveDescriptors,  // %1 MaxSessions, %2 the descriptor limit, %3 the sessions it allows
    SchemaTablesAdded,         // %1 the database's alias, %2 the tables an earlier version's database lacked
    SchemaColumnsAdded,        // %1 the database's alias, %2 its columns ("SCHEMA.TABLE.COLUMN") likewise
    SessionsLeftOpenClosed,    // %1 sessions a killed run of the server left open, closed at start
    NoSuchMember,
    BadMemberCall,
    TransactionAlreadyOpen,  // StartTransaction while the session's transaction is open
    TransactionStartedReply,
    TransactionNotOpen,  // CommitTransaction or RollBackTransaction without an open transaction
    TransactionEndedReply,
    TransactionNotBegun,        // the connection reports no transaction after beginning one
    TransactionNotEnded,        // the connection still reports a transaction after the commit
    OutsideClassNotRegistered,  // CreateObject of a listed outside class no component provides; %1 the ProgID
    Count
};

QString textOf(RemoteText name);
