// Logging in through the user directory (Grivon Server): the directory's database
// login and user information, the users-table row, its texts for a wrong password or
// an unknown user, and a directory session that never outlives the login.
#include "server_fixture.h"

#include "support/fake_directory.h"

#include <gtest/gtest.h>

using namespace srvtest;

namespace {

struct DirectoryLogin : ::testing::Test {
    ServerHome home{DbEngine::SQLite};
    FakeDirectory directory;

    DirectoryLogin()
    {
        home.env.localMode = false;
        IniFile(home.env.settingsFile).writeString("GrivonServer", "IP", directory.url().toString());
        FakeDirectoryUser u;
        u.password = "dir-pw";
        u.userNumber = 500;
        u.roleCode = 4715;
        u.level = 25;
        u.extraId = "77";
        u.railway = 10;
        u.rights = "2;1;просмотр";
        directory.users["ivanov"] = u;
        FakeDirectoryUser all = u;
        all.userNumber = 501;
        all.roleCode = 4711;
        directory.users["chief"] = all;
    }
};

}  // namespace

TEST_F(DirectoryLogin, TheDirectoryUserIsWrittenAndAdmitted)
{
    TZuvoServerApplication app(home.env, "10.0.0.1");
    const Variant r = call(app, "ConnectAsEx", {"ivanov", "dir-pw", "10.1.1.1", "pc", 17}).value;
    EXPECT_EQ(ints(r), (std::vector<int>{2, 25, 10, 500, 77}));
    EXPECT_EQ(app.railwayCode(), "10");
    EXPECT_EQ(app.databaseAlias(), "ZUVO");
    EXPECT_EQ(app.serverDatabaseLogin().login, "zuvo_db");
    // What a client is told is the login meant for clients, not the directory's.
    EXPECT_NE(app.clientDatabaseLogin().login, "zuvo_db");
    EXPECT_NE(app.clientDatabaseLogin().password, app.serverDatabaseLogin().password);
    EXPECT_EQ(directory.lastIp, "10.1.1.1 pc");
    EXPECT_EQ(directory.lastProgId, 17);
    EXPECT_EQ(directory.disconnects.load(), 1);
    Query q(home.db.connection);
    q.setSql(
        "SELECT \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, L_NAME, REG_DATE FROM IPI0.I_USERS WHERE USER_ID = 500");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.field(0).isNull());  // the directory's password is not stored
    EXPECT_EQ(q.field(2).value().toInt(), 25);
    EXPECT_EQ(q.field(3).value().toInt(), 10);
    EXPECT_EQ(q.field(4).asString(), "Петров");
    EXPECT_FALSE(q.field(5).isNull());
    q.close();

    // Role 4711 works for all railways, whatever railway the directory names.
    TZuvoServerApplication chief(home.env, "10.0.0.2");
    EXPECT_EQ(ints(call(chief, "ConnectAs", {"chief", "dir-pw"}).value)[0], 2);
    EXPECT_EQ(chief.railwayCode(), "*");
    EXPECT_EQ(home.online.count(), 2);
}

TEST_F(DirectoryLogin, TheDirectorysRefusalReachesTheClientWithoutAReport)
{
    for (const char* user : {"ivanov", "stranger"}) {
        TZuvoServerApplication app(home.env, "10.0.0.1");
        const QString msg = callError(app, "ConnectAs", {user, "bad"});
        EXPECT_TRUE(msg.contains("Пароль неверный") || msg.contains("Пользователь не найден")) << msg.toStdString();
        EXPECT_EQ(call(app, "GetLastError").value.toString(), "");
        EXPECT_FALSE(app.database().isOpen());
    }
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_SESSIONS"), 0);
    // The directory sees its sessions end (the close reaches it a moment later).
    for (int i = 0; i < 250 && directory.sessions.load() != 0; ++i)
        QThread::msleep(20);
    EXPECT_EQ(directory.sessions.load(), 0);
}

TEST_F(DirectoryLogin, AnUnreachableDirectoryIsReported)
{
    IniFile(home.env.settingsFile).writeString("GrivonServer", "IP", "ws://127.0.0.1:1/");
    TZuvoServerApplication app(home.env, "10.0.0.1");
    EXPECT_FALSE(callError(app, "ConnectAs", {"ivanov", "dir-pw"}).isEmpty());
    const QString report = call(app, "GetLastError").value.toString();
    EXPECT_TRUE(report.contains("Метод: ConnectAs_P ii=0")) << report.toStdString();
    EXPECT_FALSE(app.isAdmitted());
}
