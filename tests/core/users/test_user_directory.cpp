// The user directory client against a fake directory, and the reading of what the
// directory says about a user.
#include "core/users/grivon_user_info.h"
#include "core/users/user_directory.h"
#include "support/fake_directory.h"
#include "support/qt_app.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

DirectoryCredentials creds(const QString& user, const QString& password)
{
    DirectoryCredentials c;
    c.userName = user;
    c.password = password;
    c.ip = QStringLiteral("10.1.2.3 ws-17");
    c.progName = QStringLiteral("ЗУВО");
    c.progVersion = Currency::fromDouble(3.451);
    c.progId = 13;
    return c;
}

bool waitFor(const std::function<bool()>& f)
{
    for (int i = 0; i < 500 && !f(); ++i)
        QThread::msleep(10);
    return f();
}

}  // namespace

TEST(UserDirectory, AdmittedUserGetsTheDatabaseLoginAndInfo)
{
    FakeDirectory dir;
    FakeDirectoryUser u;
    u.password = "pw";
    u.userNumber = 77;
    u.roleCode = 4715;
    u.railway = 12;
    u.level = 1234;
    u.extraId = "5678";
    u.rights = "1;2;Администратор\r2;0;Чтение";
    dir.users["ivanov"] = u;

    GrivonDirectory g(dir.url());
    g.open();
    g.connect(creds("ivanov", "pw"));
    const DatabaseLogin l = g.databaseLogin();
    EXPECT_EQ(l.alias, "ZUVO");
    EXPECT_EQ(l.login, "zuvo_db");
    EXPECT_EQ(l.password, "db-secret");
    EXPECT_EQ(dir.lastIp, "10.1.2.3 ws-17");
    EXPECT_EQ(dir.lastProgId, 13);

    const GrivonUserInfo info = GrivonUserInfo::fromVariant(g.userInfo());
    EXPECT_EQ(info.userNumber, 77);
    EXPECT_EQ(info.roleCode, 4715);
    EXPECT_EQ(info.levelId(), 1234);
    EXPECT_EQ(info.extraIdForRole(), 5678);
    EXPECT_EQ(info.railwayCode(), "12");
    EXPECT_EQ(info.statusIdForNewRow(), 30);
    ASSERT_EQ(info.rights.size(), 2);
    EXPECT_EQ(info.rights[1].text, QStringLiteral("Чтение"));
    EXPECT_EQ(info.fullName(), QStringLiteral("Петров Петр Петрович"));

    g.disconnect();
    EXPECT_EQ(dir.disconnects.load(), 1);
    EXPECT_TRUE(waitFor([&] { return dir.sessions == 0; }));
}

TEST(UserDirectory, WrongPasswordAndUnknownUserKeepTheDirectoryText)
{
    FakeDirectory dir;
    FakeDirectoryUser u;
    u.password = "pw";
    dir.users["ivanov"] = u;
    const struct {
        const char* user;
        const char* password;
        const char* text;
    } cases[] = {{"ivanov", "bad", "Пароль неверный"}, {"nobody", "pw", "Пользователь не найден"}};
    for (const auto& c : cases) {
        GrivonDirectory g(dir.url());
        g.open();
        try {
            g.connect(creds(c.user, c.password));
            ADD_FAILURE() << "no exception for " << c.user;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text))) << e.what();
        }
        g.disconnect();
    }
}

TEST(UserDirectory, UnreachableDirectoryIsANetError)
{
    GrivonDirectory g(QUrl("ws://127.0.0.1:1/"), 2000);
    EXPECT_THROW(g.open(), ENetError);
    EXPECT_FALSE(g.isOpen());
}

TEST(GrivonUserInfo, RolesDecideLevelRailwayAndStatus)
{
    const struct {
        int role, railway, level;
        const char* rights;
        int levelId;
        const char* railwayCode;
        int statusId;
        int extra;
    } cases[] = {
        {4711, 12, 99, "2;0;x", 10, "*", 10, -1},  // 4711: all railways whatever the directory says
        {4712, 12, 99, "3;0;x", 10, "12", 20, -1}, {4713, 0, 99, "1;0;x", 10, "*", 30, -1},  // railway 0: all railways
        {4714, 7, 99, "", 99, "7", 10, -1},  // no rights: the lowest status
        {4715, 7, 99, "9;0;x", 99, "7", 10, 555},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        const Variant arr = Variant::arrayOf(
            {c.railway, c.level, c.rights, "", 5, "Л", "И", "О", "", "", 0, "555", 0, QString::number(c.role)});
        const GrivonUserInfo g = GrivonUserInfo::fromVariant(arr);
        EXPECT_EQ(g.levelId(), c.levelId);
        EXPECT_EQ(g.railwayCode(), QString::fromUtf8(c.railwayCode));
        EXPECT_EQ(g.statusIdForNewRow(), c.statusId);
        EXPECT_EQ(g.extraIdForRole(), c.extra);
    }
    // A short array (no elements 11 to 13) still reads; a non-number raises.
    EXPECT_EQ(GrivonUserInfo::fromVariant(Variant::arrayOf({0, 3, "", "", 9})).userNumber, 9);
    EXPECT_THROW(GrivonUserInfo::fromVariant(Variant::arrayOf({"x"})), EVariantError);
    EXPECT_THROW(GrivonUserInfo::fromVariant(Variant(5)), EVariantError);
}
