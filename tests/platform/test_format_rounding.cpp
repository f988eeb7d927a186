// Rounding to integers and to powers of ten.
#include "platform/format.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FormatNumbers, Rounding)
{
    struct Case {
        double v;
        int64_t even, away;
    };
    const Case cases[] = {
        {2.5, 2, 3},
        {3.5, 4, 4},
        {-2.5, -2, -3},
        {-3.5, -4, -4},
        {2.6, 3, 3},
        {-2.4, -2, -2},
        {0.49999999999999994, 0, 0},
        {0.5, 0, 1},
        {1.5, 2, 2},
        {4503599627370497.0, 4503599627370497, 4503599627370497},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Round(c.v), c.even) << c.v;
        EXPECT_EQ(RoundHalfAway(c.v), c.away) << c.v;
    }
    EXPECT_THROW(Round(std::nan("")), EConvertError);
    EXPECT_THROW(Round(1e19), EConvertError);
    EXPECT_THROW(RoundHalfAway(-std::numeric_limits<double>::infinity()), EConvertError);

    EXPECT_DOUBLE_EQ(RoundTo(1.005, -2), 1.0);  // half to even on the decimal digits
    EXPECT_DOUBLE_EQ(RoundTo(1.015, -2), 1.02);
    EXPECT_DOUBLE_EQ(RoundTo(1.0151, -2), 1.02);
    EXPECT_DOUBLE_EQ(RoundTo(1234567, 3), 1235000);
    EXPECT_DOUBLE_EQ(RoundTo(2.5, 0), 2);
    EXPECT_DOUBLE_EQ(RoundTo(3.5, 0), 4);
    EXPECT_DOUBLE_EQ(RoundTo(0.0004, -2), 0);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(1.005), 1.01);  // half away on the decimal digits
    EXPECT_DOUBLE_EQ(SimpleRoundTo(-1.005), -1.01);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(1234.5678, -2), 1234.57);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(1235, 1), 1240);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(0.004), 0);
    EXPECT_TRUE(std::isnan(SimpleRoundTo(std::nan(""))));
}

}  // namespace
