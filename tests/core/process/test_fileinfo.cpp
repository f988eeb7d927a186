// Version, date and size of files, and DATA/version.txt.
#include "core/process/fileinfo.h"
#include "platform/datetime.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray marker(const char* version)
{
    // Put together here so that this test's own data holds no marker.
    return QByteArray("Zuvo") + "FileVersion:" + version + '\0';
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(FileInfo, VersionOfTheRunningBuild)
{
    const QStringList parts = ProductVersion().split('.');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts.mid(0, 3), (QStringList{"3", "4", "51"}));
    EXPECT_EQ(GetExeVersionText(), "3.51." + parts[3]);
    // Read back from the executable file itself, as from any other file.
    EXPECT_EQ(GetFileVersionText(GetExeFileName()), GetExeVersionText());

    // A copy is an ordinary file: its version is the marker the build put into it.
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy-of-test");
    ASSERT_TRUE(QFile::copy(GetExeFileName(), copy));
    EXPECT_EQ(GetFileVersionText(copy), GetExeVersionText());
}

TEST(FileInfo, VersionReadFromAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zuvo-server");
    const QByteArray filler(3 << 20, 'x');
    const struct {
        QByteArray content;
        const char* expected;
    } cases[] = {
        {"ELF..." + marker("3.4.51.7") + "...", "3.51.7"},
        {marker("10.0.2.315"), "10.2.315"},
        // Across the pieces the file is read in: in the signature, and in the number.
        {filler.left((1 << 20) - 10) + marker("3.4.51.9") + filler.left(100), "3.51.9"},
        {filler.left((1 << 20) - 20) + marker("3.4.51.10") + filler.left(100), "3.51.10"},
        {marker("3.4") + marker("3.4.51.8"), "3.51.8"},  // an incomplete one is skipped
        {QByteArray("Zuvo") + "FileVersion:3.4.51.7x" + filler.left(10), ""},
        {filler, ""},
        {QByteArray(), ""},
    };
    for (const auto& c : cases) {
        writeFile(path, c.content);
        EXPECT_EQ(GetFileVersionText(path), c.expected) << c.content.left(40).toStdString();
    }
    EXPECT_EQ(GetFileVersionText(dir.filePath("missing")), "");
    EXPECT_EQ(GetFileVersionText(dir.path()), "");
}

TEST(FileInfo, DateAndSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("update.dat");
    writeFile(path, QByteArray(12345, 'z'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2023, 5, 17), QTime(10, 30, 15)), QFileDevice::FileModificationTime));
    f.close();

    EXPECT_NEAR(GetFileDate(path), EncodeDateTime(2023, 5, 17, 10, 30, 15, 0), 1e-8);
    EXPECT_EQ(GetFileDateText(path), "17.05.2023");
    EXPECT_EQ(GetFileSize64(path), 12345);

    const QString missing = dir.filePath("missing.dat");
    EXPECT_EQ(GetFileDate(missing), 0.0);
    EXPECT_EQ(GetFileSize64(missing), -1);
    writeFile(dir.filePath("empty.dat"), QByteArray());
    EXPECT_EQ(GetFileSize64(dir.filePath("empty.dat")), 0);
}

TEST(FileInfo, VersionFileInTheDataFolder)
{
    QTemporaryDir home;
    setExeDir(home.filePath("server/home"));  // DATA and its parents are created
    WriteVersionFile();
    QFile f(home.filePath("server/home/DATA/version.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString exe = GetExeFileName();
    EXPECT_EQ(QString::fromUtf8(f.readAll()), exe + " " + GetExeVersionText() + " " + GetFileDateText(exe) + " " +
                                                  QString::number(GetFileSize64(exe)) + "\r\n");

    // A file named DATA stands in the way: nothing is written and nothing is raised.
    writeFile(home.filePath("DATA"), "not a folder");
    setExeDir(home.path());
    EXPECT_NO_THROW(WriteVersionFile());
    EXPECT_FALSE(QFile::exists(home.filePath("DATA/version.txt")));
    setExeDir(QString());
}

}  // namespace
