// Numbers as text (general, exponent, fixed, number and currency formats) and
// integers in decimal and hex, with the Russian regional record and with the SQL record.
#include "platform/format.h"
#include "platform/format_digits.h"
#include "support/qt_print.h"
#include "format_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(FormatNumbers, FloatToStrGeneral15Digits)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        const char* ru;
        const char* sql;
    };
    // The notation depends on where the point falls. Up to 15 digits before it print plainly, so
    // 1e14 is written out and 1e15 becomes 1E15. On the small side 0.0001 stays plain and 1e-5
    // switches to an exponent. Negative zero prints without a sign, and NAN and INF read the same
    // in both records.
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

// A double's digits are its first 18 printed digits rounded half away from zero to the
// precision, then to the decimals asked for: for doubles of every magnitude (normal and
// subnormal, short and long readings, halves), every precision and a few decimals.
TEST(FormatNumbers, FloatDigitsAreTheFirst18RoundedToThePrecision)
{
    using formatdetail::DecimalRec;
    // A second, slower way to get the digits, used to check floatToDecimal: it takes them from
    // snprintf and rounds them as text, so no binary arithmetic can disturb the halves.
    auto expected = [](double v, int precision, int decimals) {
        DecimalRec r;
        r.negative = v < 0;
        char buf[64];
        // "%.17e" prints one digit before the point and 17 after it, which makes the 18 digits.
        // The sign is recorded separately, so the absolute value is printed.
        std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
        for (const char* p = buf; *p && *p != 'e'; ++p)
            if (*p != '.')
                r.digits.push_back(*p);
        // printf puts the point after the first digit, while DecimalRec counts it from before the
        // first digit, hence the extra 1: 123.45 prints as 1.2345...e+02 and gets exponent 3.
        r.exponent = std::atoi(std::strchr(buf, 'e') + 1) + 1;
        // At precision 18 all the digits are kept and there is nothing to round.
        if (precision < int(r.digits.size())) {
            // Only the first dropped digit decides. As the sign is kept apart, rounding up here
            // means rounding away from zero for negative values too.
            const bool up = r.digits[size_t(precision)] >= '5';
            r.digits.resize(size_t(precision));
            // The carry runs left through the nines. For 99999.95 at precision 5 the kept digits
            // are 99999 and the next is 9, so all five turn to 0, a 1 goes in front and the
            // exponent rises from 5 to 6. The condition "up" never changes inside the loop, so the
            // carry ends only at a break.
            for (int i = precision - 1; up; --i) {
                if (i < 0) {
                    r.digits.insert(r.digits.begin(), '1');
                    ++r.exponent;
                    break;
                }
                if (r.digits[size_t(i)] != '9') {
                    ++r.digits[size_t(i)];
                    break;
                }
                r.digits[size_t(i)] = '0';
            }
        }
        // Stripping zeros gives each value a single spelling, so digit strings can be compared
        // directly; it also removes the extra zero a full carry leaves behind. The decimals are
        // limited last because the rule is precision first, then decimals.
        formatdetail::stripTrailingZeros(r);
        formatdetail::limitDecimals(r, decimals);
        return r;
    };
    std::vector<double> values = {0.1,
                                  0.15,
                                  0.3,
                                  2.675,
                                  1.005,
                                  100,
                                  123.45,
                                  0.000123,
                                  1e15,
                                  1e16,
                                  1e22,
                                  9.995,
                                  99999.95,
                                  1.0 / 3,
                                  2.0 / 3,
                                  5e-324,
                                  1e-310,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  0.5,
                                  12.5,
                                  1234.5678};
    // The constant seed makes the generator repeat its sequence, so a failing value turns up again
    // on the next run.
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30), places(0, 6);
    for (int i = 0; i < 3000; ++i) {
        const double m = mantissa(gen);
        // These values keep their full binary mantissa and spread over magnitudes from about 1e-30
        // to 1e31.
        values.push_back(m * std::pow(10.0, exponent(gen)));
        // Short readings, as the database's decimals give them.
        values.push_back(std::round(m * 1e6) / std::pow(10.0, places(gen)));
    }
    for (const double v : values)
        for (const double signedV : {v, -v})
            for (int precision = 1; precision <= 18; ++precision)
                for (int decimals : {1000, 2, 0}) {
                    // With 1000 decimals the limit has no effect: even 5e-324 with 18 digits ends
                    // before the 350th decimal. That setting therefore tests the precision alone,
                    // while 2 and 0 add the second rounding.
                    const DecimalRec got = formatdetail::floatToDecimal(signedV, precision, decimals);
                    const DecimalRec want = expected(signedV, precision, decimals);
                    // ASSERT ends the test at the first mismatch; with some 650,000 combinations,
                    // EXPECT could flood the log.
                    ASSERT_EQ(got.digits, want.digits) << signedV << " " << precision << " " << decimals;
                    // Rounding can leave no digits, as with 0.1 at 0 decimals. The value is then
                    // zero, and its exponent and sign are not compared.
                    if (!want.digits.empty()) {
                        ASSERT_EQ(got.exponent, want.exponent) << signedV << " " << precision << " " << decimals;
                        ASSERT_EQ(got.negative, want.negative) << signedV;
                    }
                }
}

TEST(FormatNumbers, FloatToStrFFormats)
{
    struct Case {
        double v;
        TFloatFormat f;
        // precision counts significant digits. digits means decimals for the fixed, number and
        // currency formats, but the minimum length of the exponent for ffExponent and ffGeneral:
        // 1234.5678 with 4 and 2 gives 1,235E+03, and 123456 with 4 and 3 gives 1,235E005.
        int precision, digits;
        const char* expected;
    };
    // Rounding to the precision comes before the decimals: 0.125 at precision 2 becomes 0.13 and
    // then prints with three decimals as 0,130. A value with more digits before the point than the
    // precision allows leaves the fixed layout, so 1e20 at precision 15 prints as 1E20. The sign
    // is settled after rounding, which is why -0.001 at two decimals has none.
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
    // Currency holds a whole number of ten-thousandths: 123450 is 12.3450, and the trailing zero
    // is dropped.
    EXPECT_EQ(CurrToStr(Currency{123450}, fs), QStringLiteral("12,345"));
    // The smallest int64_t has no positive counterpart in its type, so the sign cannot be split
    // off by plain negation; every digit still has to come out.
    EXPECT_EQ(CurrToStr(Currency{std::numeric_limits<int64_t>::min()}, fs), QStringLiteral("-922337203685477,5808"));
    // -123456789 ten-thousandths are -12345.6789, which two decimals round to -12 345,68.
    EXPECT_EQ(CurrToStrF(Currency{-123456789}, ffCurrency, 2, fs), ru("-12_345,68 р."));
    fs.currencyString = QStringLiteral("$");
    const struct {
        // The positive and negative layouts are chosen independently. The three rows with format 3
        // print the same positive text, while codes 8, 15 and 3 give a leading minus, parentheses,
        // and a leading symbol with a trailing minus.
        int format, neg;
        const char *pos, *negative;
    } layouts[] = {
        {0, 0, "$1,50", "($1,50)"},  {1, 5, "1,50$", "-1,50$"},     {2, 9, "$ 1,50", "-$ 1,50"},
        {3, 8, "1,50 $", "-1,50 $"}, {3, 15, "1,50 $", "(1,50 $)"}, {3, 3, "1,50 $", "$1,50-"},
    };
    for (const auto& l : layouts) {
        // Both codes are set again for each row, so nothing carries over from the row before.
        fs.currencyFormat = l.format;
        fs.negCurrFormat = l.neg;
        EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 2, fs), QString::fromUtf8(l.pos));
        EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2, fs), QString::fromUtf8(l.negative));
    }
}

TEST(FormatNumbers, IntToStrAndHex)
{
    EXPECT_EQ(IntToStr(-42), QStringLiteral("-42"));
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    // The second argument is a minimum number of digits and never cuts: -1 as an int needs eight
    // digits even when two are asked for, and as an int64_t sixteen. With 0 there is no padding at
    // all.
    EXPECT_EQ(IntToHex(-1, 2), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(IntToHex(int64_t(-1), 2), QStringLiteral("FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(IntToHex(int64_t(0x1234), 0), QStringLiteral("1234"));
}

TEST(FormatNumbers, TrimRemovesCodesUpTo32Only)
{
    // Only the ends are trimmed, so the blank inside "a b" stays. Control codes such as 0x01 and
    // 0x1F go along with blanks and tabs, but the no-break space U+00A0 and the em space U+2003
    // lie above 32 and stay, even when ordinary blanks around them are removed.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"  a b \t\r\n", u"a b"}, {u"\t", u""}, {u"\x01x\x1f", u"x"}, {u"\u00a0", u"\u00a0"}, {u" \u00a0 ", u"\u00a0"},
        {u"\u2003x", u"\u2003x"},  {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trim(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
}

}  // namespace
