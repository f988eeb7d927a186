/*
 * Numbers, currency amounts, dates and times become text here, and are read back, under the rules
 * of a FormatSettings record. A number is first turned into a DecimalRec and rounded on its
 * decimal digits; layout functions then add sign, separators and currency text. The number layouts
 * take their digits from a callable (precision, decimals), so doubles and Currency share them.
 * Dates are range checked, split into DateFields and walked through a picture that may nest other
 * pictures; reading them back moves a Scanner along the text. Calls share no state, but the clock
 * supplies a year or century the text leaves out.
 */
#include "platform/format.h"

#include "platform/clock.h"
#include "platform/datetime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// ---------------------------------------------------------------------------------
// Decimal digits of a number: value = 0.d1d2d3... x 10^exponent. Digits carry no
// trailing zeros; no digits means zero.
struct DecimalRec {
    // The three special kinds carry no digits, so callers test kind before laying out digits.
    enum Kind { Finite, NaN, PosInf, NegInf };
    Kind kind = Finite;
    // Used for finite values; an infinity has its sign in kind instead.
    bool negative = false;
    // Place of the decimal point, counted from before the first digit: 123.45 is digits 12345 with
    // exponent 3, and 0.05 is digit 5 with exponent -1.
    int exponent = 0;
    std::string digits;

    // NaN and the infinities have empty digits too, hence the test of kind.
    bool isZero() const { return kind == Finite && digits.empty(); }
};

// Restores the normal form after a step that may leave zeros at the end. The digits are read as a
// fraction, so the exponent stays as it is: 1200 with exponent 4 becomes 12 with exponent 4, still
// 1200.
void stripTrailingZeros(DecimalRec& r)
{
    while (!r.digits.empty() && r.digits.back() == '0')
        r.digits.pop_back();
    if (r.digits.empty()) {
        r.exponent = 0;
        r.negative = false;  // nothing prints as "-0"
    }
}

// Keeps the first `keep` digits, rounding half away from zero on the decimal digits.
void roundDigits(DecimalRec& r, int64_t keep)
{
    // Past this test digits[keep] exists whenever keep is not negative, which the rounding below
    // relies on.
    if (r.kind != DecimalRec::Finite || r.digits.empty() || keep >= int64_t(r.digits.size()))
        return;
    // The cut lies left of the first digit by at least one place, so the value is under a tenth of
    // the rounding unit and becomes zero. Example: 0.004 to one decimal has exponent -2 and keep
    // -1. With keep at 0 a value can still round up, as 0.06 does to 0.1.
    if (keep < 0) {
        r.digits.clear();
        stripTrailingZeros(r);
        return;
    }
    const bool up = r.digits[size_t(keep)] >= '5';
    r.digits.resize(size_t(keep));
    if (up) {
        // Carries the increment leftwards through nines. 9.996 to two decimals keeps 999, which
        // turns into 000 with the carry still pending.
        int64_t i = keep - 1;
        for (; i >= 0; --i) {
            if (r.digits[size_t(i)] == '9') {
                r.digits[size_t(i)] = '0';
            } else {
                ++r.digits[size_t(i)];
                break;
            }
        }
        // The carry ran off the front, or no digit was kept. A leading 1 and a larger exponent
        // take it up, so 9.996 ends as digits 1000 with exponent 2, which is 10.
        if (i < 0) {
            r.digits.insert(r.digits.begin(), '1');
            ++r.exponent;
        }
    }
    stripTrailingZeros(r);
}

// Keeps at most `decimals` digits after the decimal point (so 2.675 shown with two
// decimals is "2,68", as it reads).
void limitDecimals(DecimalRec& r, int decimals)
{
    // The exponent is the number of digits before the point, so adding decimals gives the count to
    // keep: 2.675 has exponent 1 and keeps 3 digits. A negative count rounds to tens and above,
    // and callers pass 9999 when they want no limit.
    if (r.kind == DecimalRec::Finite && !r.digits.empty())
        roundDigits(r, int64_t(r.exponent) + decimals);
}

// The digits of a double rounded to `precision` significant digits (1..18), then
// to `decimals` digits after the point. The double's first 18 digits are the
// starting point, as the platform's 80-bit conversion had them.
DecimalRec floatToDecimal(double value, int precision, int decimals)
{
    DecimalRec r;
    if (std::isnan(value)) {
        r.kind = DecimalRec::NaN;
        return r;
    }
    if (std::isinf(value)) {
        r.kind = value > 0 ? DecimalRec::PosInf : DecimalRec::NegInf;
        return r;
    }
    r.negative = std::signbit(value);
    const double a = std::fabs(value);
    // Returning here with the sign cleared makes -0.0 the same as 0.
    if (a == 0) {
        r.negative = false;
        return r;
    }
    char buf[64];
    // One digit before the point and 17 after it make 18 significant digits. The loop below picks
    // out the digits alone, so the point character of the C locale does not matter.
    std::snprintf(buf, sizeof buf, "%.17e", a);
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            r.digits.push_back(*p);
    // printf puts the point after the first digit and DecimalRec before it, hence the added 1:
    // 1234.5 prints with e+03 and gets exponent 4.
    r.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    stripTrailingZeros(r);
    // Precision comes first so that binary noise is gone before the decimals are cut. 1.005 is
    // held as 1.00499999999999989; at 15 digits it becomes 1.005 and then 1.01 with two decimals,
    // while cutting the 18 digits directly would give 1.00.
    roundDigits(r, std::clamp(precision, 1, 18));
    limitDecimals(r, decimals);
    return r;
}

// The raw value counts ten-thousandths, so its last four digits are the fraction. 12.5 is raw
// 125000: six digits less four gives exponent 2, and stripping leaves 125. There is no precision
// step, as the integer is exact.
DecimalRec currToDecimal(Currency value, int decimals)
{
    DecimalRec r;
    r.negative = value.raw < 0;
    // Negating in unsigned arithmetic also yields the magnitude of the lowest 64-bit value, which
    // a signed 64-bit integer cannot hold.
    const uint64_t mag = r.negative ? uint64_t(0) - uint64_t(value.raw) : uint64_t(value.raw);
    if (mag == 0) {
        r.negative = false;
        return r;
    }
    r.digits = std::to_string(mag);
    r.exponent = int(r.digits.size()) - 4;
    stripTrailingZeros(r);
    limitDecimals(r, decimals);
    return r;
}

// These texts are fixed and take nothing from the settings. A finite value gives an empty string,
// so callers check kind before calling.
QString specialText(const DecimalRec& r)
{
    switch (r.kind) {
    case DecimalRec::NaN: return QStringLiteral("NAN");
    case DecimalRec::PosInf: return QStringLiteral("INF");
    case DecimalRec::NegInf: return QStringLiteral("-INF");
    default: return QString();
    }
}

// A null character in the settings stands for no separator; without the test a U+0000 would land
// in the text.
void appendChar(QString& out, QChar c)
{
    if (!c.isNull())
        out += c;
}

// The integer digits of r (no leading zeros; empty below 1).
std::string integerDigits(const DecimalRec& r)
{
    // With an exponent of zero or less the point stands before the first digit. Callers decide
    // whether the empty result is shown as "0".
    if (r.exponent <= 0)
        return std::string();
    std::string s = r.digits.substr(0, std::min(r.digits.size(), size_t(r.exponent)));
    // Puts back zeros that the normal form dropped: digits 12 with exponent 4 give "1200".
    s.append(size_t(r.exponent) - s.size(), '0');
    return s;
}

// The fraction digits of r (without trailing zeros).
std::string fractionDigits(const DecimalRec& r)
{
    if (r.digits.empty())
        return std::string();
    // The digits end at or before the point, so there is no fraction.
    if (r.exponent >= int(r.digits.size()))
        return std::string();
    if (r.exponent >= 0)
        return r.digits.substr(size_t(r.exponent));
    // A negative exponent counts the zeros between the point and the first digit: digit 5 with
    // exponent -1 gives "05" for 0.05.
    return std::string(size_t(-r.exponent), '0') + r.digits;
}

// A separator follows a digit when the number of digits still to come is a multiple of three. In
// 1234567 that happens after the 1 (six left) and after the 4 (three left), and not after the last
// digit.
void appendGrouped(QString& out, const std::string& intDigits, QChar thousandSep)
{
    const size_t n = intDigits.size();
    for (size_t i = 0; i < n; ++i) {
        out += QLatin1Char(intDigits[i]);
        const size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            appendChar(out, thousandSep);
    }
}

// minDigits is a minimum, limited to 0..4, and a longer exponent is not cut. Exponent 5 with three
// digits and a forced sign gives "+005".
QString exponentText(int exp, bool alwaysSign, int minDigits)
{
    QString s;
    if (exp < 0)
        s += QLatin1Char('-');
    else if (alwaysSign)
        s += QLatin1Char('+');
    s += QString::number(std::abs(exp)).rightJustified(std::clamp(minDigits, 0, 4), QLatin1Char('0'));
    return s;
}

// Scientific notation of a finite rec: d.ddd "E" exponent. With `padTo`, the mantissa
// is padded with zeros to that many digits.
QString scientific(const DecimalRec& r, int padTo, bool alwaysSign, int expDigits, const FormatSettings& fs)
{
    // Zero has no digits, yet d[0] is read below, so it gets one.
    std::string d = r.digits.empty() ? std::string("0") : r.digits;
    if (int(d.size()) < padTo)
        d.append(size_t(padTo - int(d.size())), '0');
    QString out;
    if (r.negative)
        out += QLatin1Char('-');
    out += QLatin1Char(d[0]);
    if (d.size() > 1) {
        appendChar(out, fs.decimalSeparator);
        out += QLatin1String(d.c_str() + 1);
    }
    out += QLatin1Char('E');
    // The point moves from before the first digit to behind it, which lowers the exponent by one:
    // 1234.5 has exponent 4 and is written 1.2345E3.
    out += exponentText(r.digits.empty() ? 0 : r.exponent - 1, alwaysSign, expDigits);
    return out;
}

// Shortest plain text, without padding or grouping. Finite values keep their sign here, so callers
// must not add another.
QString generalText(const DecimalRec& r, int precision, int expDigits, const FormatSettings& fs)
{
    if (r.kind != DecimalRec::Finite)
        return specialText(r);
    if (r.digits.empty())
        return QStringLiteral("0");
    // Plain notation covers 0.0001 (exponent -3) up to numbers with as many integer digits as the
    // precision. 0.00001 has exponent -4 and becomes 1E-5.
    if (r.exponent > precision || r.exponent < -3)
        return scientific(r, 0, false, expDigits, fs);
    QString out;
    if (r.negative)
        out += QLatin1Char('-');
    const std::string i = integerDigits(r);
    out += i.empty() ? QStringLiteral("0") : QLatin1String(i.c_str());
    const std::string f = fractionDigits(r);
    if (!f.empty()) {
        appendChar(out, fs.decimalSeparator);
        out += QLatin1String(f.c_str());
    }
    return out;
}

// The sign is left to the caller, because the currency layouts place it in different spots. The
// rec must already be limited to the same decimals, since a longer fraction is padded here but not
// shortened.
QString fixedText(const DecimalRec& r, int decimals, bool grouped, const FormatSettings& fs)
{
    QString out;
    const std::string i = integerDigits(r);
    if (i.empty())
        out += QLatin1Char('0');
    else if (grouped)
        appendGrouped(out, i, fs.thousandSeparator);
    else
        out += QLatin1String(i.c_str());
    if (decimals > 0) {
        std::string f = fractionDigits(r);
        // Fills up to the fixed width, so 1.5 with two decimals gets "50" as its fraction.
        f.append(size_t(std::max(0, decimals - int(f.size()))), '0');
        appendChar(out, fs.decimalSeparator);
        out += QLatin1String(f.c_str());
    }
    return out;
}

// Expects the number without its sign; the minus or the brackets come from the chosen layout.
// Positive and negative amounts have separate layout codes in the settings.
QString currencyLayout(const QString& number, bool negative, const FormatSettings& fs)
{
    const QString& c = fs.currencyString;
    if (!negative) {
        switch (fs.currencyFormat) {
        case 0: return c + number;
        case 1: return number + c;
        case 2: return c + QLatin1Char(' ') + number;
        default: return number + QLatin1Char(' ') + c;
        }
    }
    // With the number "1.00" and the currency string "kr", code 0 gives "(kr1.00)", code 5
    // "-1.00kr" and code 8 "-1.00 kr". A code not listed is laid out like 8.
    switch (fs.negCurrFormat) {
    case 0: return QLatin1Char('(') + c + number + QLatin1Char(')');
    case 1: return QLatin1Char('-') + c + number;
    case 2: return c + QLatin1Char('-') + number;
    case 3: return c + number + QLatin1Char('-');
    case 4: return QLatin1Char('(') + number + c + QLatin1Char(')');
    case 5: return QLatin1Char('-') + number + c;
    case 6: return number + QLatin1Char('-') + c;
    case 7: return number + c + QLatin1Char('-');
    case 9: return QLatin1Char('-') + c + QLatin1Char(' ') + number;
    case 10: return number + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11: return c + QLatin1Char(' ') + number + QLatin1Char('-');
    case 12: return c + QLatin1String(" -") + number;
    case 13: return number + QLatin1String("- ") + c;
    case 14: return QLatin1String("(") + c + QLatin1Char(' ') + number + QLatin1Char(')');
    case 15: return QLatin1Char('(') + number + QLatin1Char(' ') + c + QLatin1Char(')');
    default: return QLatin1Char('-') + number + QLatin1Char(' ') + c;  // 8
    }
}

// The number formats on a decimal source (a double or a currency amount).
template <typename Digits>
QString floatText(Digits digitsOf, TFloatFormat format, int precision, int digits, const FormatSettings& fs)
{
    // The meaning of digits depends on the format: minimum exponent digits for general and
    // exponent, decimals for the other three.
    switch (format) {
    case ffGeneral: {
        const DecimalRec r = digitsOf(precision, 9999);
        return generalText(r, precision, digits, fs);
    }
    case ffExponent: {
        const DecimalRec r = digitsOf(precision, 9999);
        if (r.kind != DecimalRec::Finite)
            return specialText(r);
        // Padding to the full precision gives a constant mantissa length, unlike the general
        // format, which drops trailing zeros.
        return scientific(r, precision, true, digits, fs);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        digits = std::clamp(digits, 0, 18);
        const DecimalRec r = digitsOf(precision, digits);
        if (r.kind != DecimalRec::Finite)
            return specialText(r);
        // Fixed notation would have to fill the missing digits with zeros. With precision 15, 1e20
        // has exponent 21 and becomes "1E20" instead.
        if (r.exponent > precision)  // more integer digits than the precision holds
            return generalText(r, precision, 0, fs);
        const QString number = fixedText(r, digits, format != ffFixed, fs);
        if (format == ffCurrency)
            return currencyLayout(number, r.negative, fs);
        // The sign comes from the rounded rec, so -0.001 with two decimals loses its minus and
        // shows as a plain zero.
        return r.negative ? QLatin1Char('-') + number : number;
    }
    }
    // Reached for a format value outside the cases above.
    return QString();
}

// ---------------------------------------------------------------------------------
// Picture formats.
struct Section {
    QString text;
    int intPlaces = 0;   // "0" and "#" before the point
    int minInt = 0;      // places from the first "0" before the point
    int fracPlaces = 0;  // "0" and "#" after the point
    int minFrac = 0;     // up to the last "0" after the point
    // Set by an unquoted comma wherever it stands among the places. The groups follow the number's
    // own digits, not the comma's position.
    bool thousands = false;
    // An unquoted "E+", "E-", "e+" or "e-" was found.
    bool scientific = false;
};

// Cuts the picture at semicolons outside quotes. The quotes stay in the text, because later passes
// have to recognise quoted parts again. The result has at least one entry, so the first section
// can be used without a test, and two adjacent semicolons give an empty one.
QStringList splitSections(const QString& pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// The letter needs a sign behind it to count, so a lone E in a picture is ordinary text. The index
// must be inside the string; the following one is checked here.
bool isExponentAt(const QString& s, qsizetype i)
{
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
           (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

// Measures a section before any digits are asked for, since the decimals to round to depend on its
// places. "#,##0.00" gives 4 integer places with 1 required, 2 fraction places with 2 required,
// and thousands.
Section analyse(const QString& text)
{
    Section s;
    s.text = text;
    bool point = false;
    bool zeroSeen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(c, i + 1);
            i = end < 0 ? text.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!point) {
                ++s.intPlaces;
                if (c == QLatin1Char('0'))
                    zeroSeen = true;
                // Places behind the first zero are required as well, even when they are "#": "#0#"
                // needs two digits.
                if (zeroSeen)
                    ++s.minInt;
            } else {
                ++s.fracPlaces;
                if (c == QLatin1Char('0'))
                    s.minFrac = s.fracPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            point = true;
        } else if (c == QLatin1Char(',')) {
            s.thousands = true;
        } else if (isExponentAt(text, i)) {
            s.scientific = true;
            // The zeros after the exponent sign belong to the exponent and must not be counted as
            // places.
            break;
        }
    }
    return s;
}

// Works in two passes: first the digit strings are fetched and padded to the required places, then
// the section text is walked again and the digits are poured into its places. Both passes must
// treat quotes and places as analyse did, or the counts no longer fit.
template <typename Digits>
QString applySection(const Section& sec, Digits digitsOf, bool signed_, const FormatSettings& fs)
{
    std::string intStr, fracStr;
    QString expStr;
    if (sec.scientific) {
        // The mantissa needs an integer digit even if the picture has no place for one. For
        // "00.0E+0" lead is 2 and 1234 is rounded to three digits, 123, with exponent 4 - 2, so it
        // reads 12.3E+2 with a point as separator.
        const int lead = std::max(1, sec.intPlaces);
        const DecimalRec r = digitsOf(lead + sec.fracPlaces, 9999);
        int exp = 0;
        std::string d = r.digits;
        if (!d.empty())
            exp = r.exponent - lead;
        // A short number must reach at least lead digits, or the second substr below would start
        // past the end and throw.
        d.append(size_t(std::max(0, lead - int(d.size()))), '0');
        intStr = d.substr(0, size_t(lead));
        fracStr = d.substr(size_t(lead));
        // Zero would otherwise show lead zeros. It gets the required places and at least one
        // digit, so "##0E+0" shows a single 0.
        if (r.digits.empty())
            intStr = std::string(size_t(std::max(1, sec.minInt)), '0');
        // Optional places stay empty when their digits are zeros; the padding to minFrac below
        // restores the required ones.
        while (!fracStr.empty() && fracStr.back() == '0')
            fracStr.pop_back();
        // The exponent's own specifier is rendered where it stands.
        const qsizetype e = [&] {
            for (qsizetype i = 0; i < sec.text.size(); ++i) {
                const QChar c = sec.text[i];
                if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    const qsizetype end = sec.text.indexOf(c, i + 1);
                    i = end < 0 ? sec.text.size() : end;
                } else if (isExponentAt(sec.text, i)) {
                    return i;
                }
            }
            // Not reached for a section whose scientific flag came from analyse, since both scans
            // skip quotes and test the marker alike. The code below relies on that when it indexes
            // with e.
            return qsizetype(-1);
        }();
        int expDigits = 0;
        for (qsizetype i = e + 2; i < sec.text.size() && sec.text[i] == QLatin1Char('0'); ++i)
            ++expDigits;
        // The picture's own letter is kept, so "e" stays lower case. With "+" a sign is shown for
        // positive exponents too, with "-" just for negative ones.
        expStr = QString(sec.text[e]) + exponentText(exp, sec.text[e + 1] == QLatin1Char('+'), expDigits);
    } else {
        // Limits the value to 15 significant digits where the source honours precision; a currency
        // source ignores that argument.
        const DecimalRec r = digitsOf(15, sec.fracPlaces);
        intStr = integerDigits(r);
        fracStr = fractionDigits(r);
    }
    // "000" turns 5 into "005". A picture without a zero before the point leaves an empty integer
    // part, so "#.##" shows 0.5 without a leading zero.
    if (int(intStr.size()) < sec.minInt)
        intStr.insert(0, size_t(sec.minInt - int(intStr.size())), '0');
    if (int(fracStr.size()) < sec.minFrac)
        fracStr.append(size_t(sec.minFrac - int(fracStr.size())), '0');

    QString out;
    // The minus stands before the whole section, ahead of any literal text in it.
    if (signed_)
        out += QLatin1Char('-');
    const int n = sec.intPlaces;
    const int len = int(intStr.size());
    const bool grouped = sec.thousands && !sec.scientific;
    auto emitInt = [&](int from, int to) {  // digits [from, to]
        // Positions below zero are places the number does not reach and print nothing. Grouping
        // counts the digits left in the number, so literals between the places do not disturb it.
        for (int p = std::max(0, from); p <= to && p < len; ++p) {
            out += QLatin1Char(intStr[size_t(p)]);
            const int left = len - 1 - p;
            if (grouped && left > 0 && left % 3 == 0)
                appendChar(out, fs.thousandSeparator);
        }
    };
    int intSeen = 0, fracSeen = 0;
    bool point = false;
    bool intDone = false;
    const QString& t = sec.text;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = t.indexOf(c, i + 1);
            out += t.mid(i + 1, (end < 0 ? t.size() : end) - i - 1);
            i = end < 0 ? t.size() : end;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !point) {
            // The first place takes the digits the places cannot hold one by one.
            const int k = intSeen++;
            // The digits are aligned to the right end of the places. For 12345 in "0-00" shift is
            // 2: the first place prints 123, the next ones 4 and 5, giving "123-45". For 7 in
            // "###" shift is -2 and just the last place prints.
            const int shift = len - n;
            emitInt(k == 0 ? 0 : k + shift, k + shift);
            if (intSeen == n)
                intDone = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            // A place beyond the available digits prints nothing. Required zeros are already in
            // fracStr at this stage.
            if (fracSeen < int(fracStr.size()))
                out += QLatin1Char(fracStr[size_t(fracSeen)]);
            ++fracSeen;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            // With no places before the point, the integer digits go out here: ".00" shows 12.5 as
            // 12.50.
            if (n == 0 && !intDone) {
                emitInt(0, len - 1);
                intDone = true;
            }
            // The separator is left out when no fraction follows, so "0.##" shows 3 as "3".
            if (!fracStr.empty())
                appendChar(out, fs.decimalSeparator);
        } else if (c == QLatin1Char(',')) {
            // thousands marker, no output of its own
        } else if (sec.scientific && isExponentAt(t, i)) {
            // Covers a picture whose mantissa has neither integer places nor a point. intDone
            // keeps ".0E+0", which has written them at the point, from printing them twice.
            if (n == 0 && !intDone) {
                emitInt(0, len - 1);
                intDone = true;
            }
            out += expStr;
            // Steps over the sign and the zeros of the specifier, which expStr has already
            // rendered.
            i += 1;
            while (i + 1 < t.size() && t[i + 1] == QLatin1Char('0'))
                ++i;
        } else {
            // Any other character is literal text, including a second point.
            out += c;
        }
    }
    return out;
}

// Picks one of up to three sections (positive, negative, zero) and rounds the value with that
// section's places before the choice is final. An absent or empty section leaves the earlier
// choice in force.
template <typename Digits>
QString formatPicture(const QString& pattern, Digits digitsOf, bool negative, bool isZero, const FormatSettings& fs)
{
    const QStringList sections = splitSections(pattern);
    int idx = 0;
    if (negative && !isZero && sections.size() >= 2 && !sections[1].isEmpty())
        idx = 1;
    Section sec = analyse(sections[idx]);
    // A value that rounds to zero in its section takes the zero section.
    DecimalRec probe = digitsOf(sec.scientific ? std::max(1, sec.intPlaces) + sec.fracPlaces : 15,
                                sec.scientific ? 9999 : sec.fracPlaces);
    // Special values are printed as their own text, without the picture's literals.
    if (probe.kind != DecimalRec::Finite)
        return specialText(probe);
    // -0.001 with "0.00;(0.00);-" starts in the second section, rounds to zero at two decimals and
    // so ends as "-".
    if (probe.isZero() && sections.size() >= 3 && !sections[2].isEmpty()) {
        idx = 2;
        sec = analyse(sections[2]);
    }
    // Beyond 18 integer digits the picture is set aside and the general text is used, with the
    // sign it brings.
    if (!sec.scientific && probe.exponent > 18)
        return generalText(digitsOf(15, 9999), 15, 0, fs);
    // A section of its own for negatives is expected to mark them itself: "0.00;(0.00)" shows -5
    // as (5.00). The first section gets a minus unless the value has rounded to zero.
    const bool sign = idx == 0 && probe.negative && !probe.isZero();
    return applySection(sec, digitsOf, sign, fs);
}

// ---------------------------------------------------------------------------------
// Dates.
bool hasDayNumber(const QString& fmt)
{
    // Looks for "d" or "dd", which print a day number; longer runs stand for names or nested
    // formats. It is true for "d mmmm" and false for "dddd mmmm", and decides whether the month
    // name takes its genitive form.
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = fmt.indexOf(c, i + 1);
            i = end < 0 ? fmt.size() : end;
            continue;
        }
        if (c.toUpper() == QLatin1Char('D')) {
            qsizetype n = 1;
            while (i + n < fmt.size() && fmt[i + n].toUpper() == QLatin1Char('D'))
                ++n;
            if (n <= 2)
                return true;
            // Jumps to the end of the run; otherwise the tail of "dddd" would be tested again as a
            // shorter one.
            i += n - 1;
        }
    }
    return false;
}

// mid returns a shorter string near the end of the text, which then compares unequal, so callers
// need no length check.
bool startsWithCI(const QString& s, qsizetype i, QLatin1String what)
{
    return s.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Whether an am/pm marker follows position i (the hour then uses a 12-hour clock).
bool twelveHourAfter(const QString& fmt, qsizetype i)
{
    // Quoted text is skipped, so "h 'am/pm'" keeps the 24-hour clock.
    for (; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = fmt.indexOf(c, i + 1);
            i = end < 0 ? fmt.size() : end;
            continue;
        }
        if (startsWithCI(fmt, i, QLatin1String("am/pm")) || startsWithCI(fmt, i, QLatin1String("a/p")) ||
            startsWithCI(fmt, i, QLatin1String("ampm")))
            return true;
    }
    return false;
}

// The value is split once and handed down, so nested formats print the same moment.
struct DateFields {
    DateParts d;
    TimeParts t;
    int dow = 1;  // 1 = Sunday
};

// Takes the picture in runs of one letter, whose length selects the form. The standard formats
// named in the settings are expanded by calling this function again one level deeper on the same
// output.
void appendDateTime(QString& out, const QString& fmt, const DateFields& f, const FormatSettings& fs, int depth)
{
    if (depth > 3)
        return;  // a format that names itself
    // Worked out per picture, so a nested format decides by its own text.
    const bool genitive = hasDayNumber(fmt);
    QChar last;
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = fmt.indexOf(c, i + 1);
            out += fmt.mid(i + 1, (end < 0 ? fmt.size() : end) - i - 1);
            i = end < 0 ? fmt.size() : end + 1;
            continue;
        }
        QChar token = c.toUpper();
        qsizetype n = 1;
        // ASCII letters alone form runs. Other characters are taken singly and leave last
        // unchanged, which lets the minute rule below see across a separator.
        if (token.isLetter() && token.unicode() < 128) {
            while (i + n < fmt.size() && fmt[i + n].toUpper() == token)
                ++n;
            // An "m" run is minutes when the last letter run was hours: in "hh:mm dd.mm" the first
            // is minutes and the second, after the day, is the month.
            if (token == QLatin1Char('M') && last == QLatin1Char('H'))
                token = QLatin1Char('N');
            last = token;
        }
        // The width is a minimum; a longer number is printed in full.
        auto num = [&](int v, int width) { out += QString::number(v).rightJustified(width, QLatin1Char('0')); };
        switch (token.unicode()) {
        case 'Y':
            // One or two letters give two digits, so 2005 becomes "05"; longer runs give four.
            if (n <= 2)
                num(f.d.year % 100, 2);
            else
                num(f.d.year, 4);
            break;
        case 'M':
            if (n == 1)
                num(f.d.month, 1);
            else if (n == 2)
                num(f.d.month, 2);
            else if (n == 3)
                out += fs.shortMonthNames[size_t(f.d.month - 1)];
            else if (genitive && !fs.genitiveMonthNames[size_t(f.d.month - 1)].isEmpty())
                out += fs.genitiveMonthNames[size_t(f.d.month - 1)];
            else
                out += fs.longMonthNames[size_t(f.d.month - 1)];
            break;
        case 'D':
            if (n == 1)
                num(f.d.day, 1);
            else if (n == 2)
                num(f.d.day, 2);
            else if (n == 3)
                out += fs.shortDayNames[size_t(f.dow - 1)];
            else if (n == 4)
                out += fs.longDayNames[size_t(f.dow - 1)];
            else if (n == 5)
                appendDateTime(out, fs.shortDateFormat, f, fs, depth + 1);
            else
                appendDateTime(out, fs.longDateFormat, f, fs, depth + 1);
            break;
        case 'H': {
            int h = f.t.hour;
            // The search starts behind this run of hour letters. Hour 0 becomes 12 and 13 becomes
            // 1.
            if (twelveHourAfter(fmt, i + n)) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            num(h, n == 1 ? 1 : 2);
            break;
        }
        case 'N': num(f.t.minute, n == 1 ? 1 : 2); break;
        case 'S': num(f.t.second, n == 1 ? 1 : 2); break;
        // "zzz" pads to three digits, so 7 ms prints as "007", while "z" and "zz" leave it
        // unpadded.
        case 'Z': num(f.t.msec, n < 3 ? 1 : 3); break;
        case 'T': appendDateTime(out, n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, f, fs, depth + 1); break;
        case 'C':
            appendDateTime(out, fs.shortDateFormat, f, fs, depth + 1);
            // At exactly midnight, to the millisecond, the date stands alone.
            if (f.t.hour || f.t.minute || f.t.second || f.t.msec) {
                out += QLatin1Char(' ');
                appendDateTime(out, fs.longTimeFormat, f, fs, depth + 1);
            }
            break;
        case 'A':
            // The text is copied from the picture, which keeps its case: "AM/PM" gives "PM" and
            // "am/pm" gives "pm". n must be set to the marker's length, because the run counted
            // above covers just the letter A.
            if (startsWithCI(fmt, i, QLatin1String("am/pm"))) {
                out += f.t.hour >= 12 ? fmt.mid(i + 3, 2) : fmt.mid(i, 2);
                n = 5;
            } else if (startsWithCI(fmt, i, QLatin1String("a/p"))) {
                out += f.t.hour >= 12 ? fmt.mid(i + 2, 1) : fmt.mid(i, 1);
                n = 3;
            } else if (startsWithCI(fmt, i, QLatin1String("ampm"))) {
                // This marker takes its words from the settings instead of the picture.
                out += f.t.hour >= 12 ? fs.timePMString : fs.timeAMString;
                n = 4;
            } else {
                out += fmt.mid(i, n);
            }
            break;
        // Slash and colon are placeholders for the separators in the settings; a null separator
        // prints nothing.
        case '/': appendChar(out, fs.dateSeparator); break;
        case ':': appendChar(out, fs.timeSeparator); break;
        default: out += fmt.mid(i, n); break;
        }
        i += n;
    }
}

DateFields fieldsOf(TDateTime value)
{
    // The test comes before decoding, so the month and weekday used later as table indexes come
    // from a value within range. It also stops NaN and the infinities. The lower bound is allowed,
    // the upper one is not.
    if (!std::isfinite(value) || value < -693594.0 || value >= 2958466.0)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    DateFields f;
    f.d = DecodeDate(value);
    f.t = DecodeTime(value);
    f.dow = DayOfWeek(value);
    return f;
}

// ---------------------------------------------------------------------------------
// Parsing.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Keeps a reference, so the text must outlive the scanner. A failed read may leave pos advanced;
// callers give up on that scanner and begin a new one to try another form.
struct Scanner {
    const QString& s;
    qsizetype pos = 0;

    void blanks()
    {
        while (pos < s.size() && isBlank(s[pos]))
            ++pos;
    }
    bool atEnd() const { return pos >= s.size(); }
    // A null separator in the settings matches nothing.
    bool accept(QChar c)
    {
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
            // Keeps the number well within an int. A nine-digit number such as 100000000 fails
            // here, with value left unset.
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

// The first y, m or d letter in the format settles the order: "yyyy-mm-dd" reads as year, month,
// day. A format with none of them counts as day first.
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

// Reads two or three numbers and stops right after them, so a time may follow. out is written on
// success alone.
bool scanDate(Scanner& sc, const FormatSettings& fs, TDateTime& out)
{
    sc.blanks();
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!sc.number(n1, l1) || !sc.accept(fs.dateSeparator) || !sc.number(n2, l2))
        return false;
    // The third number is optional, but once a second separator is there it has to follow: with a
    // point as separator "5.6." fails.
    const bool three = sc.accept(fs.dateSeparator);
    if (three && !sc.number(n3, l3))
        return false;
    int y, m, d, ylen;
    const DateOrder order = dateOrderOf(fs.shortDateFormat);
    if (!three) {
        // Without a year the current one is used. A length of 4 keeps it out of the century
        // completion below.
        y = YearOf(Clock::today());
        ylen = 4;
        if (order == DateOrder::MDY) {
            m = n1;
            d = n2;
        } else {
            d = n1;
            m = n2;
            // With the year left out, year-month-day order still has the month first.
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
    // The number of digits typed decides, not the value, so "0005" stays the year 5.
    if (ylen <= 2) {
        const int current = YearOf(Clock::today());
        const int window = fs.twoDigitYearCenturyWindow;
        if (window > 0) {
            // The window starts this many years back and spans a hundred years. With current year
            // 2024 and window 50 it starts at 1974: 80 becomes 1980, while 30 becomes 1930, lies
            // before the start and moves to 2030.
            const int century = current - window;
            y += century / 100 * 100;
            if (y < century)
                y += 100;
        } else {
            // Without a window the year falls in the current century.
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
    // The result is the number of hours to add, 0 or 12, or -1 without a marker. The scanner moves
    // only when a marker matches.
    const QString rest = sc.s.mid(sc.pos);
    // An empty string would match at any place, so an empty marker in the settings is ignored.
    auto match = [&](const QString& what) { return !what.isEmpty() && rest.startsWith(what, Qt::CaseInsensitive); };
    for (auto [text, value] : {std::pair{fs.timeAMString, 0}, std::pair{fs.timePMString, 12},
                               std::pair{QStringLiteral("AM"), 0}, std::pair{QStringLiteral("PM"), 12}}) {
        if (match(text)) {
            sc.pos += text.size();
            return value;
        }
    }
    return -1;
}

// The am/pm marker may stand before or after the time. Trailing blanks are consumed as well, so
// callers can test for the end at once.
bool scanTime(Scanner& sc, const FormatSettings& fs, TDateTime& out)
{
    sc.blanks();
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
    sc.blanks();
    if (base < 0) {
        base = scanAmPm(sc, fs);
        sc.blanks();
    }
    // A bare number is not a time: "7" fails, while "7 PM" passes through its marker.
    if (!sep && base < 0)
        return false;
    if (base >= 0) {
        // With a marker the hour must be 1 to 12. Twelve counts as zero first, so 12 AM is hour 0
        // and 12 PM is hour 12.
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

// Accepts leading blanks, a sign, an optional "$" or "0x" prefix and digits up to the end of the
// text; a trailing blank makes it fail. lo and hi limit the result, and hi also tells how an
// unsigned-looking hex number is read.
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
    // Covers an empty text, a lone sign and a prefix without digits.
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
        // Tests for overflow before it happens: the condition holds exactly when v * base + d
        // would exceed 64 bits.
        if (v > (std::numeric_limits<uint64_t>::max() - uint64_t(d)) / uint64_t(base))
            return std::nullopt;
        v = v * uint64_t(base) + uint64_t(d);
    }
    int64_t result;
    // The 32-bit upper limit marks a call from TryStrToInt. A hex value wider than 32 bits skips
    // this branch and fails the range test at the end.
    if (base == 16 && !neg && hi == std::numeric_limits<int32_t>::max() && v <= 0xFFFFFFFFu) {
        result = int32_t(uint32_t(v));  // "$FFFFFFFF" is -1, as the platform read it
    } else if (base == 16 && !neg && hi == std::numeric_limits<int64_t>::max()) {
        // Hex digits fill the 64 bits directly, so sixteen F digits give -1.
        result = int64_t(v);
    } else if (neg) {
        // The negative side reaches one further than the positive, which admits the lowest 64-bit
        // integer. The subtraction below is unsigned so that this value does not overflow.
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

// Marked noreturn, so the StrTo functions may end with this call without returning a value.
[[noreturn]] void invalid(const char* what, const QString& s)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
}

// ---------------------------------------------------------------------------------
// Format.
[[noreturn]] void badFormat(const QString& fmt)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

}  // namespace

// ===================================================================================
QString FloatToStr(double value, const FormatSettings& fs)
{
    // Fifteen digits hide binary noise: 0.1 + 0.2 prints as 0.3, with the decimal separator of the
    // settings.
    return FloatToStrF(value, ffGeneral, 15, 0, fs);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const FormatSettings& fs)
{
    // floatText compares the exponent with the precision as well as passing it on, so both uses
    // need the limited value.
    precision = std::clamp(precision, 1, 18);
    return floatText([value](int p, int d) { return floatToDecimal(value, p, d); }, format, precision, digits, fs);
}

QString CurrToStr(Currency value, const FormatSettings& fs)
{
    return CurrToStrF(value, ffGeneral, 0, fs);
}

QString CurrToStrF(Currency value, TFloatFormat format, int digits, const FormatSettings& fs)
{
    // A currency amount keeps all its digits (up to 19).
    return floatText([value](int, int d) { return currToDecimal(value, d); }, format, 19, digits, fs);
}

QString FormatFloat(const QString& pattern, double value, const FormatSettings& fs)
{
    // An empty picture means the general format.
    if (pattern.isEmpty())
        return FloatToStr(value, fs);
    auto digitsOf = [value](int p, int d) { return floatToDecimal(value, p, d); };
    // The test against zero keeps -0.0 out of the negative section.
    return formatPicture(pattern, digitsOf, std::signbit(value) && value != 0, value == 0, fs);
}

QString FormatCurr(const QString& pattern, Currency value, const FormatSettings& fs)
{
    if (pattern.isEmpty())
        return CurrToStr(value, fs);
    // The precision argument is dropped, because a currency amount is exact.
    auto digitsOf = [value](int, int d) { return currToDecimal(value, d); };
    return formatPicture(pattern, digitsOf, value.raw < 0, value.raw == 0, fs);
}

QString FormatDateTime(const QString& fmt, TDateTime value, const FormatSettings& fs)
{
    // A value out of range throws here, before any text is built.
    const DateFields f = fieldsOf(value);
    QString out;
    appendDateTime(out, fmt.isEmpty() ? QStringLiteral("c") : fmt, f, fs, 0);
    return out;
}

QString DateToStr(TDateTime value, const FormatSettings& fs)
{
    // Five d letters expand to the short date format of the settings.
    return FormatDateTime(QStringLiteral("ddddd"), value, fs);
}
QString TimeToStr(TDateTime value, const FormatSettings& fs)
{
    // Two t letters expand to the long time format.
    return FormatDateTime(QStringLiteral("tt"), value, fs);
}
QString DateTimeToStr(TDateTime value, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

// Negative numbers show their two's complement at the width of the argument: -1 gives FFFFFFFF
// here and sixteen F digits in the 64-bit overload. digits is a minimum width.
QString IntToHex(int32_t value, int digits)
{
    return QString::number(uint32_t(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString IntToHex(int64_t value, int digits)
{
    return QString::number(uint64_t(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

std::optional<int32_t> TryStrToInt(const QString& s)
{
    // Besides bounding the result, the upper limit selects the 32-bit reading of hex numbers.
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

// Accepts blanks, a sign, digits with at most one decimal separator, an exponent and trailing
// blanks. Grouping separators are not skipped, so a grouped number fails.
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
    // A sign or a separator alone is not a number.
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
        // An exponent letter must be followed by digits, so "1e" fails.
        if (expDigits == 0)
            return std::nullopt;
    }
    while (i < n && isBlank(s[i]))
        ++i;
    if (i != n)
        return std::nullopt;
    const char* first = ascii.data();
    // from_chars takes a leading minus but no leading plus.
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
        // "1e400" has one integer digit, so its magnitude is 401 and it is refused; "1e-400" comes
        // to -399 and becomes zero.
        const std::string mantissa = ascii.substr(0, e);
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
            // The cap keeps x from overflowing on a very long exponent.
            for (char ch : ex)
                if (ch >= '0' && ch <= '9')
                    x = std::min<int64_t>(x * 10 + (ch - '0'), 100000);
            magnitude += negExp ? -x : x;
        }
        if (magnitude > 0)
            return std::nullopt;
        // The sign is kept, so a tiny negative number becomes -0.0.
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
    // The text goes through a double. An EVariantError from the conversion is turned into an empty
    // result here, so that the caller does not have to catch it.
    const auto v = TryStrToFloat(s, fs);
    if (!v)
        return std::nullopt;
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
    // Trailing blanks are allowed, but nothing else may follow the date.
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
    // scanTime has already skipped trailing blanks, so the end can be tested directly.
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
    // The date is tried first. Once one has been read, whatever follows must be a valid time or
    // the whole text fails. A text that does not begin with a date is read again from its start as
    // a time alone.
    if (scanDate(sc, fs, d)) {
        sc.blanks();
        if (sc.atEnd())
            return d;
        TDateTime t;
        // The time is the magnitude of the fraction, so for days before zero it is subtracted: day
        // -1 at 06:00 is -1.25.
        if (scanTime(sc, fs, t) && sc.atEnd())
            return d >= 0 ? d + t : d - t;
        return std::nullopt;
    }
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

// ---------------------------------------------------------------------------------
namespace {
// Converting an out-of-range double to an integer is undefined, so it is refused first. The upper
// bound is 2^63, which no int64_t can hold, hence >=; the lower bound itself is valid.
int64_t checkedInt(double r)
{
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    return int64_t(r);
}
}  // namespace

int64_t Round(double value)
{
    // remainder measures the distance to the nearest integer and takes the even one on a tie: 2.5
    // leaves 0.5 and gives 2, 3.5 leaves -0.5 and gives 4. It does not depend on the current
    // rounding mode.
    return checkedInt(value - std::remainder(value, 1.0));
}

int64_t RoundHalfAway(double value)
{
    // Ties move away from zero: 2.5 gives 3 and -2.5 gives -3.
    return checkedInt(std::round(value));
}

// Both work on the decimal digits of the value (15 significant), so that a number
// that prints as 1,005 rounds like 1,005 and not like its binary neighbour.
double RoundTo(double value, int digit)
{
    if (!std::isfinite(value))
        return value;
    DecimalRec r = floatToDecimal(value, 15, 9999);
    // digit is a power of ten, -2 meaning two decimals. For 1.005 this is 1 + 2, so three digits
    // stay.
    const int64_t keep = int64_t(r.exponent) - digit;  // digits that stay
    if (keep < int64_t(r.digits.size())) {
        if (keep < 0) {
            return 0.0;
        }
        // Exactly half when the first dropped digit is 5 and nothing follows it.
        const bool half = r.digits[size_t(keep)] == '5' && r.digits.size() == size_t(keep) + 1;
        // With no digit kept the last one counts as zero, which is even, so 0.005 to two decimals
        // becomes 0.
        const bool lastOdd = keep > 0 && ((r.digits[size_t(keep - 1)] - '0') & 1);
        // A tie after an even digit is cut off: 1.005 becomes 1. Everything else can use the
        // ordinary rounding, which also lifts a tie after an odd digit: 1.015 becomes 1.02.
        if (half && !lastOdd) {
            r.digits.resize(size_t(keep));
            stripTrailingZeros(r);
        } else {
            limitDecimals(r, -digit);
        }
    }
    if (r.digits.empty())
        return 0.0;
    // Writes the rec in its own form, such as 0.102e1, and lets from_chars find the nearest
    // double, which avoids the error of multiplying by powers of ten.
    const std::string text = std::string(r.negative ? "-0." : "0.") + r.digits + "e" + std::to_string(r.exponent);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

double SimpleRoundTo(double value, int digit)
{
    if (!std::isfinite(value))
        return value;
    // Ties go away from zero here, so 1.005 to two decimals gives 1.01 where RoundTo gives 1.
    DecimalRec r = floatToDecimal(value, 15, -digit);
    if (r.digits.empty())
        return 0.0;
    const std::string text = std::string(r.negative ? "-0." : "0.") + r.digits + "e" + std::to_string(r.exponent);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

// ---------------------------------------------------------------------------------
QString Format(const QString& fmt, std::initializer_list<Variant> args, const FormatSettings& fs)
{
    return Format(fmt, std::vector<Variant>(args), fs);
}

// Copies plain text and expands specifiers of the form %[index:][-][width][.precision]type. Type
// letters may be in either case. A missing argument or one of the wrong kind throws EConvertError.
QString Format(const QString& fmt, const std::vector<Variant>& args, const FormatSettings& fs)
{
    QString out;
    // Index of the next argument. An explicit index moves it, and later specifiers go on from
    // there.
    size_t next = 0;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const qsizetype start = i;
        if (++i >= n)
            badFormat(fmt);
        if (fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        auto takeArg = [&]() -> const Variant& {
            // Also catches an explicit index beyond the list, as the index is not checked when it
            // is set.
            if (next >= args.size())
                throw EConvertError(QStringLiteral("No argument for format '%1'").arg(fmt.mid(start, i - start + 1)));
            return args[next++];
        };
        // A number or "*" (the next argument); -1 when absent.
        auto number = [&]() -> int {
            if (i < n && fmt[i] == QLatin1Char('*')) {
                ++i;
                // A star uses up an argument ahead of the value, so the arguments come in the
                // order width, precision, value.
                const Variant& a = takeArg();
                if (!a.isOrdinal())
                    badFormat(fmt);
                return a.toInt();
            }
            if (i >= n || !fmt[i].isDigit())
                return -1;
            int64_t v = 0;
            while (i < n && fmt[i].unicode() >= '0' && fmt[i].unicode() <= '9') {
                // The cap keeps long digit runs from overflowing and bounds the padding they can
                // ask for.
                v = std::min<int64_t>(v * 10 + (fmt[i].unicode() - '0'), 1 << 20);
                ++i;
            }
            return int(v);
        };
        // This number may be an index or a width; the character after it decides.
        int first = number();
        if (i < n && fmt[i] == QLatin1Char(':')) {
            ++i;
            // A colon without a number goes back to the first argument.
            if (first < 0)
                first = 0;
            next = size_t(first);
            // Marks the number as used, so that a minus sign and the width are looked for afresh.
            first = -1;
        }
        bool left = false;
        if (first < 0 && i < n && fmt[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = first >= 0 ? first : number();
        int prec = -1;
        if (i < n && fmt[i] == QLatin1Char('.')) {
            ++i;
            prec = number();
            // A point without a number means precision zero, which differs from the -1 of an
            // absent precision.
            if (prec < 0)
                prec = 0;
        }
        if (i >= n)
            badFormat(fmt);
        const QChar type = fmt[i].toLower();
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x': {
            const Variant& a = takeArg();
            if (!a.isOrdinal())
                badFormat(fmt);
            QString digits;
            bool neg = false;
            if (type == QLatin1Char('d')) {
                const QString t = a.toString();
                // The sign is taken off so that zero padding goes between it and the digits:
                // "%.3d" turns -7 into "-007".
                neg = t.startsWith(QLatin1Char('-'));
                digits = neg ? t.mid(1) : t;
            } else {
                // Negative values print as their two's complement of the argument's width.
                uint64_t bits;
                if (a.vtype() == varUInt64)
                    bits = a.toUInt64();
                else if (a.vtype() == varInt64)
                    bits = uint64_t(a.toInt64());
                else
                    bits = uint32_t(a.toInt64());
                digits = QString::number(bits, type == QLatin1Char('x') ? 16 : 10).toUpper();
            }
            if (prec >= 0 && digits.size() < prec)
                digits = digits.rightJustified(prec, QLatin1Char('0'));
            piece = neg ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            const Variant& a = takeArg();
            if (!a.isNumeric())
                badFormat(fmt);
            TFloatFormat ff = ffGeneral;
            // p is the number of significant digits and d goes on as digits. For e and g the given
            // precision sets p and d is the minimum exponent length; for f, n and m it sets the
            // decimals. "%.3e" turns 1234.5 into 1.23E+003 with a point as separator.
            int p = 15, d = 0;
            switch (type.unicode()) {
            case 'e':
                ff = ffExponent;
                p = prec < 0 ? 15 : prec;
                d = 3;
                break;
            case 'f':
                ff = ffFixed;
                p = 18;
                d = prec < 0 ? 2 : prec;
                break;
            case 'g':
                ff = ffGeneral;
                p = prec < 0 ? 15 : prec;
                d = 3;
                break;
            case 'n':
                ff = ffNumber;
                p = 18;
                d = prec < 0 ? 2 : prec;
                break;
            default:
                ff = ffCurrency;
                p = 18;
                d = prec < 0 ? fs.currencyDecimals : prec;
                break;
            }
            // A currency amount skips the detour through double and keeps its exact digits; p is
            // not used for it.
            if (a.vtype() == varCurrency)
                piece = CurrToStrF(a.toCurrency(), ff, d, fs);
            else
                piece = FloatToStrF(a.toDouble(), ff, std::clamp(p, 1, 18), d, fs);
            break;
        }
        case 's': {
            const Variant& a = takeArg();
            if (a.isArray() || a.isObject() || a.vtype() == varError)
                badFormat(fmt);
            // Null prints as nothing, and the precision is a maximum length here.
            piece = a.isNull() ? QString() : a.toString();
            if (prec >= 0 && piece.size() > prec)
                piece.truncate(prec);
            break;
        }
        case 'p': {
            const Variant& a = takeArg();
            if (!a.isOrdinal() && !a.isObject())
                badFormat(fmt);
            // An object prints its address and an ordinal its value, both as 16 hex digits.
            const uint64_t v =
                a.isObject() ? uint64_t(reinterpret_cast<uintptr_t>(a.toObject().get())) : uint64_t(a.toInt64());
            piece = QString::number(v, 16).toUpper().rightJustified(16, QLatin1Char('0'));
            break;
        }
        default: badFormat(fmt);
        }
        // The width is a minimum filled with spaces, and a longer piece is not cut.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}
