// Numbers as text in the general, exponent, fixed, number and currency formats, and
// the decimal digits every number format starts from.
#include "platform/format.h"
#include "platform/format_digits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using namespace formatdetail;

// Keeps the first `keep` digits, rounding half away from zero on the decimal digits.
void roundDigits(DecimalRec& r, int64_t keep)
{
    // Returns early for NaN, infinities and zero, and when the digits already fit. After this
    // check a non-negative keep is a valid index into the digits.
    if (r.kind != DecimalRec::Finite || r.digits.empty() || keep >= int64_t(r.digits.size()))
        return;
    // A negative keep puts the value at least one whole place below the last digit kept, so it
    // becomes zero: 0.0004 with two decimals has exponent -3 and keep -1.
    if (keep < 0) {
        r.digits.clear();
        stripTrailingZeros(r);
        return;
    }
    // With keep 0 the first digit alone decides: 0.6 without decimals keeps no digit, rounds up
    // and ends as "1" with exponent 1.
    const bool up = r.digits[size_t(keep)] >= '5';
    r.digits.resize(size_t(keep));
    if (up) {
        int64_t i = keep - 1;
        for (; i >= 0; --i) {
            if (r.digits[size_t(i)] == '9') {
                r.digits[size_t(i)] = '0';
            } else {
                ++r.digits[size_t(i)];
                break;
            }
        }
        // The carry ran through all the kept digits: 9.996 to two decimals keeps "999", which
        // turns into "000". The "1" put in front moves the point, so the exponent goes from 1 to 2
        // and the value reads 10.
        if (i < 0) {
            r.digits.insert(r.digits.begin(), '1');
            ++r.exponent;
        }
    }
    stripTrailingZeros(r);
}

// The number arrives without a sign, so the layout itself places the minus or the brackets: with
// "$" and "1.50", negCurrFormat 0 gives "($1.50)" and 5 gives "-1.50$". A setting without a case
// of its own takes the default layout.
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
    // digitsOf(precision, decimals) hides whether the source is a double or a currency amount. The
    // meaning of `digits` depends on the format: least exponent digits for general and exponent,
    // decimals for the other three. Asking for 9999 decimals cuts nothing, as 18 digits of even
    // the smallest double end long before that.
    switch (format) {
    case ffGeneral: {
        const DecimalRec r = digitsOf(precision, 9999);
        return generalText(r, precision, digits, fs);
    }
    case ffExponent: {
        const DecimalRec r = digitsOf(precision, 9999);
        if (r.kind != DecimalRec::Finite)
            return specialText(r);
        return scientific(r, precision, true, digits, fs);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        digits = std::clamp(digits, 0, 18);
        const DecimalRec r = digitsOf(precision, digits);
        if (r.kind != DecimalRec::Finite)
            return specialText(r);
        // 1E20 at precision 15 has exponent 21, so it leaves here as "1E20", without grouping or
        // currency string.
        if (r.exponent > precision)  // more integer digits than the precision holds
            return generalText(r, precision, 0, fs);
        // fixedText writes no sign, so it is added below. Rounding to zero has already cleared
        // r.negative, so -0.001 with two decimals shows no minus.
        const QString number = fixedText(r, digits, format != ffFixed, fs);
        if (format == ffCurrency)
            return currencyLayout(number, r.negative, fs);
        return r.negative ? QLatin1Char('-') + number : number;
    }
    }
    return QString();
}

}  // namespace

namespace formatdetail {

// Dropping zeros leaves the exponent valid because the digits are a fraction: 0.1200 x 10^2 equals
// 0.12 x 10^2. Zero gets exponent 0, from which integerDigits returns an empty string.
void stripTrailingZeros(DecimalRec& r)
{
    while (!r.digits.empty() && r.digits.back() == '0')
        r.digits.pop_back();
    if (r.digits.empty()) {
        r.exponent = 0;
        r.negative = false;  // nothing prints as "-0"
    }
}

// Keeps at most `decimals` digits after the decimal point (so 2.675 shown with two
// decimals is "2,68", as it reads).
void limitDecimals(DecimalRec& r, int decimals)
{
    // The exponent is the count of integer digits, so adding the decimals gives the digits to
    // keep: 1234.567 with two decimals keeps 4 + 2 = 6 and becomes 1234.57. The sum is 64-bit so
    // that it cannot overflow.
    if (r.kind == DecimalRec::Finite && !r.digits.empty())
        roundDigits(r, int64_t(r.exponent) + decimals);
}

// The digits of a double rounded to `precision` significant digits (1..18), then
// to `decimals` digits after the point. The double's first 18 digits are the
// starting point, as the platform's 80-bit conversion had them.
DecimalRec floatToDecimal(double value, int precision, int decimals)
{
    DecimalRec r;
    // NaN and infinities leave with a kind but no digits. isZero() is false for them, so callers
    // test the kind before they look at the digits.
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
    if (a == 0) {
        r.negative = false;
        return r;
    }
    char buf[64];
    // Rounded to at most 15 digits, a normal double whose shortest exact reading has no
    // more digits than that gives those digits: its first 18 digits are within half a
    // unit of the 15th of them, so they round to them. The shortest reading is found
    // without printing 18 digits (the bulk of the numbers a document prints).
    if (precision <= 15 && a >= std::numeric_limits<double>::min()) {
        // Subnormals are kept out of this path because their shortest reading can be far from
        // their 18 digits: the smallest one reads 5e-324 here but 4.94065645841246544e-324 below.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
        if (ec == std::errc()) {
            const char* q = buf;
            for (; q < end && *q != 'e'; ++q)
                if (*q != '.')
                    r.digits.push_back(*q);
            if (q < end && int(r.digits.size()) <= precision) {
                int exponent = 0;
                // from_chars takes a minus but no plus, so a plus is skipped. The printed form is
                // d.ddd and the record is 0.dddd, hence the added 1: 1234.5 prints as 1.2345e+03
                // and gets exponent 4.
                std::from_chars(q + (q[1] == '+' ? 2 : 1), end, exponent);
                r.exponent = exponent + 1;
                stripTrailingZeros(r);
                limitDecimals(r, decimals);
                return r;
            }
            // The digits must be emptied here, as the 18-digit path appends to the same string.
            r.digits.clear();
        }
    }
    // One digit before the point and 17 after it make 18. The loop picks out digits alone, so a
    // locale's decimal point does no harm.
    std::snprintf(buf, sizeof buf, "%.17e", a);
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            r.digits.push_back(*p);
    r.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    stripTrailingZeros(r);
    // Significant digits are rounded before decimals. At precision 16, 2.675 would start as
    // 2.67499999999999982 if it came this way, round to 2.675 and then give 2.68 with two
    // decimals; cutting straight to decimals would give 2.67.
    roundDigits(r, std::clamp(precision, 1, 18));
    limitDecimals(r, decimals);
    return r;
}

DecimalRec currToDecimal(Currency value, int decimals)
{
    DecimalRec r;
    r.negative = value.raw < 0;
    // Negating as unsigned also works for the smallest int64_t, whose magnitude has no signed
    // counterpart.
    const uint64_t mag = r.negative ? uint64_t(0) - uint64_t(value.raw) : uint64_t(value.raw);
    if (mag == 0) {
        r.negative = false;
        return r;
    }
    r.digits = std::to_string(mag);
    // The raw value counts ten-thousandths: raw 12345 has five digits and exponent 1, which is
    // 1.2345; raw 5 has exponent -3, which is 0.0005.
    r.exponent = int(r.digits.size()) - 4;
    stripTrailingZeros(r);
    limitDecimals(r, decimals);
    return r;
}

QString specialText(const DecimalRec& r)
{
    switch (r.kind) {
    case DecimalRec::NaN: return QStringLiteral("NAN");
    case DecimalRec::PosInf: return QStringLiteral("INF");
    case DecimalRec::NegInf: return QStringLiteral("-INF");
    default: return QString();
    }
}

void appendChar(QString& out, QChar c)
{
    // A null character stands for a separator that is not set and adds nothing to the text.
    if (!c.isNull())
        out += c;
}

// The integer digits of r (no leading zeros; empty below 1).
std::string integerDigits(const DecimalRec& r)
{
    if (r.exponent <= 0)
        return std::string();
    // Zeros stripped from the record come back here: digits "12" with exponent 5 give "12000".
    std::string s = r.digits.substr(0, std::min(r.digits.size(), size_t(r.exponent)));
    s.append(size_t(r.exponent) - s.size(), '0');
    return s;
}

// The fraction digits of r (without trailing zeros).
std::string fractionDigits(const DecimalRec& r)
{
    if (r.digits.empty())
        return std::string();
    if (r.exponent >= int(r.digits.size()))
        return std::string();
    if (r.exponent >= 0)
        return r.digits.substr(size_t(r.exponent));
    // A negative exponent counts the zeros between the point and the first digit: "12" with
    // exponent -2 gives "0012", the fraction of 0.0012.
    return std::string(size_t(-r.exponent), '0') + r.digits;
}

void appendGrouped(QString& out, const std::string& intDigits, QChar thousandSep)
{
    const size_t n = intDigits.size();
    for (size_t i = 0; i < n; ++i) {
        out += QLatin1Char(intDigits[i]);
        // Counting the digits still to come puts separators from the right: in 1234567 they follow
        // the "1" (six left) and the "4" (three left), and none follows the last digit.
        const size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            appendChar(out, thousandSep);
    }
}

QString exponentText(int exp, bool alwaysSign, int minDigits)
{
    QString s;
    if (exp < 0)
        s += QLatin1Char('-');
    else if (alwaysSign)
        s += QLatin1Char('+');
    // Padding applies to the magnitude, after the sign: -5 with two digits gives "-05". Longer
    // exponents are not cut.
    s += QString::number(std::abs(exp)).rightJustified(std::clamp(minDigits, 0, 4), QLatin1Char('0'));
    return s;
}

// Scientific notation of a finite rec: d.ddd "E" exponent. With `padTo`, the mantissa
// is padded with zeros to that many digits.
QString scientific(const DecimalRec& r, int padTo, bool alwaysSign, int expDigits, const FormatSettings& fs)
{
    // Zero has no digits, so it borrows a "0" for the mantissa. Padding lengthens the mantissa and
    // does not shorten it: 1.5 padded to 4 digits starts "1.500E".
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
    // The mantissa has one digit before the point while the record has none, hence the minus 1.
    // Zero gets exponent 0 instead of -1.
    out += exponentText(r.digits.empty() ? 0 : r.exponent - 1, alwaysSign, expDigits);
    return out;
}

QString generalText(const DecimalRec& r, int precision, int expDigits, const FormatSettings& fs)
{
    if (r.kind != DecimalRec::Finite)
        return specialText(r);
    if (r.digits.empty())
        return QStringLiteral("0");
    // Plain notation covers exponents from -3 up to the precision: 0.0001 (exponent -3) stays
    // plain, while 0.00001 becomes "1E-5".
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
    // The record must already be limited to `decimals`, since a longer fraction is not cut here.
    // Zeros fill up a shorter one: 1.5 with two decimals gives "50".
    if (decimals > 0) {
        std::string f = fractionDigits(r);
        f.append(size_t(std::max(0, decimals - int(f.size()))), '0');
        appendChar(out, fs.decimalSeparator);
        out += QLatin1String(f.c_str());
    }
    return out;
}

}  // namespace formatdetail

using namespace formatdetail;

QString FloatToStr(double value, const FormatSettings& fs)
{
    return FloatToStrF(value, ffGeneral, 15, 0, fs);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const FormatSettings& fs)
{
    // The clamped precision serves twice: for rounding the digits and, in floatText, for deciding
    // when a value is too large for plain notation.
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

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

QString Trim(const QString& s)
{
    // Cuts control characters along with spaces, since the test is code 32 or below; a no-break
    // space stays. For a text of blanks alone, begin reaches end and the result is empty.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

// The cast to the unsigned type of the same width gives a negative value its two's complement
// digits: -1 becomes "FFFFFFFF". `digits` is a minimum, so longer results stay whole.
QString IntToHex(int32_t value, int digits)
{
    return QString::number(uint32_t(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString IntToHex(int64_t value, int digits)
{
    return QString::number(uint64_t(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}
