// The element codes of the works catalogue: the last code of an element's sub-elements
// (its first "00" level made "99") and the levels its code uses (the tree's indent).
#include "objects/works_catalogue.h"

#include <gtest/gtest.h>

TEST(WorksCatalogue, AnElementsBoundAndLevelsComeFromItsFirstEmptyLevel)
{
    struct Case {
        double code;
        double bound;
        int levels;
    };
    const Case cases[] = {
        {101010000000000.0, 101019900000000.0, 2},  // a deck: two levels used
        {101000000000000.0, 101990000000000.0, 1},  // a kind's root
        {100000000000000.0, 199000000000000.0, 0},  // nothing below the first digit
        {101010101010101.0, 101010101010101.0, 7},  // every level used: its own bound
        {101010100000000.0, 101010199000000.0, 3},
        {10203.0, 10203.0, 2},  // a short code: its digits as written
        {7.0, 7.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TWorksCatalogue::ElementBound(c.code), c.bound) << qint64(c.code);
        EXPECT_EQ(TWorksCatalogue::ElementLevels(c.code), c.levels) << qint64(c.code);
    }
}

TEST(WorksCatalogue, ChaptersAreTheirCodeRangesInTheirOrder)
{
    EXPECT_EQ(TWorksCatalogue::ChapterRange(wcMainteanceWorks), std::make_pair(0, 999));
    EXPECT_EQ(TWorksCatalogue::ChapterRange(wcRepairWorks), std::make_pair(2000, 2999));
    EXPECT_EQ(TWorksCatalogue::ChapterRange(wcComplexWorks), std::make_pair(5000, 5999));
    EXPECT_STREQ(TWorksCatalogue::ChapterNames()[wcComplexWorks], "Типовые ремонтные работы");
}
