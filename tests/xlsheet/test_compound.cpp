// The compound file writer, read back by xlrd's own compound-file reader.
#include "test_workbook_reader.h"
#include "xlsheet/biff8/compound_file.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Repeatable pseudo-random bytes: the same length and seed give the same data, so a test can build
// the expected bytes again instead of keeping them. Each byte is the top one of the state, since
// the low bits of such a generator repeat after short periods.
QByteArray pattern(qsizetype n, uint32_t seed)
{
    QByteArray b(n, Qt::Uninitialized);
    uint32_t x = seed;
    for (qsizetype i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

uint32_t le32(const QByteArray& b, qsizetype at)
{
    // Each byte goes through uint8_t first, because a signed char of 0xFE would widen to
    // 0xFFFFFFFE and spoil the upper bytes.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

QString md5(const QByteArray& b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
}

class CompoundFileTest : public ::testing::Test {
protected:
    QString write(const CompoundFileWriter& w)
    {
        // The counter gives each call a new name (f1.cfb, f2.cfb), so no case in a loop reads a
        // file left by another.
        const QString path = dir.filePath(QStringLiteral("f%1.cfb").arg(++n));
        w.saveToFile(path);
        return path;
    }
    QTemporaryDir dir;
    int n = 0;
};

}  // namespace

TEST_F(CompoundFileTest, StreamsOfEverySizeClassReadBackExactly)
{
    // Around the mini-stream cutoff (4,096), one sector, and a stream large enough to need
    // more than the header's 109 allocation-table sectors (so DIFAT sectors are written).
    struct Case {
        qsizetype size;
        // Whether DIFAT sectors are expected. 8 MiB takes 16,384 sectors of 512 bytes, and at 128
        // entries per allocation sector that needs at least 128 of them, over the 109 the header
        // can list. 512 * 300 bytes needs only three.
        bool difat;
    };
    for (const Case c :
         {Case{0, false}, Case{1, false}, Case{64, false}, Case{100, false}, Case{4095, false}, Case{4096, false},
          Case{4097, false}, Case{512 * 300, false}, Case{qsizetype(8) * 1024 * 1024, true}}) {
        SCOPED_TRACE(c.size);
        const QByteArray data = pattern(c.size, uint32_t(c.size) + 7);
        CompoundFileWriter w;
        w.addStream(QStringLiteral("Workbook"), data);
        const QString path = write(w);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        EXPECT_EQ(file.size() % 512, 0);
        EXPECT_EQ(file.left(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
        // The header field at 0x44 holds the first DIFAT sector, and 0xFFFFFFFE, the end-of-chain
        // mark, means there is none.
        EXPECT_EQ(le32(file, 0x44) != 0xFFFFFFFEu, c.difat) << "first DIFAT sector";

        const QJsonObject r = dumpStream(path, QStringLiteral("Workbook"));
        ASSERT_FALSE(r.contains("error")) << r.value("error").toString().toStdString();
        EXPECT_TRUE(r.value("found").toBool());
        EXPECT_EQ(r.value("size").toInteger(), c.size);
        EXPECT_EQ(r.value("md5").toString(), md5(data));
        // A reader may repair or tolerate a flaw and still return the right bytes, so warnings
        // count as failures too.
        EXPECT_TRUE(r.value("warnings").toArray().isEmpty()) << QJsonDocument(r).toJson().toStdString();
    }
}

TEST_F(CompoundFileTest, SeveralStreamsEachFoundByName)
{
    CompoundFileWriter w;
    // Added out of directory order on purpose of lookup: compound files order names by length
    // first, then by letters, which gives A, Big, Zeta, SummaryX, Workbook.
    const QStringList names{QStringLiteral("Workbook"), QStringLiteral("A"), QStringLiteral("SummaryX"),
                            QStringLiteral("Zeta"), QStringLiteral("Big")};
    // The first four streams, of 100 to 400 bytes, fall below the mini-stream cutoff, while "Big"
    // with 20,000 goes to ordinary sectors, so one file mixes both kinds.
    for (int i = 0; i < names.size(); ++i)
        w.addStream(names[i], pattern(i == 4 ? 20000 : 100 * (i + 1), uint32_t(i)));
    const QString path = write(w);
    for (int i = 0; i < names.size(); ++i) {
        const QJsonObject r = dumpStream(path, names[i]);
        EXPECT_TRUE(r.value("found").toBool()) << names[i].toStdString();
        EXPECT_EQ(r.value("md5").toString(), md5(pattern(i == 4 ? 20000 : 100 * (i + 1), uint32_t(i))));
    }
    EXPECT_FALSE(dumpStream(path, QStringLiteral("Missing")).value("found").toBool());
}

TEST_F(CompoundFileTest, RefusesBadNames)
{
    CompoundFileWriter w;
    EXPECT_THROW(w.addStream(QString(), "x"), EOleError);
    // A directory entry has room for 32 UTF-16 units including the closing null, so 31 characters
    // is the longest name.
    EXPECT_THROW(w.addStream(QString(32, QLatin1Char('n')), "x"), EOleError);
    w.addStream(QStringLiteral("Workbook"), "x");
    // Names differing only in case count as the same stream, as lookup in a compound file ignores
    // case.
    EXPECT_THROW(w.addStream(QStringLiteral("WORKBOOK"), "y"), EOleError);
}

TEST_F(CompoundFileTest, SaveReplacesAnExistingFile)
{
    const QString path = dir.filePath(QStringLiteral("old.xls"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Much longer than the new file, so any tail of the old content left behind would show in the
    // comparison.
    old.write(QByteArray(100000, 'z'));
    old.close();
    const QByteArray bytes = buildCompoundFile(QStringLiteral("Workbook"), "abc");
    CompoundFileWriter w;
    w.addStream(QStringLiteral("Workbook"), "abc");
    w.saveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(CompoundFileTest, StreamWrappedInPlaceGivesTheSameFile)
{
    // The workbook writer makes the file around its stream in the stream's own buffer:
    // the bytes are those of the writer's build, and a buffer with room is not copied.
    for (const qsizetype size : {qsizetype(0), qsizetype(100), qsizetype(4095), qsizetype(4096), qsizetype(512 * 300),
                                 qsizetype(8) * 1024 * 1024}) {
        SCOPED_TRACE(size);
        const QByteArray data = pattern(size, uint32_t(size) + 3);
        QByteArray wrapped;
        // Reserves the stream plus all the file structure around it, so that wrapping has no need
        // to reallocate.
        wrapped.reserve(size + CompoundFileWriter::overhead(size));
        wrapped.append(data);
        // Taken after the append and before the wrap, so that a change of address can come only
        // from wrapStream.
        const char* buffer = wrapped.constData();
        CompoundFileWriter::wrapStream(QStringLiteral("Workbook"), wrapped);
        EXPECT_EQ(wrapped, buildCompoundFile(QStringLiteral("Workbook"), data));
        // The address is checked only from the 4,096-byte cutoff up. Smaller streams are held just
        // to the same bytes.
        if (size >= 4096) {
            EXPECT_EQ(wrapped.constData(), buffer) << "made in place";
        }
    }
}
