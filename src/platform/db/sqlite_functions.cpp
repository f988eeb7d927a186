// The DB2 functions of the system's SQL, registered on every SQLite connection.
// Dates are ISO texts in the embedded database ("yyyy-mm-dd", timestamps with
// " hh:mm:ss[.ffffff]"); the functions read those and DB2's 'dd.mm.yyyy' texts.
#include "platform/db/sqlite_functions.h"

#include "platform/db/dbdate.h"
#include "platform/texts.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A number argument is converted to its UTF-8 text by either call, so both orders of evaluation
// work. The explicit byte count keeps a text with an embedded zero byte whole.
QString textArg(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, which is needed because u is
    // destroyed when this function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Sets the function's result to an error, which makes the running statement fail with this text.
// It does not leave the caller, so callers return straight after it.
void fail(sqlite3_context* ctx, const QString& msg)
{
    const QByteArray u = msg.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// SQL's rule that a NULL argument gives a NULL result: most functions ask this before they convert
// anything. Those with optional length or scale arguments look at the first argument alone.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// A date or timestamp argument: ISO text, DB2's dd.mm.yyyy text, or a day number.
bool dateArg(sqlite3_value* v, TDateTime& out, bool* hasTime = nullptr)
{
    // The storage class chooses the reading, and a float, a blob or NULL is refused. The value in
    // out counts only when the result is true, since some branches write it before their last
    // check.
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT: {
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        if (dbdate::parseIso(s, n, out, hasTime))
            return true;
        int d = 0, m = 0, y = 0, pos = 0;
        // %n stores how many characters were read, so the comparison with n below refuses trailing
        // text: '24.12.2023' gives pos 10 and n 10, while '24.12.2023 10:00' gives 10 against 16
        // and fails.
        if (std::sscanf(s, "%d.%d.%d%n", &d, &m, &y, &pos) == 3 && dbdate::validDate(y, m, d)) {
            out = double(dbdate::daysFromCivil(y, m, d));
            if (hasTime)
                *hasTime = false;
            return pos == n;
        }
        return false;
    }
    case SQLITE_INTEGER: {
        // DB2's day number: 1 is 0001-01-01.
        const int64_t n = sqlite3_value_int64(v);
        out = double(dbdate::daysFromCivil(1, 1, 1) + n - 1);
        if (hasTime)
            *hasTime = false;
        // The upper limit is the day number of 9999-12-31, so the accepted numbers cover the years
        // 1 to 9999.
        return n >= 1 && n <= 3652059;
    }
    default: return false;
    }
}

// The fraction appears only when there are milliseconds, and its trailing zeros are cut: 500 ms
// gives ".5" and 50 ms gives ".05". Because ms is not zero here, at least one digit stays after
// the point.
QString timestampText(TDateTime v)
{
    int h, mi, s, ms;
    dbdate::decodeTime(v, h, mi, s, ms);
    QString out = dbdate::toIsoDate(v) + QString::asprintf(" %02d:%02d:%02d", h, mi, s);
    if (ms)
        out += QString::asprintf(".%03d", ms).remove(QRegularExpression(QStringLiteral("0+$")));
    return out;
}

void badDate(sqlite3_context* ctx, sqlite3_value* v)
{
    fail(ctx, textOf(PlatformText::BadDateTime).arg(textArg(v)));
}

// Numbers from numbers or number texts (DB2 casts texts strictly).
bool numberArg(sqlite3_value* v, double& d, int64_t& i, bool& isInt)
{
    // On success d is set in each case, but i carries the value only when isInt is true, so
    // callers must look at isInt before they use i.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        i = sqlite3_value_int64(v);
        d = double(i);
        isInt = true;
        return true;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(v);
        isInt = false;
        return true;
    case SQLITE_TEXT: {
        const QString s = textArg(v).trimmed();
        bool ok = false;
        // The integer reading comes first so that '12' stays an exact 64-bit integer. '12.5' fails
        // there and is read as a double, and '12abc' fails both and gives false.
        i = s.toLongLong(&ok);
        if (ok) {
            d = double(i);
            isInt = true;
            return true;
        }
        d = s.toDouble(&ok);
        isInt = false;
        return ok;
    }
    default: return false;
    }
}

// The shared body of the three integer casts, which differ only in the bounds lo and hi. It tries
// a date text first, then a number, and cuts fractions toward zero.
void intCast(sqlite3_context* ctx, int argc, sqlite3_value** argv, int64_t lo, int64_t hi)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A date gives yyyymmdd, as in DB2.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) >= 10) {
        TDateTime dt;
        bool hasTime = false;
        if (dbdate::parseIso(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]),
                             dt, &hasTime) &&
            !hasTime) {
            // 2024-01-31 gives 2024 * 10000 + 1 * 100 + 31 = 20240131. A text with a time of day
            // does not come here: it goes on to numberArg, which refuses it as a number.
            int y, m, d;
            dbdate::civilFromDays(int64_t(std::trunc(dt)), y, m, d);
            sqlite3_result_int64(ctx, int64_t(y) * 10000 + m * 100 + d);
            return;
        }
    }
    double d;
    int64_t i;
    bool isInt;
    if (!numberArg(argv[0], d, i, isInt)) {
        fail(ctx, textOf(PlatformText::BadNumberOf).arg(textArg(argv[0])));
        return;
    }
    if (!isInt) {
        // The bounds are compared after truncation, so INT of 2147483647.9 is accepted as
        // 2147483647, and -12.9 becomes -12. NaN compares false with both bounds, which is why
        // isfinite is asked first.
        if (!std::isfinite(d) || std::trunc(d) < double(lo) || std::trunc(d) > double(hi)) {
            fail(ctx, textOf(PlatformText::ValueOutOfRange));
            return;
        }
        i = int64_t(std::trunc(d));
    }
    if (i < lo || i > hi) {
        fail(ctx, textOf(PlatformText::ValueOutOfRange));
        return;
    }
    sqlite3_result_int64(ctx, i);
}

void fnInt(sqlite3_context* c, int n, sqlite3_value** a)
{
    intCast(c, n, a, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
void fnSmallint(sqlite3_context* c, int n, sqlite3_value** a)
{
    intCast(c, n, a, -32768, 32767);
}
void fnBigint(sqlite3_context* c, int n, sqlite3_value** a)
{
    intCast(c, n, a, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

// The result is a double also for an integer argument or an integer text: '12' gives 12.0.
void fnDouble(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double d;
    int64_t i;
    bool isInt;
    if (!numberArg(argv[0], d, i, isInt))
        return fail(ctx, textOf(PlatformText::BadNumberOf).arg(textArg(argv[0])));
    sqlite3_result_double(ctx, d);
}

// Integral results come back as integers, as the server engine's numerics do.
void resultNumber(sqlite3_context* ctx, double v)
{
    // The limit lies below 2^53, up to which a double holds each integer exactly, so the
    // conversion loses nothing. 12.0 comes back as the integer 12, while 12.5 and larger values
    // stay doubles.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15)
        sqlite3_result_int64(ctx, int64_t(v));
    else
        sqlite3_result_double(ctx, v);
}

// 10 to the power n: from a table for the scales columns have (the same values as
// std::pow, which a register's decimal columns call for every row and value), else
// std::pow.
double pow10(int n)
{
    // 10^22 is the largest power of ten that a double holds exactly, so the entries of kUp carry
    // no rounding error. nearestDouble relies on that for its short way.
    static constexpr double kUp[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr double kDown[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                       1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                       1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
    if (n >= 0 && n <= 22)
        return kUp[n];
    // kDown is indexed by the positive exponent: n = -2 reads kDown[2], which is 1e-2.
    if (n < 0 && n >= -22)
        return kDown[-n];
    return std::pow(10.0, n);
}

// The small nudge has the sign of v because trunc moves toward zero on both sides. A negative
// scale cuts digits before the point: 1234 with scale -2 becomes 12.34, then 12, then 1200.
double truncTo(double v, int scale)
{
    const double f = pow10(scale);
    // Guard against representation error (2.3 * 100 = 229.99999...).
    return std::trunc(v * f + (v >= 0 ? 1e-9 : -1e-9)) / f;
}

void fnDecimal(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    double d;
    int64_t i;
    bool isInt;
    if (!numberArg(argv[0], d, i, isInt))
        return fail(ctx, textOf(PlatformText::BadNumberOf).arg(textArg(argv[0])));
    // Without further arguments the result is a DECIMAL(15, 0), which cuts off the fraction.
    const int precision = argc > 1 ? sqlite3_value_int(argv[1]) : 15;
    const int scale = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    // An integer has no digits after the point to cut, so only a negative scale sends it through
    // truncTo.
    if (isInt && scale >= 0) {
        d = double(i);
    } else {
        d = truncTo(d, scale);
    }
    // Precision minus scale is the number of digits allowed before the point. DECIMAL(5, 2) leaves
    // three, so the limit is 1000: 999.99 passes and 1000 is refused. The check follows the
    // truncation, so digits that were cut cannot cause an error.
    if (std::fabs(d) >= pow10(precision - scale))
        return fail(ctx, textOf(PlatformText::ValueOutOfRange));
    // A scale makes a fraction, also when it is zero (as the server engine's numeric).
    if (scale > 0)
        sqlite3_result_double(ctx, d);
    else
        resultNumber(ctx, d);
}

QString numberText(sqlite3_value* v)
{
    // Fifteen significant digits hide the binary noise of a double: the sum of 0.1 and 0.2 prints
    // as 0.3. A whole double prints without a point, so 12.0 gives "12".
    if (sqlite3_value_type(v) == SQLITE_FLOAT)
        return QString::number(sqlite3_value_double(v), 'g', 15);
    return textArg(v);
}

// The type of the second argument chooses the meaning: a text is a date format, anything else is a
// length. The date form reports an unreadable date as an error.
void fnChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        // CHAR(date, format)
        TDateTime dt;
        if (!dateArg(argv[0], dt))
            return badDate(ctx, argv[0]);
        int y, m, d;
        dbdate::civilFromDays(int64_t(std::trunc(dt)), y, m, d);
        // The format name is compared in upper case, so 'eur' works too. Any name other than the
        // three tested below gives the ISO form.
        const QString f = textArg(argv[1]).toUpper();
        if (f == u"EUR" || f == u"LOCAL")
            return resultText(ctx, QString::asprintf("%02d.%02d.%04d", d, m, y));
        if (f == u"USA")
            return resultText(ctx, QString::asprintf("%02d/%02d/%04d", m, d, y));
        return resultText(ctx, dbdate::toIsoDate(dt));
    }
    QString s = numberText(argv[0]);
    if (argc > 1) {
        const int n = sqlite3_value_int(argv[1]);
        // The result has exactly n characters for a positive n: CHAR(12, 5) gives "12" and three
        // spaces, and a longer text is cut without an error. Lengths count QString's UTF-16 units,
        // not bytes.
        if (s.size() > n)
            s.truncate(n);
        else
            s = s.leftJustified(n, u' ');
    }
    resultText(ctx, s);
}

// The text of a DECIMAL column's value with the column's scale: SQLite keeps 12.50 as
// 12.5 (or 10.000 as 10), the other engines write the declared number of decimals.
void fnDecText(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    double d;
    int64_t i;
    bool isInt;
    // A text that is no number is handed back unchanged instead of failing the statement, unlike
    // in the numeric casts.
    if (!numberArg(argv[0], d, i, isInt))
        return resultText(ctx, textArg(argv[0]));
    // The clamp keeps the scale usable both as a count of zeros and as the precision of the number
    // format.
    const int scale = std::clamp(argc > 1 ? sqlite3_value_int(argv[1]) : 0, 0, 31);
    // Integers are written from i and not from d, so digits beyond 2^53 survive. 10 with scale 2
    // becomes "10" + "." + "00".
    if (isInt)
        return resultText(ctx, scale == 0 ? QString::number(i) : QString::number(i) + u'.' + QString(scale, u'0'));
    QString text = QString::number(d, 'f', scale);
    // The test asks whether everything except the sign and the point is a zero. -0.004 with scale
    // 2 prints as "-0.00": 5 characters less 2 leaves 3, and there are 3 zeros, so the sign goes.
    // "-0.01" has only 2 zeros and keeps it.
    if (text.startsWith(u'-') && text.count(u'0') == text.size() - 1 - (scale > 0 ? 1 : 0))
        text.remove(0, 1);  // no "-0.00"
    resultText(ctx, text);
}

// Works like the length form of fnChar, but a shorter text is not padded.
void fnVarchar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QString s = numberText(argv[0]);
    if (argc > 1) {
        const int n = sqlite3_value_int(argv[1]);
        if (s.size() > n)
            s.truncate(n);
    }
    resultText(ctx, s);
}

// A timestamp argument loses its time of day, because only the date part is written.
void fnDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    TDateTime dt;
    if (!dateArg(argv[0], dt))
        return badDate(ctx, argv[0]);
    resultText(ctx, dbdate::toIsoDate(dt));
}

void fnTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    TDateTime dt;
    if (!dateArg(argv[0], dt))
        return badDate(ctx, argv[0]);
    if (argc > 1) {
        TDateTime t;
        const QByteArray s = textArg(argv[1]).toLatin1();
        if (!dbdate::parseIso(s.constData(), int(s.size()), t))
            return badDate(ctx, argv[1]);
        // The whole days come from the first argument and the fraction of a day from the second,
        // so a time in the first and a date in the second are both dropped.
        dt = std::trunc(dt) + (t - std::trunc(t));
    }
    resultText(ctx, timestampText(dt));
}

// Milliseconds are left out of the text, and a date without a time gives 00:00:00.
void fnTime(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    TDateTime dt;
    if (!dateArg(argv[0], dt))
        return badDate(ctx, argv[0]);
    int h, mi, s, ms;
    dbdate::decodeTime(dt, h, mi, s, ms);
    resultText(ctx, QString::asprintf("%02d:%02d:%02d", h, mi, s));
}

// Part is 0 for the year, 1 for the month and anything else for the day. As a template argument it
// gives each variant a plain function pointer that fits kFunctions.
template <int Part> void fnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    TDateTime dt;
    if (!dateArg(argv[0], dt))
        return badDate(ctx, argv[0]);
    int y, m, d;
    dbdate::civilFromDays(int64_t(std::trunc(dt)), y, m, d);
    sqlite3_result_int(ctx, Part == 0 ? y : Part == 1 ? m : d);
}

void fnDays(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    TDateTime dt;
    if (!dateArg(argv[0], dt))
        return badDate(ctx, argv[0]);
    // The reverse of the integer case in dateArg: 0001-01-01 gives 1, so a result of this function
    // can be passed back as a date argument.
    sqlite3_result_int64(ctx, int64_t(std::trunc(dt)) - dbdate::daysFromCivil(1, 1, 1) + 1);
}

// Labelled durations: 0 years, 1 months, 2 days, 3 seconds. Months and years keep the
// day when the month has it and give the month's last day otherwise, as DB2 does; a
// date stays a date unless time is added to it.
template <int Unit> void fnAddDuration(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    TDateTime dt;
    bool hasTime = false;
    if (!dateArg(argv[0], dt, &hasTime))
        return badDate(ctx, argv[0]);
    double amount;
    int64_t whole;
    bool isInt;
    if (!numberArg(argv[1], amount, whole, isInt))
        return fail(ctx, textOf(PlatformText::BadNumberOf).arg(textArg(argv[1])));
    // Seconds always give a timestamp, also for a plain date: 2024-01-31 plus 60 seconds is
    // 2024-01-31 00:01:00. A day has 86400 seconds, so the amount becomes a fraction of a day.
    if (Unit == 3) {
        const TDateTime r = dt + amount / 86400.0;
        return resultText(ctx, timestampText(r));
    }
    const int64_t n = isInt ? whole : int64_t(std::trunc(amount));
    // The time of day is set aside before the calendar arithmetic and added again at the end, so
    // that whole days, months and years leave it unchanged.
    const double time = dt - std::floor(dt);
    int64_t days = int64_t(std::floor(dt));
    if (Unit == 2) {
        days += n;
    } else {
        int y, m, d;
        dbdate::civilFromDays(days, y, m, d);
        // Months are counted from year 0 with January as 0. 2024-01-31 plus one month is 2024 * 12
        // + 0 + 1 = 24289, which divides into year 2024 and remainder 1, so nm is 2.
        int64_t months = int64_t(y) * 12 + (m - 1) + (Unit == 0 ? n * 12 : n);
        // C++ division rounds toward zero, so a negative count needs the shift by 11 to round
        // down. -1 gives year -1 and month 12, and the range check below then refuses it.
        const int64_t ny = months >= 0 ? months / 12 : (months - 11) / 12;
        const int nm = int(months - ny * 12) + 1;
        if (ny < 1 || ny > 9999)
            return fail(ctx, textOf(PlatformText::ValueOutOfRange));
        // Each month has at least 28 days, so the loop ends after three steps at most. For
        // 2024-01-31 plus one month it goes from 31 to 29, the last day of February 2024.
        int nd = d;
        while (nd > 28 && !dbdate::validDate(int(ny), nm, nd))
            --nd;
        days = dbdate::daysFromCivil(int(ny), nm, nd);
    }
    const TDateTime r = double(days) + time;
    resultText(ctx, hasTime ? timestampText(r) : dbdate::toIsoDate(r));
}

void fnPosstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const QString sub = textArg(argv[1]);
    // indexOf counts from 0 and gives -1 when nothing is found, so adding 1 yields SQL's position
    // from 1, and 0 for no match. The search is case-sensitive.
    sqlite3_result_int64(ctx, s.indexOf(sub) + 1);
}

void fnLocate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // The searched-for text comes first here, the other way round than in fnPosstr.
    const QString sub = textArg(argv[0]);
    const QString s = textArg(argv[1]);
    // A start below 1 counts as 1. The position returned still counts from the beginning of the
    // whole text: 'a' in 'banana' from position 3 gives 4.
    const int start = argc > 2 ? std::max(1, sqlite3_value_int(argv[2])) : 1;
    sqlite3_result_int64(ctx, s.indexOf(sub, start - 1) + 1);
}

void fnDigits(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double d;
    int64_t i;
    bool isInt;
    if (!numberArg(argv[0], d, i, isInt))
        return fail(ctx, textOf(PlatformText::BadNumberOf).arg(textArg(argv[0])));
    if (!isInt)
        i = int64_t(std::trunc(d));
    // Negating the smallest int64_t directly would overflow. Adding 1 first, negating, and adding
    // the 1 back as unsigned gives 2^63 for it and the plain absolute value for other negatives.
    const uint64_t a = i < 0 ? uint64_t(-(i + 1)) + 1 : uint64_t(i);
    // The sign is lost and the width depends on the size: -123 gives "0000000123", and from 10^10
    // on the text has 19 digits, enough for 2^63.
    const int width = a < 10000000000ULL ? 10 : 19;
    resultText(ctx, QStringLiteral("%1").arg(a, width, 10, QChar(u'0')));
}

void fnHex(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const int64_t v = sqlite3_value_int64(argv[0]);
        // The cast to unsigned shows a negative number in two's complement: -1 gives FFFFFFFF and
        // 255 gives 000000FF. Values outside 32 bits take 16 digits.
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return resultText(ctx, QStringLiteral("%1").arg(uint32_t(int32_t(v)), 8, 16, QChar(u'0')).toUpper());
        return resultText(ctx, QStringLiteral("%1").arg(uint64_t(v), 16, 16, QChar(u'0')).toUpper());
    }
    // A blob is taken byte by byte. Anything else, a float too, is shown as the bytes of its UTF-8
    // text, so 'AB' gives 4142.
    QByteArray bytes;
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    else
        bytes = textArg(argv[0]).toUtf8();
    resultText(ctx, QString::fromLatin1(bytes.toHex().toUpper()));
}

void fnTimestampFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const QString f = textArg(argv[1]).toUpper();
    // Parts that the format does not name keep these values: 'YYYY' alone yields January 1 at
    // midnight.
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, sec = 0;
    int si = 0;
    // Reads at most maxLen digits from si on and leaves si after them. Fewer digits are enough, so
    // '1.2.2024' fits 'DD.MM.YYYY', but no digit at all makes it fail.
    auto num = [&](int maxLen, int& out) {
        int len = 0;
        out = 0;
        while (len < maxLen && si < s.size() && s[si].isDigit()) {
            out = out * 10 + s[si].digitValue();
            ++si;
            ++len;
        }
        return len > 0;
    };
    // fi walks the format and si the text. '20240131' with 'YYYYMMDD' reads 2024, 01 and 31 by
    // their maximum lengths, without separators. HH24 must be tested before HH, or its "24" would
    // be taken as literal characters. The loop ends with the format, so text left over after it is
    // not looked at.
    for (int fi = 0; fi < f.size();) {
        bool ok = true;
        if (f.mid(fi, 4) == u"YYYY") {
            ok = num(4, y);
            fi += 4;
        } else if (f.mid(fi, 4) == u"HH24") {
            ok = num(2, h);
            fi += 4;
        } else if (f.mid(fi, 2) == u"MM") {
            ok = num(2, mo);
            fi += 2;
        } else if (f.mid(fi, 2) == u"DD") {
            ok = num(2, d);
            fi += 2;
        } else if (f.mid(fi, 2) == u"HH") {
            ok = num(2, h);
            fi += 2;
        } else if (f.mid(fi, 2) == u"MI") {
            ok = num(2, mi);
            fi += 2;
        } else if (f.mid(fi, 2) == u"SS") {
            ok = num(2, sec);
            fi += 2;
        } else {
            ok = si < s.size() && s[si] == f[fi];
            ++fi;
            ++si;
        }
        if (!ok)
            return badDate(ctx, argv[0]);
    }
    // The digit counts alone would let through a month 13 or an hour 24, so the assembled values
    // are checked here before they are written.
    if (!dbdate::validDate(y, mo, d) || h > 23 || mi > 59 || sec > 59)
        return badDate(ctx, argv[0]);
    resultText(ctx, QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, sec));
}

// Qt converts by Unicode rules, where SQLite's built-in upper handles ASCII letters only: 'ä'
// becomes 'Ä'. The result can be longer than the argument, as 'ß' becomes 'SS'.
void fnUpper(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toUpper());
}

void fnLower(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

void fnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // QString::left returns the whole text for a negative count, so the count is raised to 0 to
    // give an empty text instead. fnRight does the same.
    resultText(ctx, textArg(argv[0]).left(std::max(0, sqlite3_value_int(argv[1]))));
}

void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).right(std::max(0, sqlite3_value_int(argv[1]))));
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double d;
    int64_t i;
    bool isInt;
    if (!numberArg(argv[0], d, i, isInt))
        return fail(ctx, textOf(PlatformText::BadNumberOf).arg(textArg(argv[0])));
    const int n = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    // The factor just above 1 in the rounding lifts products that fell short of a half. 1.005 *
    // 100 is 100.49999999999999 and would round to 100, but with the factor it reaches 100.5 and
    // gives 1.01. A negative n rounds before the point: 1250 with -2 gives 1300.
    const double f = pow10(n);
    // Half away from zero, as DB2 rounds.
    double r = std::round(d * f * (1 + 1e-15)) / f;
    if (isInt)
        sqlite3_result_int64(ctx, int64_t(r));
    else
        sqlite3_result_double(ctx, r);
}

void fnTruncate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double d;
    int64_t i;
    bool isInt;
    if (!numberArg(argv[0], d, i, isInt))
        return fail(ctx, textOf(PlatformText::BadNumberOf).arg(textArg(argv[0])));
    const int n = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    // Returning i directly keeps integers beyond 2^53 exact, which a detour through a double would
    // not.
    if (isInt && n >= 0)
        return sqlite3_result_int64(ctx, i);
    const double r = truncTo(d, n);
    if (isInt)
        sqlite3_result_int64(ctx, int64_t(r));
    else
        sqlite3_result_double(ctx, r);
}

void fnMod(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double a, b;
    int64_t ia, ib;
    bool inta, intb;
    if (!numberArg(argv[0], a, ia, inta) || !numberArg(argv[1], b, ib, intb))
        return fail(ctx, textOf(PlatformText::BadNumber));
    // numberArg fills b for integers as well, so a zero divisor of either kind is stopped before
    // the remainder is taken.
    if ((intb && ib == 0) || b == 0)
        return fail(ctx, textOf(PlatformText::DivisionByZero));
    // The remainder takes the sign of the dividend, here and in fmod: -7 and 3 give -1.
    if (inta && intb)
        return sqlite3_result_int64(ctx, ia % ib);
    sqlite3_result_double(ctx, std::fmod(a, b));
}

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // Numbers are joined in the form numberText gives them, so a double shows 15 significant
    // digits at most.
    resultText(ctx, numberText(argv[0]) + numberText(argv[1]));
}

// SUM as the server engine adds the register's decimals: exactly. SQLite keeps a
// DECIMAL value as the double nearest to it and adds doubles, so a hundred lengths of
// 0.1 m came to 9.99999999999998 m. Each value is taken as the decimal it stands for
// (the fewest digits after the point whose value it is, to a few units of its last
// bit: a column's value, or a product of such values; at most 15 significant digits),
// and the decimals are added in a 128-bit integer of units of the finest scale seen.
// The result is the double nearest to the exact sum, whatever the order of the rows.
// Integers alone give an integer, as before; NULLs are left out, no value gives NULL.
// A sum beyond the integer's range (values of 15 digits at very different scales)
// falls back to the values added as doubles.
struct ExactSum {
    __int128 units;  // the sum in units of 10^-scale
    int scale;
    bool real;     // a value that is not an integer was added
    bool inexact;  // the exact sum overflowed: `plain` is the answer
    int64_t count;
    double plain;  // the values added as doubles
};

// A 128-bit integer holds values up to about 1.7 * 10^38, so a power of ten with this exponent
// still fits, and power10 can be called with any difference of two scales.
constexpr int kMaxSumScale = 36;

// The integer counterpart of pow10, exact at each step. The exponent must not exceed 38, the
// largest power of ten that fits.
__int128 power10(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The decimal v stands for: m * 10^-scale; false for a value no decimal of 15 digits
// holds (infinite, NaN, beyond 2^63).
bool decimalOf(double v, int64_t& m, int& scale)
{
    const double a = std::fabs(v);
    // The limit lies just below 2^63, so that llround's result fits into m.
    if (!std::isfinite(v) || a >= 9.2e18)
        return false;
    if (a >= 1e15) {  // no digits after the point left
        m = std::llround(v);
        scale = 0;
        return true;
    }
    if (a == 0) {
        m = 0;
        scale = 0;
        return true;
    }
    // The smallest scale that fits wins: 0.1 misses at scale 0 and gives m = 1 at scale 1, and
    // 12.5 gives 125 at scale 1. A third ends as 333333333333333 at scale 15, where the tolerance,
    // which grows with x, covers the rest.
    for (scale = 0; scale <= 22; ++scale) {
        const double x = v * pow10(scale);
        if (std::fabs(x) >= 1e15)
            break;
        const double n = std::nearbyint(x);
        if (std::fabs(x - n) <= std::fabs(x) * 0x1p-48) {
            m = int64_t(n);
            return true;
        }
    }
    // More digits than a decimal column holds: the value to 15 significant digits.
    scale = 14 - int(std::floor(std::log10(a)));
    // Tiny values arrive here: 1.234e-20 gets scale 14 + 20 = 34 and m = 123400000000000. Below
    // 1e-22 the scale would pass 36, and the caller then falls back to the sum of doubles.
    if (scale > kMaxSumScale)
        return false;
    m = std::llround(v * std::pow(10.0, scale));
    return true;
}

// Brings the sum and the new value to the finer of the two scales, then adds. A sum of 15 at scale
// 1 (1.5) plus 25 at scale 2 (0.25) becomes 150 + 25 = 175 at scale 2. After false, units may hold
// a wrapped value, so the caller must not use it again.
bool addUnits(ExactSum& s, int64_t m, int scale, int sign)
{
    if (scale > s.scale) {
        if (__builtin_mul_overflow(s.units, power10(scale - s.scale), &s.units))
            return false;
        s.scale = scale;
    }
    __int128 term;
    if (__builtin_mul_overflow(__int128(m), power10(s.scale - scale), &term))
        return false;
    return !__builtin_add_overflow(s.units, sign * term, &s.units);
}

void sumValue(sqlite3_context* ctx, sqlite3_value* value, int sign)
{
    // SQLite hands out this memory filled with zeros on the first call of a group, and the same
    // block afterwards. All fields at zero must therefore remain a valid empty sum.
    auto* s = static_cast<ExactSum*>(sqlite3_aggregate_context(ctx, sizeof(ExactSum)));
    if (s == nullptr)
        return sqlite3_result_error_nomem(ctx);
    // A text that looks like a number is counted as that number, as in SQLite's own SUM.
    const int type = sqlite3_value_numeric_type(value);
    if (type == SQLITE_NULL)
        return;
    s->count += sign;
    int64_t m;
    int scale = 0;
    if (type == SQLITE_INTEGER) {
        m = sqlite3_value_int64(value);
        s->plain += sign * double(m);
    } else {
        const double v = sqlite3_value_double(value);
        // The plain sum is kept up for each value, even while the exact one works, because an
        // overflow may come at any later row and plain must then already hold the earlier ones.
        s->plain += sign * v;
        s->real = true;
        if (!decimalOf(v, m, scale))
            s->inexact = true;
    }
    // When decimalOf fails, m has no usable value. The test of inexact comes first and skips
    // addUnits then.
    if (!s->inexact && !addUnits(*s, m, scale, sign))
        s->inexact = true;
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sumValue(ctx, argv[0], 1);
}

// SQLite calls this for a row that leaves a window's frame. Subtracting exact units undoes the
// earlier addition completely, while doubles could leave a rounding remainder.
void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sumValue(ctx, argv[0], -1);
}

// The double nearest to units * 10^-scale.
double nearestDouble(__int128 units, int scale)
{
    // Up to 2^53 a double holds each integer exactly. 175 at scale 2 is therefore 175.0 / 100.0,
    // and the division rounds correctly to the double nearest to 1.75.
    constexpr __int128 kExact = __int128(1) << 53;
    if (units > -kExact && units < kExact && scale <= 22)
        return double(units) / pow10(scale);  // both exact: one rounding
    const bool negative = units < 0;
    // The negation is done on the unsigned type, where it is defined even for the smallest 128-bit
    // value.
    unsigned __int128 mag = negative ? -static_cast<unsigned __int128>(units) : units;
    // The magnitude has at most 39 digits, so the buffer suffices. It is filled from the end,
    // since the remainders give the last digit first.
    char digits[48];
    char* p = digits + sizeof digits;
    do {
        *--p = char('0' + int(mag % 10));
        mag /= 10;
    } while (mag != 0);
    // Larger sums go through a decimal text such as "-12345678901234567890e-2", because from_chars
    // rounds once, to the nearest double, and does not depend on the locale.
    const std::string text =
        (negative ? "-" : "") + std::string(p, digits + sizeof digits) + "e-" + std::to_string(scale);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The sum so far (a window's) and at the end.
void sumResult(sqlite3_context* ctx)
{
    // Size 0 asks for the existing block without creating one, so a group without rows gives a
    // null pointer and the result NULL. A count of 0 means that only NULLs were seen or that the
    // window is empty. This runs repeatedly for a window, so it must leave the state unchanged.
    auto* s = static_cast<ExactSum*>(sqlite3_aggregate_context(ctx, 0));
    if (s == nullptr || s->count <= 0)
        return sqlite3_result_null(ctx);
    // With integers alone the scale stays 0 and units is the sum itself. Only the final value has
    // to fit into 64 bits; a sum that passes the range on the way and returns is still given.
    if (!s->real) {
        if (s->inexact || s->units > std::numeric_limits<int64_t>::max() ||
            s->units < std::numeric_limits<int64_t>::min())
            return sqlite3_result_error(ctx, "integer overflow", -1);
        return sqlite3_result_int64(ctx, int64_t(s->units));
    }
    sqlite3_result_double(ctx, s->inexact ? s->plain : nearestDouble(s->units, s->scale));
}

struct Fn {
    const char* name;
    // The number of arguments SQLite checks when it prepares a statement. With -1 it accepts any
    // number, and the function looks at argc itself.
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

// The prefix keeps these apart from SQLite's built-in functions of similar name, such as date, hex
// and round, which stay available under their own names.
const Fn kFunctions[] = {
    {"db2_int", 1, fnInt},
    {"db2_smallint", 1, fnSmallint},
    {"db2_bigint", 1, fnBigint},
    {"db2_double", 1, fnDouble},
    {"db2_decimal", -1, fnDecimal},
    {"db2_char", -1, fnChar},
    {"db2_varchar", -1, fnVarchar},
    {"db2_dec_text", 2, fnDecText},
    {"db2_date", 1, fnDate},
    {"db2_timestamp", -1, fnTimestamp},
    {"db2_time", 1, fnTime},
    {"db2_year", 1, fnDatePart<0>},
    {"db2_month", 1, fnDatePart<1>},
    {"db2_day", 1, fnDatePart<2>},
    {"db2_days", 1, fnDays},
    {"db2_add_years", 2, fnAddDuration<0>},
    {"db2_add_months", 2, fnAddDuration<1>},
    {"db2_add_days", 2, fnAddDuration<2>},
    {"db2_add_seconds", 2, fnAddDuration<3>},
    {"db2_posstr", 2, fnPosstr},
    {"db2_locate", -1, fnLocate},
    {"db2_digits", 1, fnDigits},
    {"db2_hex", 1, fnHex},
    {"db2_timestamp_format", 2, fnTimestampFormat},
    {"db2_upper", 1, fnUpper},
    {"db2_lower", 1, fnLower},
    {"db2_left", 2, fnLeft},
    {"db2_right", 2, fnRight},
    {"db2_round", -1, fnRound},
    {"db2_truncate", -1, fnTruncate},
    {"db2_mod", 2, fnMod},
    {"db2_concat", 2, fnConcat},
};

}  // namespace

// Functions belong to one connection, so this has to run for each newly opened one. It stops at
// the first failure and returns SQLite's code; functions registered before that stay in place.
int registerDb2Functions(sqlite3* db)
{
    for (const Fn& f : kFunctions) {
        // SQLITE_DETERMINISTIC promises that equal arguments give equal results, which lets SQLite
        // evaluate a constant call once. A function that reads the clock or other changing state
        // must not be added to this table.
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn,
                                                  nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    // Overrides the engine's own SUM, also as a window function.
    return sqlite3_create_window_function(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sumStep, sumResult,
                                          sumResult, sumInverse, nullptr);
}
