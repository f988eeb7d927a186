// Reading integers, numbers, dates and times back from text with the Russian
// regional record.
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/datetime.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Friday 15.03.2024 14:05:09.007
const TDateTime kMoment = EncodeDateTime(2024, 3, 15, 14, 5, 9, 7);

class FixedClock : public ::testing::Test {
protected:
    void SetUp() override { Clock::setFixed(EncodeDateTime(2024, 6, 1, 10, 0, 0, 0)); }
    void TearDown() override { Clock::reset(); }
};

TEST(FormatParse, Integers)
{
    struct Case {
        const char* text;
        std::optional<int32_t> expected;
    };
    const Case cases[] = {
        {"42", 42},
        {" -7", -7},
        {"+5", 5},
        {"$FF", 255},
        {"0x1f", 31},
        {"$FFFFFFFF", -1},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"１２", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 5), 5);
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), INT64_MIN);
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808")));
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("99999999999999999999999")));
    EXPECT_EQ(StrToInt64Def(QStringLiteral(""), -1), -1);
}

TEST(FormatParse, FloatsUseTheRecordsSeparator)
{
    struct Case {
        const char* text;
        std::optional<double> ru, sql;
    };
    const Case cases[] = {
        {"2,5", 2.5, std::nullopt},
        {"2.5", std::nullopt, 2.5},
        {" 2,5 ", 2.5, std::nullopt},
        {"-1,5E-2", -0.015, std::nullopt},
        {"1e3", 1000, 1000},
        {",5", 0.5, std::nullopt},
        {"5,", 5, std::nullopt},
        {"+7", 7, 7},
        {"1e-400", 0, 0},
        {"1e400", std::nullopt, std::nullopt},
        {"1 000", std::nullopt, std::nullopt},
        {"1,000,5", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {",", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"NAN", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text)), c.ru) << c.text;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), sqlFormatSettings()), c.sql) << c.text;
    }
    try {
        StrToFloat(QStringLiteral("2.5"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'2.5' is not a valid floating point value"));
    }
    EXPECT_EQ(StrToFloatDef(QStringLiteral("x"), 1.5), 1.5);
    // What FloatToStr writes reads back to the same number.
    for (double v : {0.1, 1.0 / 3, 1e-5, 123456.789, -2.5e300})
        EXPECT_NEAR(StrToFloat(FloatToStr(v)), v, std::fabs(v) * 1e-14) << v;
    EXPECT_EQ(StrToCurr(QStringLiteral("12,3456")).raw, 123456);
    EXPECT_FALSE(TryStrToCurr(QStringLiteral("1e300")));
}

TEST_F(FixedClock, DatesInTheShortDateOrder)
{
    struct Case {
        const char* text;
        std::optional<TDateTime> expected;
    };
    const Case cases[] = {
        {"15.03.2024", EncodeDate(2024, 3, 15)},
        {"1.3.2024", EncodeDate(2024, 3, 1)},
        {" 15.03.2024 ", EncodeDate(2024, 3, 15)},
        {"15.03", EncodeDate(2024, 3, 15)},  // the current year
        {"15.03.24", EncodeDate(2024, 3, 15)},
        {"15.03.74", EncodeDate(1974, 3, 15)},  // within 50 years before now
        {"15.03.73", EncodeDate(2073, 3, 15)},
        {"29.02.2023", std::nullopt},
        {"31.02.2024", std::nullopt},
        {"15/03/2024", std::nullopt},
        {"2024-03-15", std::nullopt},
        {"15.03.2024 12:00", std::nullopt},
        {"", std::nullopt},
        {"15..2024", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text)), c.expected) << c.text;
    try {
        StrToDate(QStringLiteral("31.02.2024"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'31.02.2024' is not a valid date"));
    }
    EXPECT_EQ(StrToDateDef(QStringLiteral("x"), -1), -1);

    FormatSettings us = FormatSettings::russian();
    us.shortDateFormat = QStringLiteral("m/d/yyyy");
    us.dateSeparator = QLatin1Char('/');
    EXPECT_EQ(StrToDate(QStringLiteral("3/15/2024"), us), EncodeDate(2024, 3, 15));
    FormatSettings iso = FormatSettings::russian();
    iso.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    iso.dateSeparator = QLatin1Char('-');
    EXPECT_EQ(StrToDate(QStringLiteral("2024-03-15"), iso), EncodeDate(2024, 3, 15));
    // What DateToStr writes reads back.
    EXPECT_EQ(StrToDate(DateToStr(EncodeDate(1905, 7, 9))), EncodeDate(1905, 7, 9));
}

TEST_F(FixedClock, DateTimesAndTimes)
{
    const TDateTime d = EncodeDate(2024, 3, 15);
    struct Case {
        const char* text;
        std::optional<TDateTime> expected;
    };
    const Case cases[] = {
        {"15.03.2024 14:05:09", d + EncodeTime(14, 5, 9, 0)},
        {"15.03.2024 14:05", d + EncodeTime(14, 5, 0, 0)},
        {"15.03.2024", d},
        {"14:05", EncodeTime(14, 5, 0, 0)},
        {"2:05 PM", EncodeTime(14, 5, 0, 0)},
        {"12:00 am", 0.0},
        {"15.03.2024 25:00", std::nullopt},
        {"15.03.2024 14", std::nullopt},
        {"15.03.2024 14:05 x", std::nullopt},
        {"13:00 PM", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(StrToTime(QStringLiteral("23:59:59")), EncodeTime(23, 59, 59, 0));
    EXPECT_THROW(StrToTime(QStringLiteral("24:00")), EConvertError);
    EXPECT_THROW(StrToDateTime(QStringLiteral("завтра")), EConvertError);
    EXPECT_EQ(StrToDateTime(DateTimeToStr(kMoment)), EncodeDateTime(2024, 3, 15, 14, 5, 9, 0));
    // Before 30.12.1899 the time still counts forward from midnight.
    EXPECT_EQ(StrToDateTime(QStringLiteral("29.12.1899 06:00")), -1.25);
}

}  // namespace
