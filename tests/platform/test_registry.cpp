// The registry file standing in for HKEY_CLASSES_ROOT\ZuvoRecord.
#include "platform/paths.h"
#include "platform/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RegistryFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("zuvorecord.ini")); }
    void put(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(RegistryFileTest, LiesInTheHomeFolder)
{
    setExeDir(dir.path());
    EXPECT_EQ(RegistryFile::defaultFileName(), dir.path() + "/zuvorecord.ini");
    EXPECT_EQ(RegistryFile().fileName(), dir.path() + "/zuvorecord.ini");
    setExeDir(QString());
}

TEST_F(RegistryFileTest, FlagsAreTrueOnlyForTheTextOne)
{
    const struct {
        const char* file;
        bool localMode;
        bool xuq;
    } cases[] = {
        {"[ZuvoRecord]\nZuvoRecord=1\nIsXuqVersion=1\n", true, true},
        {"[zuvorecord]\nzuvorecord=1\n", true, false},
        {"[ZuvoRecord]\nZuvoRecord=0\nIsXuqVersion=1\n", false, true},
        {"[ZuvoRecord]\nZuvoRecord=2\nIsXuqVersion=true\n", false, false},
        {"[ZuvoRecord]\nZuvoRecord=\n", false, false},
        {"[Other]\nZuvoRecord=1\n", false, false},
        {"[ZuvoRecord\\ivanov]\nZuvoRecord=1\n", false, false},
    };
    for (const auto& c : cases) {
        put(c.file);
        RegistryFile reg(path());
        const RegistryFile::Flags flags = reg.readFlags();
        EXPECT_EQ(flags.localMode, c.localMode) << c.file;
        EXPECT_EQ(flags.xuqEdition, c.xuq) << c.file;
    }
}

TEST_F(RegistryFileTest, ReadingTheFlagsCreatesAMissingKeyReadableByItsOwnerOnly)
{
    RegistryFile reg(path());
    const RegistryFile::Flags flags = reg.readFlags();
    EXPECT_FALSE(flags.localMode);
    EXPECT_FALSE(flags.xuqEdition);
    EXPECT_TRUE(reg.keyExists());
    EXPECT_EQ(QFileInfo(path()).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(RegistryFileTest, FlagsAreFalseWhenTheFileCannotBeMade)
{
    RegistryFile reg(dir.filePath("no/such/folder/zuvorecord.ini"));
    const RegistryFile::Flags flags = reg.readFlags();
    EXPECT_FALSE(flags.localMode);
    EXPECT_FALSE(flags.xuqEdition);
}

TEST_F(RegistryFileTest, PerUserLoginComesFromTheSubkeyNamedLikeTheUser)
{
    put("[ZuvoRecord]\nZuvoRecord=1\n"
        "[ZuvoRecord\\ivanov]\nAliasName=IVDB\nDataLogin=ivlogin\nDataPassword=ivpass\n"
        "[ZuvoRecord\\petrov]\nAliasName=PTDB\n"
        "[ZuvoRecord\\Сидоров]\nDataLogin=sid\n");
    const RegistryFile reg(path());
    const struct {
        const char* user;
        bool found;
        const char* alias;
        const char* login;
        const char* password;
    } cases[] = {
        {"ivanov", true, "IVDB", "ivlogin", "ivpass"},
        {"IVANOV", true, "IVDB", "ivlogin", "ivpass"},  // registry names ignore case
        {"petrov", true, "PTDB", "", ""},               // missing values are empty
        {"сидоров", true, "", "sid", ""},
        {"sidorov", false, "", "", ""},
        {"", false, "", "", ""},  // not the key itself
        {"ivanov]\n[ZuvoRecord\\ivanov", false, "", "", ""},
    };
    for (const auto& c : cases) {
        const auto login = reg.userLogin(QString::fromUtf8(c.user));
        ASSERT_EQ(login.has_value(), c.found) << c.user;
        if (!login)
            continue;
        EXPECT_EQ(login->alias, QString::fromUtf8(c.alias)) << c.user;
        EXPECT_EQ(login->login, QString::fromUtf8(c.login)) << c.user;
        EXPECT_EQ(login->password, QString::fromUtf8(c.password)) << c.user;
    }
}

TEST_F(RegistryFileTest, WritesValuesAndKeys)
{
    RegistryFile reg(path());
    reg.writeBool({}, RegistryFile::kLocalModeValue, true);
    reg.writeString("ivanov", RegistryFile::kAliasNameValue, "IVDB");
    EXPECT_TRUE(reg.readBool({}, "ZuvoRecord"));
    EXPECT_TRUE(reg.keyExists("Ivanov"));
    EXPECT_TRUE(reg.valueExists("ivanov", "aliasname"));
    EXPECT_EQ(reg.readString("ivanov", "DataLogin", "none"), "none");

    reg.deleteValue("ivanov", "AliasName");
    EXPECT_FALSE(reg.valueExists("ivanov", "AliasName"));
    reg.deleteKey("ivanov");
    EXPECT_FALSE(reg.keyExists("ivanov"));
    EXPECT_TRUE(reg.keyExists());
    EXPECT_THROW(reg.writeString("bad]name", "v", "1"), EIniFileError);
}

}  // namespace
