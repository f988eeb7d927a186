// Logging in to a server object in local mode: the login result, the session row,
// the online list, refused and blocked logins that leave no way to the database, a
// second login, the clean-up after connecting and the session's temporary tables.
#include "server_fixture.h"

#include "core/users/users_module.h"
#include "core/process/globals.h"
#include "core/process/settings.h"
#include "platform/regional.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace srvtest;

namespace {

// Each test runs once per engine. The tests compare absolute counts of session rows, so they
// depend on home starting without any. Server objects made in a test body are destroyed before the
// fixture's members, so the database connection and the online list in home are still there when a
// destructor closes its session.
class Login : public ::testing::TestWithParam<DbEngine> {
protected:
    ServerHome home{GetParam()};

    std::unique_ptr<TZuvoServerApplication> newObject(const QString& peer = "10.0.0.9")
    {
        return std::make_unique<TZuvoServerApplication>(home.env, peer);
    }
    // A session counts as open while its logout time is null. Closing one fills the time and keeps
    // the row, so this number falls while sessions() stays the same.
    int openSessions() { return home.scalar("SELECT COUNT(*) FROM IPI0.I_SESSIONS WHERE USER_LOGOUT IS NULL"); }
    int sessions() { return home.scalar("SELECT COUNT(*) FROM IPI0.I_SESSIONS"); }
};

}  // namespace

TEST_P(Login, AdmittedUserGetsTheResultASessionRowAndAPlaceInTheOnlineList)
{
    auto app = newObject();
    EXPECT_EQ(call(*app, "UserID").value.toInt(), -1);
    EXPECT_EQ(call(*app, "DOR_KOD").value.toInt(), -1);
    EXPECT_EQ(call(*app, "GetOnlineUser", {0}).value.toString(), "");

    // The address comes before the host name in the arguments. The row checked below would show
    // the two swapped if the order changed.
    const Variant r = call(*app, "ConnectAs", {"admin", "secret", "10.1.2.3", "ws-17"}).value;
    ASSERT_TRUE(r.isArray());
    // The result array starts at index 1, while ints() gives a vector that starts at 0, so
    // ints(r)[0] is the element r.at(1).
    EXPECT_EQ(r.lowBound(), 1);
    // The first number is the outcome: 2 admitted, 1 blocked, 0 refused. For the administrator the
    // third is status 30 and the fourth is user id 1, the same id that UserID answers afterwards.
    EXPECT_EQ(ints(r), (std::vector<int>{2, 10, 30, 1, -1}));
    EXPECT_TRUE(app->isAdmitted());
    EXPECT_EQ(call(*app, "UserID").value.toInt(), 1);

    Query q(home.db.connection);
    q.setSql("SELECT SESSION_ID, USER_ID, USER_LOGOUT, APPLICATION_ID, HOST_NAME, IP_ADDRESS, USER_LOGIN FROM "
             "IPI0.I_SESSIONS");
    q.open();
    // This has to be fatal: the field checks below read the current row and mean nothing unless
    // there is exactly one.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("SESSION_ID").value().toInt(), app->sessionId());
    EXPECT_EQ(q.fieldByName("USER_ID").value().toInt(), 1);
    EXPECT_TRUE(q.fieldByName("USER_LOGOUT").isNull());
    EXPECT_FALSE(q.fieldByName("USER_LOGIN").isNull());
    // The session row is tied to its server object by the thread id, which is compared as a 64-bit
    // number so that a large id is not cut.
    EXPECT_EQ(q.fieldByName("APPLICATION_ID").value().toInt64(), app->threadId());
    EXPECT_EQ(q.fieldByName("HOST_NAME").asString(), "ws-17");
    EXPECT_EQ(q.fieldByName("IP_ADDRESS").asString(), "10.1.2.3");
    q.close();

    ASSERT_EQ(home.online.count(), 1);
    EXPECT_EQ(home.online.entries()[0].Login, "admin");
    EXPECT_EQ(home.online.entries()[0].LastName, "Иванов");
    EXPECT_TRUE(call(*app, "GetOnlineUser", {0}).value.toString().startsWith("Иванов\r\nИван\r\nИванович\r\nadmin"));
    const Variant list = call(*app, "OnlineUsersList").value;
    // The answer is an array inside an array: at(0) takes the first element, which has two
    // dimensions, and its cell 3, 1 holds the login. The login is also the fourth part of the text
    // that GetOnlineUser gives.
    EXPECT_EQ(list.at(0).at(3, 1).toString(), "admin");

    // Destroying the object closes its session row and removes it from the list.
    app.reset();
    // The row outlives the object: its logout time is filled in, so the open count drops to 0
    // while the total stays at 1.
    EXPECT_EQ(openSessions(), 0);
    EXPECT_EQ(sessions(), 1);
    EXPECT_EQ(home.online.count(), 0);
}

TEST_P(Login, LongHostNamesAndAddressesAreCutToTheirColumnOnEitherEngine)
{
    // A name of exactly 64 characters must be stored whole, and the same name with a tail must
    // come back as just these 64.
    const QString x64 = QString(64, u'x');
    // This character shows how the limit is counted. 63 letters and the emoji make 64 characters
    // but 65 UTF-16 units, so a cut at 64 units would split the surrogate pair and store half a
    // character. Likewise 70 Cyrillic letters keep 64 of them, which is 128 bytes in UTF-8, so
    // bytes are not the measure either.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x82");  // one character, two UTF-16 units
    struct Case {
        QString host, ip;
        QString storedHost, storedIp;
    } cases[] = {
        {x64, "10.1.2.3", x64, "10.1.2.3"},
        {x64 + "-more.example.org", "10.1.2.3", x64, "10.1.2.3"},
        {QString(70, u'ж'), "10.1.2.3", QString(64, u'ж'), "10.1.2.3"},
        {QString(63, u'h') + emoji + "tail", "10.1.2.3", QString(63, u'h') + emoji, "10.1.2.3"},
        {"ws-17", "fe80::1%" + QString(80, u'9'), "ws-17", ("fe80::1%" + QString(80, u'9')).left(64)},
    };
    for (const Case& c : cases) {
        // The object lives for one pass of the loop. Its destructor takes the user off the online
        // list, which is why the list holds exactly one entry in each pass.
        auto app = newObject();
        const Variant r = call(*app, "ConnectAs", {"admin", "secret", c.ip, c.host}).value;
        EXPECT_EQ(ints(r), (std::vector<int>{2, 10, 30, 1, -1})) << c.host.toStdString();
        Query q(home.db.connection);
        // The rows of earlier passes stay in the table, so the row is looked up by this object's
        // session id.
        q.setSql("SELECT HOST_NAME, IP_ADDRESS FROM IPI0.I_SESSIONS WHERE SESSION_ID = :ID");
        q.paramByName("ID").setValue(Variant(app->sessionId()));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.fieldByName("HOST_NAME").asString(), c.storedHost);
        EXPECT_EQ(q.fieldByName("IP_ADDRESS").asString(), c.storedIp);
        q.close();
        // The online list keeps what the client said.
        ASSERT_EQ(home.online.count(), 1);
        EXPECT_EQ(home.online.entries()[0].Host, c.host);
    }
}

TEST_P(Login, LoginAndPasswordIgnoreLetterCase)
{
    auto app = newObject();
    EXPECT_EQ(ints(call(*app, "ConnectAs", {"ADMIN", "SeCrEt"}).value)[0], 2);
    // The user's names and the enterprise's railway (level id 20 is enterprise 20).
    auto other = newObject();
    // The address and the host name are left out here, and the login is admitted without them.
    const Variant r = call(*other, "ConnectAs", {"дорожник", "пароль-3"}).value;
    EXPECT_EQ(ints(r), (std::vector<int>{2, 20, 20, 3, -1}));
    EXPECT_EQ(call(*other, "DOR_KOD").value.toInt(), 17);
    // Both objects are still alive, so a login on one leaves the session of the other open.
    EXPECT_EQ(openSessions(), 2);
}

TEST_P(Login, RefusedAndBlockedLoginsLeaveNoWayToTheDatabase)
{
    // The expected numbers differ by reason: a refused login learns nothing about the user (-1 as
    // the id), while a blocked one gets outcome 1 together with its own id 2. Both must end in the
    // same closed state, which the loop checks.
    const struct {
        const char* user;
        const char* password;
        std::vector<int> result;
    } cases[] = {
        {"admin", "wrong", {0, 0, 0, -1, -1}},
        {"nobody", "secret", {0, 0, 0, -1, -1}},
        {"legacy", "plain", {0, 0, 0, -1, -1}},  // a password stored in the clear opens nothing
        {"blocked", "pw2", {1, 10, 10, 2, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        auto app = newObject();
        EXPECT_EQ(ints(call(*app, "ConnectAs", {c.user, c.password}).value), c.result);
        EXPECT_FALSE(app->isAdmitted());
        EXPECT_FALSE(app->database().isOpen());
        // The operation is called with plausible arguments, and the text must name both the
        // operation and the missing login, so the refusal cannot be mistaken for a complaint about
        // the arguments.
        EXPECT_EQ(callError(*app, "RegisterEvent", {1, QJsonValue(), "x", 0}),
                  "Операция RegisterEvent недоступна: пользователь не вошел в систему");
        EXPECT_EQ(callError(*app, "RequestUserInfoEx", {QJsonObject{}, "", "", ""}),
                  "Операция RequestUserInfoEx недоступна: пользователь не вошел в систему");
        // DirectConnect reports a failure as the text it returns, not as an error of the call, so
        // the test reads its value instead of using callError.
        EXPECT_TRUE(call(*app, "DirectConnect", {"ZUVO", "", "", QJsonObject{}}).value.toString().contains("не вошел"));
        // This is checked a second time because DirectConnect is the one call here that could have
        // opened the connection.
        EXPECT_FALSE(app->database().isOpen());
        EXPECT_EQ(home.online.count(), 0);
        // A wrong password is no server error.
        EXPECT_EQ(call(*app, "GetLastError").value.toString(), "");
    }
    // The count covers all four cases: neither a refused nor a blocked login writes a session row,
    // not even a closed one.
    EXPECT_EQ(sessions(), 0);
}

TEST_P(Login, SecondLoginClosesTheFirstSession)
{
    auto app = newObject();
    call(*app, "ConnectAs", {"admin", "secret"});
    // The id has to be kept now, because the second login on the same object replaces it.
    const int first = app->sessionId();
    call(*app, "ConnectAs", {"дорожник", "пароль-3"});
    EXPECT_NE(app->sessionId(), first);
    EXPECT_EQ(sessions(), 2);
    // Two rows exist after two logins, and only the newer one is open: the object closed its first
    // session itself, without being destroyed.
    EXPECT_EQ(openSessions(), 1);
    ASSERT_EQ(home.online.count(), 1);
    EXPECT_EQ(home.online.entries()[0].UserID, 3);
    // A refused second login ends the first one as well.
    EXPECT_EQ(ints(call(*app, "ConnectAs", {"admin", "wrong"}).value)[0], 0);
    EXPECT_EQ(openSessions(), 0);
    EXPECT_EQ(home.online.count(), 0);
    EXPECT_EQ(call(*app, "UserID").value.toInt(), -1);
}

TEST_P(Login, ConnectingRepairsTheNameOfTheScoreTable)
{
    // The wrong schema name is written over home's own connection before any login, so that
    // ConnectAs finds it in place and has to put it right.
    ExecuteStatement(home.db.connection, "UPDATE IPI0.S_NAMES SET TABLE_NAME = 'SESS.I_ZUVO_BAL' WHERE TABLE_ID = 15");
    auto app = newObject();
    call(*app, "ConnectAs", {"admin", "secret"});
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_ID = 15 AND TABLE_NAME = 'SESS.I_ZUVO_BAL'"),
              0);
    EXPECT_GT(home.scalar("SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_ID = 15 AND TABLE_NAME = 'IPI0.I_ZUVO_BAL'"),
              0);
    // The metadata: I_ZUVO (table 1) carries DATE_ND, the users' desktop does not.
    EXPECT_TRUE(app->isVersionedTable(1));
    EXPECT_FALSE(app->isVersionedTable(15));
}

TEST_P(Login, SessionTablesExistOnlyForAClientThatAskedForThem)
{
    auto plain = newObject();
    call(*plain, "ConnectAs", {"admin", "secret"});
    EXPECT_FALSE(plain->ballTableDeclared());
    // The statement goes through the object's own connection, because a temporary table belongs to
    // the session that declared it. Without the request the table does not exist there and the
    // query throws.
    EXPECT_THROW(SelectValue(plain->database(), "SELECT COUNT(*) FROM SESSION.I_DEFWEAK_TMP1"), EDatabaseError);

    auto task = newObject();
    // The request comes before ConnectAs, since the tables are expected to be there as soon as the
    // login returns.
    call(*task, "IAmNotATask");
    call(*task, "ConnectAs", {"admin", "secret"});
    EXPECT_TRUE(task->ballTableDeclared());
    // A count of 0 proves two things at once: the table can be queried in this session, and it
    // starts empty.
    for (const char* table : {"SESSION.I_DEF_H1", "SESSION.I_DEFWEAK_TMP1", "SESSION.I_ZUVO_BAL1"})
        EXPECT_EQ(SelectValue(task->database(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table;
    ExecuteStatement(task->database(), "INSERT INTO SESSION.I_DEFWEAK_TMP1 (I_ZUVO, H_I_ZUVO) VALUES (5, :H)",
                     {{"H", Variant::fromBytes(QByteArray(13, 'k'))}});
    // The insert names only two columns. The sum reads two others, which must come to 0 without
    // having been given a value.
    EXPECT_EQ(SelectValue(task->database(), "SELECT WEAK_1 + DEF_10 FROM SESSION.I_DEFWEAK_TMP1").toInt(), 0);
    EXPECT_EQ(call(*task, "GetLastError").value.toString(), "");
}

TEST_P(Login, RequestUserInfoGivesTheClientsDatabaseLoginToTheAdmittedSession)
{
    // Two pairs of credentials go into the settings: the server's own under Connection and the one
    // for clients under Database. They differ in every value, so the checks below can tell which
    // pair was given out.
    IniFile ini(home.env.settingsFile);
    ini.writeString("Connection", "Login", "dblogin");
    ini.writeString("Connection", "Password", "db-secret");
    ini.writeString("Database", "ClientLogin", "zuvo_client");
    ini.writeString("Database", "ClientPassword", "client-pw");
    auto app = newObject();
    call(*app, "ConnectAs", {"admin", "secret"});
    // The arguments are placeholders for out parameters. The values come back by name in the "out"
    // object of the reply.
    const QJsonObject out =
        call(*app, "RequestUserInfo", {"", "", 0, "", "", 0, "", false}).json.toObject()["out"].toObject();
    EXPECT_EQ(out["OLEDBProviderName"].toString(), "IBMDADB2.1");
    EXPECT_EQ(out["Datasource"].toString(), "ZUVO");
    EXPECT_EQ(variantFromJson(out["UserID"]).toInt(), 1);
    // The login meant for clients; none on the embedded engine, which has no logins.
    const bool embedded = GetParam() == DbEngine::SQLite;
    EXPECT_EQ(out["UserName"].toString(), embedded ? "" : "zuvo_client");
    EXPECT_EQ(out["UserPassword"].toString(), embedded ? "" : "client-pw");
    EXPECT_EQ(variantFromJson(out["SessionId"]).toInt(), app->sessionId());
    EXPECT_EQ(out["RailwayId"].toString(), "*");
    EXPECT_EQ(variantFromJson(out["ChangeLogEnabled"]).toBool(), false);
    const QJsonObject ex =
        call(*app, "RequestUserInfoEx", {QJsonObject{}, "", "", ""}).json.toObject()["out"].toObject();
    EXPECT_EQ(ex["UserInfo"].toObject()["Name"].toString(), "Иванов Иван Иванович");
    EXPECT_EQ(ex["UserInfo"].toObject()["StatusID"].toInt(), 30);
    EXPECT_EQ(ex["DBName"].toString(), "ZUVO");
    // Both operations must give the same credentials, including the empty ones of the embedded
    // engine.
    EXPECT_EQ(ex["DBLogin"].toString(), out["UserName"].toString());
    EXPECT_EQ(ex["DBPassword"].toString(), out["UserPassword"].toString());
    // Never the server's own login, nor the user's password.
    for (const QJsonObject& o : {out, ex})
        for (const QJsonValue& v : o)
            for (const char* secret : {"dblogin", "db-secret", "secret"})
                EXPECT_NE(v.toString(), secret);
}

TEST_P(Login, DirectConnectReopensTheOwnDatabaseAndKeepsTheUser)
{
    auto app = newObject();
    call(*app, "ConnectAs", {"дорожник", "пароль-3"});
    // This record claims the administrator's level, status and id for a session whose user is
    // number 3 with status 20.
    const QJsonObject raise{{"LevelID", 10}, {"StatusID", 30}, {"UserID", 1}, {"Name", "Иванов"}};
    EXPECT_EQ(call(*app, "DirectConnect", {"ZUVO", "x", "y", raise}).value.toString(), "");
    EXPECT_TRUE(app->isAdmitted());
    // The user record comes from the login and not from what the client passes to DirectConnect,
    // so all three numbers stay as they were.
    EXPECT_EQ(app->userRecord().userId, 3);
    EXPECT_EQ(app->userRecord().statusId, 20);
    EXPECT_EQ(app->userRecord().levelId, 20);
    const QString other = call(*app, "DirectConnect", {"OTHER", "x", "y", raise}).value.toString();
    EXPECT_TRUE(other.startsWith("Ошибка при повторном соединении с базой данных. Системное сообщение:\r\n"))
        << other.toStdString();
    // A failed attempt to reach another database costs the session nothing: the user stays
    // admitted.
    EXPECT_TRUE(app->isAdmitted());
}

// The clients' texts of a session write the users and their session rows only when the
// session is the administrator's: the connection knows it from the login, keeps it
// through DirectConnect, and a second login of another user takes it away.
TEST_P(Login, OnlyTheAdministratorsClientTextsAreTheAdministrators)
{
    auto app = newObject();
    ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    EXPECT_TRUE(app->database().clientAdministrator());
    EXPECT_EQ(call(*app, "DirectConnect", {"ZUVO", "", "", QJsonObject{}}).value.toString(), "");
    EXPECT_TRUE(app->database().clientAdministrator());
    ASSERT_EQ(ints(call(*app, "ConnectAs", {"дорожник", "пароль-3"}).value)[0], 2);
    EXPECT_FALSE(app->database().clientAdministrator());
    const QJsonObject raise{{"LevelID", 10}, {"StatusID", 30}, {"UserID", 1}, {"Name", "Иванов"}};
    // The client passes the administrator's id and status along with the reconnect. The flag must
    // stay false, because it follows the login alone.
    EXPECT_EQ(call(*app, "DirectConnect", {"ZUVO", "", "", raise}).value.toString(), "");
    EXPECT_FALSE(app->database().clientAdministrator());
    // The blocked login ends the previous session too, and its outcome 1 must not set the flag.
    ASSERT_EQ(ints(call(*app, "ConnectAs", {"blocked", "pw2"}).value)[0], 1);
    EXPECT_FALSE(app->database().clientAdministrator());
}

TEST_P(Login, UnreachableDatabaseIsReportedAndLeavesTheObjectLoggedOut)
{
    // The replacement is installed before the object is made. It names SQLite whatever the test
    // parameter is, and a directory under /proc that cannot be created, so opening fails in the
    // same way in every run.
    home.env.databaseParams = [](const Kem3Settings&, const DatabaseLogin&) {
        ConnectionParams p;
        p.engine = DbEngine::SQLite;
        p.dataDir = "/proc/no-such-place/db";
        return p;
    };
    auto app = newObject();
    const QString msg = callError(*app, "ConnectAs", {"admin", "secret"});
    EXPECT_TRUE(msg.startsWith("Не удалось соединится с базой данных.\r\nСообщение об ошибке: \r\n"))
        << msg.toStdString();
    EXPECT_FALSE(app->isAdmitted());
    // The failure reaches the client twice: as the error of the call and as a report that
    // GetLastError returns afterwards, with the method named in it.
    const QString report = call(*app, "GetLastError").value.toString();
    EXPECT_TRUE(report.contains("Метод: ConnectAs_P ii=2,1")) << report.toStdString();
}

TEST_P(Login, AnotherSessionsEngineChangesNothingInThisOne)
{
    // This session is set up for DB2; a session of a server set up for SQL Server
    // logs in after it. Whatever that login does, this session's statements are
    // not rewritten for SQL Server and its date literals keep its own format.
    auto app = newObject();
    ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    const QString sqlServerIni = home.homeDir + "kem3-mssql.ini";
    // The second server gets a copy of the settings file, so that changing the provider there does
    // not touch the file this session works with.
    QFile::copy(home.env.settingsFile, sqlServerIni);
    IniFile(sqlServerIni).writeString("Database", "Provider", SettingText::ProviderMicrosoft);
    ServerEnvironment sqlServerEnv = home.env;
    sqlServerEnv.settingsFile = sqlServerIni;
    // Without a list of its own, the other session stays out of the online list in home.
    sqlServerEnv.online = nullptr;
    TZuvoServerApplication other(sqlServerEnv, "10.0.0.7");
    // The returned text is ignored on purpose, since the test does not depend on how this login
    // ends. Only the engine settings it leaves behind matter.
    callError(other, "ConnectAs", {"admin", "secret"});

    EXPECT_TRUE(other.sql().engine().msSql);
    EXPECT_EQ(other.sql().engine().dateFormat, "yyyy-mm-dd");
    EXPECT_FALSE(app->sql().engine().msSql);
    // The two date formats are held per session: the other one has yyyy-mm-dd, while this one
    // keeps the format of the regional settings.
    EXPECT_EQ(app->sql().engine().dateFormat, regionalSettings().shortDateFormat);
    // LENGTH would become SQL Server's LEN, which neither engine here knows.
    EXPECT_EQ(call(*app, "GetSQLValue", {"SELECT LENGTH('abcd') FROM IPI0.I_USERS WHERE USER_ID = 1"}).value.toInt(),
              4);
}

INSTANTIATE_TEST_SUITE_P(Engines, Login, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
