// Rounding to integers and to powers of ten.
#include "platform/format.h"
#include "platform/format_digits.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

using namespace formatdetail;

int64_t checkedInt(double r)
{
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    return int64_t(r);
}

// The double nearest to the decimal digits.
double valueOf(const DecimalRec& r)
{
    if (r.digits.empty())
        return 0.0;
    const std::string text = std::string(r.negative ? "-0." : "0.") + r.digits + "e" + std::to_string(r.exponent);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

}  // namespace

int64_t Round(double value)
{
    return checkedInt(value - std::remainder(value, 1.0));
}

int64_t RoundHalfAway(double value)
{
    return checkedInt(std::round(value));
}

// Both work on the decimal digits of the value (15 significant), so that a number
// that prints as 1,005 rounds like 1,005 and not like its binary neighbour.
double RoundTo(double value, int digit)
{
    if (!std::isfinite(value))
        return value;
    DecimalRec r = floatToDecimal(value, 15, 9999);
    const int64_t keep = int64_t(r.exponent) - digit;  // digits that stay
    if (keep < int64_t(r.digits.size())) {
        if (keep < 0) {
            return 0.0;
        }
        // Exactly half when the first dropped digit is 5 and nothing follows it.
        const bool half = r.digits[size_t(keep)] == '5' && r.digits.size() == size_t(keep) + 1;
        const bool lastOdd = keep > 0 && ((r.digits[size_t(keep - 1)] - '0') & 1);
        if (half && !lastOdd) {
            r.digits.resize(size_t(keep));
            stripTrailingZeros(r);
        } else {
            limitDecimals(r, -digit);
        }
    }
    return valueOf(r);
}

double SimpleRoundTo(double value, int digit)
{
    if (!std::isfinite(value))
        return value;
    DecimalRec r = floatToDecimal(value, 15, -digit);
    return valueOf(r);
}
