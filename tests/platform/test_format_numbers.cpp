// Number formatting as the platform's run-time library did it, with the Russian
// regional record and with the SQL record.
#include "platform/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString nb = QString(QChar(0x00A0));  // the Russian thousand separator

QString ru(const char* utf8)
{
    QString s = QString::fromUtf8(utf8);
    s.replace(QLatin1Char('_'), QChar(0x00A0));  // "_" in a case stands for U+00A0
    return s;
}

TEST(FormatNumbers, FloatToStrGeneral15Digits)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        const char* ru;
        const char* sql;
    };
    const Case cases[] = {
        {2.5, "2,5", "2.5"},
        {0.1 + 0.2, "0,3", "0.3"},
        {100, "100", "100"},
        {-1234.5, "-1234,5", "-1234.5"},
        {1.0 / 3, "0,333333333333333", "0.333333333333333"},
        {2.0 / 3, "0,666666666666667", "0.666666666666667"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1234567890.123456789, "1234567890,12346", "1234567890.12346"},
        {1234567890123456.123, "1,23456789012346E15", "1.23456789012346E15"},
        {1e100, "1E100", "1E100"},
        {0.000442615029219009, "0,000442615029219009", "0.000442615029219009"},
        {0.0000442615029219009, "4,42615029219009E-5", "4.42615029219009E-5"},
        {1e14, "100000000000000", "100000000000000"},
        {1e15, "1E15", "1E15"},
        {1e20, "1E20", "1E20"},
        {0.0001, "0,0001", "0.0001"},
        {1e-5, "1E-5", "1E-5"},
        {-1.5e-7, "-1,5E-7", "-1.5E-7"},
        {1.7976931348623157e308, "1,79769313486232E308", "1.79769313486232E308"},
        {5e-324, "4,94065645841247E-324", "4.94065645841247E-324"},
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {std::nan(""), "NAN", "NAN"},
        {inf, "INF", "INF"},
        {-inf, "-INF", "-INF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStr(c.v), ru(c.ru)) << c.v;
        EXPECT_EQ(FloatToStr(c.v, sqlFormatSettings()), ru(c.sql)) << c.v;
    }
}

TEST(FormatNumbers, FloatToStrFFormats)
{
    struct Case {
        double v;
        TFloatFormat f;
        int precision, digits;
        const char* expected;
    };
    const Case cases[] = {
        {1234.567, ffFixed, 15, 2, "1234,57"},
        {1234.567, ffNumber, 15, 2, "1_234,57"},
        {1234567, ffNumber, 15, 0, "1_234_567"},
        {-1234.567, ffNumber, 15, 1, "-1_234,6"},
        {999.999, ffNumber, 15, 2, "1_000,00"},
        {1234.5, ffCurrency, 15, 2, "1_234,50 р."},
        {-1234.567, ffCurrency, 15, 2, "-1_234,57 р."},
        {2.675, ffFixed, 15, 2, "2,68"},  // the decimal digits round, not the binary neighbour
        {0.5, ffFixed, 15, 0, "1"},
        {2.5, ffFixed, 15, 0, "3"},
        {-2.5, ffFixed, 15, 0, "-3"},
        {-0.001, ffFixed, 15, 2, "0,00"},  // no "-0,00"
        {0.125, ffFixed, 2, 3, "0,130"},   // two significant digits first
        {1e20, ffFixed, 15, 2, "1E20"},
        {1234.5678, ffExponent, 4, 2, "1,235E+03"},
        {1234.5678, ffExponent, 15, 3, "1,23456780000000E+003"},
        {-0.00012, ffExponent, 3, 0, "-1,20E-4"},
        {0, ffExponent, 4, 2, "0,000E+00"},
        {123.456, ffGeneral, 4, 0, "123,5"},
        {123456, ffGeneral, 4, 0, "1,235E5"},
        {123456, ffGeneral, 4, 3, "1,235E005"},
        {std::nan(""), ffFixed, 15, 2, "NAN"},
        {-std::numeric_limits<double>::infinity(), ffNumber, 15, 2, "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrF(c.v, c.f, c.precision, c.digits), ru(c.expected))
            << c.v << " format " << c.f << " " << c.precision << " " << c.digits;
    // The SQL record has no thousand separator and "." as the point.
    EXPECT_EQ(FloatToStrF(12345.6, ffNumber, 15, 2, sqlFormatSettings()), QStringLiteral("12345.60"));
}

TEST(FormatNumbers, CurrencyLayouts)
{
    FormatSettings fs = FormatSettings::russian();
    EXPECT_EQ(CurrToStr(Currency{123450}, fs), QStringLiteral("12,345"));
    EXPECT_EQ(CurrToStr(Currency{std::numeric_limits<int64_t>::min()}, fs), QStringLiteral("-922337203685477,5808"));
    EXPECT_EQ(CurrToStrF(Currency{-123456789}, ffCurrency, 2, fs), ru("-12_345,68 р."));
    fs.currencyString = QStringLiteral("$");
    const struct {
        int format, neg;
        const char *pos, *negative;
    } layouts[] = {
        {0, 0, "$1,50", "($1,50)"},  {1, 5, "1,50$", "-1,50$"},     {2, 9, "$ 1,50", "-$ 1,50"},
        {3, 8, "1,50 $", "-1,50 $"}, {3, 15, "1,50 $", "(1,50 $)"}, {3, 3, "1,50 $", "$1,50-"},
    };
    for (const auto& l : layouts) {
        fs.currencyFormat = l.format;
        fs.negCurrFormat = l.neg;
        EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 2, fs), QString::fromUtf8(l.pos));
        EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2, fs), QString::fromUtf8(l.negative));
    }
}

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

TEST(FormatNumbers, FormatDirectives)
{
    const FormatSettings& sql = sqlFormatSettings();
    struct Case {
        const char* fmt;
        std::vector<Variant> args;
        const char* expected;
    };
    const Case cases[] = {
        {"%d", {42}, "42"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.5d", {42}, "00042"},
        {"%.5d", {-42}, "-00042"},
        {"%d", {int64_t(1) << 40}, "1099511627776"},
        {"%s и %s", {"a", "b"}, "a и b"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d", {5, 42}, "   42"},
        {"%-*.*f|", {8, 1, 2.25}, "2,3     |"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%f", {2.5}, "2,50"},
        {"%.0f", {2.5}, "3"},
        {"%f", {3}, "3,00"},
        {"%n", {1234567.891}, "1_234_567,89"},
        {"%m", {1234.5}, "1_234,50 р."},
        {"%e", {2.5}, "2,50000000000000E+000"},
        {"%.3e", {-1234.5}, "-1,23E+003"},
        {"%g", {2.5}, "2,5"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"100%%", {}, "100%"},
        {"%s|", {Variant::null()}, "|"},
        {"%s", {2.5}, "2,5"},
        {"%s", {true}, "True"},
        {"%s", {Variant::fromDate(45366)}, "15.03.2024"},
        {"%m", {Currency{15000}}, "1,50 р."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.fmt), c.args), ru(c.expected)) << c.fmt;
    // Numbers for SQL texts.
    EXPECT_EQ(Format(QStringLiteral("VALUES (%e, %d, %d)"), {1.5, 3, 7}, sql),
              QStringLiteral("VALUES (1.50000000000000E+000, 3, 7)"));
    EXPECT_EQ(Format(QStringLiteral("%n"), {1234567.891}, sql), QStringLiteral("1234567.89"));
    EXPECT_EQ(Format(QStringLiteral("%f"), {2.5}, sql), QStringLiteral("2.50"));
}

TEST(FormatNumbers, FormatRefusesWhatItCannotFormat)
{
    const struct {
        const char* fmt;
        std::vector<Variant> args;
        const char* message;
    } cases[] = {
        {"%d", {2.5}, "Format '%d' invalid or incompatible with argument"},
        {"%d", {"12"}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {"x"}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {Variant::arrayOf({1})}, "Format '%s' invalid or incompatible with argument"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"%d %d", {1}, "No argument for format '%d'"},
        {"abc %", {}, "Format 'abc %' invalid or incompatible with argument"},
        {"%*d", {"x", 1}, "Format '%*d' invalid or incompatible with argument"},
    };
    for (const auto& c : cases) {
        try {
            Format(QString::fromUtf8(c.fmt), c.args);
            ADD_FAILURE() << c.fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.fmt;
        }
    }
}

TEST(FormatNumbers, IntToStrAndHex)
{
    EXPECT_EQ(IntToStr(-42), QStringLiteral("-42"));
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    EXPECT_EQ(IntToHex(-1, 2), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(IntToHex(int64_t(-1), 2), QStringLiteral("FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(IntToHex(int64_t(0x1234), 0), QStringLiteral("1234"));
}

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
