// The ini-file class: reading with defaults and letter case ignored, writes that keep
// every other line, visibility across handles, atomic replace and threads.
#include "platform/inifile.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("kem3.ini")); }

    void put(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

const QByteArray kSample = "; настройки сервера\n"
                           "[Database]\n"
                           "Name=INFD8301\n"
                           "  Provider = Microsoft  \n"
                           "Empty=\n"
                           "Quoted=\"  с пробелами  \"\n"
                           "Formula=a=b=c\n"
                           "\n"
                           "[DebugLog]\n"
                           "; комментарий\n"
                           "Operate=Да\n"
                           "FileName=c:\\applications\\servers\\zuvo\\кем_зуво.txt\n"
                           "[Настройки]\n"
                           "Ключ=Значение\n"
                           "[database]\n"
                           "Name=SECOND\n"
                           "Extra=only-in-duplicate\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
};

TEST_F(IniFileTest, ReadsValuesAndDefaults)
{
    put(kSample);
    const IniFile ini(path());
    const ReadCase cases[] = {
        {"Database", "Name", "x", "INFD8301"},
        {"DATABASE", "name", "x", "INFD8301"},           // letter case of section and key
        {"Database", "Provider", "x", "Microsoft"},      // blanks around key and value
        {"Database", "Empty", "x", ""},                  // present but empty: not the default
        {"Database", "Quoted", "x", "  с пробелами  "},  // quotes removed, inner blanks kept
        {"Database", "Formula", "x", "a=b=c"},           // value up to the end of the line
        {"Database", "Missing", "def", "def"},
        {"Nowhere", "Name", "def", "def"},
        {"DebugLog", "Operate", "Нет", "Да"},
        {"DebugLog", "FileName", "", "c:\\applications\\servers\\zuvo\\кем_зуво.txt"},
        {"настройки", "КЛЮЧ", "", "Значение"},  // Cyrillic names ignore case too
        {"Database", "Extra", "def", "def"},    // a repeated section: the first one counts
        {"DebugLog", "; комментарий", "def", "def"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.def)),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndNoFile)
{
    const IniFile ini(path());
    EXPECT_EQ(ini.readString("A", "B", "default"), "default");
    EXPECT_EQ(ini.readInteger("A", "B", 7), 7);
    EXPECT_TRUE(ini.readBool("A", "B", true));
    EXPECT_FALSE(ini.sectionExists("A"));
    EXPECT_TRUE(ini.readSections().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans)
{
    put("[N]\na=12\nb= 12 \nc=$1F\nd=0x1f\ne=-5\nf=abc\ng=\nh=99999999999\ni=1.5\n"
        "j=0\nk=2\nl=yes\n");
    const IniFile ini(path());
    const struct {
        const char* key;
        int expected;
    } ints[] = {{"a", 12}, {"b", 12}, {"c", 31}, {"d", 31}, {"e", -5},
                {"f", -1}, {"g", -1}, {"h", -1}, {"i", -1}, {"missing", -1}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.readInteger("N", c.key, -1), c.expected) << c.key;
    EXPECT_EQ(ini.readInt64("N", "h", -1), 99999999999LL);

    const struct {
        const char* key;
        bool def;
        bool expected;
    } bools[] = {{"j", true, false}, {"a", false, true},  {"k", false, true},
                 {"l", true, true},  {"l", false, false}, {"missing", true, true}};
    for (const auto& c : bools)
        EXPECT_EQ(ini.readBool("N", c.key, c.def), c.expected) << c.key;
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLine)
{
    put("; head comment\r\n"
        "[Database]\r\n"
        "  Name = OLD ; not a comment\r\n"
        "Provider=IBM\r\n"
        "\r\n"
        "; about logs\r\n"
        "[DebugLog]\r\n"
        "Operate=Нет\r\n");
    IniFile ini(path());
    ini.writeString("database", "NAME", "NEW");      // existing key, other case
    ini.writeString("Database", "ChangeLog", "Да");  // new key in an existing section
    ini.writeString("Connection", "Port", "211");    // new section
    EXPECT_EQ(bytes(), QByteArray("; head comment\r\n"
                                  "[Database]\r\n"
                                  "  Name=NEW\r\n"
                                  "Provider=IBM\r\n"
                                  "ChangeLog=Да\r\n"
                                  "\r\n"
                                  "; about logs\r\n"
                                  "[DebugLog]\r\n"
                                  "Operate=Нет\r\n"
                                  "\r\n"
                                  "[Connection]\r\n"
                                  "Port=211\r\n"));
}

TEST_F(IniFileTest, KeepsByteOrderMarkAndRewritesOldCodePageAsUtf8)
{
    put("\xEF\xBB\xBF[A]\nk=значение\n");
    IniFile ini(path());
    ini.writeString("A", "n", "1");
    EXPECT_EQ(bytes(), QByteArray("\xEF\xBB\xBF[A]\nk=значение\nn=1\n"));

    // A file saved on a Windows workstation in Windows-1251.
    put(toCp1251(QStringLiteral("[Database]\nChangeLog=Нет\n[Connection]\nAuthWindows=База данных\n")));
    EXPECT_EQ(ini.readString("Connection", "AuthWindows"), QStringLiteral("База данных"));
    ini.writeString("Database", "ChangeLog", QStringLiteral("Да"));
    EXPECT_EQ(QString::fromUtf8(bytes()),
              QStringLiteral("[Database]\nChangeLog=Да\n[Connection]\nAuthWindows=База данных\n"));
}

TEST_F(IniFileTest, WritesAreSeenByOtherHandlesAndOtherPrograms)
{
    IniFile writer(path());
    const IniFile reader(path());
    writer.writeString("ClientUpdates", "UpdatePeriod", "Раз в сутки");
    EXPECT_EQ(reader.readString("ClientUpdates", "UpdatePeriod"), QStringLiteral("Раз в сутки"));
    writer.writeInteger("DebugLog", "MaxLines", 2000);
    EXPECT_EQ(reader.readInteger("DebugLog", "MaxLines", 0), 2000);

    put("[ClientUpdates]\nUpdatePeriod=Не проверять\n");  // edited by hand meanwhile
    EXPECT_EQ(reader.readString("ClientUpdates", "UpdatePeriod"), QStringLiteral("Не проверять"));
    EXPECT_FALSE(reader.valueExists("DebugLog", "MaxLines"));
}

TEST_F(IniFileTest, ReplacesTheFileAtomically)
{
    put("[A]\nk=1\n");
    struct stat before { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    IniFile ini(path());
    ini.writeString("A", "k", "2");
    struct stat after { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    // A new file took the old one's name: a reader holds either the old or the new one.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kem3.ini"});
}

TEST_F(IniFileTest, KeepsThePermissionsOfAnExistingFile)
{
    put("[A]\nk=1\n");
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    IniFile ini(path());
    ini.writeString("A", "k", "2");
    EXPECT_EQ(QFileInfo(path()).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(IniFileTest, RejectsNamesAnIniFileCannotHoldAndKeepsValuesOnOneLine)
{
    IniFile ini(path());
    const char* badSections[] = {"", "  ", "a]b", "a\nb"};
    for (const char* s : badSections)
        EXPECT_THROW(ini.writeString(s, "k", "v"), EIniFileError) << s;
    const char* badKeys[] = {"", "a=b", "a\nb", "[x", ";x"};
    for (const char* k : badKeys)
        EXPECT_THROW(ini.writeString("A", k, "v"), EIniFileError) << k;

    ini.writeString("A", "k", "line1\r\n[Injected]\nx=1");
    EXPECT_EQ(ini.readString("A", "k"), "line1 [Injected] x=1");
    EXPECT_FALSE(ini.sectionExists("Injected"));
}

TEST_F(IniFileTest, WriteFailuresAreErrors)
{
    IniFile noFolder(dir.filePath("missing/kem3.ini"));
    try {
        noFolder.writeString("A", "k", "v");
        FAIL() << "no error";
    } catch (const EIniFileError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось записать файл настроек")))
            << e.message().toStdString();
    }
}

TEST_F(IniFileTest, AnUnreadableFileIsNotOverwritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    put("[A]\nk=1\nsecret=keep\n");
    QFile::setPermissions(path(), QFileDevice::WriteOwner);
    IniFile ini(path());
    EXPECT_EQ(ini.readString("A", "k", "def"), "def");
    EXPECT_THROW(ini.writeString("A", "k", "2"), EIniFileError);
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(bytes(), QByteArray("[A]\nk=1\nsecret=keep\n"));
}

TEST_F(IniFileTest, ListsErasesAndDeletes)
{
    put("top=ignored\n[A]\nx=1\n; c\nY=2\nx=3\n[B]\n[a]\nz=4\n[C]\nw=5\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readSections(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ini.readSection("a"), (QStringList{"x", "Y"}));
    EXPECT_TRUE(ini.sectionExists("b"));
    EXPECT_TRUE(ini.readSection("B").isEmpty());
    EXPECT_TRUE(ini.valueExists("A", "y"));

    ini.deleteKey("A", "y");
    ini.deleteKey("A", "nothing");
    ini.deleteKey("Nowhere", "x");
    ini.eraseSection("a");  // both sections of that name
    EXPECT_EQ(bytes(), QByteArray("top=ignored\n[B]\n[C]\nw=5\n"));

    ini.addSection("ZuvoRecord");
    ini.addSection("zuvorecord");
    EXPECT_EQ(bytes(), QByteArray("top=ignored\n[B]\n[C]\nw=5\n\n[ZuvoRecord]\n"));
}

TEST_F(IniFileTest, ConcurrentWritersLoseNothingAndReadersNeverSeeAHalfFile)
{
    IniFile(path()).writeString("Fixed", "Marker", "present");
    constexpr int kThreads = 4;
    constexpr int kKeys = 20;
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        const IniFile ini(path());
        while (!done)
            if (ini.readString("Fixed", "Marker") != "present")
                ++badReads;
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            IniFile ini(path());  // each thread its own handle, as server objects do
            for (int k = 0; k < kKeys; ++k)
                ini.writeInteger(QStringLiteral("T%1").arg(t), QStringLiteral("K%1").arg(k), k);
        });
    for (auto& w : writers)
        w.join();
    done = true;
    reader.join();

    EXPECT_EQ(badReads.load(), 0);
    const IniFile ini(path());
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ini.readInteger(QStringLiteral("T%1").arg(t), QStringLiteral("K%1").arg(k), -1), k);
}

}  // namespace
