// Calendar arithmetic on TDateTime and the clock.
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/format.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each row is checked both ways: EncodeDate must give the day number, and DecodeDate must give the
// date back. Day 0 is 30.12.1899, and earlier dates have negative numbers.
TEST(DateTime, EncodeAndDecodeAcrossTheWholeRange)
{
    struct Case {
        int y, m, d;
        double days;
    };
    const Case cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1899, 12, 29, -1},
        {2024, 3, 15, 45366}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        // A time of day must not change the date. Before day 0 the fraction's size still counts
        // forward, so it is subtracted: -1 - 0.75 = -1.75 is 18:00 on 29.12.1899, while -1 + 0.75
        // = -0.25 would already fall on 30.12.1899.
        const DateParts p = DecodeDate(c.days >= 0 ? c.days + 0.75 : c.days - 0.75);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
    }
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    // TryEncodeDate reports a bad date through its result instead of throwing. Year 10000 is one
    // past the last year in the table.
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1));
    EXPECT_TRUE(IsLeapYear(2000));
    // A century year is a leap year only when 400 divides it, so 2000 is one and 1900 is not.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
}

TEST(DateTime, TimeToTheNearestMillisecond)
{
    // A time is a fraction of 24 hours: 12 / 24 = 0.5 and 6 / 24 = 0.25.
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // Hour 24 and minute 60 are refused, not carried into the next day or hour.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    // This is the last millisecond of the day. One millisecond is about 1.16e-8 of a day, so
    // decoding has to round finely enough not to carry into midnight.
    const TDateTime v = EncodeDateTime(2024, 3, 15, 23, 59, 59, 999);
    TimeParts t = DecodeTime(v);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.msec, 999);
    // A fraction a hair short of a whole millisecond still reads as that millisecond.
    t = DecodeTime(EncodeTime(10, 20, 30, 400) - 1e-12);
    EXPECT_EQ(t.second, 30);
    EXPECT_EQ(t.msec, 400);
    // Rounding up at the day's end moves to the next day's midnight consistently.
    const TDateTime almost = 45366.0 + 0.99999999999;
    // The value is under a microsecond short of midnight. DecodeDate and DecodeTime must round
    // alike: if only the time rounded up, the pair would read 15 March 00:00, a whole day too
    // early.
    EXPECT_EQ(DecodeDate(almost).day, 16);
    EXPECT_EQ(DecodeTime(almost).hour, 0);
    // Before day 0 the fraction still counts forward: -1.25 is 29.12.1899 06:00.
    EXPECT_EQ(DecodeDate(-1.25).day, 29);
    EXPECT_EQ(DecodeTime(-1.25).hour, 6);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
}

TEST(DateTime, CalendarHelpers)
{
    const TDateTime fri = EncodeDateTime(2024, 3, 15, 14, 0, 0, 0);
    // Days of the week count from Sunday = 1, which makes Friday 6.
    EXPECT_EQ(DayOfWeek(fri), 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 17)), 1);  // Sunday
    EXPECT_EQ(DateOf(fri), EncodeDate(2024, 3, 15));
    EXPECT_NEAR(TimeOf(fri), 14.0 / 24, 1e-9);
    EXPECT_EQ(YearOf(fri), 2024);
    EXPECT_EQ(MonthOf(fri), 3);
    EXPECT_EQ(DayOf(fri), 15);
    // When the target month is shorter, the day is cut to that month's last day: 31 January plus
    // one month is 29 February 2024, and minus two months is 30 November 2023.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), -2), EncodeDate(2023, 11, 30));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 12, 15), 1), EncodeDate(2025, 1, 15));
    EXPECT_DOUBLE_EQ(IncMonth(fri, 12), EncodeDateTime(2025, 3, 15, 14, 0, 0, 0));
    // These two steps land on either side of day 0. Taking 45367 days from 45366.5833
    // arithmetically leaves -0.4167, but 14:00 on 29.12.1899 is stored as -1.5833, so IncDay has
    // to convert the fraction when the sign changes.
    EXPECT_DOUBLE_EQ(IncDay(fri, -45366), EncodeDateTime(1899, 12, 30, 14, 0, 0, 0));
    EXPECT_DOUBLE_EQ(IncDay(fri, -45367), EncodeDateTime(1899, 12, 29, 14, 0, 0, 0));
}

TEST(DateTime, QtBridges)
{
    const QDateTime q(QDate(2024, 3, 15), QTime(14, 5, 9, 7));
    const TDateTime v = QDateTimeToDateTime(q);
    EXPECT_EQ(v, EncodeDateTime(2024, 3, 15, 14, 5, 9, 7));
    EXPECT_EQ(DateTimeToQDateTime(v), q);
    EXPECT_EQ(DateTimeToQDate(v), QDate(2024, 3, 15));
    EXPECT_EQ(QDateToDateTime(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(QTimeToDateTime(QTime(18, 0)), 0.75);
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // NaN becomes an invalid QDate without an exception, whereas an invalid Qt value going the
    // other way throws.
    EXPECT_FALSE(DateTimeToQDate(std::nan("")).isValid());
    EXPECT_THROW(QDateToDateTime(QDate()), EConvertError);
    EXPECT_THROW(QDateTimeToDateTime(QDateTime()), EConvertError);
}

TEST(Clock, FixedAndFree)
{
    // The fixed moment is held by Clock itself and outlives this call, so reset() below is needed
    // before the real time can be read again.
    Clock::setFixed(EncodeDateTime(2024, 3, 15, 14, 5, 9, 0));
    EXPECT_TRUE(Clock::isFixed());
    EXPECT_EQ(Clock::now(), EncodeDateTime(2024, 3, 15, 14, 5, 9, 0));
    EXPECT_EQ(Clock::today(), EncodeDate(2024, 3, 15));
    Clock::reset();
    EXPECT_FALSE(Clock::isFixed());
    // Reading the system time on both sides brackets Clock::now(), so the check needs no
    // tolerance.
    const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = Clock::now();
    const TDateTime after = QDateTimeToDateTime(QDateTime::currentDateTime());
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_EQ(Clock::today(), std::trunc(Clock::now()));
}

}  // namespace
