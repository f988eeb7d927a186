#pragma once
// Variant: the one value type of the server's interface and of its database layer,
// modelled on the automation variant. It keeps Empty (unassigned) and Null apart,
// carries integers of every automation width, floating-point numbers, currency,
// dates, wide text, Booleans, byte arrays, arrays of any rank with their own lower
// bounds, and references to automation objects.
//
// Copying is cheap: scalars live inline, texts are implicitly shared, arrays are
// shared and copied only when one of the holders changes its copy (value semantics,
// as assigning an automation array copied it).
#include "platform/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// Variant failures. Catch EVariantError for all of them; the subclasses carry the
// platform's class names into error reports.
ZUVO_DECLARE_EXCEPTION(EVariantError, Exception)
// A value that does not convert to the type asked for: the platform's text with the
// names of both types, which the system's words for a client are made of.
class EVariantConversionError : public EVariantError {
public:
    EVariantConversionError(QString message, QString fromType, QString toType)
        : EVariantError(std::move(message)), from_(std::move(fromType)), to_(std::move(toType))
    {
    }
    const QString& fromType() const noexcept { return from_; }
    const QString& toType() const noexcept { return to_; }

private:
    QString from_, to_;
};
ZUVO_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantConversionError)  // "Could not convert variant ..."
ZUVO_DECLARE_EXCEPTION(EVariantOverflowError, EVariantConversionError)  // "Overflow while converting ..."
ZUVO_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)            // index out of bounds
ZUVO_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError)          // array operation on a non-array
ZUVO_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)         // impossible bounds
ZUVO_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError)          // element type not allowed

enum VarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
};

// Days since 30.12.1899; the time of day is the fraction. Before that day the integer
// part is negative and the fraction still counts forward from midnight.
using TDateTime = double;

// A fixed-point amount: the value times 10000.
struct Currency {
    int64_t raw = 0;

    static constexpr int64_t kScale = 10000;
    // Rounds to four decimals, half to even as the platform did; raises EVariantError
    // when the value does not fit.
    static Currency fromDouble(double value);
    static constexpr Currency fromRaw(int64_t raw) { return Currency{raw}; }
    double toDouble() const { return double(raw) / double(kScale); }
    friend bool operator==(Currency a, Currency b) { return a.raw == b.raw; }
    friend auto operator<=>(Currency a, Currency b) { return a.raw <=> b.raw; }
};

// Base of the objects a Variant can reference (the automation object model).
class AutomationObject {
public:
    virtual ~AutomationObject();
    virtual QString className() const;
};

class Variant {
public:
    Variant() noexcept = default;  // Empty
    Variant(bool v) noexcept;
    Variant(int v) noexcept;
    Variant(long v) noexcept;
    Variant(long long v) noexcept;
    Variant(unsigned v) noexcept;
    Variant(unsigned long v) noexcept;
    Variant(unsigned long long v) noexcept;
    Variant(double v) noexcept;
    Variant(Currency v) noexcept;
    Variant(const QString& v);
    Variant(QString&& v) noexcept;
    Variant(const char* utf8);
    Variant(std::nullptr_t) = delete;  // say Variant::null() or Variant()

    static Variant null();
    static Variant fromSmallint(int16_t v);
    static Variant fromShortInt(int8_t v);
    static Variant fromByte(uint8_t v);
    static Variant fromWord(uint16_t v);
    static Variant fromLongWord(uint32_t v);
    static Variant fromSingle(float v);
    static Variant fromDate(TDateTime v);
    static Variant fromError(int32_t scode);
    static Variant fromObject(std::shared_ptr<AutomationObject> obj);
    // A one-dimensional array of varByte with the given lower bound.
    static Variant fromBytes(const QByteArray& bytes, int lowBound = 0);
    // VarArrayCreate: bounds are (low, high) pairs per dimension; elements start as
    // Empty (varVariant), zero, False or "" according to elemType.
    static Variant createArray(VarType elemType, const std::vector<std::pair<int, int>>& bounds);
    // VarArrayOf: a 0-based one-dimensional varVariant array of the given values.
    static Variant arrayOf(std::initializer_list<Variant> values);
    static Variant arrayOf(const std::vector<Variant>& values);

    // The full type code, varArray flag included.
    VarType vtype() const noexcept { return type_; }
    // The element type of an array, the type itself otherwise.
    VarType baseType() const noexcept { return VarType(type_ & varTypeMask); }
    bool isEmpty() const noexcept { return type_ == varEmpty; }
    bool isNull() const noexcept { return type_ == varNull; }
    // Empty or Null.
    bool isClear() const noexcept { return type_ == varEmpty || type_ == varNull; }
    bool isArray() const noexcept { return (type_ & varArray) != 0; }
    bool isNumeric() const noexcept;  // integers of every width, single, double, currency
    bool isOrdinal() const noexcept;  // integers of every width
    bool isFloat() const noexcept;    // single, double, currency
    bool isString() const noexcept { return type_ == varOleStr; }
    bool isObject() const noexcept { return type_ == varDispatch || type_ == varUnknown; }
    bool isByteArray() const noexcept { return type_ == (varArray | varByte); }

    // Arrays. Dimensions count from 1. Indexes outside the bounds, a wrong number of
    // indexes, or use on a value that is not an array raise EVariantError.
    int dimCount() const noexcept;
    int lowBound(int dim = 1) const;
    int highBound(int dim = 1) const;
    int elementCount() const noexcept;  // all dimensions together; 0 for a non-array
    Variant at(int i) const;
    Variant at(int i, int j) const;
    Variant at(const std::vector<int>& indexes) const;
    // Stores v converted to the array's element type (varVariant keeps v as it is).
    void set(int i, const Variant& v);
    void set(int i, int j, const Variant& v);
    void set(const std::vector<int>& indexes, const Variant& v);
    // VarArrayRedim: new high bound of the last dimension; elements kept where their
    // indexes survive, new ones start as createArray makes them.
    void redim(int newHigh);
    // General re-dimensioning keeping every element whose indexes stay within the new
    // bounds (the rank may not change).
    void reshape(const std::vector<std::pair<int, int>>& bounds);
    // The array's elements in storage order (first dimension fastest). Byte arrays
    // answer their bytes as varByte values.
    std::vector<Variant> elements() const;

    // Conversions, as the platform's variant conversions behaved. Empty converts to 0,
    // "", False and day 0; Null and values that cannot convert raise EVariantError.
    int32_t toInt() const;
    int64_t toInt64() const;
    uint64_t toUInt64() const;  // negative values raise EVariantError
    double toDouble() const;
    Currency toCurrency() const;
    TDateTime toDate() const;
    QString toString() const;  // regional settings for numbers and dates
    bool toBool() const;
    std::shared_ptr<AutomationObject> toObject() const;  // Empty gives nullptr
    // A byte array's bytes (any rank, storage order); Empty gives no bytes.
    QByteArray toBytes() const;
    int32_t errorCode() const;  // varError only
    // VarAsType: the value converted to another scalar type (varOleStr, varInteger, ...).
    Variant asType(VarType t) const;

    // Equality: numbers of any width compare by value, texts exactly, arrays element by
    // element with their bounds, objects by identity; Empty equals only Empty and Null
    // only Null. No text-to-number conversion takes place.
    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

    // A short description for logs and test failures: "Integer 5", "OleStr \"x\"", ...
    QString debugText() const;

    struct ArrayData;

private:
    union Scalar {
        int64_t i;
        uint64_t u;
        double d;
        bool b;
    };
    VarType type_ = varEmpty;
    Scalar s_{0};
    QString str_;                // varOleStr
    std::shared_ptr<void> ref_;  // ArrayData of an array, AutomationObject of an object

    const ArrayData& arrayData() const;
    ArrayData& mutableArray();
    Variant elementAt(const int* idx, size_t n) const;
    void setElement(const int* idx, size_t n, const Variant& v);
    [[noreturn]] void castError(VarType to) const;
    [[noreturn]] void overflowError(VarType to) const;
    double numericValue(VarType to) const;
};

// The platform's name of a type code ("Integer", "OleStr", "Array Byte", ...).
QString VarTypeAsText(VarType t);

// Free helpers in the platform's shape.
inline bool VarIsNull(const Variant& v)
{
    return v.isNull();
}
inline bool VarIsEmpty(const Variant& v)
{
    return v.isEmpty();
}
inline bool VarIsClear(const Variant& v)
{
    return v.isClear();
}
inline bool VarIsArray(const Variant& v)
{
    return v.isArray();
}
inline VarType VarTypeOf(const Variant& v)
{
    return v.vtype();
}
inline int VarArrayDimCount(const Variant& v)
{
    return v.dimCount();
}
inline int VarArrayLowBound(const Variant& v, int dim)
{
    return v.lowBound(dim);
}
inline int VarArrayHighBound(const Variant& v, int dim)
{
    return v.highBound(dim);
}
inline Variant VarArrayOf(std::initializer_list<Variant> values)
{
    return Variant::arrayOf(values);
}
inline Variant VarArrayCreate(const std::vector<std::pair<int, int>>& bounds, VarType elemType)
{
    return Variant::createArray(elemType, bounds);
}
inline void VarArrayRedim(Variant& v, int newHigh)
{
    v.redim(newHigh);
}
// VarToStr: Null gives "" instead of raising.
QString VarToStr(const Variant& v);
