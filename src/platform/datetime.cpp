/*
 * Decodes and shifts TDateTime values through a whole count of milliseconds since day 0, because
 * below zero the double itself does not run in the order of time. DateTimeToMSecs and
 * MSecsToDateTime are the two ends of that count; the decoders split it with floorDiv, so date and
 * time of one value agree even when rounding carries it over midnight. Encoders given bad parts
 * throw EConvertError or return nullopt, while decoders answer zeros or an invalid Qt value.
 */
#include "platform/datetime.h"

#include "platform/format.h"

#include <cmath>

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Julian day number of 30.12.1899, day 0 of TDateTime.
constexpr int64_t kJulianDayZero = 2415019;

// Rounds the quotient down where C++ rounds towards zero: -1 over 86400000 gives -1, not 0, so a
// moment just before day 0 falls into the day before. The divisor must not be zero.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}  // namespace

int64_t DateTimeToMSecs(TDateTime value)
{
    // The integer part is the day (negative before day 0); the fraction is the time
    // of day whichever the sign.
    const double day = std::trunc(value);
    // For -1.25 the day is -1 and the fraction 0.25, so the result is -86400000 + 21600000 =
    // -64800000. Rounding can give a full 86400000, which then counts as the next day's midnight.
    const int64_t ms = std::llround(std::fabs(value - day) * double(kMSecsPerDay));
    return int64_t(day) * kMSecsPerDay + ms;
}

TDateTime MSecsToDateTime(int64_t msecs)
{
    const int64_t day = floorDiv(msecs, kMSecsPerDay);
    const int64_t ms = msecs - day * kMSecsPerDay;
    const double frac = double(ms) / double(kMSecsPerDay);
    // The reverse for -64800000: day -1, 21600000 ms, fraction 0.25, and -1 - 0.25 restores -1.25.
    return day >= 0 ? double(day) + frac : double(day) - frac;
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return std::nullopt;
    return double(QDate(year, month, day).toJulianDay() - kJulianDayZero);
}

TDateTime EncodeDate(int year, int month, int day)
{
    if (auto d = TryEncodeDate(year, month, day))
        return *d;
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return std::nullopt;
    return double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (auto t = TryEncodeTime(hour, minute, second, msec))
        return *t;
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, minute, second, msec);
    // Below day 0 the time is subtracted: 29.12.1899 06:00 is -1 - 0.25 = -1.25, while adding
    // would give -0.75, which reads as 18:00 of day 0.
    return d >= 0 ? d + t : d - t;
}

QDate DateTimeToQDate(TDateTime value)
{
    // The test stands before the conversion to an integer, which has no defined result for NaN,
    // infinity or a far too large number.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return QDate();
    const int64_t day = floorDiv(DateTimeToMSecs(value), kMSecsPerDay);
    return QDate::fromJulianDay(day + kJulianDayZero);
}

DateParts DecodeDate(TDateTime value)
{
    const QDate d = DateTimeToQDate(value);
    if (!d.isValid())
        return DateParts{};
    return DateParts{d.year(), d.month(), d.day()};
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const DateParts p = DecodeDate(value);
    year = p.year;
    month = p.month;
    day = p.day;
}

TimeParts DecodeTime(TDateTime value)
{
    if (!std::isfinite(value))
        return TimeParts{};
    const int64_t msecs = DateTimeToMSecs(value);
    int64_t ms = msecs - floorDiv(msecs, kMSecsPerDay) * kMSecsPerDay;
    TimeParts t;
    t.msec = int(ms % 1000);
    ms /= 1000;
    t.second = int(ms % 60);
    ms /= 60;
    t.minute = int(ms % 60);
    t.hour = int(ms / 60);
    return t;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    const TimeParts t = DecodeTime(value);
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    msec = t.msec;
}

TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}
TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}
int YearOf(TDateTime value)
{
    return DecodeDate(value).year;
}
int MonthOf(TDateTime value)
{
    return DecodeDate(value).month;
}
int DayOf(TDateTime value)
{
    return DecodeDate(value).day;
}

int DayOfWeek(TDateTime value)
{
    const QDate d = DateTimeToQDate(value);
    // Qt counts Monday as 1 and Sunday as 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 7; an
    // unreadable date gives 0.
    return d.isValid() ? d.dayOfWeek() % 7 + 1 : 0;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

TDateTime IncMonth(TDateTime value, int months)
{
    DateParts p = DecodeDate(value);
    // Months are counted from year 0: 31.01.2023 plus one is 24277, which gives year 2023, month 2
    // and, clipped, day 28. A date that does not decode arrives with day 0 and makes EncodeDate
    // throw, as does a resulting year outside 1..9999.
    int64_t total = int64_t(p.year) * 12 + (p.month - 1) + months;
    const int year = int(floorDiv(total, 12));
    const int month = int(total - int64_t(year) * 12) + 1;
    const int day = std::min(p.day, DaysInAMonth(year, month));
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = TimeOf(value);
    return d >= 0 ? d + t : d - t;
}

TDateTime IncDay(TDateTime value, int days)
{
    // Adding days to the double would go wrong across day 0: -1.25 + 2 is 0.75, 18:00 of day 0,
    // but -64800000 + 172800000 = 108000000 gives 1.25, 06:00 of 31.12.1899.
    return MSecsToDateTime(DateTimeToMSecs(value) + int64_t(days) * kMSecsPerDay);
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const QDate d = DateTimeToQDate(value);
    if (!d.isValid())
        return QDateTime();
    const TimeParts t = DecodeTime(value);
    return QDateTime(d, QTime(t.hour, t.minute, t.second, t.msec));
}

TDateTime QDateToDateTime(const QDate& date)
{
    if (!date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return double(date.toJulianDay() - kJulianDayZero);
}

TDateTime QDateTimeToDateTime(const QDateTime& value)
{
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const int64_t day = value.date().toJulianDay() - kJulianDayZero;
    return MSecsToDateTime(day * kMSecsPerDay + value.time().msecsSinceStartOfDay());
}

TDateTime QTimeToDateTime(const QTime& time)
{
    if (!time.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return double(time.msecsSinceStartOfDay()) / double(kMSecsPerDay);
}
