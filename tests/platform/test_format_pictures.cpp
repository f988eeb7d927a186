// Picture formats of numbers, with the Russian regional record and with the SQL record.
#include "platform/format.h"
#include "support/qt_print.h"
#include "format_test.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FormatNumbers, FormatFloatPictures)
{
    struct Case {
        const char* pattern;
        double v;
        const char* expected;
    };
    const Case cases[] = {
        {"0.00", 2.5, "2,50"},
        {"#0.000", 1.23456, "1,235"},
        {"0.##%", 0.5, "0,5%"},
        {"0.##%", 12, "12%"},
        {"#,##0.00", 1234567.891, "1_234_567,89"},
        {"#,##0.00", -1234.5, "-1_234,50"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0", 999.5, "1_000"},
        {"0.00;(0.00);'ноль'", -5, "(5,00)"},
        {"0.00;(0.00);'ноль'", 0, "ноль"},
        {"0.00;(0.00);'ноль'", 0.001, "ноль"},  // rounds to zero
        {"0.00;(0.00);'ноль'", 3, "3,00"},
        {"0.00;;'ноль'", -5, "-5,00"},  // an empty negative section uses the first
        {"'Итого: '0.00", 5, "Итого: 5,00"},
        {"\"№ \"0", 7, "№ 7"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E+00", 0.00012345, "1,23E-04"},
        {"0.0E-0", 1234.5, "1,2E3"},
        {"0.0E-0", 0.00012345, "1,2E-4"},
        {"0.00E+00", 0, "0,00E+00"},
        {"00000", 42, "00042"},
        {"000-00-00", 1234567, "123-45-67"},
        {"#", 0, ""},
        {"#.##", 0.5, ",5"},
        {"0.##", 2, "2"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", -0.4, "0"},  // no "-0"
        {"0.00", 1.005, "1,01"},
        {"0", 1e20, "1E20"},
        {"", 2.5, "2,5"},
        {"0.00", std::nan(""), "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.v), ru(c.expected)) << c.pattern << " " << c.v;
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 2.5, sqlFormatSettings()), QStringLiteral("2.50"));
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.00"), Currency{12345678}), ru("1_234,57"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.0000"), Currency{-5}), QStringLiteral("-0,0005"));
}

}  // namespace
