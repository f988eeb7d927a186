// Reading integers, floating-point numbers, currency amounts, dates and times from
// text.
#include "platform/format.h"

#include "platform/clock.h"
#include "platform/datetime.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Line breaks and no-break spaces do not count as blanks, so the parsers here reject a text that
// contains them.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A cursor over text that it refers to but does not own, so the string must outlive it. blanks()
// and accept() leave pos alone when nothing matches, but number() may fail after moving it.
struct Scanner {
    const QString& s;
    qsizetype pos = 0;

    void blanks()
    {
        while (pos < s.size() && isBlank(s[pos]))
            ++pos;
    }
    bool atEnd() const { return pos >= s.size(); }
    bool accept(QChar c)
    {
        // A null separator matches nothing, so a setting left empty cannot be accepted by
        // accident.
        if (!c.isNull() && pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Decimal digits; `len` receives their count.
    bool number(int& value, int& len)
    {
        int64_t v = 0;
        len = 0;
        while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9') {
            v = v * 10 + (s[pos].unicode() - '0');
            // The bound keeps the value well inside int. It limits the value and not the count of
            // digits, so leading zeros pass, and `len` counts them too.
            if (v > 99999999)
                return false;
            ++pos;
            ++len;
        }
        value = int(v);
        return len > 0;
    }
};

enum class DateOrder { DMY, MDY, YMD };

// The first of the letters y, m and d in the short date format fixes the order: "dd.MM.yyyy" is
// read day first, "yyyy-MM-dd" year first.
DateOrder dateOrderOf(const QString& shortDateFormat)
{
    for (QChar c : shortDateFormat) {
        const QChar u = c.toUpper();
        if (u == QLatin1Char('Y'))
            return DateOrder::YMD;
        if (u == QLatin1Char('M'))
            return DateOrder::MDY;
        if (u == QLatin1Char('D'))
            return DateOrder::DMY;
    }
    return DateOrder::DMY;
}

// Reads a date and leaves what follows it to the caller. `out` is set on success alone, while the
// scanner may have moved on failure, so a caller that wants to try something else has to start
// over.
bool scanDate(Scanner& sc, const FormatSettings& fs, TDateTime& out)
{
    sc.blanks();
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!sc.number(n1, l1) || !sc.accept(fs.dateSeparator) || !sc.number(n2, l2))
        return false;
    const bool three = sc.accept(fs.dateSeparator);
    if (three && !sc.number(n3, l3))
        return false;
    int y, m, d, ylen;
    const DateOrder order = dateOrderOf(fs.shortDateFormat);
    if (!three) {
        // Without a year the current one applies. A length of 4 keeps the two-digit rule below
        // from touching it.
        y = YearOf(Clock::today());
        ylen = 4;
        if (order == DateOrder::MDY) {
            m = n1;
            d = n2;
        } else {
            d = n1;
            m = n2;
            if (order == DateOrder::YMD) {
                m = n1;
                d = n2;
            }
        }
    } else {
        switch (order) {
        case DateOrder::MDY:
            m = n1;
            d = n2;
            y = n3;
            ylen = l3;
            break;
        case DateOrder::YMD:
            y = n1;
            ylen = l1;
            m = n2;
            d = n3;
            break;
        default:
            d = n1;
            m = n2;
            y = n3;
            ylen = l3;
            break;
        }
    }
    // What counts is how many digits were typed, so "0030" stays the year 30. With current year
    // 2024 and window 50 the earliest year is 1974: 80 becomes 1980, while 30 gives 1930, lies
    // before 1974 and moves to 2030.
    if (ylen <= 2) {
        const int current = YearOf(Clock::today());
        const int window = fs.twoDigitYearCenturyWindow;
        if (window > 0) {
            const int century = current - window;
            y += century / 100 * 100;
            if (y < century)
                y += 100;
        } else {
            // Without a window, a short year falls in the current century.
            y += current / 100 * 100;
        }
    }
    const auto date = TryEncodeDate(y, m, d);
    if (!date)
        return false;
    out = *date;
    return true;
}

// Matches an am/pm marker (the record's strings, or "AM"/"PM") at the scanner.
int scanAmPm(Scanner& sc, const FormatSettings& fs)
{
    const QString rest = sc.s.mid(sc.pos);
    // The test for empty is needed because startsWith() accepts an empty string, so a marker that
    // is not set would match at once.
    auto match = [&](const QString& what) { return !what.isEmpty() && rest.startsWith(what, Qt::CaseInsensitive); };
    // The value is what scanTime adds to the hour: 0 for am, 12 for pm. The record's own strings
    // are tried before the plain "AM" and "PM", and the scanner moves on a match alone.
    for (auto [text, value] : {std::pair{fs.timeAMString, 0}, std::pair{fs.timePMString, 12},
                               std::pair{QStringLiteral("AM"), 0}, std::pair{QStringLiteral("PM"), 12}}) {
        if (match(text)) {
            sc.pos += text.size();
            return value;
        }
    }
    return -1;
}

bool scanTime(Scanner& sc, const FormatSettings& fs, TDateTime& out)
{
    sc.blanks();
    // A marker may stand before the time or after it. The second place is tried below if none was
    // found here.
    int base = scanAmPm(sc, fs);
    if (base >= 0)
        sc.blanks();
    int h, mi = 0, s = 0, ms = 0, len;
    if (!sc.number(h, len))
        return false;
    bool sep = false;
    if (sc.accept(fs.timeSeparator)) {
        sep = true;
        if (!sc.number(mi, len))
            return false;
        if (sc.accept(fs.timeSeparator)) {
            if (!sc.number(s, len))
                return false;
            if (sc.accept(fs.decimalSeparator) && !sc.number(ms, len))
                return false;
        }
    }
    // Blanks after the time and its marker are consumed here, so callers need just atEnd() to
    // reject leftovers.
    sc.blanks();
    if (base < 0) {
        base = scanAmPm(sc, fs);
        sc.blanks();
    }
    // A lone number is not a time: "5" fails, but "5pm" and "5:00" are read.
    if (!sep && base < 0)
        return false;
    if (base >= 0) {
        // With a marker the hour runs from 1 to 12, and 12 counts as 0 before the offset is added:
        // 12 am gives 0, 12 pm gives 12 and 1 pm gives 13.
        if (h == 0 || h > 12)
            return false;
        if (h == 12)
            h = 0;
        h += base;
    }
    const auto t = TryEncodeTime(h, mi, s, ms);
    if (!t)
        return false;
    out = *t;
    return true;
}

// Accepts leading blanks, a sign, and "$" or "0x" for hexadecimal, in that order, so "-$10" is
// -16. Trailing blanks are rejected like any other character that is not a digit. `hi` also tells
// the width of the target type, which decides how hexadecimal values wrap.
std::optional<int64_t> parseInteger(const QString& str, int64_t lo, int64_t hi)
{
    qsizetype i = 0;
    const qsizetype n = str.size();
    while (i < n && isBlank(str[i]))
        ++i;
    bool neg = false;
    if (i < n && (str[i] == QLatin1Char('-') || str[i] == QLatin1Char('+')))
        neg = str[i++] == QLatin1Char('-');
    int base = 10;
    if (i < n && str[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && str[i] == QLatin1Char('0') &&
               (str[i + 1] == QLatin1Char('x') || str[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // No digits are left: this catches empty and blank texts, a lone sign and a bare "$" or "0x".
    if (i >= n)
        return std::nullopt;
    uint64_t v = 0;
    for (; i < n; ++i) {
        const char16_t c = str[i].unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // Tested before multiplying, since unsigned arithmetic would wrap without notice and a
        // long number would come out as a small one.
        if (v > (std::numeric_limits<uint64_t>::max() - uint64_t(d)) / uint64_t(base))
            return std::nullopt;
        v = v * uint64_t(base) + uint64_t(d);
    }
    int64_t result;
    // Up to eight significant hexadecimal digits are a 32-bit pattern here, so "$80000000" is the
    // smallest int32_t. A larger value such as "$1FFFFFFFF" goes on to the range check and fails
    // there.
    if (base == 16 && !neg && hi == std::numeric_limits<int32_t>::max() && v <= 0xFFFFFFFFu) {
        result = int32_t(uint32_t(v));  // "$FFFFFFFF" is -1, as the platform read it
    } else if (base == 16 && !neg && hi == std::numeric_limits<int64_t>::max()) {
        // For the 64-bit type the whole pattern is taken over: sixteen F digits give -1.
        result = int64_t(v);
    } else if (neg) {
        // A negative number may be one larger in magnitude than a positive one. The subtraction is
        // unsigned, so the smallest int64_t comes out without overflow.
        if (v > uint64_t(std::numeric_limits<int64_t>::max()) + 1)
            return std::nullopt;
        result = int64_t(0 - v);
    } else {
        if (v > uint64_t(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        result = int64_t(v);
    }
    if (result < lo || result > hi)
        return std::nullopt;
    return result;
}

// Does not return, which is why the throwing variants can end with this call. Passing both
// arguments in one arg() call keeps a "%2" inside the text from being replaced.
[[noreturn]] void invalid(const char* what, const QString& s)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
}

}  // namespace

// The Try variant does the parsing, and the two below differ in how they treat its empty result:
// StrToInt throws EConvertError, StrToIntDef returns the default. The other types in this file
// follow the same pattern.
std::optional<int32_t> TryStrToInt(const QString& s)
{
    const auto v = parseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!v)
        return std::nullopt;
    return int32_t(*v);
}

int32_t StrToInt(const QString& s)
{
    if (auto v = TryStrToInt(s))
        return *v;
    invalid("integer value", s);
}

int32_t StrToIntDef(const QString& s, int32_t def)
{
    return TryStrToInt(s).value_or(def);
}

std::optional<int64_t> TryStrToInt64(const QString& s)
{
    return parseInteger(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

int64_t StrToInt64(const QString& s)
{
    if (auto v = TryStrToInt64(s))
        return *v;
    invalid("integer value", s);
}

int64_t StrToInt64Def(const QString& s, int64_t def)
{
    return TryStrToInt64(s).value_or(def);
}

std::optional<double> TryStrToFloat(const QString& s, const FormatSettings& fs)
{
    // Rewritten to plain ASCII ("." as the point) and read locale-independently.
    std::string ascii;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && isBlank(s[i]))
        ++i;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ascii.push_back(char(s[i++].unicode()));
    int mantissaDigits = 0;
    bool point = false;
    // A thousands separator is not skipped: it ends the loop, like a second decimal separator, and
    // the text then fails the check for leftovers.
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            ascii.push_back(char(c.unicode()));
            ++mantissaDigits;
        } else if (!point && !fs.decimalSeparator.isNull() && c == fs.decimalSeparator) {
            ascii.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    // At least one digit is required on either side of the point, so "5." and ".5" pass while "."
    // and "-" fail. This also means that `ascii` is not empty when its first character is read
    // below.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ascii.push_back('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            ascii.push_back(char(s[i++].unicode()));
        int expDigits = 0;
        for (; i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9'; ++i, ++expDigits)
            ascii.push_back(char(s[i].unicode()));
        if (expDigits == 0)
            return std::nullopt;
    }
    while (i < n && isBlank(s[i]))
        ++i;
    if (i != n)
        return std::nullopt;
    const char* first = ascii.data();
    // from_chars accepts a leading minus but no plus.
    if (*first == '+')
        ++first;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), v);
    if (ptr != ascii.data() + ascii.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is not a number we can keep. The
        // decimal magnitude tells them apart: significant integer digits plus exponent.
        const size_t e = ascii.find('e');
        const std::string mantissa = ascii.substr(0, e);
        // An out-of-range result leaves v untouched, so the text has to tell the direction:
        // "1e400" has magnitude 1 + 400 and is rejected, "1e-400" has 1 - 400 and becomes zero.
        int64_t magnitude = 0;
        bool significant = false;
        for (char ch : mantissa) {
            if (ch == '.')
                break;
            if (ch >= '1' && ch <= '9')
                significant = true;
            if (significant && ch >= '0' && ch <= '9')
                ++magnitude;
        }
        if (e != std::string::npos) {
            const std::string ex = ascii.substr(e + 1);
            const bool negExp = !ex.empty() && ex[0] == '-';
            int64_t x = 0;
            for (char ch : ex)
                if (ch >= '0' && ch <= '9')
                    x = std::min<int64_t>(x * 10 + (ch - '0'), 100000);
            magnitude += negExp ? -x : x;
        }
        if (magnitude > 0)
            return std::nullopt;
        return ascii[0] == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc())
        return std::nullopt;
    return v;
}

double StrToFloat(const QString& s, const FormatSettings& fs)
{
    if (auto v = TryStrToFloat(s, fs))
        return *v;
    invalid("floating point value", s);
}

double StrToFloatDef(const QString& s, double def, const FormatSettings& fs)
{
    return TryStrToFloat(s, fs).value_or(def);
}

std::optional<Currency> TryStrToCurr(const QString& s, const FormatSettings& fs)
{
    const auto v = TryStrToFloat(s, fs);
    if (!v)
        return std::nullopt;
    // An amount that the conversion refuses with EVariantError becomes an empty result, so callers
    // of the Try variant handle one kind of failure.
    try {
        return Currency::fromDouble(*v);
    } catch (const EVariantError&) {
        return std::nullopt;
    }
}

Currency StrToCurr(const QString& s, const FormatSettings& fs)
{
    if (auto v = TryStrToCurr(s, fs))
        return *v;
    invalid("floating point value", s);
}

std::optional<TDateTime> TryStrToDate(const QString& s, const FormatSettings& fs)
{
    Scanner sc{s};
    TDateTime d;
    if (!scanDate(sc, fs, d))
        return std::nullopt;
    // Blanks may follow the date, but anything else, a time included, makes the text invalid.
    sc.blanks();
    if (!sc.atEnd())
        return std::nullopt;
    return d;
}

TDateTime StrToDate(const QString& s, const FormatSettings& fs)
{
    if (auto v = TryStrToDate(s, fs))
        return *v;
    invalid("date", s);
}

TDateTime StrToDateDef(const QString& s, TDateTime def, const FormatSettings& fs)
{
    return TryStrToDate(s, fs).value_or(def);
}

std::optional<TDateTime> TryStrToTime(const QString& s, const FormatSettings& fs)
{
    Scanner sc{s};
    TDateTime t;
    if (!scanTime(sc, fs, t) || !sc.atEnd())
        return std::nullopt;
    return t;
}

TDateTime StrToTime(const QString& s, const FormatSettings& fs)
{
    if (auto v = TryStrToTime(s, fs))
        return *v;
    invalid("time", s);
}

std::optional<TDateTime> TryStrToDateTime(const QString& s, const FormatSettings& fs)
{
    Scanner sc{s};
    TDateTime d;
    // A text that starts with a valid date is a date alone or a date with a time. If the rest is
    // no time the whole text fails, without another attempt as a time alone.
    if (scanDate(sc, fs, d)) {
        sc.blanks();
        if (sc.atEnd())
            return d;
        TDateTime t;
        // Before day zero the time counts away from zero: day -2 at a quarter of the day is -2.25,
        // not -1.75.
        if (scanTime(sc, fs, t) && sc.atEnd())
            return d >= 0 ? d + t : d - t;
        return std::nullopt;
    }
    // Starts again from the beginning of the text, because scanDate may have moved this scanner
    // before it failed.
    return TryStrToTime(s, fs);
}

TDateTime StrToDateTime(const QString& s, const FormatSettings& fs)
{
    if (auto v = TryStrToDateTime(s, fs))
        return *v;
    invalid("date and time", s);
}

TDateTime StrToDateTimeDef(const QString& s, TDateTime def, const FormatSettings& fs)
{
    return TryStrToDateTime(s, fs).value_or(def);
}
