// The server's home folder and its DATA folder.
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct ResetExeDir {
    ~ResetExeDir() { setExeDir(QString()); }
};

TEST(Paths, DefaultIsTheExecutablesFolder)
{
    ResetExeDir reset;
    setExeDir(QString());
    const QString dir = GetExeDir();
    EXPECT_TRUE(dir.endsWith('/'));
    EXPECT_TRUE(QFileInfo(dir).isAbsolute());
    EXPECT_TRUE(QFileInfo::exists(dir + "test_platform")) << dir.toStdString();
    EXPECT_EQ(GetExeFileName(), dir + "test_platform");
    EXPECT_EQ(GetDataDir(), dir + "DATA/");
}

TEST(Paths, HomeFolderSetFromTheCommandLine)
{
    ResetExeDir reset;
    const QString cwd = QDir::currentPath();
    const struct {
        QString given;
        QString expected;
    } cases[] = {
        {"/srv/zuvo", "/srv/zuvo/"},
        {"/srv/zuvo/", "/srv/zuvo/"},
        {"/srv/zuvo/../kem", "/srv/kem/"},
        {"home", cwd + "/home/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        setExeDir(c.given);
        EXPECT_EQ(GetExeDir(), c.expected) << c.given.toStdString();
        EXPECT_EQ(GetDataDir(), c.expected + "DATA/");
    }
    setExeDir(QString());
    EXPECT_TRUE(QFileInfo::exists(GetExeDir() + "test_platform"));
}

}  // namespace
