// Format: a text with "%" directives filled from a list of arguments.
#include "platform/format.h"

#include <cmath>

namespace {

// Expands a format text in one left-to-right pass: plain characters are copied, and a "%"
// directive is parsed for index, alignment, width and precision before a switch on its type letter
// builds the piece to append. Floating types are handed to FloatToStrF or CurrToStrF; integers,
// texts and pointers are built in place. The directives share one argument cursor, which an index
// moves and each taken argument advances. A malformed directive or an argument of the wrong kind
// raises EConvertError, so no partly filled text is returned.
[[noreturn]] void badFormat(const QString& fmt)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

}  // namespace

QString Format(const QString& fmt, std::initializer_list<Variant> args, const FormatSettings& fs)
{
    // The explicit vector selects the other overload; passing args on as it is would match this
    // one again and recurse without end.
    return Format(fmt, std::vector<Variant>(args), fs);
}

QString Format(const QString& fmt, const std::vector<Variant>& args, const FormatSettings& fs)
{
    QString out;
    // Position of the next argument, kept across directives: after "%1:s" a plain "%s" takes
    // argument 2. Arguments left over at the end are ignored.
    size_t next = 0;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const qsizetype start = i;
        if (++i >= n)
            badFormat(fmt);
        if (fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // Captures by reference, so the message quotes the directive from its "%" up to wherever i
        // stands at the time of the call. The bounds check sits here because an index such as "5:"
        // is stored in next unchecked.
        auto takeArg = [&]() -> const Variant& {
            if (next >= args.size())
                throw EConvertError(QStringLiteral("No argument for format '%1'").arg(fmt.mid(start, i - start + 1)));
            return args[next++];
        };
        // A number or "*" (the next argument); -1 when absent.
        auto number = [&]() -> int {
            if (i < n && fmt[i] == QLatin1Char('*')) {
                ++i;
                const Variant& a = takeArg();
                if (!a.isOrdinal())
                    badFormat(fmt);
                return a.toInt();
            }
            if (i >= n || !fmt[i].isDigit())
                return -1;
            int64_t v = 0;
            while (i < n && fmt[i].unicode() >= '0' && fmt[i].unicode() <= '9') {
                // Capped at 1048576 on every step, so a long run of digits can overflow neither v
                // nor the int returned.
                v = std::min<int64_t>(v * 10 + (fmt[i].unicode() - '0'), 1 << 20);
                ++i;
            }
            return int(v);
        };
        // The first number may be an index or a width, and only a following ":" tells which. In
        // "%0:8s" the 0 becomes the index and first is reset, so 8 is read as the width below; in
        // "%8s" first stays 8 and is the width itself.
        int first = number();
        if (i < n && fmt[i] == QLatin1Char(':')) {
            ++i;
            if (first < 0)
                first = 0;
            next = size_t(first);
            first = -1;
        }
        bool left = false;
        if (first < 0 && i < n && fmt[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = first >= 0 ? first : number();
        // -1 means no precision was given, so the type's default applies; a bare "." as in "%.f"
        // counts as precision 0.
        int prec = -1;
        if (i < n && fmt[i] == QLatin1Char('.')) {
            ++i;
            prec = number();
            if (prec < 0)
                prec = 0;
        }
        if (i >= n)
            badFormat(fmt);
        const QChar type = fmt[i].toLower();
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x': {
            const Variant& a = takeArg();
            if (!a.isOrdinal())
                badFormat(fmt);
            QString digits;
            bool neg = false;
            if (type == QLatin1Char('d')) {
                // The sign is split off so that zero padding goes between it and the digits: -42
                // with "%.5d" gives "-00042".
                const QString t = a.toString();
                neg = t.startsWith(QLatin1Char('-'));
                digits = neg ? t.mid(1) : t;
            } else {
                // Negative values print as their two's complement of the argument's width.
                uint64_t bits;
                // Only the 64-bit types keep 64 bits; other ordinals are cut to 32, so a 32-bit -1
                // prints with "%x" as FFFFFFFF and not as sixteen F digits.
                if (a.vtype() == varUInt64)
                    bits = a.toUInt64();
                else if (a.vtype() == varInt64)
                    bits = uint64_t(a.toInt64());
                else
                    bits = uint32_t(a.toInt64());
                digits = QString::number(bits, type == QLatin1Char('x') ? 16 : 10).toUpper();
            }
            if (prec >= 0 && digits.size() < prec)
                digits = digits.rightJustified(prec, QLatin1Char('0'));
            piece = neg ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            const Variant& a = takeArg();
            if (!a.isNumeric())
                badFormat(fmt);
            TFloatFormat ff = ffGeneral;
            int p = 15, d = 0;
            switch (type.unicode()) {
            case 'e':
                ff = ffExponent;
                p = prec < 0 ? 15 : prec;
                d = 3;
                break;
            case 'f':
                ff = ffFixed;
                p = 18;
                d = prec < 0 ? 2 : prec;
                break;
            case 'g':
                ff = ffGeneral;
                p = prec < 0 ? 15 : prec;
                d = 3;
                break;
            case 'n':
                ff = ffNumber;
                p = 18;
                d = prec < 0 ? 2 : prec;
                break;
            default:
                ff = ffCurrency;
                p = 18;
                d = prec < 0 ? fs.currencyDecimals : prec;
                break;
            }
            // Currency goes to its own formatter without passing through double; p has no effect
            // on that path. For the others the clamp keeps the significant digits in the 1..18
            // that FloatToStrF takes, so "%.0e" asks for 1 digit.
            if (a.vtype() == varCurrency)
                piece = CurrToStrF(a.toCurrency(), ff, d, fs);
            else
                piece = FloatToStrF(a.toDouble(), ff, std::clamp(p, 1, 18), d, fs);
            break;
        }
        case 's': {
            const Variant& a = takeArg();
            if (a.isArray() || a.isObject() || a.vtype() == varError)
                badFormat(fmt);
            piece = a.isNull() ? QString() : a.toString();
            // For texts the precision is a maximum length: "%.3s" turns "abcdef" into "abc".
            if (prec >= 0 && piece.size() > prec)
                piece.truncate(prec);
            break;
        }
        case 'p': {
            const Variant& a = takeArg();
            if (!a.isOrdinal() && !a.isObject())
                badFormat(fmt);
            const uint64_t v =
                a.isObject() ? uint64_t(reinterpret_cast<uintptr_t>(a.toObject().get())) : uint64_t(a.toInt64());
            piece = QString::number(v, 16).toUpper().rightJustified(16, QLatin1Char('0'));
            break;
        }
        default: badFormat(fmt);
        }
        // Width is a minimum: a longer piece is kept whole. Padding is with blanks, so 42 with
        // "%5d" gives three blanks and "42", and with "%-5d" the blanks follow.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}
