// The parameter setter by variant type and the pair arrays of client parameter lists.
#include "core/sql/params.h"
#include "core/sql/query_prep.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

namespace {

struct TypeCase {
    uint16_t vt;
    FieldType type;
    bool dbDate;
};

// The order of the tests decides, because the type codes share bits. The array flag comes first,
// then the string bit 8, then the masks 7, 5 and 3. varDate is 7 and holds both 5 and 3, so it has
// to be caught before float and integer; varBoolean is 11, which holds 8 and 3, and so becomes a
// string. varSmallint is 2, fits no mask and stays unknown.
TEST(ParamTypeForVariantType, TestsTheTypeWordBitByBitInOrder)
{
    const TypeCase cases[] = {
        {varArray | varByte, ftBytes, false},      // version keys
        {varArray | varLongWord, ftBytes, false},  // mask 0x11 complete
        {varArray | varUInt64, ftBytes, false},
        {varArray | varVariant, ftBlob, false},
        {varArray | varInteger, ftBlob, false},
        {0x100, ftString, false},  // 8-bit string variant
        {varOleStr, ftString, false},
        {varBoolean, ftString, false},
        {varError, ftString, false},
        {varDispatch, ftString, false},
        {varUnknown, ftString, false},
        {14, ftString, false},  // decimal
        {varDate, ftDateTime, true},
        {varDouble, ftFloat, false},
        {varUInt64, ftFloat, false},  // 0x15 holds mask 0x05
        {varInteger, ftInteger, false},
        {varLongWord, ftInteger, false},
        {varEmpty, ftUnknown, false},
        {varNull, ftUnknown, false},
        {varSmallint, ftUnknown, false},
        {varSingle, ftUnknown, false},
        {varCurrency, ftUnknown, false},
        {varByte, ftUnknown, false},
        {varWord, ftUnknown, false},
        {varShortInt, ftUnknown, false},
        {varInt64, ftUnknown, false},
    };
    for (const TypeCase& c : cases) {
        const ParamTypeChoice got = ParamTypeForVariantType(c.vt);
        EXPECT_EQ(got.type, c.type) << "vt=" << std::hex << c.vt;
        EXPECT_EQ(got.dbDate, c.dbDate) << "vt=" << std::hex << c.vt;
    }
}

class ParamsTest : public ::testing::Test {
protected:
    Connection connection;  // parameters are parsed without opening it
};

// Names match without regard to case, and a name used twice in the text makes two parameters.
// Setting just the first would leave the DATE_KD condition without a value.
TEST_F(ParamsTest, SetsEveryOccurrenceOfTheName)
{
    Query q(connection);
    q.setSql("SELECT * FROM IPI0.I_ZUVO WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :curr_date AND I_ZUVO = :I_ZUVO");
    SetParamByName(q.params(), "Curr_Date", Variant(7));
    ASSERT_EQ(q.params().count(), 3);
    for (int i : {0, 1}) {
        EXPECT_EQ(q.param(i).dataType(), ftInteger);
        EXPECT_EQ(q.param(i).value(), Variant(7));
    }
    EXPECT_TRUE(q.param(2).value().isClear());
}

// The type comes from the table tested above, while the value itself is mostly kept as given.
TEST_F(ParamsTest, ChoosesTheTypeFromTheValue)
{
    Query q(connection);
    q.setSql("SELECT :K, :B, :D, :F, :S FROM T");
    const QByteArray key("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D", 13);
    SetParamByName(q.params(), "K", Variant::fromBytes(key));
    SetParamByName(q.params(), "B", Variant(true));
    SetParamByName(q.params(), "D", Variant::fromDate(EncodeDateTime(2024, 3, 5, 14, 30, 0, 0)));
    SetParamByName(q.params(), "F", Variant(2.5));
    SetParamByName(q.params(), "S", Variant(QStringLiteral("текст")));

    EXPECT_EQ(q.paramByName("K").dataType(), ftBytes);
    EXPECT_EQ(q.paramByName("K").value().toBytes(), key);
    // A boolean is typed as a string, but its value stays a boolean and is not turned into text.
    EXPECT_EQ(q.paramByName("B").dataType(), ftString);
    EXPECT_EQ(q.paramByName("B").value(), Variant(true));
    // A date travels as the database's date type: the time of day does not.
    EXPECT_EQ(q.paramByName("D").dataType(), ftDateTime);
    EXPECT_DOUBLE_EQ(q.paramByName("D").value().toDate(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(q.paramByName("F").dataType(), ftFloat);
    EXPECT_EQ(q.paramByName("S").dataType(), ftString);
}

// A clear value carries no type to choose from, so the one set earlier is kept and the old value
// is replaced. The 5 and the "x" must not survive.
TEST_F(ParamsTest, EmptyOrNullKeepsTheTypeAndSetsTheValue)
{
    Query q(connection);
    q.setSql("SELECT :A, :B FROM T");
    q.param(0).setDataType(ftInteger);
    q.param(0).setValue(Variant(5));
    q.param(1).setDataType(ftString);
    q.param(1).setValue(Variant("x"));
    SetParamByName(q.params(), "A", Variant::null());
    SetParamByName(q.params(), "B", Variant());
    EXPECT_EQ(q.param(0).dataType(), ftInteger);
    EXPECT_TRUE(q.param(0).value().isNull());
    EXPECT_EQ(q.param(1).dataType(), ftString);
    EXPECT_TRUE(q.param(1).value().isClear());
}

// Lets a caller set a common parameter without first checking whether the text uses it.
TEST_F(ParamsTest, UnknownNameChangesNothing)
{
    Query q(connection);
    q.setSql("SELECT :A FROM T");
    EXPECT_NO_THROW(SetParamByName(q.params(), "B", Variant(1)));
    EXPECT_EQ(q.param(0).dataType(), ftUnknown);
    EXPECT_TRUE(q.param(0).value().isClear());
}

TEST_F(ParamsTest, SetAdoParamFromVariantReachesQueries)
{
    Query q(connection);
    q.setSql("SELECT :A FROM T");
    SetAdoParamFromVariant(q, "a", Variant(3));
    EXPECT_EQ(q.param(0).value(), Variant(3));
    EXPECT_EQ(q.param(0).dataType(), ftInteger);
}

// The array is flat: type, value, type, value, matched to the parameters by position and not by
// name. Its length divided by two, rounded down, gives the pairs, so {3, 1, 3} is one pair and the
// last 3 is dropped. Parameters beyond the last pair end up with no type and no value.
TEST_F(ParamsTest, PairArraysFillParametersInOrder)
{
    struct Case {
        const char* name;
        Variant pairs;
        std::vector<Variant> expected;  // values of the three parameters
        std::vector<FieldType> types;
    };
    // Stands after a null pair in its case, to show that the null uses up the first position and
    // does not shift the key into it.
    const QByteArray key(13, '\x07');
    const std::vector<Case> cases = {
        {"two pairs",
         Variant::arrayOf({Variant(int(ftInteger)), Variant(5), Variant(int(ftString)), Variant("x")}),
         {Variant(5), Variant("x"), Variant()},
         {ftInteger, ftString, ftUnknown}},
        {"more pairs than parameters stop at the last",
         Variant::arrayOf(
             {Variant(3), Variant(1), Variant(3), Variant(2), Variant(3), Variant(3), Variant(3), Variant(4)}),
         {Variant(1), Variant(2), Variant(3)},
         {ftInteger, ftInteger, ftInteger}},
        {"odd length ignores the last element",
         Variant::arrayOf({Variant(3), Variant(1), Variant(3)}),
         {Variant(1), Variant(), Variant()},
         {ftInteger, ftUnknown, ftUnknown}},
        {"null value leaves the value unset",
         Variant::arrayOf({Variant(int(ftBytes)), Variant::null(), Variant(int(ftBytes)), Variant::fromBytes(key)}),
         {Variant(), Variant::fromBytes(key), Variant()},
         {ftBytes, ftBytes, ftUnknown}},
        {"not an array applies nothing",
         Variant(5),
         {Variant(), Variant(), Variant()},
         {ftUnknown, ftUnknown, ftUnknown}},
    };
    for (const Case& c : cases) {
        SqlContext context(EncodeDate(2020, 6, 1));
        Query q(connection);
        q.setName("QueryPairs");
        // Attached before the text is set and the pairs are applied, because the last check of the
        // loop needs a hook that has lived through both.
        AttachQueryHook(q, context);
        q.setSql("SELECT * FROM T WHERE A = :A AND B = :B AND C = :C");
        // Whatever an earlier use left in the parameters is gone.
        q.param(2).setDataType(ftFloat);
        q.param(2).setValue(Variant(9.5));
        SetQueryParams(q, c.pairs);
        // ASSERT and not EXPECT, since the loop below indexes three parameters.
        ASSERT_EQ(q.params().count(), 3) << c.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(q.param(i).dataType(), c.types[size_t(i)]) << c.name << " #" << i;
            EXPECT_EQ(q.param(i).value(), c.expected[size_t(i)]) << c.name << " #" << i;
        }
        // The query keeps the hook it was made with.
        q.callBeforeOpen();
        EXPECT_EQ(context.lastSqlInfo(), LastSqlInfoText(q)) << c.name;
    }
}

// The two errors come from different steps. "abc" cannot be read as a type number at all, while
// 999 is a number but not a field type.
TEST_F(ParamsTest, PairArrayErrors)
{
    Query q(connection);
    q.setSql("SELECT :A FROM T");
    EXPECT_THROW(SetQueryParams(q, Variant::arrayOf({Variant("abc"), Variant(1)})), EVariantError);
    EXPECT_THROW(SetQueryParams(q, Variant::arrayOf({Variant(999), Variant(1)})), EDatabaseError);
}

}  // namespace
