/*
 * Converts a Variant to JSON and back in a form that keeps its type code. Values whose type plain
 * JSON already settles travel bare: null, Booleans, texts, 32-bit integers, fractional doubles,
 * 0-based variant lists. The rest become objects with a "$type" tag. toJson and fromJson are the
 * recursive halves. bareJson and bareValue handle a payload whose type is already named by an
 * array or a tag, and they call back into the halves for nested values. Both directions share one
 * name table and a depth counter, and object references go through the caller's ObjectRegistry, so
 * a change to one half needs its match in the other.
 */
#include "platform/variant_json.h"

#include "platform/datetime.h"
#include "platform/texts.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

ObjectRegistry::~ObjectRegistry() = default;

namespace {

// Integers beyond this magnitude do not survive clients that read JSON numbers as
// doubles; they travel as decimal strings.
constexpr int64_t kSafeInteger = (int64_t(1) << 53);
// Depth starts at 0 and the check is "greater than", so 64 is the last level accepted in either
// direction. It bounds the recursion. The dimensions of one array do not add to it, only values
// nested inside a value do.
constexpr int kMaxDepth = 64;

// Both halves use these keys, so a changed spelling makes values written earlier unreadable.
const QString kType = QStringLiteral("$type");
const QString kValue = QStringLiteral("value");

struct TypeName {
    VarType type;
    const char* name;
};
// The names are the wire format and are searched in both directions, so each type and each name
// may appear once. Null has no entry because it travels as JSON null. "bytes" and "array" are tags
// without a type code and are handled before the table is consulted.
constexpr TypeName kTypeNames[] = {
    {varEmpty, "empty"},       {varSmallint, "smallint"}, {varInteger, "integer"}, {varSingle, "single"},
    {varDouble, "double"},     {varCurrency, "currency"}, {varDate, "date"},       {varOleStr, "string"},
    {varDispatch, "object"},   {varError, "error"},       {varBoolean, "boolean"}, {varVariant, "variant"},
    {varUnknown, "unknown"},   {varShortInt, "shortint"}, {varByte, "byte"},       {varWord, "word"},
    {varLongWord, "longword"}, {varInt64, "int64"},       {varUInt64, "uint64"},
};

// Raises for a code without an entry, varNull among them, so a new element type has to be added to
// the table before it can be written.
QString nameOf(VarType t)
{
    for (const TypeName& n : kTypeNames)
        if (n.type == t)
            return QLatin1String(n.name);
    throw EVariantError(textOf(PlatformText::TypeNotTransferred).arg(int(t)));
}

[[noreturn]] void malformed(const QString& what)
{
    throw EVariantError(textOf(PlatformText::MalformedValue).arg(what));
}

// The match is exact and case-sensitive. A missing "elem" arrives here as an empty text, matches
// nothing and is reported as an unknown type.
VarType typeOf(const QString& name)
{
    for (const TypeName& n : kTypeNames)
        if (name == QLatin1String(n.name))
            return n.type;
    malformed(textOf(PlatformText::UnknownType).arg(name));
}

// ---------------------------------------------------------------------------------
QJsonValue int64Json(int64_t v)
{
    // Both ends are inclusive: 9007199254740992 stays a number, 9007199254740993 becomes a text.
    // readInt64 takes either form.
    if (v >= -kSafeInteger && v <= kSafeInteger)
        return QJsonValue(qint64(v));
    return QJsonValue(QString::number(v));
}

QJsonValue doubleJson(double d)
{
    // JSON has no literal for NaN or the infinities, so they become texts. The spellings here must
    // stay equal to those readDouble compares with.
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero compares equal to 0, so only the sign bit tells the two apart.
    if (d == 0 && std::signbit(d))
        return QStringLiteral("-0");
    return QJsonValue(d);
}

// Works on the scaled integer, so no digit is lost to floating point. Raw 12500 splits into 1 and
// 2500, and dropping the trailing zeros gives "1.25". Raw 5 is padded to "0005" and gives
// "0.0005", raw -50000 gives "-5".
QString currencyText(Currency c)
{
    const bool neg = c.raw < 0;
    // Subtracting in unsigned arithmetic gives the right magnitude even for the lowest int64,
    // whose negation does not fit a signed 64-bit integer.
    const uint64_t mag = neg ? uint64_t(0) - uint64_t(c.raw) : uint64_t(c.raw);
    QString s = QString::number(mag / 10000);
    const uint64_t frac = mag % 10000;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

QString isoText(TDateTime d)
{
    // An empty result means the day has no text form. The lower limit is included, the upper one
    // is not, and NaN and the infinities are turned away before the conversion. The caller then
    // leaves the text out and relies on the day number.
    if (!std::isfinite(d) || d < -693593.0 || d >= 2958466.0)
        return QString();
    const QDateTime dt = DateTimeToQDateTime(d);
    if (!dt.isValid())
        return QString();
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QJsonValue toJson(const Variant& v, ObjectRegistry* objects, int depth);

// The element of a typed array, written without its tag: the array names the type.
QJsonValue bareJson(VarType elem, const Variant& v, ObjectRegistry* objects, int depth)
{
    switch (elem) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return int64Json(v.toInt64());
    case varUInt64: {
        const uint64_t u = v.toUInt64();
        // The comparison is done unsigned, so values above the int64 range also take the text
        // branch instead of turning negative in the cast.
        return u <= uint64_t(kSafeInteger) ? QJsonValue(qint64(u)) : QJsonValue(QString::number(u));
    }
    case varSingle:
    case varDouble:
    case varDate: return doubleJson(v.toDouble());
    case varCurrency: return currencyText(v.toCurrency());
    case varOleStr: return v.toString();
    case varBoolean: return v.toBool();
    case varError: return qint64(v.errorCode());
    // These elements may be of any kind, so each is written in full with its own tag. This is the
    // one branch that goes a level deeper.
    default: return toJson(v, objects, depth + 1);  // variant, object references
    }
}

QJsonValue tagged(const char* type, const QJsonValue& value)
{
    QJsonObject o;
    o.insert(kType, QLatin1String(type));
    o.insert(kValue, value);
    return o;
}

QJsonValue objectJson(const Variant& v, ObjectRegistry* objects)
{
    QJsonObject o;
    o.insert(kType, v.vtype() == varUnknown ? QStringLiteral("unknown") : QStringLiteral("object"));
    const auto obj = v.toObject();
    // An empty reference is written with a null id and needs no registry. A real object without a
    // registry to number it is an error.
    if (!obj) {
        o.insert(QStringLiteral("id"), QJsonValue::Null);
        return o;
    }
    if (!objects)
        throw EVariantError(textOf(PlatformText::ObjectNotTransferred));
    o.insert(QStringLiteral("id"), qint64(objects->idOf(obj)));
    // Extra information for the receiver: fromJson finds the object by "id" alone.
    o.insert(QStringLiteral("class"), obj->className());
    return o;
}

// Items of dimension `dim` starting at `index` (all lower dimensions fixed).
QJsonArray nestedItems(const Variant& a, VarType elem, std::vector<int>& index, size_t dim, ObjectRegistry* objects,
                       int depth)
{
    // Dimension 1 becomes the outermost list and the last dimension the innermost. With bounds
    // [0,1] and [5,6] the indexes visited are (0,5), (0,6), (1,5), (1,6), giving two lists of two.
    // This differs from the storage order of elements(). All levels share the one index vector,
    // each writing its own slot before going deeper.
    QJsonArray out;
    // dim counts from 0 while the Variant's dimensions count from 1. An empty dimension has a high
    // bound one below the low one and gives an empty list.
    const int lo = a.lowBound(int(dim + 1)), hi = a.highBound(int(dim + 1));
    for (int i = lo; i <= hi; ++i) {
        index[dim] = i;
        if (dim + 1 == index.size())
            out.append(bareJson(elem, a.at(index), objects, depth));
        else
            out.append(nestedItems(a, elem, index, dim + 1, objects, depth));
    }
    return out;
}

QJsonValue toJson(const Variant& v, ObjectRegistry* objects, int depth)
{
    if (depth > kMaxDepth)
        throw EVariantError(textOf(PlatformText::ArraysTooDeep));
    if (v.isArray()) {
        const VarType elem = v.baseType();
        // Byte arrays of higher rank take the general form below, because base64 alone would lose
        // their bounds.
        if (elem == varByte && v.dimCount() == 1) {
            QJsonObject o;
            o.insert(kType, QStringLiteral("bytes"));
            o.insert(QStringLiteral("base64"), QString::fromLatin1(v.toBytes().toBase64()));
            // A missing "low" is read back as 0, so the common case stays short.
            if (v.lowBound() != 0)
                o.insert(QStringLiteral("low"), v.lowBound());
            return o;
        }
        // fromJson turns an untagged list into exactly this kind of array. Another lower bound,
        // rank or element type would be lost in it and needs the tagged form.
        if (elem == varVariant && v.dimCount() == 1 && v.lowBound() == 0) {
            QJsonArray out;
            for (const Variant& item : v.elements())
                out.append(toJson(item, objects, depth + 1));
            return out;
        }
        QJsonObject o;
        o.insert(kType, QStringLiteral("array"));
        o.insert(QStringLiteral("elem"), nameOf(elem));
        QJsonArray bounds;
        for (int d = 1; d <= v.dimCount(); ++d)
            bounds.append(QJsonArray{v.lowBound(d), v.highBound(d)});
        o.insert(QStringLiteral("bounds"), bounds);
        // One slot per dimension, filled in by nestedItems.
        std::vector<int> index(size_t(v.dimCount()));
        o.insert(QStringLiteral("items"), nestedItems(v, elem, index, 0, objects, depth));
        return o;
    }
    // A scalar goes out without a tag only where fromJson restores the same type from the bare
    // JSON value. Check that rule before removing a tag here.
    switch (v.vtype()) {
    case varEmpty: {
        QJsonObject o;
        o.insert(kType, QStringLiteral("empty"));
        return o;
    }
    case varNull: return QJsonValue::Null;
    case varBoolean: return v.toBool();
    case varOleStr: return v.toString();
    case varInteger: return qint64(v.toInt());
    case varInt64: {
        // 3000000000 goes out as a plain number. 5 would come back as Integer, and a value beyond
        // 2^53 would come back as text, so both are tagged.
        const int64_t i = v.toInt64();
        // Beyond 32 bits a plain number reads back as Int64.
        if ((i < INT32_MIN || i > INT32_MAX) && i >= -kSafeInteger && i <= kSafeInteger)
            return qint64(i);
        return tagged("int64", int64Json(i));
    }
    case varDouble: {
        const double d = v.toDouble();
        // Integral values would read back as integers; they carry their tag.
        if (std::isfinite(d) && d != std::trunc(d))
            return d;
        return tagged("double", doubleJson(d));
    }
    case varSmallint: return tagged("smallint", qint64(v.toInt()));
    case varShortInt: return tagged("shortint", qint64(v.toInt()));
    case varByte: return tagged("byte", qint64(v.toInt()));
    case varWord: return tagged("word", qint64(v.toInt()));
    case varLongWord: return tagged("longword", qint64(v.toInt64()));
    // Shares the array element form, so large values become decimal texts here too.
    case varUInt64: return tagged("uint64", bareJson(varUInt64, v, objects, depth));
    case varSingle: return tagged("single", doubleJson(v.toDouble()));
    case varCurrency: return tagged("currency", currencyText(v.toCurrency()));
    case varError: return tagged("error", qint64(v.errorCode()));
    case varDate: {
        QJsonObject o;
        o.insert(kType, QStringLiteral("date"));
        // "value" is a readable text cut to milliseconds and may be absent. "days" carries the
        // full double and is what the reader prefers.
        const QString iso = isoText(v.toDate());
        if (!iso.isEmpty())
            o.insert(kValue, iso);
        o.insert(QStringLiteral("days"), doubleJson(v.toDate()));
        return o;
    }
    case varDispatch:
    case varUnknown: return objectJson(v, objects);
    default: throw EVariantError(textOf(PlatformText::TypeNotTransferred).arg(int(v.vtype())));
    }
}

// ---------------------------------------------------------------------------------
int64_t readInt64(const QJsonValue& j, const QString& what)
{
    // Takes a decimal text or a number, matching the two forms of int64Json. Text that is not an
    // integer or does not fit 64 bits fails the conversion and is refused.
    if (j.isString()) {
        bool ok = false;
        const qlonglong v = j.toString().toLongLong(&ok);
        if (!ok)
            malformed(textOf(PlatformText::NotAnIntegerText).arg(what, j.toString()));
        return v;
    }
    if (!j.isDouble())
        malformed(textOf(PlatformText::ExpectedIntegerOf).arg(what));
    const double d = j.toDouble();
    // Fractions are refused rather than rounded. The limit is 2^63, which keeps the conversion
    // below in range. The lowest int64 has exactly that magnitude, so it is accepted as text but
    // not as a number.
    if (d != std::trunc(d) || std::fabs(d) >= 9223372036854775808.0)
        malformed(textOf(PlatformText::ExpectedIntegerOf).arg(what));
    return j.toInteger();
}

uint64_t readUInt64(const QJsonValue& j)
{
    if (j.isString()) {
        bool ok = false;
        const qulonglong v = j.toString().toULongLong(&ok);
        if (!ok)
            malformed(textOf(PlatformText::Uint64NotInteger).arg(j.toString()));
        return v;
    }
    // Numbers pass through the signed reader, so values from 2^63 upwards have to arrive as text.
    const int64_t v = readInt64(j, "uint64");
    if (v < 0)
        malformed(textOf(PlatformText::Uint64Negative));
    return uint64_t(v);
}

double readDouble(const QJsonValue& j, const char* what)
{
    if (j.isDouble())
        return j.toDouble();
    // Only the four texts that doubleJson writes are understood. A numeric text such as "1.5" is
    // refused.
    if (j.isString()) {
        const QString s = j.toString();
        if (s == QLatin1String("NaN"))
            return std::numeric_limits<double>::quiet_NaN();
        if (s == QLatin1String("Infinity"))
            return std::numeric_limits<double>::infinity();
        if (s == QLatin1String("-Infinity"))
            return -std::numeric_limits<double>::infinity();
        if (s == QLatin1String("-0"))
            return -0.0;
    }
    malformed(textOf(PlatformText::ExpectedNumberOf).arg(QLatin1String(what)));
}

Currency readCurrency(const QJsonValue& j)
{
    // A JSON number is rounded to four decimals by fromDouble. The text form below is read digit
    // by digit and stays exact.
    if (j.isDouble())
        return Currency::fromDouble(j.toDouble());
    if (!j.isString())
        malformed(textOf(PlatformText::CurrencyExpectedString));
    // Exact decimal: [-]digits[.up to four digits]
    const QString s = j.toString();
    qsizetype i = 0;
    const bool neg = s.startsWith(QLatin1Char('-'));
    if (neg)
        ++i;
    uint64_t whole = 0;
    int wholeDigits = 0;
    // isDigit also accepts digits of other scripts, so the test for codes below 128 is needed
    // before '0' is subtracted.
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i, ++wholeDigits) {
        if (whole > 922337203685477ull)
            malformed(textOf(PlatformText::CurrencyTooLarge).arg(s));
        whole = whole * 10 + uint64_t(s[i].unicode() - '0');
    }
    uint64_t frac = 0;
    int fracDigits = 0;
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        for (++i; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i, ++fracDigits) {
            // A fifth decimal is refused even when it is a zero, so nothing is rounded silently.
            if (fracDigits == 4)
                malformed(textOf(PlatformText::CurrencyTooPrecise).arg(s));
            frac = frac * 10 + uint64_t(s[i].unicode() - '0');
        }
    }
    // Anything left over, such as a blank or an exponent, is an error, and so is a missing whole
    // part: ".5" and "-" fail, while "5." passes.
    if (i != s.size() || wholeDigits == 0)
        malformed(QStringLiteral("currency: \"%1\"").arg(s));
    // Scales the decimals to ten-thousandths. "1.25" has frac 25 after two digits, two more steps
    // make it 2500, and the raw value becomes 12500.
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    const uint64_t mag = whole * 10000 + frac;
    if (mag > uint64_t(std::numeric_limits<int64_t>::max()) + (neg ? 1 : 0))
        malformed(textOf(PlatformText::CurrencyTooLarge).arg(s));
    // The negation is done unsigned, so a magnitude of 2^63 becomes the lowest int64 without
    // signed overflow.
    return Currency{neg ? int64_t(0 - mag) : int64_t(mag)};
}

Variant fromJson(const QJsonValue& j, ObjectRegistry* objects, int depth);

Variant ranged(VarType t, int64_t v)
{
    // Leaves the range check to asType and replaces its conversion error with one that names the
    // wire type and the value.
    try {
        return Variant(v).asType(t);
    } catch (const EVariantError&) {
        malformed(textOf(PlatformText::ValueOutOfTypeRange).arg(nameOf(t)).arg(v));
    }
}

Variant bareValue(VarType elem, const QJsonValue& j, ObjectRegistry* objects, int depth)
{
    // The reading side of bareJson, used for elements of typed arrays and for the "value" of
    // tagged scalars alike. A form accepted here is therefore accepted in both places.
    switch (elem) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return ranged(elem, readInt64(j, textOf(PlatformText::IntegerWord)));
    case varUInt64: return Variant(uint64_t(readUInt64(j)));
    case varSingle: return Variant::fromSingle(float(readDouble(j, "single")));
    case varDouble: return Variant(readDouble(j, "double"));
    case varDate: return Variant::fromDate(readDouble(j, "date"));
    case varCurrency: return Variant(readCurrency(j));
    case varOleStr:
        if (!j.isString())
            malformed(textOf(PlatformText::ExpectedString));
        return Variant(j.toString());
    case varBoolean:
        if (!j.isBool())
            malformed(textOf(PlatformText::ExpectedBoolean));
        return Variant(j.toBool());
    case varError: {
        const int64_t v = readInt64(j, "error");
        if (v < INT32_MIN || v > INT32_MAX)
            malformed(textOf(PlatformText::ErrorOutOfRange));
        return Variant::fromError(int32_t(v));
    }
    case varDispatch:
    case varUnknown: {
        // An element of an object array is a complete tagged reference. Empty is allowed as a
        // missing object, and asType then gives the value the kind the array declares.
        const Variant v = fromJson(j, objects, depth + 1);
        if (!v.isObject() && !v.isEmpty())
            malformed(textOf(PlatformText::ExpectedObjectRef));
        return v.asType(elem);
    }
    default: return fromJson(j, objects, depth + 1);
    }
}

// Checks that `items` has the shape of `bounds` from dimension `dim` on and returns
// the element count.
void checkShape(const QJsonValue& items, const std::vector<std::pair<int, int>>& bounds, size_t dim)
{
    if (!items.isArray())
        malformed(textOf(PlatformText::ItemsMismatchBounds));
    const QJsonArray a = items.toArray();
    // Computed in 64 bits because the span of two int bounds can exceed an int. Bounds [5,7] need
    // three items and [0,-1] need none.
    if (a.size() != int64_t(bounds[dim].second) - bounds[dim].first + 1)
        malformed(textOf(PlatformText::ItemsMismatchBounds));
    if (dim + 1 < bounds.size())
        for (const QJsonValue& sub : a)
            checkShape(sub, bounds, dim + 1);
}

void fillItems(Variant& arr, VarType elem, const QJsonArray& items, std::vector<int>& index, size_t dim,
               const std::vector<std::pair<int, int>>& bounds, ObjectRegistry* objects, int depth)
{
    for (qsizetype k = 0; k < items.size(); ++k) {
        // List positions count from 0, so the low bound is added: position 2 under bounds [5,7] is
        // index 7. The toArray call below relies on checkShape having confirmed that each sublist
        // is a list.
        index[dim] = bounds[dim].first + int(k);
        if (dim + 1 == bounds.size())
            arr.set(index, bareValue(elem, items[k], objects, depth));
        else
            fillItems(arr, elem, items[k].toArray(), index, dim + 1, bounds, objects, depth);
    }
}

Variant arrayFromJson(const QJsonObject& o, ObjectRegistry* objects, int depth)
{
    const VarType elem = typeOf(o.value(QStringLiteral("elem")).toString());
    // "empty" is a valid tag for a single value but not an element type. Lists of mixed values use
    // "variant".
    if (elem == varEmpty)
        malformed(textOf(PlatformText::ArrayOfEmpty));
    const QJsonValue b = o.value(QStringLiteral("bounds"));
    if (!b.isArray() || b.toArray().isEmpty() || b.toArray().size() > 64)
        malformed(QStringLiteral("bounds"));
    std::vector<std::pair<int, int>> bounds;
    for (const QJsonValue& d : b.toArray()) {
        const QJsonArray pair = d.toArray();
        if (pair.size() != 2)
            malformed(textOf(PlatformText::BadBounds));
        const int64_t lo = readInt64(pair[0], "bounds"), hi = readInt64(pair[1], "bounds");
        // The bounds are still 64-bit here, so they are checked before being narrowed, and lo - 1
        // cannot overflow. A high bound one below the low one is allowed and means an empty
        // dimension.
        if (lo < INT32_MIN || lo > INT32_MAX || hi < INT32_MIN || hi > INT32_MAX || hi < lo - 1)
            malformed(QStringLiteral("bounds: [%1, %2]").arg(lo).arg(hi));
        bounds.emplace_back(int(lo), int(hi));
    }
    // The shape is checked before anything is allocated: bounds alone cannot make
    // the server reserve memory that the items do not fill.
    const QJsonValue items = o.value(QStringLiteral("items"));
    checkShape(items, bounds, 0);
    Variant arr = Variant::createArray(elem, bounds);
    std::vector<int> index(bounds.size());
    fillItems(arr, elem, items.toArray(), index, 0, bounds, objects, depth);
    return arr;
}

Variant fromJson(const QJsonValue& j, ObjectRegistry* objects, int depth)
{
    if (depth > kMaxDepth)
        malformed(textOf(PlatformText::NestingTooDeep));
    switch (j.type()) {
    case QJsonValue::Null: return Variant::null();
    case QJsonValue::Bool: return Variant(j.toBool());
    case QJsonValue::String: return Variant(j.toString());
    case QJsonValue::Double: {
        const double d = j.toDouble();
        // JSON does not tell 5 from 5.0, so an integral number becomes Integer, or Int64 beyond 32
        // bits. An integral number of 2^63 or more, such as 1e300, stays Double.
        if (d == std::trunc(d) && std::fabs(d) < 9223372036854775808.0) {
            const int64_t i = j.toInteger();
            if (i >= INT32_MIN && i <= INT32_MAX)
                return Variant(int32_t(i));
            return Variant(int64_t(i));
        }
        return Variant(d);
    }
    case QJsonValue::Array: {
        const QJsonArray a = j.toArray();
        std::vector<Variant> items;
        items.reserve(size_t(a.size()));
        for (const QJsonValue& item : a)
            items.push_back(fromJson(item, objects, depth + 1));
        return Variant::arrayOf(items);
    }
    case QJsonValue::Object: break;
    default: malformed(textOf(PlatformText::ValueMissing));
    }
    const QJsonObject o = j.toObject();
    const QJsonValue tag = o.value(kType);
    // An object without a text tag is refused, so there is no fallback for arbitrary JSON objects.
    if (!tag.isString())
        malformed(textOf(PlatformText::ObjectWithoutType));
    const QString type = tag.toString();
    const QJsonValue value = o.value(kValue);
    if (type == QLatin1String("bytes")) {
        const QJsonValue b64 = o.value(QStringLiteral("base64"));
        if (!b64.isString())
            malformed(textOf(PlatformText::BytesWithoutBase64));
        // By default the decoder skips characters outside the alphabet. The abort option makes
        // damaged text an error instead of shorter data.
        const auto decoded =
            QByteArray::fromBase64Encoding(b64.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            malformed(textOf(PlatformText::BadBase64));
        const int64_t low = o.contains(QStringLiteral("low")) ? readInt64(o.value(QStringLiteral("low")), "low") : 0;
        if (low <= INT32_MIN || low + decoded.decoded.size() - 1 > INT32_MAX)
            malformed(QStringLiteral("bytes: low"));
        return Variant::fromBytes(decoded.decoded, int(low));
    }
    if (type == QLatin1String("array"))
        return arrayFromJson(o, objects, depth);
    if (type == QLatin1String("date")) {
        // The day number wins when both keys are present, because the text has lost everything
        // below a millisecond. The text serves senders that give only an ISO date.
        if (o.contains(QStringLiteral("days")))
            return Variant::fromDate(readDouble(o.value(QStringLiteral("days")), "date"));
        const QString iso = value.toString();
        QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(iso, Qt::ISODate);
            // A date without a time means midnight of that day.
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            malformed(QStringLiteral("date: \"%1\"").arg(iso));
        return Variant::fromDate(QDateTimeToDateTime(dt));
    }
    const VarType t = typeOf(type);
    switch (t) {
    case varEmpty: return Variant();
    case varDispatch:
    case varUnknown: {
        const QJsonValue id = o.value(QStringLiteral("id"));
        // A null or missing id is an empty reference of the tagged kind and works without a
        // registry.
        if (id.isNull() || id.isUndefined())
            return Variant::fromObject(nullptr).asType(t);
        if (!objects)
            malformed(textOf(PlatformText::ObjectRefNotAccepted));
        Variant v = Variant::fromObject(objects->objectOf(readInt64(id, "id")));
        return v.asType(t);
    }
    // "variant" describes what an array may hold. A single value has to name its actual type.
    case varVariant: malformed(textOf(PlatformText::VariantOnlyInArrays));
    default:
        // A missing "value" is reported here. An explicit null passes this test and is refused by
        // the reader of the type in question.
        if (value.isUndefined())
            malformed(textOf(PlatformText::NoValue).arg(type));
        return bareValue(t, value, objects, depth);
    }
}

}  // namespace

// objects may be null as long as the value holds no reference to an actual object, at any depth.
// Otherwise EVariantError is raised and no partial result is returned.
QJsonValue variantToJson(const Variant& value, ObjectRegistry* objects)
{
    return toJson(value, objects, 0);
}

// Malformed input raises EVariantError. The registry is needed only when the JSON contains a
// reference with an id.
Variant variantFromJson(const QJsonValue& json, ObjectRegistry* objects)
{
    return fromJson(json, objects, 0);
}
