// The texts of the works synchronisation's ITEM and the choice of the works it keeps.
#include "platform/datetime.h"
#include "remote/vexa_sync.h"

#include <gtest/gtest.h>

#include <tuple>

// Entries are compared whole: 1 and 125 are not found in "12;15", nor 12 in "112;15". A semicolon
// or a line feed separates entries, and an extra one at either end changes nothing. A carriage
// return is no separator, so 12 is not found in "12\r\n15".
TEST(VexaSync, EnterpriseListsKeepOnlyTheirEnterprises)
{
    struct Case {
        const char* list;
        int pred;
        bool kept;
    } cases[] = {
        {"12;15", 12, true},  {"12;15", 15, true},     {"12;15", 1, false},    {"12;15", 125, false},
        {"12\n15", 15, true}, {"12\r\n15", 12, false}, {"12\n15\n", 15, true}, {"", 12, false},
        {";12;", 12, true},   {"112;15", 12, false},   {"12", 12, true},       {"-3;4", -3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PredIdInList(c.pred, QString::fromUtf8(c.list)), c.kept) << c.list << " " << c.pred;
}

TEST(VexaSync, ItemTexts)
{
    // ZuvoId × 1000 + WorkId in 32-bit signed arithmetic that wraps on overflow: the
    // numbers the works system holds for the works it registered.
    const std::tuple<int32_t, int32_t, const char*> jobs[] = {
        {1234567, 12, "1234567012"},
        {9600001, 5, "1010066413"},
        {2200001, 7, "-2094966289"},
        {2147483, 647, "2147483647"},
        {2147483, 648, "-2147483648"},
        {2147483647, 0, "-1000"},
        {-1, 5, "-995"},
        {4294967, 296, "0"},
        {-2147483647 - 1, 0, "0"},
    };
    // For 9600001 and 5 the sum is 9600001005; less twice 4294967296 it is 1010066413. Signed
    // overflow is undefined in C++, so the wrap has to come from unsigned or wider arithmetic.
    for (const auto& [zuvo, work, text] : jobs)
        EXPECT_EQ(VexaJobId(zuvo, work), QString::fromLatin1(text)) << zuvo << " " << work;
    // The whole part has at least two digits, the fraction at most six after rounding, and a whole
    // number gets no point. Large values must not turn to exponent form.
    const std::pair<double, const char*> volumes[] = {{5.5, "05.5"},       {12, "12"},       {0.25, "00.25"},
                                                      {0, "00"},           {123.4, "123.4"}, {1.1234567, "01.123457"},
                                                      {1234567, "1234567"}};
    for (const auto& [v, text] : volumes)
        EXPECT_EQ(VexaVolumeText(v), QString::fromLatin1(text)) << v;
    EXPECT_EQ(VexaPlaceText(123, 4, 56), QStringLiteral("0123ПК04+056"));
    // The metre is rounded to a whole number and not carried into the next picket: 99.6 gives +100
    // of picket 10.
    EXPECT_EQ(VexaPlaceText(7, 10, 99.6), QStringLiteral("0007ПК10+100"));
    EXPECT_EQ(VexaOperationCode(topAppend), "I");
    EXPECT_EQ(VexaOperationCode(topUpdate), "U");
    EXPECT_EQ(VexaOperationCode(topDelete), "D");
    EXPECT_EQ(VexaOperationCode(3), "");
    EXPECT_EQ(VexaOperationName(topDelete), "topDelete");
    // Day and month differ here, so swapping them would show.
    EXPECT_EQ(VexaDateText(EncodeDate(2027, 5, 4)), "04.05.2027");
}

TEST(VexaSync, AWorkIsAnArrayOfTenValues)
{
    // The position alone tells what a value is, so the bounds must be 0 to 9 and the order must
    // stay as set here.
    Variant a = Variant::createArray(varVariant, {{0, 9}});
    a.set(0, Variant(QStringLiteral("Трещина")));
    a.set(1, Variant(1234567));
    a.set(2, Variant::fromBytes(QByteArray(13, '\x01')));
    a.set(3, Variant(12));
    a.set(4, Variant::fromDate(EncodeDate(2027, 5, 4)));
    a.set(5, Variant(3105));
    a.set(6, Variant(5.5));
    a.set(7, Variant(2));
    a.set(8, Variant(QStringLiteral("W-12")));
    a.set(9, Variant(4401));
    const TVEXAWork w = VexaWorkFromArray(a);
    EXPECT_EQ(w.DefectName, QStringLiteral("Трещина"));
    EXPECT_EQ(w.ZuvoId, 1234567);
    EXPECT_EQ(w.ZuvoHid.toBytes(), QByteArray(13, '\x01'));
    EXPECT_EQ(w.WorkId, 12);
    EXPECT_EQ(w.DateScheduled, EncodeDate(2027, 5, 4));
    EXPECT_EQ(w.WorkCode, 3105);
    EXPECT_EQ(w.WorkVolume, 5.5);
    EXPECT_EQ(w.WorkOperation, topDelete);
    EXPECT_EQ(w.WorkIdString, "W-12");
    EXPECT_EQ(w.PredId, 4401);

    Variant big = a;
    // 5000000000 does not fit 32 bits; cut down silently it would become 705032704, the number of
    // another structure, so the conversion must throw.
    big.set(1, Variant(static_cast<long long>(5000000000LL)));
    EXPECT_THROW(VexaWorkFromArray(big), Exception);
    EXPECT_THROW(VexaWorkFromArray(Variant::createArray(varVariant, {{0, 8}})), Exception);
    // Ten values are not enough: the lower bound must be 0 as well.
    EXPECT_THROW(VexaWorkFromArray(Variant::createArray(varVariant, {{1, 10}})), Exception);
    EXPECT_THROW(VexaWorkFromArray(Variant(5)), Exception);
}
