// The structure list of an inspection as it stands in memory: the rule that keeps two
// inspections of one structure apart, the two-ended search, and rows written wholesale,
// added and removed keeping their days and points.
#include "objects/inspections.h"

#include "platform/datetime.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

Variant key(char c)
{
    return Variant::fromBytes(QByteArray(13, c));
}

// Rows [1..n, 1..2] of the given ids, each with the key of its letter.
Variant list(const std::vector<std::pair<int, char>>& rows)
{
    Variant a = Variant::createArray(varVariant, {{1, int(rows.size())}, {1, 2}});
    for (size_t i = 0; i < rows.size(); ++i) {
        a.set(int(i) + 1, 1, Variant(rows[i].first));
        a.set(int(i) + 1, 2, key(rows[i].second));
    }
    return a;
}

// An inspection of no session and no collection: the list operations alone.
TInspection detached()
{
    return TInspection(nullptr, nullptr, {});
}

}  // namespace

TEST(Inspections, PeriodsThatBeginOnOneDayMeetAndOnesThatTouchAreApart)
{
    const TDateTime d1 = EncodeDate(2025, 4, 1), d2 = EncodeDate(2025, 5, 1), d3 = EncodeDate(2025, 6, 1),
                    d4 = EncodeDate(2025, 7, 1);
    struct Case {
        TDateTime start, end, otherStart, otherEnd;
        bool apart;
    };
    const Case cases[] = {
        {d1, d2, d3, d4, true},   // wholly before
        {d1, d3, d3, d4, true},   // ends on the other's first day
        {d1, d4, d2, d3, false},  // begins earlier, ends later
        {d1, d3, d2, d4, false},  // ends inside the other
        {d3, d4, d1, d2, true},   // wholly after
        {d3, d4, d1, d3, true},   // begins on the other's last day
        {d2, d4, d1, d3, false},  // begins inside the other
        {d1, d2, d1, d4, false},  // one first day
        {d1, d1, d1, d1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TInspection::PeriodsApart(c.start, c.end, c.otherStart, c.otherEnd), c.apart)
            << c.start << ' ' << c.end << ' ' << c.otherStart << ' ' << c.otherEnd;
}

TEST(Inspections, TheSearchRunsFromBothEndsAndCountsTheKeysFirstThirteenBytes)
{
    TInspection i = detached();
    EXPECT_EQ(i.FindZuvoInArray(7, key('a')), -1);
    i.MakeNew(QStringLiteral("Новый осмотр"), list({{1, 'a'}, {3, 'c'}, {7, 'b'}, {5, 'x'}, {7, 'b'}, {9, 'd'}}));
    EXPECT_FALSE(i.Modified());
    EXPECT_EQ(i.CountZuvo(), 6);
    // Twice in the list: the back row (5) is reached before the front one (3), in the
    // second step, after the front row 2.
    EXPECT_EQ(i.FindZuvoInArray(7, key('b')), 5);
    EXPECT_EQ(i.FindZuvoInArray(3, key('c')), 2);
    EXPECT_EQ(i.FindZuvoInArray(9, key('d')), 6);
    EXPECT_EQ(i.FindZuvoInArray(3, key('d')), -1);
    // A longer key is the same version when its first 13 bytes are.
    EXPECT_EQ(i.FindZuvoInArray(1, Variant::fromBytes(QByteArray(13, 'a') + "xyz")), 1);
}

TEST(Inspections, RowsAddedRemovedAndWrittenWholeKeepTheirOrder)
{
    TInspection i = detached();
    EXPECT_TRUE(i.ZuvoArray().isNull());
    EXPECT_EQ(i.AddZuvo(5, key('e')), 1);
    EXPECT_TRUE(i.Modified());
    EXPECT_EQ(i.AddZuvo(5, key('e')), -1) << "listed already";
    EXPECT_EQ(i.AddZuvo(6, key('f')), 2);
    EXPECT_EQ(i.AddZuvo(8, key('g')), 3);
    i.RemoveZuvo(6, key('f'));
    EXPECT_EQ(i.ZuvoArray(), list({{5, 'e'}, {8, 'g'}}));
    i.RemoveZuvo(5, key('e'));
    i.RemoveZuvo(8, key('g'));
    // The last one gone: a list without rows, not Null.
    EXPECT_EQ(i.CountZuvo(), 0);
    EXPECT_TRUE(i.ZuvoArray().isArray());
    i.ClearZuvoArray();
    EXPECT_TRUE(i.ZuvoArray().isNull());
    EXPECT_TRUE(i.InspectionDate(1).isEmpty()) << "no list, no value";

    // Written whole: the list as given, its rows from 1; a list that is no table of
    // ids and keys is refused.
    Variant shifted = Variant::createArray(varVariant, {{0, 1}, {1, 2}});
    shifted.set(0, 1, Variant(4));
    shifted.set(0, 2, key('h'));
    shifted.set(1, 1, Variant(2));
    shifted.set(1, 2, key('i'));
    i.SetZuvoArray(shifted);
    EXPECT_EQ(i.ZuvoArray(), list({{4, 'h'}, {2, 'i'}}));
    EXPECT_EQ(i.i_zuvo(2), Variant(2));
    EXPECT_THROW(i.i_zuvo(3), Exception);
    EXPECT_THROW(i.SetZuvoArray(Variant::arrayOf({Variant(1), Variant(2)})), Exception);
    EXPECT_EQ(i.ZuvoArray(), list({{4, 'h'}, {2, 'i'}}));
}
