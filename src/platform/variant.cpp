#include "platform/variant.h"

#include "platform/datetime.h"
#include "platform/format.h"

#include <QDateTime>

#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------
// Array storage. Elements are kept in the automation array's order: the first
// dimension varies fastest, so that re-dimensioning the last dimension only appends
// or drops elements at the end. Byte arrays keep their bytes in a QByteArray.
struct Variant::ArrayData {
    VarType elem = varVariant;
    std::vector<std::pair<int, int>> bounds;
    std::vector<Variant> items;  // every element type but varByte
    QByteArray bytes;            // varByte

    static size_t countOf(const std::vector<std::pair<int, int>>& b)
    {
        size_t n = 1;
        for (auto [lo, hi] : b)
            n *= size_t(int64_t(hi) - lo + 1);
        return n;
    }
    size_t count() const { return countOf(bounds); }

    size_t offset(const int* idx, size_t n) const
    {
        if (n != bounds.size())
            throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
        size_t off = 0, stride = 1;
        for (size_t k = 0; k < n; ++k) {
            auto [lo, hi] = bounds[k];
            if (idx[k] < lo || idx[k] > hi)
                throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
            off += size_t(int64_t(idx[k]) - lo) * stride;
            stride *= size_t(int64_t(hi) - lo + 1);
        }
        return off;
    }
};

namespace {

const QString kBoundsError = QStringLiteral("Variant or safe array index out of bounds");

constexpr int64_t kMaxArrayElements = int64_t(1) << 31;

Variant defaultElement(VarType elem)
{
    switch (elem) {
    case varVariant: return Variant();
    case varSmallint: return Variant::fromSmallint(0);
    case varInteger: return Variant(0);
    case varSingle: return Variant::fromSingle(0);
    case varDouble: return Variant(0.0);
    case varCurrency: return Variant(Currency{0});
    case varDate: return Variant::fromDate(0);
    case varOleStr: return Variant(QString());
    case varDispatch:
    case varUnknown: return Variant::fromObject(nullptr).asType(elem);
    case varError: return Variant::fromError(0);
    case varBoolean: return Variant(false);
    case varShortInt: return Variant::fromShortInt(0);
    case varByte: return Variant::fromByte(0);
    case varWord: return Variant::fromWord(0);
    case varLongWord: return Variant::fromLongWord(0);
    case varInt64: return Variant(int64_t(0));
    case varUInt64: return Variant(uint64_t(0));
    default: throw EVariantBadVarTypeError(QStringLiteral("Invalid variant type"));
    }
}

bool isOrdinalType(VarType t)
{
    switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64: return true;
    default: return false;
    }
}

// Rounds half to even (the platform's default rounding of floating-point values);
// whatever the processor's rounding mode. Reading a DECIMAL column rounds every value
// through here, so it is the C library's roundeven, not v - remainder(v, 1), which
// gave the same integers at five times the cost.
double roundEven(double v)
{
#if defined(__has_builtin)
#if __has_builtin(__builtin_roundeven)
    return __builtin_roundeven(v);
#else
    return ::roundeven(v);  // clang before 17 has no builtin of it
#endif
#else
    return ::roundeven(v);
#endif
}

bool textToBool(const QString& s, bool& out)
{
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------
Currency Currency::fromDouble(double value)
{
    const double scaled = value * double(kScale);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        throw EVariantOverflowError(
            QStringLiteral("Overflow while converting variant of type (Double) into type (Currency)"),
            QStringLiteral("Double"), QStringLiteral("Currency"));
    return Currency{int64_t(roundEven(scaled))};
}

AutomationObject::~AutomationObject() = default;
QString AutomationObject::className() const
{
    return QStringLiteral("TAutoObject");
}

// ---------------------------------------------------------------------------------
Variant::Variant(bool v) noexcept : type_(varBoolean)
{
    s_.b = v;
}
Variant::Variant(int v) noexcept : type_(varInteger)
{
    s_.i = v;
}
Variant::Variant(long v) noexcept : type_(varInt64)
{
    s_.i = v;
}
Variant::Variant(long long v) noexcept : type_(varInt64)
{
    s_.i = v;
}
Variant::Variant(unsigned v) noexcept : type_(varLongWord)
{
    s_.u = v;
}
Variant::Variant(unsigned long v) noexcept : type_(varUInt64)
{
    s_.u = v;
}
Variant::Variant(unsigned long long v) noexcept : type_(varUInt64)
{
    s_.u = v;
}
Variant::Variant(double v) noexcept : type_(varDouble)
{
    s_.d = v;
}
Variant::Variant(Currency v) noexcept : type_(varCurrency)
{
    s_.i = v.raw;
}
Variant::Variant(const QString& v) : type_(varOleStr), str_(v)
{
}
Variant::Variant(QString&& v) noexcept : type_(varOleStr), str_(std::move(v))
{
}
Variant::Variant(const char* utf8) : type_(varOleStr), str_(QString::fromUtf8(utf8))
{
}

Variant Variant::null()
{
    Variant v;
    v.type_ = varNull;
    return v;
}
Variant Variant::fromSmallint(int16_t x)
{
    Variant v;
    v.type_ = varSmallint;
    v.s_.i = x;
    return v;
}
Variant Variant::fromShortInt(int8_t x)
{
    Variant v;
    v.type_ = varShortInt;
    v.s_.i = x;
    return v;
}
Variant Variant::fromByte(uint8_t x)
{
    Variant v;
    v.type_ = varByte;
    v.s_.i = x;
    return v;
}
Variant Variant::fromWord(uint16_t x)
{
    Variant v;
    v.type_ = varWord;
    v.s_.i = x;
    return v;
}
Variant Variant::fromLongWord(uint32_t x)
{
    Variant v;
    v.type_ = varLongWord;
    v.s_.i = x;
    return v;
}
Variant Variant::fromSingle(float x)
{
    Variant v;
    v.type_ = varSingle;
    v.s_.d = x;
    return v;
}
Variant Variant::fromDate(TDateTime x)
{
    Variant v;
    v.type_ = varDate;
    v.s_.d = x;
    return v;
}
Variant Variant::fromError(int32_t scode)
{
    Variant v;
    v.type_ = varError;
    v.s_.i = scode;
    return v;
}
Variant Variant::fromObject(std::shared_ptr<AutomationObject> obj)
{
    Variant v;
    v.type_ = varDispatch;
    v.ref_ = std::move(obj);
    return v;
}

Variant Variant::fromBytes(const QByteArray& bytes, int lowBound)
{
    auto data = std::make_shared<ArrayData>();
    data->elem = varByte;
    data->bounds = {{lowBound, int(int64_t(lowBound) + bytes.size() - 1)}};
    data->bytes = bytes;
    Variant v;
    v.type_ = VarType(varArray | varByte);
    v.ref_ = std::move(data);
    return v;
}

Variant Variant::createArray(VarType elemType, const std::vector<std::pair<int, int>>& bounds)
{
    if (bounds.empty())
        throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    int64_t count = 1;
    for (auto [lo, hi] : bounds) {
        // An empty dimension (high = low - 1) is allowed, as the platform allowed it.
        if (int64_t(hi) < int64_t(lo) - 1)
            throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
        count *= int64_t(hi) - lo + 1;
        if (count > kMaxArrayElements)
            throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    }
    auto data = std::make_shared<ArrayData>();
    data->elem = elemType;
    data->bounds = bounds;
    if (elemType == varByte)
        data->bytes = QByteArray(qsizetype(count), '\0');
    else
        data->items.assign(size_t(count), defaultElement(elemType));
    Variant v;
    v.type_ = VarType(varArray | elemType);
    v.ref_ = std::move(data);
    return v;
}

Variant Variant::arrayOf(std::initializer_list<Variant> values)
{
    return arrayOf(std::vector<Variant>(values));
}

Variant Variant::arrayOf(const std::vector<Variant>& values)
{
    auto data = std::make_shared<ArrayData>();
    data->elem = varVariant;
    data->bounds = {{0, int(values.size()) - 1}};
    data->items = values;
    Variant v;
    v.type_ = VarType(varArray | varVariant);
    v.ref_ = std::move(data);
    return v;
}

// ---------------------------------------------------------------------------------
bool Variant::isNumeric() const noexcept
{
    return isOrdinalType(type_) || isFloat();
}
bool Variant::isOrdinal() const noexcept
{
    return isOrdinalType(type_);
}
bool Variant::isFloat() const noexcept
{
    return type_ == varSingle || type_ == varDouble || type_ == varCurrency;
}

const Variant::ArrayData& Variant::arrayData() const
{
    if (!isArray())
        throw EVariantNotAnArrayError(QStringLiteral("Variant is not an array"));
    return *static_cast<const ArrayData*>(ref_.get());
}

// Copy on write: another holder of the same array keeps its own contents.
Variant::ArrayData& Variant::mutableArray()
{
    if (!isArray())
        throw EVariantNotAnArrayError(QStringLiteral("Variant is not an array"));
    if (ref_.use_count() > 1)
        ref_ = std::make_shared<ArrayData>(*static_cast<const ArrayData*>(ref_.get()));
    return *static_cast<ArrayData*>(ref_.get());
}

int Variant::dimCount() const noexcept
{
    if (!isArray())
        return 0;
    return int(static_cast<const ArrayData*>(ref_.get())->bounds.size());
}

int Variant::lowBound(int dim) const
{
    const ArrayData& a = arrayData();
    if (dim < 1 || dim > int(a.bounds.size()))
        throw EVariantBadIndexError(kBoundsError);
    return a.bounds[size_t(dim - 1)].first;
}

int Variant::highBound(int dim) const
{
    const ArrayData& a = arrayData();
    if (dim < 1 || dim > int(a.bounds.size()))
        throw EVariantBadIndexError(kBoundsError);
    return a.bounds[size_t(dim - 1)].second;
}

int Variant::elementCount() const noexcept
{
    if (!isArray())
        return 0;
    return int(static_cast<const ArrayData*>(ref_.get())->count());
}

Variant Variant::elementAt(const int* idx, size_t n) const
{
    const ArrayData& a = arrayData();
    const size_t off = a.offset(idx, n);
    if (a.elem == varByte)
        return fromByte(uint8_t(a.bytes.at(qsizetype(off))));
    return a.items[off];
}

Variant Variant::at(int i) const
{
    return elementAt(&i, 1);
}
Variant Variant::at(int i, int j) const
{
    const int idx[2] = {i, j};
    return elementAt(idx, 2);
}
Variant Variant::at(const std::vector<int>& indexes) const
{
    return elementAt(indexes.data(), indexes.size());
}

void Variant::setElement(const int* idx, size_t n, const Variant& v)
{
    const size_t off = arrayData().offset(idx, n);
    const VarType elem = arrayData().elem;
    // Convert before detaching, so that a failed conversion leaves the array alone.
    if (elem == varByte) {
        const Variant b = v.asType(varByte);
        mutableArray().bytes[qsizetype(off)] = char(uint8_t(b.s_.i));
    } else if (elem == varVariant) {
        Variant copy = v;  // v may be an element of this very array
        mutableArray().items[off] = std::move(copy);
    } else {
        Variant converted = v.asType(elem);
        mutableArray().items[off] = std::move(converted);
    }
}

void Variant::set(int i, const Variant& v)
{
    setElement(&i, 1, v);
}
void Variant::set(int i, int j, const Variant& v)
{
    const int idx[2] = {i, j};
    setElement(idx, 2, v);
}
void Variant::set(const std::vector<int>& indexes, const Variant& v)
{
    setElement(indexes.data(), indexes.size(), v);
}

void Variant::redim(int newHigh)
{
    auto bounds = arrayData().bounds;
    bounds.back().second = newHigh;
    if (int64_t(newHigh) < int64_t(bounds.back().first) - 1)
        throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    const size_t count = ArrayData::countOf(bounds);
    if (count > size_t(kMaxArrayElements))
        throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    ArrayData& a = mutableArray();
    a.bounds = bounds;
    // The last dimension varies slowest: the kept elements are a prefix.
    if (a.elem == varByte)
        a.bytes.resize(qsizetype(count), '\0');
    else
        a.items.resize(count, defaultElement(a.elem));
}

void Variant::reshape(const std::vector<std::pair<int, int>>& bounds)
{
    const ArrayData& old = arrayData();
    if (bounds.size() != old.bounds.size())
        throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    Variant fresh = createArray(old.elem, bounds);
    ArrayData& dst = *static_cast<ArrayData*>(fresh.ref_.get());
    const size_t rank = bounds.size();
    // Walk the indexes common to both shapes.
    std::vector<int> idx(rank);
    for (size_t k = 0; k < rank; ++k) {
        idx[k] = std::max(bounds[k].first, old.bounds[k].first);
        if (idx[k] > std::min(bounds[k].second, old.bounds[k].second)) {
            *this = std::move(fresh);
            return;
        }
    }
    for (;;) {
        const size_t from = old.offset(idx.data(), rank);
        const size_t to = dst.offset(idx.data(), rank);
        if (old.elem == varByte)
            dst.bytes[qsizetype(to)] = old.bytes.at(qsizetype(from));
        else
            dst.items[to] = old.items[from];
        size_t k = 0;
        for (; k < rank; ++k) {
            if (++idx[k] <= std::min(bounds[k].second, old.bounds[k].second))
                break;
            idx[k] = std::max(bounds[k].first, old.bounds[k].first);
        }
        if (k == rank)
            break;
    }
    *this = std::move(fresh);
}

std::vector<Variant> Variant::elements() const
{
    const ArrayData& a = arrayData();
    if (a.elem != varByte)
        return a.items;
    std::vector<Variant> out;
    out.reserve(size_t(a.bytes.size()));
    for (char c : a.bytes)
        out.push_back(fromByte(uint8_t(c)));
    return out;
}

// ---------------------------------------------------------------------------------
void Variant::castError(VarType to) const
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(type_), VarTypeAsText(to)),
                                VarTypeAsText(type_), VarTypeAsText(to));
}

void Variant::overflowError(VarType to) const
{
    throw EVariantOverflowError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(type_), VarTypeAsText(to)),
                                VarTypeAsText(type_), VarTypeAsText(to));
}

// The value as a double for the numeric conversions; `to` names the target in errors.
double Variant::numericValue(VarType to) const
{
    switch (type_) {
    case varEmpty: return 0;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return double(s_.i);
    case varUInt64: return double(s_.u);
    case varSingle:
    case varDouble:
    case varDate: return s_.d;
    case varCurrency: return Currency{s_.i}.toDouble();
    case varBoolean: return s_.b ? -1.0 : 0.0;
    case varOleStr: {
        if (auto d = TryStrToFloat(str_))
            return *d;
        bool b = false;
        if (textToBool(str_, b))
            return b ? -1.0 : 0.0;
        castError(to);
    }
    default: castError(to);
    }
}

int64_t Variant::toInt64() const
{
    switch (type_) {
    case varEmpty: return 0;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return s_.i;
    case varUInt64:
        if (s_.u > uint64_t(std::numeric_limits<int64_t>::max()))
            overflowError(varInt64);
        return int64_t(s_.u);
    case varBoolean: return s_.b ? -1 : 0;
    case varCurrency: {
        // Whole units, the remainder rounded half to even.
        int64_t q = s_.i / Currency::kScale, r = s_.i % Currency::kScale;
        const int64_t half = Currency::kScale / 2;
        if (r > half || (r == half && (q & 1)))
            ++q;
        else if (r < -half || (r == -half && (q & 1)))
            --q;
        return q;
    }
    case varOleStr:
        if (auto i = TryStrToInt64(str_))
            return *i;
        [[fallthrough]];
    default: {
        const double d = roundEven(numericValue(varInt64));
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            overflowError(varInt64);
        return int64_t(d);
    }
    }
}

int32_t Variant::toInt() const
{
    int64_t v;
    try {
        v = toInt64();
    } catch (const EVariantError&) {
        // Report the conversion with the type asked for.
        if (isNumeric() || type_ == varDate)
            overflowError(varInteger);
        castError(varInteger);
    }
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        overflowError(varInteger);
    return int32_t(v);
}

uint64_t Variant::toUInt64() const
{
    if (type_ == varUInt64)
        return s_.u;
    int64_t v;
    try {
        v = toInt64();
    } catch (const EVariantError&) {
        if (isNumeric() || type_ == varDate)
            overflowError(varUInt64);
        castError(varUInt64);
    }
    if (v < 0)
        overflowError(varUInt64);
    return uint64_t(v);
}

double Variant::toDouble() const
{
    return numericValue(varDouble);
}

Currency Variant::toCurrency() const
{
    switch (type_) {
    case varCurrency: return Currency{s_.i};
    case varEmpty: return Currency{0};
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varBoolean: {
        const int64_t v = toInt64();
        int64_t raw;
        if (__builtin_mul_overflow(v, Currency::kScale, &raw))
            overflowError(varCurrency);
        return Currency{raw};
    }
    case varOleStr:
        if (auto c = TryStrToCurr(str_))
            return *c;
        [[fallthrough]];
    default: {
        const double d = numericValue(varCurrency);
        try {
            return Currency::fromDouble(d);
        } catch (const EVariantError&) {
            overflowError(varCurrency);
        }
    }
    }
}

TDateTime Variant::toDate() const
{
    switch (type_) {
    case varDate: return s_.d;
    case varOleStr: {
        if (auto d = TryStrToDateTime(str_))
            return *d;
        // Dates that came from SQL texts or files in ISO form.
        for (const char* fmt :
             {"yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(str_.trimmed(), QLatin1String(fmt));
            if (dt.isValid())
                return QDateTimeToDateTime(dt);
        }
        castError(varDate);
    }
    default: {
        const double d = numericValue(varDate);
        if (!std::isfinite(d))
            overflowError(varDate);
        return d;
    }
    }
}

QString Variant::toString() const
{
    switch (type_) {
    case varEmpty: return QString();
    case varOleStr: return str_;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return QString::number(s_.i);
    case varUInt64: return QString::number(s_.u);
    case varSingle: return FloatToStrF(s_.d, ffGeneral, 7, 0);
    case varDouble: return FloatToStr(s_.d);
    case varCurrency: return CurrToStr(Currency{s_.i});
    case varDate: try { return DateTimeToStr(s_.d);
        } catch (const EConvertError&) {
            castError(varOleStr);  // not a day of the calendar
        }
    case varBoolean: return s_.b ? QStringLiteral("True") : QStringLiteral("False");
    default: castError(varOleStr);
    }
}

bool Variant::toBool() const
{
    switch (type_) {
    case varEmpty: return false;
    case varBoolean: return s_.b;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64: return s_.u != 0;
    case varSingle:
    case varDouble:
    case varDate: return s_.d != 0;
    case varCurrency: return s_.i != 0;
    case varOleStr: {
        bool b = false;
        if (textToBool(str_, b))
            return b;
        if (auto d = TryStrToFloat(str_))
            return *d != 0;
        castError(varBoolean);
    }
    default: castError(varBoolean);
    }
}

std::shared_ptr<AutomationObject> Variant::toObject() const
{
    if (type_ == varEmpty)
        return nullptr;
    if (!isObject())
        castError(varDispatch);
    return std::static_pointer_cast<AutomationObject>(ref_);
}

QByteArray Variant::toBytes() const
{
    if (type_ == varEmpty)
        return QByteArray();
    if (!isByteArray())
        castError(VarType(varArray | varByte));
    return arrayData().bytes;
}

int32_t Variant::errorCode() const
{
    if (type_ != varError)
        castError(varError);
    return int32_t(s_.i);
}

Variant Variant::asType(VarType t) const
{
    if (t == type_ || t == varVariant)
        return *this;
    auto ranged = [this, t](int64_t lo, int64_t hi) {
        int64_t v;
        try {
            v = toInt64();
        } catch (const EVariantError&) {
            if (isNumeric() || type_ == varDate)
                overflowError(t);
            castError(t);
        }
        if (v < lo || v > hi)
            overflowError(t);
        Variant r;
        r.type_ = t;
        r.s_.i = v;
        return r;
    };
    switch (t) {
    case varEmpty: return Variant();
    case varNull: return null();
    case varSmallint: return ranged(INT16_MIN, INT16_MAX);
    case varInteger: return ranged(INT32_MIN, INT32_MAX);
    case varShortInt: return ranged(INT8_MIN, INT8_MAX);
    case varByte: return ranged(0, UINT8_MAX);
    case varWord: return ranged(0, UINT16_MAX);
    case varLongWord: return ranged(0, UINT32_MAX);
    case varInt64: return Variant(int64_t(toInt64()));
    case varUInt64: return Variant(uint64_t(toUInt64()));
    case varSingle: {
        const double d = toDouble();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            overflowError(t);
        return fromSingle(float(d));
    }
    case varDouble: return Variant(toDouble());
    case varCurrency: return Variant(toCurrency());
    case varDate: return fromDate(toDate());
    case varOleStr: return Variant(toString());
    case varBoolean: return Variant(toBool());
    case varDispatch:
    case varUnknown: {
        Variant r = fromObject(toObject());
        r.type_ = t;
        return r;
    }
    default: castError(t);
    }
}

// ---------------------------------------------------------------------------------
bool operator==(const Variant& a, const Variant& b)
{
    if (a.isArray() || b.isArray()) {
        if (a.type_ != b.type_)
            return false;
        const auto& x = a.arrayData();
        const auto& y = b.arrayData();
        if (&x == &y)
            return true;
        if (x.bounds != y.bounds)
            return false;
        return x.elem == varByte ? x.bytes == y.bytes : x.items == y.items;
    }
    auto numericKind = [](VarType t) {
        return isOrdinalType(t) || t == varSingle || t == varDouble || t == varCurrency || t == varDate;
    };
    if (numericKind(a.type_) && numericKind(b.type_)) {
        const bool ordA = isOrdinalType(a.type_), ordB = isOrdinalType(b.type_);
        if (ordA && ordB) {
            const bool negA = a.type_ != varUInt64 && a.s_.i < 0;
            const bool negB = b.type_ != varUInt64 && b.s_.i < 0;
            return negA == negB && a.s_.u == b.s_.u;
        }
        if (a.type_ == varCurrency && b.type_ == varCurrency)
            return a.s_.i == b.s_.i;
        return a.numericValue(varDouble) == b.numericValue(varDouble);
    }
    if (a.type_ != b.type_)
        return false;
    switch (a.type_) {
    case varEmpty:
    case varNull: return true;
    case varOleStr: return a.str_ == b.str_;
    case varBoolean: return a.s_.b == b.s_.b;
    case varError: return a.s_.i == b.s_.i;
    case varDispatch:
    case varUnknown: return a.ref_ == b.ref_;
    default: return false;
    }
}

QString Variant::debugText() const
{
    const QString name = VarTypeAsText(type_);
    if (isArray()) {
        const auto& a = arrayData();
        QStringList dims;
        for (auto [lo, hi] : a.bounds)
            dims << QStringLiteral("%1..%2").arg(lo).arg(hi);
        QStringList items;
        if (a.elem == varByte) {
            items << QString::fromLatin1(a.bytes.left(32).toHex(' '));
        } else {
            for (size_t i = 0; i < a.items.size() && i < 16; ++i)
                items << a.items[i].debugText();
        }
        return QStringLiteral("%1[%2] {%3}").arg(name, dims.join(QLatin1Char(',')), items.join(QStringLiteral(", ")));
    }
    switch (type_) {
    case varEmpty:
    case varNull: return name;
    case varOleStr: return QStringLiteral("%1 \"%2\"").arg(name, str_);
    case varDispatch:
    case varUnknown:
        return ref_ ? QStringLiteral("%1 %2").arg(name, toObject()->className()) : QStringLiteral("%1 nil").arg(name);
    case varError: return QStringLiteral("%1 %2").arg(name).arg(s_.i);
    case varSingle:
    case varDouble:
    case varDate: return QStringLiteral("%1 %2").arg(name, QString::number(s_.d, 'g', 17));
    case varCurrency: return QStringLiteral("%1 %2").arg(name, CurrToStr(Currency{s_.i}, sqlFormatSettings()));
    default: return QStringLiteral("%1 %2").arg(name, toString());
    }
}

QString VarTypeAsText(VarType t)
{
    QString name;
    switch (VarType(t & varTypeMask)) {
    case varEmpty: name = QStringLiteral("Empty"); break;
    case varNull: name = QStringLiteral("Null"); break;
    case varSmallint: name = QStringLiteral("Smallint"); break;
    case varInteger: name = QStringLiteral("Integer"); break;
    case varSingle: name = QStringLiteral("Single"); break;
    case varDouble: name = QStringLiteral("Double"); break;
    case varCurrency: name = QStringLiteral("Currency"); break;
    case varDate: name = QStringLiteral("Date"); break;
    case varOleStr: name = QStringLiteral("OleStr"); break;
    case varDispatch: name = QStringLiteral("Dispatch"); break;
    case varError: name = QStringLiteral("Error"); break;
    case varBoolean: name = QStringLiteral("Boolean"); break;
    case varVariant: name = QStringLiteral("Variant"); break;
    case varUnknown: name = QStringLiteral("Unknown"); break;
    case varShortInt: name = QStringLiteral("ShortInt"); break;
    case varByte: name = QStringLiteral("Byte"); break;
    case varWord: name = QStringLiteral("Word"); break;
    case varLongWord: name = QStringLiteral("LongWord"); break;
    case varInt64: name = QStringLiteral("Int64"); break;
    case varUInt64: name = QStringLiteral("UInt64"); break;
    default: name = QStringLiteral("$%1").arg(int(t & varTypeMask), 4, 16, QLatin1Char('0')).toUpper(); break;
    }
    if (t & varArray)
        name = QStringLiteral("Array ") + name;
    return name;
}

QString VarToStr(const Variant& v)
{
    return v.isNull() ? QString() : v.toString();
}
