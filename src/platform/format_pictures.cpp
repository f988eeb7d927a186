// Picture formats of numbers: digit places, decimal point, thousands, exponent,
// literals and up to three sections.
#include "platform/format.h"
#include "platform/format_digits.h"
#include "platform/format_picture_reader.h"

#include <cmath>

namespace {

using namespace formatdetail;

// What one pass over a section finds out, so that the digits can be fetched before any text is
// written. "#,##0.0#" gives intPlaces 4, minInt 1, fracPlaces 2, minFrac 1 and thousands.
struct Section {
    QString text;
    int intPlaces = 0;   // "0" and "#" before the point
    int minInt = 0;      // places from the first "0" before the point
    int fracPlaces = 0;  // "0" and "#" after the point
    int minFrac = 0;     // up to the last "0" after the point
    bool thousands = false;
    bool scientific = false;
};

// An "E" counts as an exponent when a sign follows it; otherwise it is plain text. The index must
// lie inside the string.
bool isExponentAt(const QString& s, qsizetype i)
{
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
           (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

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
            // An unclosed quote makes the rest of the section literal: i moves to the end and the
            // loop stops.
            i = end < 0 ? text.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!point) {
                ++s.intPlaces;
                if (c == QLatin1Char('0'))
                    zeroSeen = true;
                // After the first "0" a "#" counts as well, so "0##" shows at least three digits.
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
            // The zeros after the exponent sign are exponent digits and must not count as places.
            break;
        }
    }
    return s;
}

template <typename Digits>
QString applySection(const Section& sec, Digits digitsOf, bool signed_, const FormatSettings& fs)
{
    std::string intStr, fracStr;
    QString expStr;
    if (sec.scientific) {
        const int lead = std::max(1, sec.intPlaces);
        const DecimalRec r = digitsOf(lead + sec.fracPlaces, 9999);
        int exp = 0;
        std::string d = r.digits;
        // The mantissa shows `lead` integer digits, and the exponent makes up for them: 12345 in
        // "00.0E+0" rounds to "123" with exponent 5, so it prints 12.3 and 5 - 2 = 3. Zero keeps
        // exponent 0.
        if (!d.empty())
            exp = r.exponent - lead;
        d.append(size_t(std::max(0, lead - int(d.size()))), '0');
        intStr = d.substr(0, size_t(lead));
        fracStr = d.substr(size_t(lead));
        if (r.digits.empty())
            intStr = std::string(size_t(std::max(1, sec.minInt)), '0');
        while (!fracStr.empty() && fracStr.back() == '0')
            fracStr.pop_back();
        // The exponent's own specifier is rendered where it stands.
        const qsizetype e = [&] {
            // Skips quoted text just as analyse does, so it stops at the same "E". sec.scientific
            // is set when there is one, so -1 does not come back.
            for (qsizetype i = 0; i < sec.text.size(); ++i) {
                const QChar c = sec.text[i];
                if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    const qsizetype end = sec.text.indexOf(c, i + 1);
                    i = end < 0 ? sec.text.size() : end;
                } else if (isExponentAt(sec.text, i)) {
                    return i;
                }
            }
            return qsizetype(-1);
        }();
        int expDigits = 0;
        for (qsizetype i = e + 2; i < sec.text.size() && sec.text[i] == QLatin1Char('0'); ++i)
            ++expDigits;
        expStr = QString(sec.text[e]) + exponentText(exp, sec.text[e + 1] == QLatin1Char('+'), expDigits);
    } else {
        // Values below 1 have no integer digits, and the padding below decides whether a zero
        // appears: 0.5 prints as "0.50" in "0.00" but as ".5" in "#.##".
        const DecimalRec r = digitsOf(15, sec.fracPlaces);
        intStr = integerDigits(r);
        fracStr = fractionDigits(r);
    }
    if (int(intStr.size()) < sec.minInt)
        intStr.insert(0, size_t(sec.minInt - int(intStr.size())), '0');
    if (int(fracStr.size()) < sec.minFrac)
        fracStr.append(size_t(sec.minFrac - int(fracStr.size())), '0');

    QString out;
    if (signed_)
        out += QLatin1Char('-');
    const int n = sec.intPlaces;
    const int len = int(intStr.size());
    const bool grouped = sec.thousands && !sec.scientific;
    auto emitInt = [&](int from, int to) {  // digits [from, to]
        // Positions outside the digits print nothing, which is how a "#" without a digit stays
        // empty. Separators follow from the digits still to come, not from where the comma stands
        // in the picture.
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
            // Aligns the digits with the places from the right. 12345 in "#,##0" has 5 digits for
            // 4 places, so shift is 1: the first place prints "12," and the others print 3, 4 and
            // 5. With fewer digits shift is negative and the first places stay empty.
            const int shift = len - n;
            emitInt(k == 0 ? 0 : k + shift, k + shift);
            if (intSeen == n)
                intDone = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (fracSeen < int(fracStr.size()))
                out += QLatin1Char(fracStr[size_t(fracSeen)]);
            ++fracSeen;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            // Without integer places the integer digits go before the point: 12.5 in ".00" prints
            // "12.50".
            if (n == 0 && !intDone) {
                emitInt(0, len - 1);
                intDone = true;
            }
            // The point appears if there are fraction digits to show, so 3 in "0.##" prints "3".
            if (!fracStr.empty())
                appendChar(out, fs.decimalSeparator);
        } else if (c == QLatin1Char(',')) {
            // thousands marker, no output of its own
        } else if (sec.scientific && isExponentAt(t, i)) {
            if (n == 0 && !intDone) {
                emitInt(0, len - 1);
                intDone = true;
            }
            out += expStr;
            // Steps over the sign and the zeros that expStr already stands for.
            i += 1;
            while (i + 1 < t.size() && t[i + 1] == QLatin1Char('0'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

template <typename Digits>
QString formatPicture(const QString& pattern, Digits digitsOf, bool negative, bool isZero, const FormatSettings& fs)
{
    const QStringList sections = SplitPictureSections(pattern);
    int idx = 0;
    // An empty negative section does not count: the value then uses the first section with a
    // minus. The second section gets no minus of its own, so its text has to show the sign.
    if (negative && !isZero && sections.size() >= 2 && !sections[1].isEmpty())
        idx = 1;
    Section sec = analyse(sections[idx]);
    // A value that rounds to zero in its section takes the zero section.
    DecimalRec probe = digitsOf(sec.scientific ? std::max(1, sec.intPlaces) + sec.fracPlaces : 15,
                                sec.scientific ? 9999 : sec.fracPlaces);
    if (probe.kind != DecimalRec::Finite)
        return specialText(probe);
    if (probe.isZero() && sections.size() >= 3 && !sections[2].isEmpty()) {
        idx = 2;
        sec = analyse(sections[2]);
    }
    // More than 18 integer digits do not go into the picture: 1E18 has exponent 19 and prints as
    // "1E18", without the picture's literals.
    if (!sec.scientific && probe.exponent > 18)
        return generalText(digitsOf(15, 9999), 15, 0, fs);
    const bool sign = idx == 0 && probe.negative && !probe.isZero();
    return applySection(sec, digitsOf, sign, fs);
}

}  // namespace

QString FormatFloat(const QString& pattern, double value, const FormatSettings& fs)
{
    if (pattern.isEmpty())
        return FloatToStr(value, fs);
    auto digitsOf = [value](int p, int d) { return floatToDecimal(value, p, d); };
    // Negative zero is not passed as negative, so it cannot pick the negative section.
    return formatPicture(pattern, digitsOf, std::signbit(value) && value != 0, value == 0, fs);
}

QString FormatCurr(const QString& pattern, Currency value, const FormatSettings& fs)
{
    if (pattern.isEmpty())
        return CurrToStr(value, fs);
    // The precision is ignored here: a currency amount is limited by its decimals alone.
    auto digitsOf = [value](int, int d) { return currToDecimal(value, d); };
    return formatPicture(pattern, digitsOf, value.raw < 0, value.raw == 0, fs);
}

// Quotes stay in the sections, because analyse and applySection look for them again. Empty
// sections are kept and the list has at least one entry, so its first element can be read without
// a check.
QStringList SplitPictureSections(const QString& pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            // Just the character that opened a literal closes it, so an apostrophe inside double
            // quotes is text.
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
