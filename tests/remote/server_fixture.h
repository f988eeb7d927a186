#pragma once
// A server home for the server-object tests: a temporary folder with kem3.ini and
// zuvorecord.ini, a database with the schema installed (SQLite, and PostgreSQL when
// ZUVO_TEST_PG is set) and a few users, an online list, and calls of the interface
// through the same dispatch table the WebSocket sessions use.
#include "support/test_schema_env.h"

#include "core/data/db_helpers.h"
#include "core/users/password_hash.h"
#include "remote/object_dispatch.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"
#include "core/schema/schema_install.h"
#include "core/process/server_instances.h"
#include "platform/db/query.h"
#include "platform/inifile.h"
#include "platform/net/jsonrpc.h"
#include "platform/variant_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace srvtest {

struct TestUser {
    int id;
    QString login;
    QString password;
    int level;
    int status;
    int blocked;
    QString last, first, middle;
};

inline const std::vector<TestUser>& testUsers()
{
    static const std::vector<TestUser> users = {
        {1, "admin", "secret", 10, 30, 0, "Иванов", "Иван", "Иванович"},
        {2, "blocked", "pw2", 10, 10, 1, "Сидоров", "Сидор", "Сидорович"},
        {3, "Дорожник", "Пароль-3", 20, 20, 0, "Петров", "Петр", "Петрович"},
        {4, "legacy", "plain", 10, 30, 0, "Старый", "Пароль", "Открытый"},
    };
    return users;
}

// Rows of the users table: hashed passwords, except the legacy user whose password
// was left in the clear (it must never open the way).
inline void addTestUsers(Connection& c)
{
    for (const TestUser& u : testUsers()) {
        const QString stored = u.login == "legacy" ? u.password : MakePasswordHash(u.password);
        ExecuteStatement(c,
                         "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, L_NAME, "
                         "F_NAME, S_NAME, BLOCKED) VALUES (:ID, :PW, :LOGIN, :LEVEL, :STATUS, :L, :F, :S, :B)",
                         {{"ID", u.id},
                          {"PW", stored},
                          {"LOGIN", u.login},
                          {"LEVEL", u.level},
                          {"STATUS", u.status},
                          {"L", u.last},
                          {"F", u.first},
                          {"S", u.middle},
                          {"B", u.blocked}});
    }
    // Enterprise 20 of railway 17 (the user with level id 20).
    ExecuteStatement(c, "INSERT INTO IC01.PH_PRED (PRED_ID, DOR_KOD, DATE_ND, DATE_KD) VALUES (20, 17, '2000-01-01', "
                        "'9999-12-31')");
}

// One server home on one engine.
class ServerHome {
public:
    explicit ServerHome(DbEngine engine) : db(engine, testenv::Start::Schema)
    {
        homeDir = home.path() + "/";
        addTestUsers(db.connection);
        IniFile ini(homeDir + "kem3.ini");
        ini.writeString("Database", "Name", "ZUVO");
        env.homeDir = homeDir;
        env.settingsFile = homeDir + "kem3.ini";
        env.registryFile = homeDir + "zuvorecord.ini";
        env.localMode = true;
        env.online = &online;
        const ConnectionParams params = db.params();
        env.databaseParams = [params](const Kem3Settings&, const DatabaseLogin&) { return params; };
    }

    int scalar(const QString& sql, const SqlParams& p = {})
    {
        const Variant v = SelectValue(db.connection, sql, p);
        return v.isClear() ? -1 : v.toInt();
    }

    QTemporaryDir home;
    QString homeDir;
    testenv::TestDatabase db;
    TServerInstances online;
    ServerEnvironment env;
};

// A call as a client makes it; the result as a Variant (an operation with out
// arguments gives its whole {"result", "out"} object as JSON in `json`).
struct CallResult {
    Variant value;
    QJsonValue json;
};

inline CallResult call(TZuvoServerApplication& app, const QString& method, const QJsonArray& params = {})
{
    const QJsonValue v = dispatchSessionCall(app, method, params);
    CallResult r;
    r.json = v;
    if (!(v.isObject() && v.toObject().contains("out")))
        r.value = variantFromJson(v, app.objectReferences());
    return r;
}

// The message of a failed call ("" when it did not fail).
inline QString callError(TZuvoServerApplication& app, const QString& method, const QJsonArray& params = {})
{
    try {
        call(app, method, params);
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

inline std::vector<int> ints(const Variant& array)
{
    std::vector<int> out;
    for (int i = array.lowBound(); i <= array.highBound(); ++i)
        out.push_back(array.at(i).toInt());
    return out;
}

}  // namespace srvtest
