#pragma once
// Number and date formatting and parsing as the platform's run-time library did it,
// driven by a FormatSettings record (the process-wide regional record unless another
// is passed; numbers for SQL texts use sqlFormatSettings()).
//
// Failures raise EConvertError with the platform's texts ("'abc' is not a valid
// integer value", "Format '%d' invalid or incompatible with argument", ...).
#include "platform/regional.h"
#include "platform/variant.h"

#include <initializer_list>
#include <optional>
#include <vector>

ZUVO_DECLARE_EXCEPTION(EConvertError, Exception)

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Format: "%" [index ":"] ["-"] [width] ["." precision] type, with type one of
// d u e f g n m s x p and "%%" for "%"; index, width and precision may be "*" (taken
// from the next argument). d u x take integers; e f g n m take any number; s takes
// any scalar (Null gives "").
QString Format(const QString& fmt, std::initializer_list<Variant> args, const FormatSettings& fs = regionalSettings());
QString Format(const QString& fmt, const std::vector<Variant>& args, const FormatSettings& fs = regionalSettings());

// General format with 15 significant digits: 2.5 -> "2,5", 1e20 -> "1E20".
QString FloatToStr(double value, const FormatSettings& fs = regionalSettings());
// precision: significant digits (1..18); digits: decimals for ffFixed/ffNumber/
// ffCurrency, minimum exponent digits (0..4) for ffGeneral/ffExponent.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const FormatSettings& fs = regionalSettings());
QString CurrToStr(Currency value, const FormatSettings& fs = regionalSettings());
QString CurrToStrF(Currency value, TFloatFormat format, int digits, const FormatSettings& fs = regionalSettings());
// Picture formats: "0" and "#" digit places, "." decimal point, "," thousands,
// "E+00"/"E-00" exponent, 'text' and "text" literals, up to three sections
// "positive;negative;zero". An empty pattern formats like FloatToStr.
QString FormatFloat(const QString& pattern, double value, const FormatSettings& fs = regionalSettings());
QString FormatCurr(const QString& pattern, Currency value, const FormatSettings& fs = regionalSettings());

// Date and time pictures: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after
// h/hh), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, "/" and ":" the
// record's separators, 'text' and "text" literals; letters are case-insensitive.
QString FormatDateTime(const QString& fmt, TDateTime value, const FormatSettings& fs = regionalSettings());
QString DateToStr(TDateTime value, const FormatSettings& fs = regionalSettings());
QString TimeToStr(TDateTime value, const FormatSettings& fs = regionalSettings());
// Date and long time; the time is left out at midnight.
QString DateTimeToStr(TDateTime value, const FormatSettings& fs = regionalSettings());

QString IntToStr(int64_t value);
// The platform's Trim: removes the characters up to code 32 (blanks, tabs, line breaks
// and other control characters) at both ends. A no-break space or any other Unicode
// space is kept, unlike QString::trimmed().
QString Trim(const QString& s);
// Upper-case hex with at least `digits` digits; a negative 32-bit value prints as
// its 8-digit two's complement, a negative 64-bit value as 16 digits.
QString IntToHex(int32_t value, int digits);
QString IntToHex(int64_t value, int digits);

// Integers: optional blanks, sign, decimal digits or "$"/"0x" hex.
int32_t StrToInt(const QString& s);
int32_t StrToIntDef(const QString& s, int32_t def);
std::optional<int32_t> TryStrToInt(const QString& s);
int64_t StrToInt64(const QString& s);
int64_t StrToInt64Def(const QString& s, int64_t def);
std::optional<int64_t> TryStrToInt64(const QString& s);

// Floating point: optional blanks around, sign, digits with the record's decimal
// separator, optional exponent. Thousand separators are not accepted.
double StrToFloat(const QString& s, const FormatSettings& fs = regionalSettings());
double StrToFloatDef(const QString& s, double def, const FormatSettings& fs = regionalSettings());
std::optional<double> TryStrToFloat(const QString& s, const FormatSettings& fs = regionalSettings());
Currency StrToCurr(const QString& s, const FormatSettings& fs = regionalSettings());
std::optional<Currency> TryStrToCurr(const QString& s, const FormatSettings& fs = regionalSettings());

// Dates in the order of the short date format (day, month, year for "dd.mm.yyyy"),
// with the record's date separator; a missing year is the current year, a two-digit
// year follows the record's century window. Times: h[:n[:s[.z]]] with an optional
// am/pm marker.
TDateTime StrToDate(const QString& s, const FormatSettings& fs = regionalSettings());
TDateTime StrToDateDef(const QString& s, TDateTime def, const FormatSettings& fs = regionalSettings());
std::optional<TDateTime> TryStrToDate(const QString& s, const FormatSettings& fs = regionalSettings());
TDateTime StrToTime(const QString& s, const FormatSettings& fs = regionalSettings());
std::optional<TDateTime> TryStrToTime(const QString& s, const FormatSettings& fs = regionalSettings());
TDateTime StrToDateTime(const QString& s, const FormatSettings& fs = regionalSettings());
TDateTime StrToDateTimeDef(const QString& s, TDateTime def, const FormatSettings& fs = regionalSettings());
std::optional<TDateTime> TryStrToDateTime(const QString& s, const FormatSettings& fs = regionalSettings());

// Rounding to an integer: Round halves to even (2.5 -> 2, 3.5 -> 4), as the platform's
// Round did; RoundHalfAway halves away from zero (2.5 -> 3, -2.5 -> -3). NaN, infinities
// and values beyond 64 bits raise EConvertError.
int64_t Round(double value);
int64_t RoundHalfAway(double value);
// Rounding to a power of ten (digit -2 rounds to hundredths): RoundTo halves to even,
// SimpleRoundTo halves away from zero.
double RoundTo(double value, int digit);
double SimpleRoundTo(double value, int digit = -2);
