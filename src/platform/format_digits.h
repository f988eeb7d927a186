#pragma once
// The decimal digits of a number and the pieces of text made of them: what the
// number texts (format_numbers.cpp) and the picture formats (format_pictures.cpp)
// share. Only the formatting layer includes this.
#include "platform/format.h"

#include <string>

namespace formatdetail {

// Decimal digits of a number: value = 0.d1d2d3... x 10^exponent. Digits carry no
// trailing zeros; no digits means zero.
struct DecimalRec {
    enum Kind { Finite, NaN, PosInf, NegInf };
    Kind kind = Finite;
    bool negative = false;
    int exponent = 0;
    std::string digits;

    bool isZero() const { return kind == Finite && digits.empty(); }
};

void stripTrailingZeros(DecimalRec& r);

// Keeps at most `decimals` digits after the decimal point (so 2.675 shown with two
// decimals is "2,68", as it reads).
void limitDecimals(DecimalRec& r, int decimals);

// The digits of a double rounded to `precision` significant digits (1..18), then
// to `decimals` digits after the point. The double's first 18 digits are the
// starting point, as the platform's 80-bit conversion had them.
DecimalRec floatToDecimal(double value, int precision, int decimals);

DecimalRec currToDecimal(Currency value, int decimals);

QString specialText(const DecimalRec& r);

void appendChar(QString& out, QChar c);

// The integer digits of r (no leading zeros; empty below 1).
std::string integerDigits(const DecimalRec& r);

// The fraction digits of r (without trailing zeros).
std::string fractionDigits(const DecimalRec& r);

void appendGrouped(QString& out, const std::string& intDigits, QChar thousandSep);

QString exponentText(int exp, bool alwaysSign, int minDigits);

// Scientific notation of a finite rec: d.ddd "E" exponent. With `padTo`, the mantissa
// is padded with zeros to that many digits.
QString scientific(const DecimalRec& r, int padTo, bool alwaysSign, int expDigits, const FormatSettings& fs);

QString generalText(const DecimalRec& r, int precision, int expDigits, const FormatSettings& fs);

QString fixedText(const DecimalRec& r, int decimals, bool grouped, const FormatSettings& fs);

}  // namespace formatdetail
