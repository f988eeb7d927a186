// Date and time pictures.
#include "platform/format.h"

#include "platform/datetime.h"
#include "platform/format_digits.h"
#include "platform/format_picture_reader.h"

#include <cmath>

namespace {

using formatdetail::appendChar;

// Writes a date-time value as text by walking a picture. The value is range-checked and decoded
// once into fields; appendDateTime then takes token after token from DatePictureReader and appends
// the matching field, name or literal. Tokens that stand for a regional format recurse with the
// same fields, one level deeper. Reader and appender share the token: the appender may change its
// length to swallow a whole marker, and the reader resumes behind it. Two helpers scan the picture
// for what a single token can't show: a day number anywhere, or a later am/pm marker.
bool hasDayNumber(const QString& fmt)
{
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = fmt.indexOf(c, i + 1);
            // Stops on the closing quote, which the loop increment then steps over; an unclosed
            // quote ends the scan.
            i = end < 0 ? fmt.size() : end;
            continue;
        }
        if (c.toUpper() == QLatin1Char('D')) {
            qsizetype n = 1;
            while (i + n < fmt.size() && fmt[i + n].toUpper() == QLatin1Char('D'))
                ++n;
            // One or two letters print the day number; longer runs are day names or whole date
            // formats and don't count. In "dddd, d mmmm" the first run is skipped as a unit and
            // the single "d" gives true.
            if (n <= 2)
                return true;
            i += n - 1;
        }
    }
    return false;
}

bool startsWithCI(const QString& s, qsizetype i, QLatin1String what)
{
    // Near the end mid() returns a shorter text, which compares unequal, so callers need no length
    // check.
    return s.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Whether an am/pm marker follows position i (the hour then uses a 12-hour clock).
bool twelveHourAfter(const QString& fmt, qsizetype i)
{
    for (; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is skipped, so an "am/pm" inside a literal doesn't switch the hour to
            // the 12-hour clock.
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

// The decoded value, shared unchanged by the nested pictures. dow and the month are 1-based, hence
// the "- 1" wherever they index the name arrays.
struct DateFields {
    DateParts d;
    TimeParts t;
    int dow = 1;  // 1 = Sunday
};

void appendDateTime(QString& out, const QString& fmt, const DateFields& f, const FormatSettings& fs, int depth)
{
    if (depth > 3)
        return;  // a format that names itself
    // Decided for each picture by itself: a nested long date format is scanned anew, whatever the
    // outer picture contains. It selects the genitive month name, as in a date with a day number.
    const bool genitive = hasDayNumber(fmt);
    DatePictureReader reader(fmt);
    DatePictureToken tok;
    while (reader.next(tok)) {
        if (tok.letter.isNull()) {
            out += tok.literal;
            continue;
        }
        const qsizetype i = tok.pos;
        // A reference on purpose: writing n changes tok.length, from which the reader computes
        // where the next token starts.
        qsizetype& n = tok.length;
        auto num = [&](int v, int width) { out += QString::number(v).rightJustified(width, QLatin1Char('0')); };
        switch (tok.letter.unicode()) {
        case 'Y':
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
            if (twelveHourAfter(fmt, i + n)) {
                // Maps 0 to 12 and 13 to 1, while 12 stays 12.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            num(h, n == 1 ? 1 : 2);
            break;
        }
        case 'N': num(f.t.minute, n == 1 ? 1 : 2); break;
        case 'S': num(f.t.second, n == 1 ? 1 : 2); break;
        case 'Z': num(f.t.msec, n < 3 ? 1 : 3); break;
        case 'T': appendDateTime(out, n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, f, fs, depth + 1); break;
        case 'C':
            appendDateTime(out, fs.shortDateFormat, f, fs, depth + 1);
            // Milliseconds are tested too, so a value 1 ms past midnight still gets its time part.
            if (f.t.hour || f.t.minute || f.t.second || f.t.msec) {
                out += QLatin1Char(' ');
                appendDateTime(out, fs.longTimeFormat, f, fs, depth + 1);
            }
            break;
        case 'A':
            // The reader delivers just the run of "a" letters, so the marker is matched in the
            // picture itself and n is set to its full length; otherwise the rest, "/pm", would be
            // read as further tokens. The first two forms copy the picture's own spelling, so
            // "AM/PM" gives "PM" at 13:00, while "ampm" uses the record's texts.
            if (startsWithCI(fmt, i, QLatin1String("am/pm"))) {
                out += f.t.hour >= 12 ? fmt.mid(i + 3, 2) : fmt.mid(i, 2);
                n = 5;
            } else if (startsWithCI(fmt, i, QLatin1String("a/p"))) {
                out += f.t.hour >= 12 ? fmt.mid(i + 2, 1) : fmt.mid(i, 1);
                n = 3;
            } else if (startsWithCI(fmt, i, QLatin1String("ampm"))) {
                out += f.t.hour >= 12 ? fs.timePMString : fs.timeAMString;
                n = 4;
            } else {
                out += fmt.mid(i, n);
            }
            break;
        case '/': appendChar(out, fs.dateSeparator); break;
        case ':': appendChar(out, fs.timeSeparator); break;
        // Copies from the picture and not from tok.letter, which is upper-cased, so unknown
        // letters keep their case.
        default: out += fmt.mid(i, n); break;
        }
    }
}

DateFields fieldsOf(TDateTime value)
{
    // Checked before decoding. NaN needs the isfinite test, since both comparisons are false for
    // it. The lower limit is included, the upper one is not.
    if (!std::isfinite(value) || value < -693594.0 || value >= 2958466.0)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    DateFields f;
    f.d = DecodeDate(value);
    f.t = DecodeTime(value);
    f.dow = DayOfWeek(value);
    return f;
}

}  // namespace

QString FormatDateTime(const QString& fmt, TDateTime value, const FormatSettings& fs)
{
    const DateFields f = fieldsOf(value);
    QString out;
    appendDateTime(out, fmt.isEmpty() ? QStringLiteral("c") : fmt, f, fs, 0);
    return out;
}

QString DateToStr(TDateTime value, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("ddddd"), value, fs);
}

QString TimeToStr(TDateTime value, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("tt"), value, fs);
}

QString DateTimeToStr(TDateTime value, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool DatePictureReader::next(DatePictureToken& token)
{
    // The token is also the cursor: the caller must pass the same one back each time, and any
    // length it has set is honoured here.
    const qsizetype i = token.pos + token.length;
    if (i >= picture_.size())
        return false;
    token.pos = i;
    token.literal.clear();
    const QChar c = picture_[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        const qsizetype end = picture_.indexOf(c, i + 1);
        const qsizetype stop = end < 0 ? picture_.size() : end;
        token.letter = QChar();
        token.literal = picture_.mid(i + 1, stop - i - 1);
        // Counts the quotes, which the literal leaves out: 'at' has length 4 and yields two
        // characters. Without a closing quote the literal runs to the end of the picture.
        token.length = (end < 0 ? picture_.size() : end + 1) - i;
        return true;
    }
    QChar letter = c.toUpper();
    qsizetype n = 1;
    // Only ASCII letters form runs; other characters come back one at a time.
    if (letter.isLetter() && letter.unicode() < 128) {
        while (i + n < picture_.size() && picture_[i + n].toUpper() == letter)
            ++n;
        // An "m" run is minutes if the last letter run was hours. Separators and quoted texts
        // don't touch lastLetter_, so "hh:mm" works; in "hh:nn dd.mm" the last run is "d", so "mm"
        // stays the month.
        if (letter == QLatin1Char('M') && lastLetter_ == QLatin1Char('H'))
            letter = QLatin1Char('N');
        lastLetter_ = letter;
    }
    token.letter = letter;
    token.length = n;
    return true;
}
