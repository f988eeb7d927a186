// Format: "%" directives filled from arguments, and what it refuses.
#include "platform/format.h"
#include "support/qt_print.h"
#include "format_test.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatNumbers, FormatDirectives)
{
    const FormatSettings& sql = sqlFormatSettings();
    struct Case {
        const char* fmt;
        // The arguments keep their types, and the output depends on them: -1 under %x gives eight
        // F's as an int and sixteen as an int64_t. Currency{15000} prints as 1,50 because its
        // integer counts ten-thousandths.
        std::vector<Variant> args;
        const char* expected;
    };
    // Width pads on the left, or on the right after "-"; the "|" makes trailing blanks visible.
    // For %d the precision is a minimum digit count without the sign, so -42 gives -00042. An
    // index also moves the position for what follows: in "%1:s %0:s %s" the last directive
    // continues after argument 0 and takes argument 1, "b". Each "*" consumes an argument of its
    // own: "%-*.*f" reads width 8 and precision 1, then formats 2.25 as 2,3 and pads it to eight
    // characters.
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
    // The SQL record has no thousand separator, so %n writes its digits without grouping.
    EXPECT_EQ(Format(QStringLiteral("%n"), {1234567.891}, sql), QStringLiteral("1234567.89"));
    EXPECT_EQ(Format(QStringLiteral("%f"), {2.5}, sql), QStringLiteral("2.50"));
}

TEST(FormatNumbers, FormatRefusesWhatItCannotFormat)
{
    const struct {
        const char* fmt;
        std::vector<Variant> args;
        // A missing argument is reported with the directive that lacked it: "%d %d" with one value
        // fails at the second and quotes just '%d'. Types are not converted to fit either, so %d
        // refuses both 2.5 and the string "12".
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
            // Reached only if Format returned normally; without this line a case that no longer
            // throws would pass unnoticed.
            ADD_FAILURE() << c.fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.fmt;
        }
    }
}

}  // namespace
