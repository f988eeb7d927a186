/*
 * Translates the platform's number and date pictures into Excel format codes. Both entry functions
 * cut the picture at "|" and write through a CodeBuilder, which keeps format code apart from
 * literal text. Number pictures go section by section through numberSection, while date pictures
 * are read token by token in appendDate, which calls itself for letters that stand for a regional
 * format.
 */
#include "xlsheet/biff8/biff8_formats.h"

#include "platform/format_picture_reader.h"

#include <QStringList>
#include <cmath>

namespace {

// "0.00|x" gives "0.00"; a format that begins with the bar gives an empty pattern, which the
// callers treat like an empty format.
QString displayPattern(const QString& format)
{
    const qsizetype bar = format.indexOf(QLatin1Char('|'));
    return bar < 0 ? format : format.left(bar);
}

// Characters an Excel format code shows as they are; every other literal is quoted or
// escaped, so that a letter or a digit of a text never becomes a placeholder.
bool isPlainLiteral(QChar c)
{
    return QStringLiteral("$-+/():!^&'~{}<>= ").contains(c);
}

// Builds a code, gathering literal characters into quoted runs.
class CodeBuilder {
public:
    // A plain character goes out bare only while no quoted run is open; otherwise it joins the
    // run, so the order is kept and "a-b" becomes one quoted text. A double quote cannot stand
    // inside a run, so the run is closed and the quote escaped.
    void literal(QChar c)
    {
        if (c == QLatin1Char('"')) {
            flush();
            code_ += QStringLiteral("\\\"");
        } else if (isPlainLiteral(c) && quoted_.isEmpty()) {
            code_ += c;
        } else {
            quoted_ += c;
        }
    }
    void literal(const QString& text)
    {
        for (QChar c : text)
            literal(c);
    }
    // Flushing first puts the pending literals before the code; without it they would appear after
    // it.
    void code(const QString& text)
    {
        flush();
        code_ += text;
    }
    QString take()
    {
        flush();
        return std::move(code_);
    }
    // Gives direct access to the code for callers that need its length or its end, so pending
    // literals must be written out first.
    QString& raw()
    {
        flush();
        return code_;
    }

private:
    void flush()
    {
        if (quoted_.isEmpty())
            return;
        code_ += QLatin1Char('"') + quoted_ + QLatin1Char('"');
        quoted_.clear();
    }
    QString code_;
    QString quoted_;
};

// An E without a sign after it is no exponent and ends up as a literal.
bool isExponentAt(const QString& s, qsizetype i)
{
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
           (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

// One section of a number picture: placeholders, the first decimal point, the
// exponent and "%" pass; a "," anywhere asks for thousands separators, which Excel
// wants between the placeholders of the integer part.
QString numberSection(const QString& s)
{
    // For "#,##0.00" the comma is only remembered, the builder collects "###0.00" with the integer
    // run at 0 to 4, and the end puts the comma back as "#,##0.00".
    CodeBuilder b;
    bool point = false, thousands = false;
    qsizetype intStart = -1, intEnd = -1;  // the first run of integer placeholders in the code
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Without a closing quote the rest of the section is literal, and i is set to the end
            // so that the loop stops.
            const qsizetype end = s.indexOf(c, i + 1);
            b.literal(s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1));
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            QString& code = b.raw();
            if (!point) {
                if (intStart < 0)
                    intStart = code.size();
                // The run grows only while placeholders follow each other directly in the code.
                // After a literal, code.size() no longer equals intEnd and the run stays closed.
                if (intEnd < 0 || intEnd == code.size())
                    intEnd = code.size() + 1;
            }
            code += c;
        } else if (c == QLatin1Char('.')) {
            if (!point)
                b.code(QStringLiteral("."));
            point = true;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        } else if (isExponentAt(s, i)) {
            // The zeros after the sign are consumed here so that they do not count as integer
            // placeholders. Both loops advance i, hence the step back at the end.
            b.code(QStringLiteral("E") + s[i + 1]);
            ++i;
            // The exponent's digits follow; the rest of the section passes as it is.
            for (++i; i < s.size() && s[i] == QLatin1Char('0'); ++i)
                b.code(QStringLiteral("0"));
            --i;
        } else if (c == QLatin1Char('%')) {
            b.code(QStringLiteral("%"));
        } else {
            b.literal(c);
        }
    }
    QString code = b.take();
    // Excel needs a placeholder on both sides of the comma, with three after it, so a short run is
    // padded: ",0" has the run "0", which becomes "###0" and then "#,##0". Without an integer
    // placeholder the request is dropped.
    if (thousands && intStart >= 0) {
        QString run = code.mid(intStart, intEnd - intStart);
        while (run.size() < 4)
            run.prepend(QLatin1Char('#'));
        run.insert(1, QLatin1Char(','));
        code.replace(intStart, intEnd - intStart, run);
    }
    return code;
}

// mid() cuts at the end of the string, so a marker that does not fit compares unequal and needs no
// range check.
bool startsWithCI(const QString& s, qsizetype i, QLatin1String what)
{
    return s.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Appends to the caller's builder, so an expanded regional format lands in the middle of the
// surrounding code. The depth limit ends the recursion when a format refers to itself.
void appendDate(CodeBuilder& b, const QString& fmt, bool hasTime, const FormatSettings& fs, int depth)
{
    if (depth > 3)
        return;  // a regional format that names itself
    DatePictureReader reader(fmt);
    DatePictureToken tok;
    while (reader.next(tok)) {
        if (tok.letter.isNull()) {
            b.literal(tok.literal);
            continue;
        }
        const qsizetype i = tok.pos;
        // A reference, because the token goes back into reader.next: the AM/PM cases set its
        // length to that of the whole marker.
        qsizetype& n = tok.length;
        switch (tok.letter.unicode()) {
        case 'Y': b.code(n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy")); break;
        // Cut at four because five m's mean the month's first letter in Excel.
        case 'M': b.code(QString(std::min<qsizetype>(n, 4), QLatin1Char('m'))); break;
        case 'D':
            // Up to four d's are the same in Excel; five stand for the short date and more for the
            // long one. With a short date of "dd.mm.yyyy", "ddddd" becomes dd"."mm"."yyyy, the
            // point being quoted as a literal.
            if (n <= 4)
                b.code(QString(n, QLatin1Char('d')));
            else
                appendDate(b, n == 5 ? fs.shortDateFormat : fs.longDateFormat, hasTime, fs, depth + 1);
            break;
        case 'H': b.code(n == 1 ? QStringLiteral("h") : QStringLiteral("hh")); break;
        // Excel reads "m" after an hour as minutes.
        case 'N': b.code(n == 1 ? QStringLiteral("m") : QStringLiteral("mm")); break;
        case 'S': b.code(n == 1 ? QStringLiteral("s") : QStringLiteral("ss")); break;
        case 'Z': {
            // Milliseconds: Excel shows fractions of a second after the seconds.
            QString& code = b.raw();
            // In "ss.zzz" the point has already been written as a quoted literal. It is taken off
            // again so that the result is ss.000 and not a point followed by a second one.
            if (code.endsWith(QStringLiteral("\".\"")))
                code.chop(3);
            b.code(QStringLiteral(".000"));
            break;
        }
        case 'T': appendDate(b, n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, hasTime, fs, depth + 1); break;
        case 'C':
            appendDate(b, fs.shortDateFormat, hasTime, fs, depth + 1);
            if (hasTime) {
                b.literal(QLatin1Char(' '));
                appendDate(b, fs.longTimeFormat, hasTime, fs, depth + 1);
            }
            break;
        case 'A':
            // The first two markers keep the spelling of the picture, "ampm" is replaced by the
            // form Excel knows, and any other run of the letter is shown as text.
            if (startsWithCI(fmt, i, QLatin1String("am/pm"))) {
                b.code(fmt.mid(i, 5));
                n = 5;
            } else if (startsWithCI(fmt, i, QLatin1String("a/p"))) {
                b.code(fmt.mid(i, 3));
                n = 3;
            } else if (startsWithCI(fmt, i, QLatin1String("ampm"))) {
                b.code(QStringLiteral("AM/PM"));
                n = 4;
            } else {
                b.literal(fmt.mid(i, n));
            }
            break;
        case '/':
            // A null separator means none is set, and the position is left out altogether.
            if (!fs.dateSeparator.isNull())
                b.literal(fs.dateSeparator);
            break;
        case ':':
            if (!fs.timeSeparator.isNull())
                b.literal(fs.timeSeparator);
            break;
        default: b.literal(fmt.mid(i, n)); break;
        }
    }
}

}  // namespace

QString XLExcelNumberFormat(const QString& format)
{
    const QString pattern = displayPattern(format);
    if (pattern.isEmpty())
        return QString();
    const QStringList sections = SplitPictureSections(pattern);
    QString code = numberSection(sections[0]);
    // An empty second section drops the third as well, so "0;;0" gives just "0". In
    // "0.00;(#,##0.00)" the second part is built on its own, with its integer run starting after
    // the bracket.
    if (sections.size() >= 2 && !sections[1].isEmpty()) {
        code += QLatin1Char(';') + numberSection(sections[1]);
        if (sections.size() >= 3 && !sections[2].isEmpty())
            code += QLatin1Char(';') + numberSection(sections[2]);
    }
    return code;
}

QString XLExcelDateFormat(const QString& format, double value, const FormatSettings& fs)
{
    double whole = 0;
    // Any fraction of a day counts as a time: 61 shows the date alone under an empty format, 61.25
    // the date and the long time.
    const bool hasTime = std::modf(value, &whole) != 0;
    const QString pattern = displayPattern(format);
    CodeBuilder b;
    appendDate(b, pattern.isEmpty() ? QStringLiteral("c") : pattern, hasTime, fs, 0);
    return b.take();
}
