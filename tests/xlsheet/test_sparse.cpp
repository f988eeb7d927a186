// Sparse lists and the stream helpers of the sheet.
#include <gtest/gtest.h>

#include <QBuffer>

#include <map>
#include <tuple>

#include "xlsheet/xllists.h"
#include "xlsheet/xlnotices.h"
#include "xlsheet/xlstreamio.h"

namespace {

QByteArray Write(const TSList& list)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    list.WriteData(b);
    return bytes;
}

template <typename L> void Read(L& list, const QByteArray& bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    list.ReadData(b);
}

QByteArray Int(int32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

TEST(SparseList, ReadsOfNothingGiveZeroOrTheDefault)
{
    TSList plain;
    TDefSList def;
    def.SetDefault(5);
    TProZeroSList pro;
    pro.SetDefault(9);
    for (int i : {-1, 0, 3, 1000000}) {
        EXPECT_EQ(plain.Get(i), 0) << i;
        EXPECT_EQ(def.Get(i), 5) << i;
        EXPECT_EQ(pro.Get(i), 9) << i;
    }
    EXPECT_TRUE(plain.IsEmpty());
    EXPECT_EQ(plain.Last(), -1);
}

TEST(SparseList, OnePutAllocatesOneBlockAndWritesIt)
{
    TSList list;
    list.SetCount(7);
    list.Put(5, 7);
    EXPECT_EQ(list.AllocatedBlocks(), 1);
    EXPECT_EQ(list.Last(), 5);
    QByteArray expected;
    expected += char(0);  // mode
    expected += Int(7);   // count
    expected += Int(1);   // one block
    expected += Int(0);   // block index 0
    QByteArray words(64, 0);
    words[20] = 7;
    expected += words;
    EXPECT_EQ(Write(list), expected);
}

TEST(SparseList, ZeroEmptiesButKeepsTheBlock)
{
    TSList list;
    list.Put(5, 7);
    list.Put(5, 0);
    EXPECT_EQ(list.Last(), -1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.AllocatedBlocks(), 1);
    EXPECT_EQ(Write(list).size(), 1 + 4 + 4 + 4 + 64) << "an emptied block is still written";
    TSList other;
    other.Put(40, 0);
    EXPECT_EQ(other.AllocatedBlocks(), 0) << "writing 0 where nothing is stored allocates nothing";
}

TEST(SparseList, LastFollowsTheHighestNonZeroEntry)
{
    TSList list;
    list.Put(3, 1);
    list.Put(700, 2);
    list.Put(100000, 3);
    EXPECT_EQ(list.Last(), 100000);
    list.Put(100000, 0);
    EXPECT_EQ(list.Last(), 700);
    list.Put(700, 0);
    EXPECT_EQ(list.Last(), 3);
    list.Put(-1, 9);
    EXPECT_EQ(list.Get(-1), 0);
}

// Any sequence of puts, inserts and counts leaves the list as a plain map of its
// non-zero entries: Last and the values agree with the model (the
// highest entry is found again after its end was emptied, whenever it is asked).
TEST(SparseList, ListsAgreeWithAMapOfTheirEntries)
{
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 20; ++round) {
        TSList list;
        std::map<int, int32_t> model;
        const int span = round % 2 ? 40 : 3000;
        for (int step = 0; step < 400; ++step) {
            const int index = int(next(uint32_t(span)));
            const uint32_t op = next(10);
            if (op < 5) {
                const int32_t v = int32_t(next(4));  // zero a quarter of the time
                list.Put(index, v);
                if (v == 0)
                    model.erase(index);
                else
                    model[index] = v;
            } else if (op < 8) {
                // Emptying the highest entry, then asking or writing below it.
                if (!model.empty()) {
                    const int top = model.rbegin()->first;
                    list.Put(top, 0);
                    model.erase(top);
                }
            } else if (op < 9) {
                const int32_t v = int32_t(1 + next(5));
                list.Insert(index, v);
                std::map<int, int32_t> moved;
                for (const auto& [k, x] : model)
                    moved[k >= index ? k + 1 : k] = x;
                moved[index] = v;
                model = moved;
            } else {
                const int n = int(next(uint32_t(span)));
                list.SetCount(n);
                model.erase(model.lower_bound(n), model.end());
            }
            ASSERT_EQ(list.Last(), model.empty() ? -1 : model.rbegin()->first) << "round " << round << " step " << step;
            ASSERT_EQ(list.IsEmpty(), model.empty());
        }
        for (int i = -1; i <= span + 2; ++i)
            ASSERT_EQ(list.Get(i), model.count(i) ? model[i] : 0) << i;
    }
}

// Filling a range writes what putting its entries one by one writes: the same entries,
// the same blocks (an empty range over no block makes none), the same highest entry,
// whatever the ranges cross; for lists of 16 and of 256 entries a block, and for a list
// with a default.
TEST(SparseList, FillWritesWhatPutsOneByOneWrite)
{
    uint32_t seed = 777;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    const QByteArray wideEmpty = QByteArray(1, char(1)) + Int(0) + Int(0);
    for (int round = 0; round < 24; ++round) {
        TSList filled, putOneByOne;
        if (round % 3 == 2) {
            Read(filled, wideEmpty);
            Read(putOneByOne, wideEmpty);
        }
        const int span = round % 2 ? 70 : 2000;
        for (int step = 0; step < 300; ++step) {
            const int first = int(next(uint32_t(span))) - 3;                    // now and then below 0
            const int last = first + int(next(next(4) == 0 ? 600u : 20u)) - 1;  // now and then empty
            const int32_t v = next(4) == 0 ? 0 : int32_t(1 + next(9));
            if (next(5) == 0) {
                // Emptying the highest entry first, so that the fill meets a stale end.
                const int top = putOneByOne.Last();
                filled.Put(top, 0);
                putOneByOne.Put(top, 0);
            }
            filled.Fill(first, last, v);
            for (int i = first; i <= last; ++i)
                putOneByOne.Put(i, v);
            ASSERT_EQ(filled.Last(), putOneByOne.Last()) << "round " << round << " step " << step;
            ASSERT_EQ(filled.AllocatedBlocks(), putOneByOne.AllocatedBlocks()) << "round " << round << " step " << step;
        }
        for (int i = -1; i <= span + 620; ++i)
            ASSERT_EQ(filled.Get(i), putOneByOne.Get(i)) << "round " << round << " entry " << i;
        EXPECT_EQ(Write(filled), Write(putOneByOne)) << "round " << round;
    }

    TDefSList withDefault, defaultOneByOne;
    withDefault.SetDefault(5);
    defaultOneByOne.SetDefault(5);
    for (auto [first, last, v] : {std::tuple{0, 20, 7}, {3, 9, 5}, {15, 17, 0}, {30, 29, 4}}) {
        withDefault.Fill(first, last, v);
        for (int i = first; i <= last; ++i)
            defaultOneByOne.Put(i, v);
    }
    for (int i = 0; i <= 40; ++i)
        ASSERT_EQ(withDefault.RawGet(i), defaultOneByOne.RawGet(i)) << i;
    EXPECT_EQ(withDefault.Get(5), 5);
    EXPECT_EQ(withDefault.Get(16), 0);
    EXPECT_EQ(withDefault.Get(20), 7);

    // A list that stores each value less its default fills it so too.
    TProZeroSList lessDefault, lessDefaultOneByOne;
    lessDefault.SetDefault(4);
    lessDefaultOneByOne.SetDefault(4);
    for (auto [first, last, v] : {std::tuple{0, 20, 7}, {3, 9, 4}, {15, 17, 0}}) {
        lessDefault.Fill(first, last, v);
        for (int i = first; i <= last; ++i)
            lessDefaultOneByOne.Put(i, v);
    }
    for (int i = 0; i <= 40; ++i)
        ASSERT_EQ(lessDefault.RawGet(i), lessDefaultOneByOne.RawGet(i)) << i;
    EXPECT_EQ(lessDefault.Get(5), 4);
    EXPECT_EQ(lessDefault.Get(16), 0);
    EXPECT_EQ(lessDefault.Get(20), 7);

    // Past the highest index a list holds: the entries up to it are written, then the
    // fill raises, as the puts would.
    TSList edge;
    const int top = edge.MaxIndex();
    EXPECT_THROW(edge.Fill(top - 1, top + 2, 3), EXLGridError);
    EXPECT_EQ(edge.Get(top - 1), 3);
    EXPECT_EQ(edge.Get(top), 3);
    EXPECT_EQ(edge.Last(), top);
    EXPECT_THROW(edge.Fill(top + 1, top + 1, 3), EXLGridError);
}

class MovesRecorder : public TSList {
public:
    std::vector<std::pair<int, int>> moves;

protected:
    void Moved(int first, int last) override { moves.emplace_back(first, last); }
};

TEST(SparseList, InsertMovesEntriesUpAndReportsTheMoves)
{
    MovesRecorder list;
    for (int i = 0; i < 5; ++i)
        list.Put(i, 10 + i);
    list.Insert(2, 99);
    const std::vector<int32_t> expected = {10, 11, 99, 12, 13, 14};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list.Get(i), expected[size_t(i)]) << i;
    ASSERT_EQ(list.moves.size(), 2u);
    EXPECT_EQ(list.moves[0], std::make_pair(3, 5));
    EXPECT_EQ(list.moves[1], std::make_pair(2, 2));
}

struct Tracked {
    explicit Tracked(int id, std::vector<int>& freed) : id(id), freed(freed) { }
    ~Tracked() { freed.push_back(id); }
    int id;
    std::vector<int>& freed;
};

TEST(SparseList, SetCountFreesObjectsFromTheTopDown)
{
    std::vector<int> freed;
    {
        TObjectSList<Tracked> list;
        for (int i = 0; i < 10; ++i)
            list.Put(i, new Tracked(i, freed));
        list.SetCount(3);
        EXPECT_EQ(freed, (std::vector<int>{9, 8, 7, 6, 5, 4, 3}));
        EXPECT_EQ(list.Last(), 2);
        EXPECT_EQ(list.Count(), 3);
        freed.clear();
    }
    EXPECT_EQ(freed.size(), 3u) << "destroying the list frees the rest";
}

TEST(SparseList, DefSListStoresValuePlusOne)
{
    TDefSList list;
    list.SetDefault(5);
    list.Put(1, 5);
    list.Put(2, 0);
    EXPECT_EQ(list.RawGet(1), 0);
    EXPECT_EQ(list.RawGet(2), 1);
    EXPECT_EQ(list.Get(1), 5);
    EXPECT_EQ(list.Get(2), 0);
    list.SetDefault(8);
    EXPECT_EQ(list.Get(1), 8) << "an entry equal to the old default follows the new one";
    EXPECT_EQ(list.Get(2), 0);
}

TEST(SparseList, ZeroSListForgetsSizesWhenTheDefaultChanges)
{
    TZeroSList list;
    list.SetDefault(60);
    list.SetCount(5);
    list.Put(2, 80);
    EXPECT_EQ(list.RawGet(2), 20);
    EXPECT_EQ(list.Get(2), 80);
    list.SetDefault(50);
    EXPECT_EQ(list.Get(2), 50);
    EXPECT_EQ(list.Count(), 5);
}

TEST(SparseList, ForEachVisitsInOrderAndStopsOnRequest)
{
    TSList list;
    for (int i : {300, 2, 17, 40})
        list.Put(i, i);
    std::vector<int> seen;
    EXPECT_EQ(list.ForEach([&](int index, int32_t v) {
        seen.push_back(index);
        EXPECT_EQ(v, index);
        return 0;
    }),
              0);
    EXPECT_EQ(seen, (std::vector<int>{2, 17, 40, 300}));
    EXPECT_EQ(list.ForEach([](int index, int32_t) { return index == 17 ? 5 : 0; }), 5);
}

TEST(SparseList, IndexesBeyondTheBlockTableAreRefused)
{
    TSList list;
    EXPECT_THROW(list.Put(list.MaxIndex() + 1, 1), EXLGridError);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.AllocatedBlocks(), 0);
    list.Put(list.MaxIndex(), 4);
    EXPECT_EQ(list.Get(list.MaxIndex()), 4);
}

TEST(SparseList, StoredFormRoundTripsInBothModes)
{
    TSList list;
    list.SetCount(40);
    list.Put(1, -7);
    list.Put(33, 12345);
    TSList copy;
    Read(copy, Write(list));
    EXPECT_EQ(copy.Count(), 40);
    EXPECT_EQ(copy.Get(1), -7);
    EXPECT_EQ(copy.Get(33), 12345);
    EXPECT_EQ(copy.Last(), 33);

    // A stored list with blocks of 256 (mode 1).
    QByteArray bytes;
    bytes += char(1);
    bytes += Int(300);
    bytes += Int(1);
    bytes += Int(1);  // block 1: entries 256..511
    QByteArray words(1024, 0);
    words.replace(4 * 44, 4, Int(77));  // entry 300
    bytes += words;
    TSList wide;
    Read(wide, bytes);
    EXPECT_EQ(wide.Mode(), 1);
    EXPECT_EQ(wide.Get(300), 77);
    EXPECT_EQ(wide.Last(), 300);
    EXPECT_EQ(Write(wide), bytes);
}

TEST(SparseList, BrokenStoredListsRaiseReadErrors)
{
    TSList source;
    source.Put(3, 3);
    const QByteArray full = Write(source);
    TSList list;
    EXPECT_THROW(Read(list, full.left(full.size() - 1)), EXLReadError);
    QByteArray badMode = full;
    badMode[0] = 7;
    EXPECT_THROW(Read(list, badMode), EXLReadError);
    QByteArray badBlock = full;
    badBlock.replace(9, 4, Int(70000));
    EXPECT_THROW(Read(list, badBlock), EXLReadError);
}

TEST(SparseList, ListOfListsWritesOnlyChildrenThatHoldSomething)
{
    TListSList<TSList> lists;
    lists.GetChild(3)->Put(1, 5);
    lists.GetChild(8)->Put(0, 6);
    lists.GetChild(8)->Put(0, 0);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    lists.WriteData(b);
    EXPECT_EQ(bytes.left(8), Int(1) + Int(3));

    lists.GetChild(3)->Put(1, 0);
    bytes.clear();
    b.seek(0);
    lists.WriteData(b);
    EXPECT_EQ(bytes, Int(0)) << "children that were all emptied are not written";

    TListSList<TSList> copy;
    TListSList<TSList> source;
    source.GetChild(2)->Put(4, 9);
    QByteArray stored;
    QBuffer w(&stored);
    w.open(QIODevice::WriteOnly);
    source.WriteData(w);
    Read(copy, stored);
    ASSERT_NE(copy.FindChild(2), nullptr);
    EXPECT_EQ(copy.FindChild(2)->Get(4), 9);
    EXPECT_THROW(copy.GetChild(-1), EXLGridError);
}

TEST(StreamHelpers, StringsWithoutLengthReadAsEmpty)
{
    for (int32_t length : {0, -3}) {
        QBuffer b;
        b.setData(Int(length) + QByteArray("tail"));
        b.open(QIODevice::ReadOnly);
        EXPECT_EQ(XLReadString(b), QString());
        EXPECT_EQ(b.pos(), 4) << "only the length is consumed";
    }
}

TEST(StreamHelpers, ValuesRoundTripLittleEndian)
{
    TXLStream s;
    XLWriteInteger(s, -2);
    XLWriteDouble(s, 2.5);
    XLWriteString(s, QStringLiteral("Мост"));
    XLWriteWord(s, 0x03FF);
    EXPECT_EQ(s.Bytes().left(4), QByteArray("\xFE\xFF\xFF\xFF", 4));
    EXPECT_EQ(s.Bytes().mid(12, 8), Int(4) + QByteArray("\xCC\xEE\xF1\xF2"));  // Windows-1251
    s.seek(0);
    EXPECT_EQ(XLReadInteger(s), -2);
    EXPECT_EQ(XLReadDouble(s), 2.5);
    EXPECT_EQ(XLReadString(s), QStringLiteral("Мост"));
    EXPECT_EQ(XLReadWord(s), 0x03FF);
    EXPECT_THROW(XLReadInteger(s), EXLReadError);
}

// A text is stored as its Windows-1251 bytes after their count, short or long (a cell's
// text is converted on the stack, a longer one apart); each character the code page
// lacks becomes one "?" and is reported once, a "?" of the text itself is not.
TEST(StreamHelpers, TextsAreStoredInTheirCodePageAndLostCharactersReported)
{
    const QString ya(1, QChar(0x044F));  // я, 0xFF
    const struct {
        QString text;
        QByteArray bytes;
        bool reported;
    } cases[] = {
        {QString(), QByteArray(), false},
        {QStringLiteral("Мост?"), QByteArray("\xCC\xEE\xF1\xF2?"), false},
        {ya.repeated(256), QByteArray(256, '\xFF'), false},
        {ya.repeated(257), QByteArray(257, '\xFF'), false},
        {ya.repeated(300) + QChar(0x4E2D), QByteArray(300, '\xFF') + '?', true},
        {QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"), QByteArray("a?b"), true},
        {QString(QChar(0xD800)) + QStringLiteral("z"), QByteArray("?z"), true},
        {QChar(0x20AC) + QStringLiteral("?"), QByteArray("\x88?"), false},  // € is in the code page
    };
    for (const auto& c : cases) {
        QStringList notices;
        XLSetNoticeSink([&](const QString& text) { notices << text; });
        TXLStream s;
        XLWriteString(s, c.text);
        XLSetNoticeSink({});
        EXPECT_EQ(s.Bytes(), Int(int32_t(c.bytes.size())) + c.bytes) << c.text.size();
        EXPECT_EQ(notices.size(), c.reported ? 1 : 0) << c.text.size();
    }
}

// The byte writer gives the bytes a QBuffer opened at the array's end gives, for the
// same values, blocks patched after they were written, writes through the device
// itself, places sought back and past the end, and a writer made inside another.
TEST(StreamHelpers, TheByteWriterWritesWhatABufferWrites)
{
    auto script = [](QIODevice& d, bool inner) {
        XLWriteInteger(d, 0);  // a block's length, patched below
        XLWriteString(d, QStringLiteral("Мост"));
        XLWriteDouble(d, -1.25);
        TSList list;
        for (int i = 0; i < 300; i += 7)
            list.Put(i, i * 3 - 100);
        list.WriteData(d);
        const qint64 end = d.pos();
        d.seek(0);
        XLWriteInteger(d, int32_t(end));
        d.seek(end);
        EXPECT_EQ(d.write("raw", 3), 3);
        XLWriteWord(d, 0xBEEF);
        if (inner) {
            // A writer of another array in the middle, as a block made apart would be.
            QByteArray other;
            {
                TXLByteWriter w(other);
                XLWriteInteger(w, 77);
                XLWriteInteger(d, 5);  // the outer device, through its own write
            }
            EXPECT_EQ(other, Int(77));
        }
        XLWriteByte(d, 9);
        d.seek(d.pos() + 6);  // past the end: zeros up to it
        XLWriteByte(d, 1);
        EXPECT_EQ(d.pos(), d.size());
    };
    for (bool inner : {false, true}) {
        for (const QByteArray& prefix : {QByteArray(), QByteArray("prefix")}) {
            // The writer's places count from where it began, a buffer's from its start.
            QByteArray part;
            {
                QBuffer b(&part);
                b.open(QIODevice::ReadWrite);
                script(b, inner);
            }
            const QByteArray expected = prefix + part;
            QByteArray got = prefix;
            {
                TXLByteWriter w(got);
                script(w, inner);
            }
            EXPECT_EQ(got.toHex(), expected.toHex()) << "inner writer " << inner << ", prefix " << prefix.size();
        }
    }
}

TEST(StreamHelpers, AStringLongerThanTheStreamIsAReadError)
{
    QBuffer b;
    b.setData(Int(1000000) + QByteArray("abc"));
    b.open(QIODevice::ReadOnly);
    EXPECT_THROW(XLReadString(b), EXLReadError);
}

}  // namespace
