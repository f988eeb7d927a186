#pragma once
// Calendar arithmetic on TDateTime (days since 30.12.1899, time as the fraction) and
// the bridges to Qt's date types. Dates before 30.12.1899 have a negative day number
// with the time still counting forward from midnight (-1.25 is 29.12.1899 06:00).
#include "platform/variant.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
};
struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

// Years 1..9999; an invalid date raises EConvertError.
TDateTime EncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
// Hours 0..23, minutes and seconds 0..59, milliseconds 0..999.
TDateTime EncodeTime(int hour, int minute, int second, int msec);
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

DateParts DecodeDate(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// The time to the nearest millisecond.
TimeParts DecodeTime(TDateTime value);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

TDateTime DateOf(TDateTime value);  // midnight of the same day
TDateTime TimeOf(TDateTime value);  // the time of day alone
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
// 1 for Sunday .. 7 for Saturday, as the platform counted.
int DayOfWeek(TDateTime value);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// Same day of a month `months` later, clipped to the month's last day; time kept.
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncDay(TDateTime value, int days = 1);

// Local wall-clock times, no time zone arithmetic.
QDate DateTimeToQDate(TDateTime value);
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateToDateTime(const QDate& date);           // invalid date raises EConvertError
TDateTime QDateTimeToDateTime(const QDateTime& value);  // invalid value raises EConvertError
TDateTime QTimeToDateTime(const QTime& time);

// The moment as whole milliseconds since 30.12.1899 00:00 (linear, also before it).
int64_t DateTimeToMSecs(TDateTime value);
TDateTime MSecsToDateTime(int64_t msecs);
