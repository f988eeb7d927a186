// Variant: kinds, conversions as the automation variant made them, arrays with their
// own bounds, and value semantics of shared arrays.
#include "platform/regional.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Restores the process-wide regional record after a test that changes it.
struct RegionalGuard {
    // The copy is taken when the guard is constructed, so the guard has to be declared before a
    // test's first change to the record. Its destructor also runs when the test returns early or
    // an exception leaves it, so later tests find the former separators again.
    FormatSettings saved = regionalSettings();
    ~RegionalGuard() { regionalSettings() = saved; }
};

// A minimal object to put into a Variant. It carries no data, so the tests can tell two of them
// apart only by their pointers.
class Thing : public AutomationObject {
public:
    QString className() const override { return QStringLiteral("TThing"); }
};

// With the constructors the C++ type of the argument picks the kind. The named functions are for
// kinds that share a C++ representation with another one, as a date does with a double.
TEST(Variant, KindsKeepTheirTypeCodes)
{
    struct Case {
        Variant v;
        VarType type;
    };
    // int64_t and long long may be different C++ types of the same width, so both are tried. A
    // string literal is tried too, because a pointer converts to bool by itself and could end up
    // as varBoolean. The array codes need the cast, since or-ing two enumerators gives an integer.
    const Case cases[] = {
        {Variant(), varEmpty},
        {Variant::null(), varNull},
        {Variant(true), varBoolean},
        {Variant(5), varInteger},
        {Variant(int64_t(5)), varInt64},
        {Variant(5LL), varInt64},
        {Variant(5u), varLongWord},
        {Variant(uint64_t(5)), varUInt64},
        {Variant(2.5), varDouble},
        {Variant(Currency{25000}), varCurrency},
        {Variant(QStringLiteral("x")), varOleStr},
        {Variant("текст"), varOleStr},
        {Variant::fromSmallint(-3), varSmallint},
        {Variant::fromShortInt(-3), varShortInt},
        {Variant::fromByte(200), varByte},
        {Variant::fromWord(60000), varWord},
        {Variant::fromLongWord(4000000000u), varLongWord},
        {Variant::fromSingle(1.5f), varSingle},
        {Variant::fromDate(45000.5), varDate},
        {Variant::fromError(-2147352572), varError},
        {Variant::fromObject(std::make_shared<Thing>()), varDispatch},
        {Variant::fromBytes("abc"), VarType(varArray | varByte)},
        {Variant::arrayOf({1, "a"}), VarType(varArray | varVariant)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.vtype(), c.type) << c.v.debugText().toStdString();
}

TEST(Variant, EmptyAndNullStayApart)
{
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_FALSE(Variant().isNull());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_FALSE(Variant::null().isEmpty());
    EXPECT_NE(Variant(), Variant::null());
    // Null equals Null here, unlike in SQL, so == can be used to look for it.
    EXPECT_EQ(Variant::null(), Variant::null());
    // Empty converts to the zero of every kind; Null converts to nothing.
    EXPECT_EQ(Variant().toInt(), 0);
    EXPECT_EQ(Variant().toString(), QString());
    EXPECT_FALSE(Variant().toBool());
    EXPECT_EQ(Variant().toDouble(), 0.0);
    EXPECT_THROW(Variant::null().toInt(), EVariantError);
    EXPECT_THROW(Variant::null().toString(), EVariantError);
    // VarToStr is the lenient way to text: it gives an empty string for the same Null that
    // toString() refuses.
    EXPECT_EQ(VarToStr(Variant::null()), QString());
}

TEST(Variant, FailedConversionNamesBothTypes)
{
    // FAIL() records the failure and returns from the test without throwing an EVariantError, so
    // the handler below cannot swallow a conversion that wrongly succeeds.
    try {
        Variant::null().toInt();
        FAIL();
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    }
    try {
        Variant("abc").toDouble();
        FAIL();
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not convert variant of type (OleStr) into type (Double)"));
    }
    // EXPECT_THROW is also satisfied by a derived class, so the checks for EVariantError elsewhere
    // do not tell these errors apart. Here the narrower classes are pinned: unreadable text, an
    // index past the end (the array has only index 0) and indexing something that is not an array.
    EXPECT_THROW(Variant("abc").toInt(), EVariantTypeCastError);
    EXPECT_THROW(Variant::arrayOf({1}).at(1), EVariantBadIndexError);
    EXPECT_THROW(Variant(1).at(0), EVariantNotAnArrayError);
    // 1e10 is a readable number but lies above 2147483647, so the error is an overflow and not a
    // type cast error. The class name and the message are both part of what is checked.
    try {
        Variant(1e10).toInt();
        FAIL();
    } catch (const EVariantOverflowError& e) {
        EXPECT_STREQ(e.className(), "EVariantOverflowError");
        EXPECT_EQ(e.message(),
                  QStringLiteral("Overflow while converting variant of type (Double) into type (Integer)"));
    }
}

TEST(Variant, ToIntRoundsHalfToEvenAndParsesText)
{
    struct Case {
        Variant v;
        int expected;
    };
    // Text goes through the same rounding as numbers: "2,5" gives 2 and "3,5" gives 4. Currency
    // holds ten-thousandths, so raw 25000 is 2.5 and gives 2, while raw -25001 is -2.5001, just
    // past the half, and gives -3. True is -1, both as a Boolean and as the word.
    const Case cases[] = {
        {Variant(2.5), 2},
        {Variant(3.5), 4},
        {Variant(-2.5), -2},
        {Variant(2.6), 3},
        {Variant(true), -1},
        {Variant(false), 0},
        {Variant("42"), 42},
        {Variant(" -7"), -7},
        {Variant("$1F"), 31},
        {Variant("2,5"), 2},
        {Variant("3,5"), 4},
        {Variant("True"), -1},
        {Variant(Currency{25000}), 2},
        {Variant(Currency{35000}), 4},
        {Variant(Currency{-25001}), -3},
        {Variant::fromDate(45000.75), 45001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.toInt(), c.expected) << c.v.debugText().toStdString();
    EXPECT_THROW(Variant("2.5").toInt(), EVariantError);  // "." is not the decimal separator here
    // 2^40 does not fit 32 bits and must be refused, not cut to its low bits, which are all zero.
    // The same value passes toInt64() below.
    EXPECT_THROW(Variant(int64_t(1) << 40).toInt(), EVariantError);
    EXPECT_THROW(Variant(std::nan("")).toInt(), EVariantError);
    EXPECT_THROW(Variant::fromBytes("x").toInt(), EVariantError);
    EXPECT_EQ(Variant(int64_t(1) << 40).toInt64(), int64_t(1) << 40);
    // The largest unsigned value is 2^64-1. Reinterpreted as signed it would be -1, so toInt64()
    // has to check the range before it converts.
    EXPECT_THROW(Variant(std::numeric_limits<uint64_t>::max()).toInt64(), EVariantError);
    EXPECT_EQ(Variant(std::numeric_limits<uint64_t>::max()).toUInt64(), std::numeric_limits<uint64_t>::max());
}

TEST(Variant, TextUsesTheRegionalDecimalSeparator)
{
    // The guard comes before the change of separator below. The record is shared by the whole
    // process, and other tests here count on the comma that the first three checks use.
    RegionalGuard guard;
    EXPECT_EQ(Variant(2.5).toString(), QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(Variant("2,5").toDouble(), 2.5);
    EXPECT_THROW(Variant("2.5").toDouble(), EVariantError);
    regionalSettings().decimalSeparator = QLatin1Char('.');
    EXPECT_EQ(Variant(2.5).toString(), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(Variant("2.5").toDouble(), 2.5);
}

TEST(Variant, ToStringOfEachKind)
{
    struct Case {
        Variant v;
        const char* expected;
    };
    // 0.1 + 0.2 is slightly more than 0.3 as a double, and 0.1f widened to double is slightly more
    // than 0.1; neither tail may show in the text. Currency drops trailing zeros, so raw 123450 is
    // "12,345" and not "12,3450". A date whose fraction is zero is written without a time.
    const Case cases[] = {
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(-12), "-12"},
        {Variant(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {Variant(0.1 + 0.2), "0,3"},
        {Variant::fromSingle(0.1f), "0,1"},
        {Variant(Currency{123450}), "12,345"},
        {Variant::fromDate(45366.5), "15.03.2024 12:00:00"},
        {Variant::fromDate(45366), "15.03.2024"},
        {Variant("как есть"), "как есть"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.toString(), QString::fromUtf8(c.expected)) << c.v.debugText().toStdString();
    EXPECT_THROW(Variant::arrayOf({1}).toString(), EVariantError);
    EXPECT_THROW(Variant::fromObject(std::make_shared<Thing>()).toString(), EVariantError);
    // Neither NaN nor a day count of 1e12 has a calendar date to write, so both are errors rather
    // than some placeholder text.
    EXPECT_THROW(Variant::fromDate(std::nan("")).toString(), EVariantError);
    EXPECT_THROW(Variant::fromDate(1e12).toString(), EVariantError);
}

TEST(Variant, ToBoolAndToDate)
{
    // Words are read without regard to case or surrounding spaces, and digits count as numbers.
    // 0.5 is true because it is not zero; rounding it to an integer first would give 0 and make it
    // false.
    EXPECT_TRUE(Variant("true").toBool());
    EXPECT_FALSE(Variant(" False ").toBool());
    EXPECT_TRUE(Variant("1").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_TRUE(Variant(0.5).toBool());
    EXPECT_THROW(Variant("да").toBool(), EVariantError);
    // A date is a count of days with the time as the fraction: noon adds 0.5 and six o'clock 0.25.
    // Text is accepted in the regional form and in the ISO form.
    EXPECT_DOUBLE_EQ(Variant("15.03.2024").toDate(), 45366);
    EXPECT_DOUBLE_EQ(Variant("15.03.2024 12:00").toDate(), 45366.5);
    EXPECT_DOUBLE_EQ(Variant("2024-03-15").toDate(), 45366);
    EXPECT_DOUBLE_EQ(Variant("2024-03-15T06:00:00").toDate(), 45366.25);
    // A day the month does not have is refused, not carried over into March.
    EXPECT_THROW(Variant("31.02.2024").toDate(), EVariantError);
    EXPECT_DOUBLE_EQ(Variant(45366).toDate(), 45366);
}

TEST(Variant, CurrencyIsExactToFourDecimals)
{
    // The raw value is the amount times 10000, so -2.5 is stored as -25000.
    EXPECT_EQ(Currency::fromDouble(1.23455).raw, 12346);  // nearest; the binary value lies above the half
    EXPECT_EQ(Currency::fromDouble(0.00015).raw, 1);      // the binary value lies below the half
    EXPECT_EQ(Currency::fromDouble(-2.5).raw, -25000);
    // Exact halves of the fourth decimal go to the even neighbour.
    const struct {
        double value;
        int64_t raw;
    } halves[] = {{0.00025, 2}, {0.00035, 4}, {-0.00025, -2}, {-0.00005, 0}, {100000000000.00005, 1000000000000000}};
    // Scaled by 10000 the cases read 2.5 to 2, 3.5 to 4, -2.5 to -2 and -0.5 to 0. The last one
    // has a scaled value of 1000000000000000.5 and goes down to the even neighbour, which shows
    // that the rule also holds for large amounts.
    for (const auto& h : halves)
        EXPECT_EQ(Currency::fromDouble(h.value).raw, h.raw) << h.value;
    EXPECT_EQ(Variant(12).toCurrency().raw, 120000);
    EXPECT_EQ(Variant("12,3456").toCurrency().raw, 123456);
    // 1e20 times 10000 is 1e24, far above the 64-bit limit of about 9.2e18. The largest int64_t
    // fits as an integer but not once it is multiplied by 10000, so the scaling itself has to be
    // checked.
    EXPECT_THROW(Currency::fromDouble(1e20), EVariantError);
    EXPECT_THROW(Variant(std::numeric_limits<int64_t>::max()).toCurrency(), EVariantError);
}

TEST(Variant, AsTypeChecksTheTargetRange)
{
    // A byte holds 0 to 255, a word has no negative values and a smallint ends at 32767. Values
    // outside are refused instead of being wrapped to the target's width.
    EXPECT_EQ(Variant(200).asType(varByte).vtype(), varByte);
    EXPECT_THROW(Variant(300).asType(varByte), EVariantError);
    EXPECT_THROW(Variant(-1).asType(varWord), EVariantError);
    EXPECT_THROW(Variant(40000).asType(varSmallint), EVariantError);
    EXPECT_EQ(Variant("17").asType(varSmallint), Variant::fromSmallint(17));
    EXPECT_EQ(Variant(5).asType(varOleStr), Variant("5"));
    EXPECT_EQ(Variant(2.5).asType(varCurrency).toCurrency().raw, 25000);
    // Null as a target takes any value here and drops it: 1 becomes Null without an error,
    // although the conversion the other way throws.
    EXPECT_EQ(Variant(1).asType(varNull), Variant::null());
}

TEST(Variant, EqualityComparesNumbersByValue)
{
    // Different numeric kinds are compared by value, so == alone does not show that two variants
    // have the same kind; a test that cares has to compare vtype() as well.
    EXPECT_EQ(Variant(1), Variant(1.0));
    EXPECT_EQ(Variant(1), Variant(int64_t(1)));
    EXPECT_EQ(Variant::fromByte(7), Variant::fromSmallint(7));
    EXPECT_EQ(Variant(Currency{15000}), Variant(1.5));
    // Both sides have the same 64 bits, so a comparison that only cast one to the other's type
    // would call them equal.
    EXPECT_NE(Variant(-1), Variant(std::numeric_limits<uint64_t>::max()));
    // Equality does not convert between families: text, Empty and Boolean differ from the number
    // they would convert to, even though true converts to -1.
    EXPECT_NE(Variant(1), Variant("1"));
    EXPECT_NE(Variant(0), Variant());
    EXPECT_NE(Variant(true), Variant(-1));
    EXPECT_EQ(Variant("a"), Variant("a"));
    EXPECT_NE(Variant("a"), Variant("A"));
    // Objects are equal when they are the same object. Two Things with the same class name are
    // still different.
    auto t = std::make_shared<Thing>();
    EXPECT_EQ(Variant::fromObject(t), Variant::fromObject(t));
    EXPECT_NE(Variant::fromObject(t), Variant::fromObject(std::make_shared<Thing>()));
}

TEST(Variant, TwoDimensionalArrayFromOne)
{
    // The structure-id array: rows from 1, columns 1 and 2.
    Variant a = Variant::createArray(varVariant, {{1, 3}, {1, 2}});
    // Dimensions are numbered from 1, and each pair given to createArray is a low and a high
    // bound, both included. {1, 3} therefore makes three rows.
    EXPECT_EQ(a.dimCount(), 2);
    EXPECT_EQ(a.lowBound(1), 1);
    EXPECT_EQ(a.highBound(1), 3);
    EXPECT_EQ(a.lowBound(2), 1);
    EXPECT_EQ(a.highBound(2), 2);
    EXPECT_TRUE(a.at(2, 1).isEmpty());
    for (int r = 1; r <= 3; ++r) {
        a.set(r, 1, r * 10);
        // The 13 bytes are filled with the row number, so a mix-up of rows or columns in the
        // storage would show up in the checks below.
        a.set(r, 2, Variant::fromBytes(QByteArray(13, char(r))));
    }
    EXPECT_EQ(a.at(2, 1).toInt(), 20);
    EXPECT_EQ(a.at(3, 2).toBytes(), QByteArray(13, char(3)));
    EXPECT_THROW(a.at(0, 1), EVariantError);
    EXPECT_THROW(a.at(4, 1), EVariantError);
    EXPECT_THROW(a.at(1, 3), EVariantError);
    EXPECT_THROW(a.at(1), EVariantError);  // wrong number of indexes
    EXPECT_THROW(a.lowBound(3), EVariantError);
    // Indexing a plain value is an error, while asking for its number of dimensions is allowed and
    // gives 0.
    EXPECT_THROW(Variant(5).at(0), EVariantError);
    EXPECT_EQ(Variant(5).dimCount(), 0);
}

TEST(Variant, TypedArraysConvertWhatIsStored)
{
    // The elements of a typed array start as the zero of their own kind, not as Empty. A stored
    // value takes the element kind by the usual conversions: "12" becomes 12, and 2.5 is rounded
    // to the even 2.
    Variant a = Variant::createArray(varInteger, {{0, 2}});
    EXPECT_EQ(a.at(0).vtype(), varInteger);
    a.set(1, "12");
    a.set(2, 2.5);
    EXPECT_EQ(a.at(1).vtype(), varInteger);
    EXPECT_EQ(a.at(1).toInt(), 12);
    EXPECT_EQ(a.at(2).toInt(), 2);
    // The conversion has to succeed before the element is touched; otherwise the old value would
    // be lost on the way to the error.
    EXPECT_THROW(a.set(0, "abc"), EVariantError);
    EXPECT_EQ(a.at(0).toInt(), 0);  // a failed store leaves the element alone
    Variant s = Variant::createArray(varOleStr, {{1, 1}});
    EXPECT_EQ(s.at(1), Variant(QString()));
    // Null is no element kind. Bounds of 5 to 3 are refused, but a high bound exactly one below
    // the low one, such as 0 to -1, is the way to write an empty dimension.
    EXPECT_THROW(Variant::createArray(varNull, {{0, 1}}), EVariantError);
    EXPECT_THROW(Variant::createArray(varVariant, {{5, 3}}), EVariantError);
    EXPECT_EQ(Variant::createArray(varVariant, {{0, -1}}).elementCount(), 0);
}

TEST(Variant, ByteArraysAreCompactAndKeepTheirBound)
{
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    const QByteArray raw("\x00\x01\xff", 3);
    // The second argument is the lower bound, so three bytes have the indexes 1 to 3. The last of
    // them, 0xFF, must read as 255 and not as a negative char.
    Variant b = Variant::fromBytes(raw, 1);
    EXPECT_TRUE(b.isByteArray());
    EXPECT_EQ(b.lowBound(), 1);
    EXPECT_EQ(b.highBound(), 3);
    EXPECT_EQ(b.at(3), Variant::fromByte(255));
    b.set(1, 65);
    EXPECT_EQ(b.toBytes(), QByteArray("A\x01\xff", 3));
    EXPECT_THROW(b.set(2, 256), EVariantError);
    Variant created = Variant::createArray(varByte, {{0, 3}});
    EXPECT_EQ(created.toBytes(), QByteArray(4, '\0'));
    // Empty gives no bytes, but text and an array of variants are refused, even when the elements
    // would fit into bytes.
    EXPECT_EQ(Variant().toBytes(), QByteArray());
    EXPECT_THROW(Variant("abc").toBytes(), EVariantError);
    EXPECT_THROW(Variant::arrayOf({1, 2}).toBytes(), EVariantError);
    EXPECT_EQ(Variant::fromBytes(QByteArray()).elementCount(), 0);
    EXPECT_EQ(Variant::fromBytes(QByteArray()).highBound(), -1);
}

TEST(Variant, RedimKeepsElementsOfTheLastDimension)
{
    // Column 0..3, rows 0..m: rows are added by re-dimensioning the last dimension.
    Variant a = Variant::createArray(varVariant, {{0, 3}, {0, 0}});
    a.set(0, 0, "root");
    a.set(3, 0, 7);
    // The argument is the new high bound, not a count: redim(2) turns rows 0..0 into rows 0..2.
    // New rows start Empty, and the elements of the old ones keep their indexes.
    a.redim(2);
    EXPECT_EQ(a.highBound(2), 2);
    EXPECT_EQ(a.at(0, 0), Variant("root"));
    EXPECT_EQ(a.at(3, 0), Variant(7));
    EXPECT_TRUE(a.at(0, 2).isEmpty());
    a.set(1, 2, "leaf");
    // Shrinking drops the rows above the new bound, "leaf" with them, and leaves row 0 as it was.
    a.redim(1);
    EXPECT_THROW(a.at(1, 2), EVariantError);
    EXPECT_EQ(a.at(3, 0), Variant(7));

    // Byte arrays follow the same rule: redim(4) gives the indexes 0 to 4, which is five bytes
    // with the new ones zero, and redim(0) leaves one byte.
    Variant b = Variant::fromBytes("abc");
    b.redim(4);
    EXPECT_EQ(b.toBytes(), QByteArray("abc\0\0", 5));
    b.redim(0);
    EXPECT_EQ(b.toBytes(), QByteArray("a"));
}

TEST(Variant, ReshapeKeepsCommonElements)
{
    Variant a = Variant::createArray(varVariant, {{1, 2}, {1, 2}});
    a.set(1, 1, 11);
    a.set(2, 1, 21);
    a.set(1, 2, 12);
    a.set(2, 2, 22);
    a.reshape({{1, 3}, {2, 2}});  // one row more, the first column dropped
    // Elements are matched by index and not by position in storage: 12 was in the second column
    // and is still at (1, 2), though that column is now the only one.
    EXPECT_EQ(a.at(1, 2), Variant(12));
    EXPECT_EQ(a.at(2, 2), Variant(22));
    EXPECT_TRUE(a.at(3, 2).isEmpty());
    EXPECT_THROW(a.at(1, 1), EVariantError);
    // The bounds may change but not the number of dimensions.
    EXPECT_THROW(a.reshape({{1, 2}}), EVariantError);
}

TEST(Variant, CopiesOfAnArrayAreIndependent)
{
    Variant a = Variant::arrayOf({1, 2, 3});
    Variant b = a;
    // The copy may share storage with the original until one of them is written, so set() has to
    // separate them first. The byte array below is checked on its own.
    b.set(0, "changed");
    EXPECT_EQ(a.at(0), Variant(1));
    EXPECT_EQ(b.at(0), Variant("changed"));
    Variant bytes = Variant::fromBytes("xyz");
    Variant copy = bytes;
    copy.set(0, 'a');
    EXPECT_EQ(bytes.toBytes(), QByteArray("xyz"));
    EXPECT_EQ(copy.toBytes(), QByteArray("ayz"));
    // Storing an array into itself stores its former contents.
    Variant self = Variant::arrayOf({1, 2});
    self.set(0, self);
    // The element holds the two old values and not the array that now contains it, so no cycle
    // arises.
    EXPECT_EQ(self.at(0), Variant::arrayOf({1, 2}));
    EXPECT_EQ(self.at(1), Variant(2));
    // Nested arrays are values too.
    Variant outer = Variant::arrayOf({a});
    // The outer array took the value a had when it was built, so this later change must not reach
    // it.
    a.set(1, 99);
    EXPECT_EQ(outer.at(0).at(1), Variant(2));
}

TEST(Variant, ArrayEqualityIncludesBoundsAndType)
{
    EXPECT_EQ(Variant::arrayOf({1, "a"}), Variant::arrayOf({1, "a"}));
    EXPECT_NE(Variant::arrayOf({1, "a"}), Variant::arrayOf({1, "b"}));
    // The same bytes under another lower bound are a different array, because an index would reach
    // a different element.
    EXPECT_NE(Variant::fromBytes("ab", 0), Variant::fromBytes("ab", 1));
    EXPECT_EQ(Variant::fromBytes("ab"), Variant::fromBytes("ab"));
    // Both arrays hold two integer zeros within the same bounds, so the element type is the only
    // difference left to make them unequal.
    Variant ints = Variant::createArray(varInteger, {{0, 1}});
    Variant vars = Variant::createArray(varVariant, {{0, 1}});
    vars.set(0, 0);
    vars.set(1, 0);
    EXPECT_NE(ints, vars);
}

TEST(Variant, ObjectsAreSharedReferences)
{
    auto t = std::make_shared<Thing>();
    Variant v = Variant::fromObject(t);
    EXPECT_TRUE(v.isObject());
    // The same pointer comes back, not a copy of the object. Empty counts as a nil reference,
    // while a number is refused.
    EXPECT_EQ(v.toObject(), t);
    EXPECT_EQ(v.toObject()->className(), QStringLiteral("TThing"));
    EXPECT_EQ(Variant().toObject(), nullptr);
    EXPECT_THROW(Variant(5).toObject(), EVariantError);
    // Elements of an object array start as nil references and can be read before anything is
    // stored.
    Variant arr = Variant::createArray(varDispatch, {{0, 0}});
    EXPECT_EQ(arr.at(0).toObject(), nullptr);
    arr.set(0, v);
    EXPECT_EQ(arr.at(0).toObject(), t);
}

TEST(Variant, TypeNamesAsThePlatformWroteThem)
{
    EXPECT_EQ(VarTypeAsText(varOleStr), QStringLiteral("OleStr"));
    // An array's name is the word Array followed by the name of its element type.
    EXPECT_EQ(VarTypeAsText(VarType(varArray | varByte)), QStringLiteral("Array Byte"));
    EXPECT_EQ(VarTypeAsText(varUInt64), QStringLiteral("UInt64"));
}

}  // namespace
