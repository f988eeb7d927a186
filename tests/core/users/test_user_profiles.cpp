// The XML profiles of text preferences.
#include "core/users/user_profiles.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QDomElement rootOf(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QDomDocument d;
    EXPECT_TRUE(d.setContent(&f));
    return d.documentElement();
}

}  // namespace

TEST(UserProfiles, FirstWriteCreatesTheUserFileWithRootAndOneChild)
{
    QTemporaryDir home;
    std::recursive_mutex lock;
    const QString folder = home.path() + "/UPROFILES";
    UserProfiles p(folder, 17, lock);
    EXPECT_FALSE(QFile::exists(p.userProfileFile()));  // nothing written on open
    EXPECT_EQ(p.value("GRID_WIDTH", "100", false), "100");

    p.setValue("GRID_WIDTH", "240", false, 10);
    EXPECT_EQ(p.userProfileFile(), folder + "/uprofile17.xml");
    const QDomElement root = rootOf(p.userProfileFile());
    EXPECT_EQ(root.tagName(), "UserProfile");
    EXPECT_EQ(root.childNodes().count(), 1);
    EXPECT_EQ(root.firstChildElement("GRID_WIDTH").text(), "240");
    EXPECT_EQ(p.value("GRID_WIDTH", "100", false), "240");

    // A second object of the same user reads what the first wrote.
    UserProfiles again(folder, 17, lock);
    EXPECT_EQ(again.value("GRID_WIDTH", "", false), "240");
}

TEST(UserProfiles, CommonKeysOnlyForStatusThirty)
{
    QTemporaryDir home;
    std::recursive_mutex lock;
    UserProfiles p(home.path(), 3, lock);
    p.setValue("UXML_QEL_URL", "http://a/", true, 20);  // ignored
    EXPECT_FALSE(QFile::exists(p.commonProfileFile()));
    EXPECT_EQ(p.value("UXML_QEL_URL", "-", true), "-");

    p.setValue("UXML_QEL_URL", "http://qel/", true, 30);
    const QDomElement root = rootOf(p.commonProfileFile());
    EXPECT_EQ(root.tagName(), "CommonProfile");
    EXPECT_EQ(root.firstChildElement("UXML_QEL_URL").text(), "http://qel/");
    // The user's own profile is another file.
    EXPECT_EQ(p.value("UXML_QEL_URL", "-", false), "-");
}

TEST(UserProfiles, ValuesKeepMarkupCharactersAndKeysMustBeNames)
{
    QTemporaryDir home;
    std::recursive_mutex lock;
    UserProfiles p(home.path(), 1, lock);
    p.setValue("FILTER", "A < 5 & B > \"x\"", false, 10);
    UserProfiles again(home.path(), 1, lock);
    EXPECT_EQ(again.value("FILTER", "", false), "A < 5 & B > \"x\"");
    for (const char* bad : {"", "1ABC", "A B", "<x>", "xmlFoo"}) {
        EXPECT_THROW(p.setValue(QString::fromUtf8(bad), "v", false, 10), EProfileError) << bad;
        EXPECT_EQ(p.value(QString::fromUtf8(bad), "d", false), "d");
    }
    // The file is still readable after the refused keys.
    EXPECT_NO_THROW(UserProfiles(home.path(), 1, lock));
}

TEST(UserProfiles, BrokenFileFailsTheOpen)
{
    QTemporaryDir home;
    std::recursive_mutex lock;
    QFile f(home.path() + "/uprofile5.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<UserProfile><A>1</UserProfile");
    f.close();
    try {
        UserProfiles p(home.path(), 5, lock);
        FAIL() << "no exception";
    } catch (const EProfileError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Профиль"))) << e.what();
    }
}

TEST(UserProfiles, SessionsOpenBeforeAChangeReadItAndKeepIt)
{
    QTemporaryDir home;
    std::recursive_mutex lock;
    // Two sessions of administrators and one of a viewer, all open before the change.
    UserProfiles admin(home.path(), 1, lock), admin2(home.path(), 1, lock), viewer(home.path(), 7, lock);
    admin.setValue("UXML_QEL_URL", "http://old/", true, 30);
    EXPECT_EQ(viewer.value("UXML_QEL_URL", "-", true), "http://old/");
    EXPECT_EQ(admin2.value("UXML_QEL_URL", "-", true), "http://old/");
    admin.setValue("UXML_QEL_URL", "http://new/", true, 30);
    EXPECT_EQ(viewer.value("UXML_QEL_URL", "-", true), "http://new/");
    // The second administrator writes another key: the first one's change stays.
    admin2.setValue("UXML_URL_WYNWEB", "http://wyn/", true, 30);
    const QDomElement root = rootOf(admin.commonProfileFile());
    EXPECT_EQ(root.firstChildElement("UXML_QEL_URL").text(), "http://new/");
    EXPECT_EQ(root.firstChildElement("UXML_URL_WYNWEB").text(), "http://wyn/");
    EXPECT_EQ(admin.value("UXML_URL_WYNWEB", "-", true), "http://wyn/");
    // The same for two sessions of one user and his own profile.
    UserProfiles viewer2(home.path(), 7, lock);
    viewer.setValue("UXML_TREE_ORDER", "3;1;2", false, 10);
    viewer2.setValue("UXML_BOOK_PERIOD", "6", false, 10);
    EXPECT_EQ(viewer.value("UXML_BOOK_PERIOD", "-", false), "6");
    EXPECT_EQ(viewer2.value("UXML_TREE_ORDER", "-", false), "3;1;2");
}
