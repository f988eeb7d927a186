// Connection and authentication operations.
#include "core/process/log_operations.h"
#include "core/process/server_instances.h"
#include "core/process/settings.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"
#include "remote/texts.h"

namespace {

// IP and Host are optional; their default is the text of two apostrophes.
const Variant kTwoApostrophes = Variant(QStringLiteral("''"));

}  // namespace

void registerLoginOperations(OperationRegistry& r)
{
    // The login reports its own failures (and none for a wrong password).
    r.method(
        "ConnectAs", SessionNeed::Any,
        {{"UserName", ArgType::Text},
         {"Password", ArgType::Text},
         {"IP", ArgType::Text, ArgMode::In, kTwoApostrophes},
         {"Host", ArgType::Text, ArgMode::In, kTwoApostrophes}},
        [](TZuvoServerApplication& s, const QString& userName, const QString& password, const QString& ip,
           const QString& host) {
            s.log(textOf(RemoteText::LogConnectAsEnter));
            Variant result = s.connectAsEx(userName, password, ip, host, 13);
            s.log(textOf(RemoteText::LogConnectAsLeave));
            return result;
        },
        reportedByHandler());
    r.method(
        "ConnectAsEx", SessionNeed::Any,
        {{"UserName", ArgType::Text},
         {"Password", ArgType::Text},
         {"IP", ArgType::Text},
         {"Host", ArgType::Text},
         {"AppId", ArgType::Integer}},
        [](TZuvoServerApplication& s, const QString& userName, const QString& password, const QString& ip,
           const QString& host, int appId) { return s.connectAsEx(userName, password, ip, host, appId); },
        reportedByHandler());
    r.procedure("IAmNotATask", SessionNeed::Any, {}, [](TZuvoServerApplication& s) { s.setNotATask(); });
    // The database login of DirectConnect is the session's own, never the client's;
    // the user fields it is given do not change the session's rights. It answers with
    // a text, also when the session has not logged in.
    r.method("DirectConnect", SessionNeed::Any,
             {{"DBName", ArgType::Text},
              {"DBLogin", ArgType::Text},
              {"DBPassword", ArgType::Text},
              {"UserInfo", ArgType::UserInfo}},
             [](TZuvoServerApplication& s, const QString& dbName, const QString&, const QString&,
                const Variant& userInfo) { return s.directConnect(dbName, userInfo); });
    // The database login meant for clients goes only to an admitted session; the
    // server's own login and the users' passwords never leave the server.
    r.procedure("RequestUserInfo", SessionNeed::Admitted,
                {{"OLEDBProviderName", ArgType::Any, ArgMode::Var},
                 {"Datasource", ArgType::Any, ArgMode::Var},
                 {"UserID", ArgType::Any, ArgMode::Var},
                 {"UserName", ArgType::Any, ArgMode::Var},
                 {"UserPassword", ArgType::Any, ArgMode::Var},
                 {"SessionId", ArgType::Any, ArgMode::Var},
                 {"RailwayId", ArgType::Any, ArgMode::Var},
                 {"ChangeLogEnabled", ArgType::Any, ArgMode::Var}},
                [](TZuvoServerApplication& s, Variant& providerName, Variant& datasource, Variant& userId,
                   Variant& userName, Variant& userPassword, Variant& sessionId, Variant& railwayId,
                   Variant& changeLogEnabled) {
                    s.log(textOf(RemoteText::LogUserInfoEnter));
                    const DatabaseLogin db = s.clientDatabaseLogin();
                    providerName = s.providerName();
                    datasource = db.alias;
                    userId = s.userRecord().userId;
                    userName = db.login;
                    userPassword = db.password;
                    sessionId = s.sessionId();
                    railwayId = s.railwayCode();
                    changeLogEnabled = ChangeLogEnabled(s.settings());
                    s.log(textOf(RemoteText::LogUserInfoLeave));
                });
    r.procedure(
        "RequestUserInfoEx", SessionNeed::Admitted,
        {{"UserInfo", ArgType::UserInfo, ArgMode::Var},
         {"DBName", ArgType::Any, ArgMode::Var},
         {"DBLogin", ArgType::Any, ArgMode::Var},
         {"DBPassword", ArgType::Any, ArgMode::Var}},
        [](TZuvoServerApplication& s, Variant& userInfo, Variant& dbName, Variant& dbLogin, Variant& dbPassword) {
            s.log(textOf(RemoteText::LogUserInfoExEnter));
            const UserRecord& u = s.userRecord();
            userInfo = Variant::arrayOf({u.levelId, u.statusId, u.userId, u.fullName});
            const DatabaseLogin db = s.clientDatabaseLogin();
            dbName = db.alias;
            dbLogin = db.login;
            dbPassword = db.password;
            s.log(textOf(RemoteText::LogUserInfoExLeave));
        });
    r.method("GetPortNumber", SessionNeed::Any, {}, [](TZuvoServerApplication& s) { return s.settings().portText(); });
    r.method("GetAvailableServerList", SessionNeed::Any, {},
             [](TZuvoServerApplication& s) { return s.settings().serversText(); });
    // The calling object's own line of the online list (the argument is not used).
    r.method("GetOnlineUser", SessionNeed::Any, {{"UserID", ArgType::Integer}}, [](TZuvoServerApplication& s, int) {
        TServerInstances* online = s.environment().online;
        return online ? online->onlineUserText(&s) : QString();
    });
    // Who else is online (names, logins, addresses) is for logged-in users only.
    r.method("OnlineUsersList", SessionNeed::Admitted, {}, [](TZuvoServerApplication& s) {
        TServerInstances* online = s.environment().online;
        return online ? online->onlineUsersArray() : Variant();
    });
    r.procedure("MigrationServStatus", SessionNeed::Any, {}, [](TZuvoServerApplication&) {});
}
