// Connection and authentication operations.
#include "core/process/log_operations.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"
#include "core/process/server_instances.h"
#include "core/process/settings.h"
#include "remote/texts.h"

namespace {

// IP and Host are optional; their default is the text of two apostrophes.
const Variant kTwoApostrophes = Variant(QStringLiteral("''"));

}  // namespace

void registerLoginOperations(OperationRegistry& r)
{
    r.method("ConnectAs", SessionNeed::Any,
             {{"UserName", ArgType::Text},
              {"Password", ArgType::Text},
              {"IP", ArgType::Text, ArgMode::In, kTwoApostrophes},
              {"Host", ArgType::Text, ArgMode::In, kTwoApostrophes}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 s.log(textOf(RemoteText::LogConnectAsEnter));
                 Variant result = s.connectAsEx(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), 13);
                 s.log(textOf(RemoteText::LogConnectAsLeave));
                 return result;
             });
    r.method("ConnectAsEx", SessionNeed::Any,
             {{"UserName", ArgType::Text},
              {"Password", ArgType::Text},
              {"IP", ArgType::Text},
              {"Host", ArgType::Text},
              {"AppId", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return s.connectAsEx(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), a[4].toInt());
             });
    // The login reports its own failures (and none for a wrong password).
    r.setReportsOwnErrors(QStringLiteral("ConnectAs"));
    r.setReportsOwnErrors(QStringLiteral("ConnectAsEx"));
    r.procedure("IAmNotATask", SessionNeed::Any, {}, [](TZuvoServerApplication& s, std::vector<Variant>&) {
        s.setNotATask();
        return Variant();
    });
    // The database login of DirectConnect is the session's own, never the client's;
    // the user fields it is given do not change the session's rights. It answers with
    // a text, also when the session has not logged in.
    r.method("DirectConnect", SessionNeed::Any,
             {{"DBName", ArgType::Text},
              {"DBLogin", ArgType::Text},
              {"DBPassword", ArgType::Text},
              {"UserInfo", ArgType::UserInfo}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(s.directConnect(a[0].toString(), a[3]));
             });
    // The server's database login goes only to an admitted session.
    r.procedure("RequestUserInfo", SessionNeed::Admitted,
                {{"OLEDBProviderName", ArgType::Any, ArgMode::Var},
                 {"Datasource", ArgType::Any, ArgMode::Var},
                 {"UserID", ArgType::Any, ArgMode::Var},
                 {"UserName", ArgType::Any, ArgMode::Var},
                 {"UserPassword", ArgType::Any, ArgMode::Var},
                 {"SessionId", ArgType::Any, ArgMode::Var},
                 {"RailwayId", ArgType::Any, ArgMode::Var},
                 {"ChangeLogEnabled", ArgType::Any, ArgMode::Var}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    s.log(textOf(RemoteText::LogUserInfoEnter));
                    const DatabaseLogin db = s.grantedDatabaseLogin();
                    a[0] = s.providerName();
                    a[1] = db.alias;
                    a[2] = s.userRecord().userId;
                    a[3] = db.login;
                    a[4] = db.password;
                    a[5] = s.sessionId();
                    a[6] = s.railwayCode();
                    a[7] = ChangeLogEnabled(s.settings());
                    s.log(textOf(RemoteText::LogUserInfoLeave));
                    return Variant();
                });
    r.procedure("RequestUserInfoEx", SessionNeed::Admitted,
                {{"UserInfo", ArgType::UserInfo, ArgMode::Var},
                 {"DBName", ArgType::Any, ArgMode::Var},
                 {"DBLogin", ArgType::Any, ArgMode::Var},
                 {"DBPassword", ArgType::Any, ArgMode::Var}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    s.log(textOf(RemoteText::LogUserInfoExEnter));
                    const UserRecord& u = s.userRecord();
                    a[0] = Variant::arrayOf({u.levelId, u.statusId, u.userId, u.fullName});
                    const DatabaseLogin db = s.grantedDatabaseLogin();
                    a[1] = db.alias;
                    a[2] = db.login;
                    a[3] = db.password;
                    s.log(textOf(RemoteText::LogUserInfoExLeave));
                    return Variant();
                });
    r.method("GetPortNumber", SessionNeed::Any, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) { return Variant(s.settings().portText()); });
    r.method("GetAvailableServerList", SessionNeed::Any, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) { return Variant(s.settings().serversText()); });
    // The calling object's own line of the online list (the argument is not used).
    r.method("GetOnlineUser", SessionNeed::Any, {{"UserID", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>&) {
                 TServerInstances* online = s.environment().online;
                 return Variant(online ? online->onlineUserText(&s) : QString());
             });
    // Who else is online (names, logins, addresses) is for logged-in users only.
    r.method("OnlineUsersList", SessionNeed::Admitted, {}, [](TZuvoServerApplication& s, std::vector<Variant>&) {
        TServerInstances* online = s.environment().online;
        return online ? online->onlineUsersArray() : Variant();
    });
    r.procedure("MigrationServStatus", SessionNeed::Any, {},
                [](TZuvoServerApplication&, std::vector<Variant>&) { return Variant(); });
}
