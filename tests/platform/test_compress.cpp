// The "BZIP0001" container: golden bytes, round trips, foreign signatures, damaged
// streams and the size limit of decompression.
#include "platform/compress.h"
#include "platform/variant.h"

#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <bzlib.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QByteArray fromBytes(std::initializer_list<unsigned char> bytes)
{
    QByteArray out;
    for (unsigned char b : bytes)
        out.append(char(b));
    return out;
}

// What `bzip2 -9` writes for no data and for a short text.
const QByteArray kEmptyStream =
    fromBytes({0x42, 0x5a, 0x68, 0x39, 0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0x00, 0x00, 0x00, 0x00});
const QByteArray kHelloText = QByteArray("Hello, ЗУВО! Hello, ЗУВО! Hello, ЗУВО!");
const QByteArray kHelloStream =
    fromBytes({0x42, 0x5a, 0x68, 0x39, 0x31, 0x41, 0x59, 0x26, 0x53, 0x59, 0x36, 0xc7, 0x96, 0x07, 0x00, 0x00, 0x05,
               0x95, 0x32, 0x60, 0x04, 0x00, 0x40, 0x02, 0x04, 0x90, 0x81, 0x08, 0x00, 0x40, 0x00, 0x20, 0x00, 0x31,
               0x03, 0x40, 0xd0, 0x1b, 0x54, 0x1a, 0x62, 0x7a, 0x69, 0x6c, 0xb2, 0x4e, 0x75, 0x41, 0xe2, 0x50, 0xd2,
               0x19, 0x07, 0xc6, 0x60, 0xbb, 0x92, 0x29, 0xc2, 0x84, 0x81, 0xb6, 0x3c, 0xb0, 0x38});

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QList<quint32> words((n + 3) / 4);
    gen.fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), n);
}

TEST(Compress, GoldenBytes)
{
    EXPECT_EQ(bzipPack(QByteArray()), QByteArray("BZIP0001") + kEmptyStream);
    EXPECT_EQ(bzipPack(kHelloText), QByteArray("BZIP0001") + kHelloStream);
    EXPECT_EQ(bzipUnpack(QByteArray("BZIP0001") + kHelloStream), kHelloText);
    const QByteArray empty = bzipUnpack(QByteArray("BZIP0001") + kEmptyStream);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Compress, RoundTrips)
{
    QByteArray repetitive;
    for (int i = 0; i < 30000; ++i)
        repetitive += "I_ZUVO;" + QByteArray::number(i % 977) + ";Мост через реку\n";
    const QByteArray cases[] = {
        QByteArray(1, '\0'),
        randomBytes(1000, 1),
        randomBytes(1200 * 1000, 2),  // more than one 900 kB block
        repetitive,
    };
    for (const QByteArray& raw : cases) {
        const QByteArray packed = bzipPack(raw);
        ASSERT_TRUE(packed.startsWith("BZIP0001BZh9"));
        EXPECT_EQ(bzipUnpack(packed), raw) << raw.size();
    }
}

TEST(Compress, ForeignSignatureGivesNoBytes)
{
    const QByteArray packed = bzipPack(kHelloText);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("BZIP000"),  // shorter than a signature
        QByteArray("BZIP0002") + packed.mid(8),
        QByteArray("bzip0001") + packed.mid(8),
        packed.mid(8),  // a bare bzip2 stream
    };
    for (const QByteArray& c : cases)
        EXPECT_TRUE(bzipUnpack(c).isEmpty()) << c.left(12).toHex().toStdString();
}

TEST(Compress, DamagedStreamIsAClearError)
{
    const QByteArray packed = bzipPack(randomBytes(5000, 3));
    QByteArray flipped = packed;
    flipped[packed.size() / 2] = char(flipped[packed.size() / 2] ^ 0x55);
    QByteArray badMagic = packed;
    badMagic[8] = 'X';
    const QByteArray cases[] = {
        flipped,
        packed.left(packed.size() / 2),  // cut off
        packed.left(packed.size() - 1),
        QByteArray("BZIP0001"),  // signature only
        badMagic,
        QByteArray("BZIP0001BZh9") + randomBytes(200, 4),
    };
    for (const QByteArray& c : cases) {
        try {
            const QByteArray out = bzipUnpack(c);
            ADD_FAILURE() << "no error, " << out.size() << " bytes";
        } catch (const EDecompressionError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ошибка распаковки данных")))
                << e.message().toStdString();
        }
    }
}

TEST(Compress, BytesAfterTheStreamAreNotData)
{
    EXPECT_EQ(bzipUnpack(bzipPack(kHelloText) + "trailing"), kHelloText);
}

TEST(Compress, DecompressionStopsAtTheSizeLimit)
{
    // One stream of one block (on threads, the zeros' eight pieces take 258 bytes).
    setPackThreads(1);
    const QByteArray bomb = bzipPack(QByteArray(1024 * 1024, '\0'));
    setPackThreads(0);
    EXPECT_LT(bomb.size(), 100);
    EXPECT_EQ(bzipUnpack(bomb, 1024 * 1024).size(), 1024 * 1024);  // exactly at the limit
    EXPECT_THROW(bzipUnpack(bomb, 1024 * 1024 - 1), EDecompressionError);
    EXPECT_THROW(bzipUnpack(bomb, 0), EDecompressionError);
    EXPECT_TRUE(bzipUnpack(bzipPack(QByteArray()), 0).isEmpty());

    const qint64 saved = defaultMaxDecompressedSize();
    EXPECT_EQ(saved, kDefaultMaxDecompressedSize);
    setDefaultMaxDecompressedSize(1000);
    EXPECT_THROW(bzipUnpack(bomb), EDecompressionError);
    setDefaultMaxDecompressedSize(0);  // not a limit: back to the built-in one
    EXPECT_EQ(defaultMaxDecompressedSize(), kDefaultMaxDecompressedSize);
    EXPECT_EQ(bzipUnpack(bomb).size(), 1024 * 1024);
    setDefaultMaxDecompressedSize(saved);
}

}  // namespace

namespace {

// The process budget bounds what all decompressions hold together, below their own
// limits; what a decompression held is given back when it ends, failed or not.
TEST(Compress, DecompressionsShareOneBudget)
{
    const QByteArray bomb = bzipPack(QByteArray(1024 * 1024, 'z'));
    const qint64 saved = decompressionBudget();
    EXPECT_EQ(saved, kDefaultDecompressionBudget);

    setDecompressionBudget(512 * 1024);
    try {
        bzipUnpack(bomb, 8 * 1024 * 1024);
        ADD_FAILURE() << "decompressed beyond the budget";
    } catch (const EDecompressionError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("общий предел 524288 байт"))) << e.what();
    }
    EXPECT_EQ(decompressionInFlight(), 0);

    // Eight at once, each within its own limit, with room for about three of them:
    // every one either finishes whole or is refused by the budget, and nothing stays held.
    setDecompressionBudget(3 * 1024 * 1024 + 4096);
    std::atomic<int> done{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                try {
                    if (bzipUnpack(bomb, 2 * 1024 * 1024).size() == 1024 * 1024)
                        ++done;
                } catch (const EDecompressionError&) {
                    ++refused;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(done + refused, 160);
    EXPECT_GT(done.load(), 0);
    EXPECT_EQ(decompressionInFlight(), 0);

    setDecompressionBudget(0);  // not a budget: back to the built-in one
    EXPECT_EQ(decompressionBudget(), kDefaultDecompressionBudget);
    EXPECT_EQ(bzipUnpack(bomb, 8 * 1024 * 1024).size(), 1024 * 1024);
    setDecompressionBudget(saved);
}

TEST(CompressVarArray, KeepsTheLowerBound)
{
    for (int low : {0, 1, 5}) {
        const Variant source = Variant::fromBytes(kHelloText, low);
        Variant packed;
        CompressVarArray(source, varByte, 1, packed);
        ASSERT_TRUE(packed.isByteArray());
        EXPECT_EQ(packed.lowBound(), low);
        EXPECT_EQ(packed.toBytes(), QByteArray("BZIP0001") + kHelloStream);
        EXPECT_EQ(VarArrayByteSize(packed, 1), 8 + kHelloStream.size());

        Variant unpacked;
        DecompressVarArray(packed, varByte, 1, unpacked);
        ASSERT_TRUE(unpacked.isByteArray());
        EXPECT_EQ(unpacked.lowBound(), low);
        EXPECT_EQ(unpacked.highBound(), low + kHelloText.size() - 1);
        EXPECT_EQ(unpacked.toBytes(), kHelloText);
    }
}

TEST(CompressVarArray, EmptyArrays)
{
    const Variant source = Variant::fromBytes(QByteArray(), 1);
    Variant packed;
    CompressVarArray(source, varByte, 1, packed);
    EXPECT_EQ(packed.toBytes(), QByteArray("BZIP0001") + kEmptyStream);
    EXPECT_EQ(packed.lowBound(), 1);
    Variant unpacked;
    DecompressVarArray(packed, varByte, 1, unpacked);
    EXPECT_EQ(unpacked.elementCount(), 0);
    EXPECT_EQ(unpacked.lowBound(), 1);
    EXPECT_EQ(VarArrayByteSize(unpacked, 1), 0);
}

TEST(CompressVarArray, ForeignSignatureGivesAnArrayWithoutElements)
{
    Variant unpacked = Variant(5);
    DecompressVarArray(Variant::fromBytes(QByteArray("PKZIP001xxxxxxxx"), 0), varByte, 1, unpacked);
    ASSERT_TRUE(unpacked.isByteArray());
    EXPECT_EQ(unpacked.elementCount(), 0);
}

TEST(CompressVarArray, DamagedOrOversizedInputIsAnError)
{
    QByteArray packed = bzipPack(QByteArray(100000, 'a'));
    Variant dest;
    EXPECT_THROW(DecompressVarArray(Variant::fromBytes(packed, 0), varByte, 1, dest, 99999), EDecompressionError);
    packed.chop(5);
    EXPECT_THROW(DecompressVarArray(Variant::fromBytes(packed, 0), varByte, 1, dest), EDecompressionError);
    EXPECT_TRUE(dest.isEmpty());  // the destination is not touched by a failure
}

TEST(CompressVarArray, RefusesWhatIsNotAByteArray)
{
    Variant dest;
    const Variant notBytes[] = {Variant(), Variant(42), Variant(QStringLiteral("BZIP0001")),
                                Variant::arrayOf({Variant(1), Variant(2)}), Variant::createArray(varInteger, {{0, 3}})};
    for (const Variant& v : notBytes) {
        EXPECT_THROW(CompressVarArray(v, varByte, 1, dest), EVariantError) << v.debugText().toStdString();
        EXPECT_THROW(DecompressVarArray(v, varByte, 1, dest), EVariantError) << v.debugText().toStdString();
    }
    const Variant bytes = Variant::fromBytes(bzipPack("abcd"), 0);
    EXPECT_THROW(DecompressVarArray(bytes, varInteger, 4, dest), EVariantError);
    EXPECT_THROW(DecompressVarArray(bytes, varByte, 2, dest), EVariantError);
    EXPECT_THROW(CompressVarArray(bytes, varByte, 2, dest), EVariantError);
    EXPECT_THROW(VarArrayByteSize(Variant(1), 1), EVariantError);
    EXPECT_EQ(VarArrayByteSize(Variant::createArray(varInteger, {{1, 10}}), 4), 40);
}

}  // namespace

namespace {

// The pieces of a large input packed on several threads and joined into one stream.
class PackThreads : public ::testing::Test {
protected:
    void SetUp() override { saved_ = packThreads(); }
    void TearDown() override { setPackThreads(saved_); }

    static QByteArray packWith(int threads, const QByteArray& raw)
    {
        setPackThreads(threads);
        return bzipPack(raw);
    }

private:
    int saved_ = kDefaultPackThreads;
};

// Python's decompressor reads exactly one stream here: it must end, and end with the
// bytes, nothing after it. Returns the bytes it gave.
QByteArray throughPython(const QByteArray& stream)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import bz2, sys\n"
                                                  "d = bz2.BZ2Decompressor()\n"
                                                  "out = d.decompress(sys.stdin.buffer.read())\n"
                                                  "assert d.eof and not d.unused_data, 'not one whole stream'\n"
                                                  "sys.stdout.buffer.write(out)\n")});
    p.write(stream);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return out;
}

// The system's bzip2 tests the stream and decompresses it.
QByteArray throughBzip2(const QByteArray& stream)
{
    QTemporaryFile f;
    EXPECT_TRUE(f.open());
    f.write(stream);
    f.flush();
    QProcess test;
    test.start(QStringLiteral("bzip2"), {QStringLiteral("-t"), f.fileName()});
    test.waitForFinished(60000);
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardError().toStdString();
    QProcess dc;
    dc.start(QStringLiteral("bzip2"), {QStringLiteral("-dc"), f.fileName()});
    dc.waitForFinished(60000);
    EXPECT_EQ(dc.exitCode(), 0) << dc.readAllStandardError().toStdString();
    return dc.readAllStandardOutput();
}

QByteArray rows(qsizetype size)
{
    QByteArray out;
    for (int i = 0; out.size() < size; ++i)
        out += "\x01\x04" + QByteArray::number(100000 + i) + "\x02Мост через р. Ока, км " +
               QByteArray::number(i % 3517) + "\x03" + QByteArray::number(i * 7919 % 100003) + ";ПЧ-" +
               QByteArray::number(i % 41) + "\n";
    return out.left(size);
}

// Runs of exactly four equal bytes: the first stage of bzip2 writes five bytes for each.
QByteArray fours(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('A' + (i / 4) % 26);
    return out;
}

TEST_F(PackThreads, OneStreamOfTheSameBytesAtEverySize)
{
    const qsizetype piece = kPackPieceSize;
    const qsizetype small = kPackSmallPieceSize;
    struct Case {
        const char* what;
        QByteArray raw;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray(1, 'x')},
        {"two small pieces less one", rows(2 * small - 1)},
        {"two small pieces", rows(2 * small)},
        {"two small pieces and one", rows(2 * small + 1)},
        {"small pieces of zeros", QByteArray(3 * small + 5, '\0')},
        {"a piece less one", rows(piece - 1)},
        {"a piece", rows(piece)},
        {"two pieces less one", rows(2 * piece - 1)},
        {"two pieces", rows(2 * piece)},
        {"two pieces and one", rows(2 * piece + 1)},
        {"many pieces of rows", rows(9 * piece + 12345)},
        {"zeros", QByteArray(5 * piece + 7, '\0')},
        {"runs of four", fours(4 * piece + 3)},
        {"runs of five", QByteArray(piece, 'a').replace("aaaaaa", "aaaaab").repeated(3)},
        {"random", randomBytes(3 * piece + 99, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray plain = packWith(1, c.raw);
        const QByteArray threaded = packWith(4, c.raw);
        ASSERT_TRUE(threaded.startsWith("BZIP0001BZh9"));
        EXPECT_EQ(bzipUnpack(threaded), c.raw);
        if (c.raw.size() < 2 * small) {
            EXPECT_EQ(threaded, plain);  // too small to split
            continue;
        }
        EXPECT_NE(threaded, plain);  // blocks of the pieces, not of the whole
        // Smaller blocks compress a little worse: within 5% of what one thread makes.
        EXPECT_LT(threaded.size(), plain.size() + plain.size() / 20 + 64 * (c.raw.size() / small + 1));
        const QByteArray stream = threaded.mid(kBzipSignatureSize);
        EXPECT_EQ(throughPython(stream), c.raw);
        EXPECT_EQ(throughBzip2(stream), c.raw);
    }
}

TEST_F(PackThreads, EveryThreadCountGivesTheSameStream)
{
    for (const qsizetype size : {5 * kPackPieceSize + 4321, 5 * kPackSmallPieceSize + 4321}) {
        SCOPED_TRACE(size);
        const QByteArray raw = rows(size);
        const QByteArray two = packWith(2, raw);
        EXPECT_EQ(bzipUnpack(two), raw);
        for (int threads : {3, 8, 64})
            EXPECT_EQ(packWith(threads, raw), two) << threads;
    }
    const QByteArray raw = rows(5 * kPackPieceSize + 4321);
    const QByteArray two = packWith(2, raw);
    // One thread: the single stream of the whole, as before.
    const QByteArray one = packWith(1, raw);
    EXPECT_NE(one, two);
    EXPECT_EQ(bzipUnpack(one), raw);
    EXPECT_EQ(throughPython(one.mid(kBzipSignatureSize)), raw);

    setPackThreads(0);  // not a count: back to the built-in one
    EXPECT_EQ(packThreads(), kDefaultPackThreads);
    setPackThreads(-3);
    EXPECT_EQ(packThreads(), kDefaultPackThreads);
}

// Bytes in parts: the whole is the own bytes with each insert at its place; any range
// of it reads the same from the parts, pointing into the part that holds it (nothing
// copied) and copied only when it crosses parts; inserts out of order or past the own
// bytes before them are refused.
TEST(SplicedBytes, WholeAndRangesFromTheParts)
{
    struct Case {
        const char* what;
        QByteArray own;
        std::vector<TSplicedBytes::Insert> inserts;
        QByteArray whole;
    };
    const Case cases[] = {
        {"no inserts", "abcdef", {}, "abcdef"},
        {"one inside", "abcdef", {{2, "XYZ"}}, "abXYZcdef"},
        {"at the start and the end", "abc", {{0, "XY"}, {5, "Z"}}, "XYabcZ"},
        {"side by side, one empty", "ab", {{1, "XY"}, {3, ""}, {3, "Z"}}, "aXYZb"},
        {"inserts alone", "", {{0, "XY"}, {2, "ZW"}}, "XYZW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TSplicedBytes b(c.own, c.inserts);
        ASSERT_EQ(b.size(), c.whole.size());
        EXPECT_EQ(b.Joined(), c.whole);
        for (qsizetype at = 0; at < c.whole.size(); ++at)
            for (qsizetype n = 1; at + n <= c.whole.size(); ++n) {
                QByteArray scratch;
                const char* p = b.Range(at, n, scratch);
                ASSERT_NE(p, nullptr) << at << " " << n;
                EXPECT_EQ(QByteArray(p, n), c.whole.mid(at, n)) << at << " " << n;
                // In one part: read where it stands.
                const bool copied = !scratch.isEmpty();
                EXPECT_EQ(copied, p == scratch.constData()) << at << " " << n;
                for (const TSplicedBytes::Insert& i : b.Inserts()) {
                    if (i.at <= at && at + n <= i.at + i.bytes.size()) {
                        EXPECT_EQ(p, i.bytes.constData() + (at - i.at)) << at << " " << n;
                    }
                }
            }
    }
    EXPECT_THROW(TSplicedBytes("abc", {{2, "X"}, {1, "Y"}}), std::invalid_argument);
    EXPECT_THROW(TSplicedBytes("abc", {{4, "X"}}), std::invalid_argument);
    EXPECT_THROW(TSplicedBytes("abc", {{1, "XY"}, {6, "Z"}}), std::invalid_argument);
}

// A record set holding values packed ahead: the value's bytes written piece by piece,
// some handed over, some not, one handed over before its last change. The stream is
// one standard stream of the record set, the same whichever pieces were packed ahead
// and on any number of threads, and a value the record set does not hold (a copy of
// its bytes) leaves it to bzipPack.
TEST_F(PackThreads, PiecesPackedAheadMakeOneStreamOfTheRecordSet)
{
    constexpr qint64 kPiece = 64 * 1024;
    const QByteArray head = rows(1000);  // the value's own header, before its pieces
    const QByteArray value = head + rows(7 * kPiece + 555);
    const QByteArray prefix = rows(3 * kPiece + 17), suffix = randomBytes(kPiece + 9, 3);
    const QByteArray raw = prefix + value + suffix;
    const TSplicedBytes held(prefix + suffix, {{prefix.size(), value}});
    const qint64 whole = (value.size() - head.size()) / kPiece;

    struct Case {
        const char* what;
        int threads;
        std::vector<qint64> handed;  // pieces handed over
        qint64 stale = -1;           // a piece handed over with a byte changed after
    };
    const Case cases[] = {
        {"every piece", 4, {0, 1, 2, 3, 4, 5, 6}},
        {"none", 4, {}},
        {"some, out of order", 3, {5, 1, 2}},
        {"one changed after", 2, {0, 1, 2, 3, 4, 5, 6}, 3},
        {"every piece, eight threads", 8, {0, 1, 2, 3, 4, 5, 6}},
        {"every piece and the short last one", 4, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"the short last one changed after", 3, {7, 0, 1, 2, 3, 4, 5, 6}, 7},
    };
    QByteArray first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPackThreads(c.threads);
        TPackAhead ahead(kPiece);
        ASSERT_TRUE(ahead.Ahead());
        const int v = ahead.Begin();
        for (qint64 k : c.handed) {
            // The last piece is the 555 bytes after the whole ones.
            QByteArray piece = value.mid(head.size() + k * kPiece, kPiece);
            if (k == c.stale)
                piece[100] = char(piece[100] ^ 0x55);
            ahead.Add(v, k, piece.constData(), piece.size());
        }
        ahead.Finish(v, value, head.size(), value.size());
        const QByteArray packed = ahead.Pack(held);
        EXPECT_EQ(ahead.PiecesTaken(), qsizetype(c.handed.size()) - (c.stale >= 0 ? 1 : 0));
        // Each piece handed over packed once, the changed one again with the rest.
        EXPECT_EQ(ahead.PiecesPacked(), qsizetype(c.handed.size()));
        ASSERT_TRUE(packed.startsWith("BZIP0001BZh9"));
        EXPECT_EQ(bzipUnpack(packed), raw);
        if (first.isEmpty()) {
            first = packed;
            EXPECT_EQ(throughPython(packed.mid(kBzipSignatureSize)), raw);
            EXPECT_EQ(throughBzip2(packed.mid(kBzipSignatureSize)), raw);
            EXPECT_NE(packed, packWith(c.threads, raw));  // blocks along the value's pieces
        }
        EXPECT_EQ(packed, first);
    }
    ASSERT_EQ(whole, 7);

    // Not the value the record set holds (its bytes copied apart); a value of less than
    // two pieces; a single pack thread.
    setPackThreads(4);
    const QByteArray plain = packWith(4, raw);
    struct Other {
        const char* what;
        QByteArray finished;
        qint64 end;
    };
    const Other others[] = {
        {"a copy", QByteArray(value.constData(), value.size()), value.size()},
        {"a piece and a half", value, head.size() + kPiece + kPiece / 2},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.what);
        TPackAhead ahead(kPiece);
        const int v = ahead.Begin();
        ahead.Add(v, 0, o.finished.constData() + head.size(), kPiece);
        ahead.Finish(v, o.finished, head.size(), o.end);
        EXPECT_EQ(ahead.Pack(held), plain);
        EXPECT_EQ(ahead.PiecesTaken(), 0);
    }
    // A value of fewer than two whole pieces is packed with the record set alone: none
    // of its pieces, the short last one either, is packed apart first.
    {
        TPackAhead ahead(kPiece);
        const int v = ahead.Begin();
        const qint64 end = head.size() + kPiece + kPiece / 2;
        ahead.Add(v, 0, value.constData() + head.size(), kPiece);
        ahead.Add(v, 1, value.constData() + head.size() + kPiece, kPiece / 2);
        ahead.Finish(v, value, head.size(), end);
        EXPECT_EQ(ahead.PiecesPacked(), 0);
        EXPECT_EQ(ahead.Pack(held), plain);
        EXPECT_EQ(ahead.PiecesPacked(), 0);
    }
    setPackThreads(1);
    TPackAhead single(kPiece);
    EXPECT_FALSE(single.Ahead());
    const int v = single.Begin();
    single.Finish(v, value, head.size(), value.size());
    EXPECT_EQ(single.Pack(held), packWith(1, raw));
}

// The stream read by libbz2 itself as one stream: the decompressor must end it exactly
// at its last byte (a second stream, or bytes after the first, leave input over). The
// bytes it gave; a failure names what went wrong.
QByteArray oneStreamThroughLibbz2(const QByteArray& stream, qsizetype expected)
{
    bz_stream s{};
    EXPECT_EQ(BZ2_bzDecompressInit(&s, 0, 0), BZ_OK);
    QByteArray out(expected + 1, Qt::Uninitialized);  // a byte more than wanted: any excess shows
    s.next_in = const_cast<char*>(stream.constData());
    s.avail_in = unsigned(stream.size());
    s.next_out = out.data();
    s.avail_out = unsigned(out.size());
    int rc = BZ_OK;
    while (rc == BZ_OK && s.avail_out > 0)
        rc = BZ2_bzDecompress(&s);
    EXPECT_EQ(rc, BZ_STREAM_END) << "libbz2 did not end the stream";
    EXPECT_EQ(s.avail_in, 0u) << "bytes after the end of the first stream";
    out.truncate(out.size() - qsizetype(s.avail_out));
    BZ2_bzDecompressEnd(&s);
    return out;
}

// A stream stitched from the blocks of pieces packed apart (bzipPack on several threads,
// and a record set packed ahead in pieces of kPackAheadPieceSize) is one standard stream
// of block size 9 that libbz2 and the `bzip2 -d` command both read to the same bytes, for
// sizes around the pieces' and the blocks' boundaries: a piece and two less one, exactly
// and plus one, the split into pieces at two of them, and the 899,981 bytes of one block
// of bzip2 -9 itself (where one thread's stream gets its second block).
TEST_F(PackThreads, StitchedStreamsAreOneStreamAtBlockBoundaries)
{
    const qsizetype piece = kPackPieceSize, ahead = kPackAheadPieceSize, block = 899981;
    struct Case {
        std::string what;
        QByteArray raw;
    };
    std::vector<Case> cases;
    for (qsizetype size : {2 * piece - 1, 2 * piece, 2 * piece + 1, 3 * piece - 1, 3 * piece, 3 * piece + 1, block - 1,
                           block, block + 1, 2 * block})
        for (int kind = 0; kind < 2; ++kind)
            cases.push_back({std::to_string(size) + (kind ? " random" : " rows"),
                             kind ? randomBytes(size, quint32(size % 1000)) : rows(size)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int threads : {1, 4}) {
            SCOPED_TRACE(threads);
            const QByteArray stream = packWith(threads, c.raw).mid(kBzipSignatureSize);
            ASSERT_TRUE(stream.startsWith("BZh9"));
            EXPECT_EQ(oneStreamThroughLibbz2(stream, c.raw.size()), c.raw);
            EXPECT_EQ(throughBzip2(stream), c.raw);
        }
    }

    // A record set holding a value packed ahead: the value of whole pieces less one byte,
    // exactly and plus one, between bytes of its own of a piece less one and plus one.
    setPackThreads(4);
    for (qsizetype pieces : {2, 3})
        for (qsizetype extra : {-1, 0, 1}) {
            const qsizetype size = pieces * ahead + extra;
            SCOPED_TRACE(size);
            const QByteArray value = rows(size);
            const QByteArray prefix = randomBytes(ahead - 1, 7), suffix = rows(ahead + 1);
            TPackAhead packer;
            const int v = packer.Begin();
            for (qsizetype k = 0; k * ahead < size; ++k)
                packer.Add(v, k, value.constData() + k * ahead, std::min(ahead, size - k * ahead));
            packer.Finish(v, value, 0, size);
            const QByteArray packed = packer.Pack(TSplicedBytes(prefix + suffix, {{prefix.size(), value}}));
            // A value of less than two whole pieces is left to bzipPack, its pieces never
            // packed apart.
            EXPECT_EQ(packer.PiecesTaken() > 0, size >= 2 * ahead);
            EXPECT_EQ(packer.PiecesPacked() > 0, size >= 2 * ahead);
            const QByteArray whole = prefix + value + suffix;
            const QByteArray stream = packed.mid(kBzipSignatureSize);
            ASSERT_TRUE(stream.startsWith("BZh9"));
            EXPECT_EQ(oneStreamThroughLibbz2(stream, whole.size()), whole);
            EXPECT_EQ(throughBzip2(stream), whole);
        }
}

// Packs running at once on several threads each split their own input.
TEST_F(PackThreads, ConcurrentPacks)
{
    setPackThreads(4);
    std::vector<QByteArray> inputs;
    for (int i = 0; i < 4; ++i)
        inputs.push_back(randomBytes(2 * kPackPieceSize + i * 1000, 10 + i) + rows(kPackPieceSize));
    std::vector<QByteArray> packed(inputs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < inputs.size(); ++i)
        threads.emplace_back([&, i] { packed[i] = bzipPack(inputs[i]); });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(bzipUnpack(packed[i]), inputs[i]) << i;
}

}  // namespace
