// SQL building helpers, structure-id arrays, version keys, text checks and material
// totals.
#include "core/sql/sql_utils.h"
#include "platform/db/query.h"
#include "platform/regional.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionKeyToHex, FirstThirteenBytesInUpperCaseHex)
{
    const QByteArray key = QByteArray::fromHex("0102030405060708090a0b0c0dff");
    EXPECT_EQ(VersionKeyToHex(Variant::fromBytes(key)), "0102030405060708090A0B0C0D");
    EXPECT_EQ(VersionKeyToHex(Variant::fromBytes(QByteArray::fromHex("00ab"))), "00AB");
    EXPECT_EQ(VersionKeyToHex(Variant::arrayOf({Variant(255), Variant(16)})), "FF10");
    EXPECT_EQ(VersionKeyToHex(Variant("0102")), "");
    EXPECT_EQ(VersionKeyToHex(Variant::null()), "");
}

TEST(GetDelimitedToken, PiecesFollowedByTheDelimiter)
{
    const struct {
        const char* s;
        int n;
        const char* token;
    } cases[] = {
        {"SELECT A FROM T", 1, "SELECT"},
        {"  A   B  ", 1, "A"},
        {"A B C", 2, "B"},
        {"A B C", 3, ""},
        {"ABC", 1, ""},
        {"", 1, ""},
        {"A B", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDelimitedToken(c.s, " ", c.n), QString::fromLatin1(c.token)) << c.s << " " << c.n;
}

TEST(TextChecks, FloatIntegerAndDateTexts)
{
    FormatSettings saved = regionalSettings();
    regionalSettings().decimalSeparator = u',';
    const std::pair<const char*, bool> floats[] = {
        {"", false}, {"1", true}, {"-1,5", true}, {"1,5,5", false}, {"1.5", false}, {"1-", false}, {",", true},
    };
    for (const auto& [s, ok] : floats)
        EXPECT_EQ(IsFloatStr(s), ok) << s;
    EXPECT_TRUE(IsIntegerStr("-12"));
    EXPECT_FALSE(IsIntegerStr("1-2"));
    regionalSettings().shortDateFormat = QStringLiteral("dd.mm.yyyy");
    regionalSettings().dateSeparator = u'.';
    EXPECT_TRUE(IsDateTimeStr("05.03.2024"));
    EXPECT_FALSE(IsDateTimeStr("31.02.2024"));
    EXPECT_FALSE(IsDateTimeStr("вчера"));
    regionalSettings() = saved;
}

TEST(ListHelpers, UniqueTextsLineBreaksAndArrays)
{
    QStringList l{"Мост"};
    AddUniqueText(l, "МОСТ");
    AddUniqueText(l, "Труба");
    EXPECT_EQ(l, (QStringList{"Мост", "Труба"}));
    EXPECT_EQ(RemoveLineBreaks("a\r\nb\nc\r"), "abc");
    EXPECT_TRUE(IsFloatInArray(2.5, {1.0, 2.5}));
    EXPECT_FALSE(IsFloatInArray(3.0, {1.0, 2.5}));
    EXPECT_TRUE(VarArraysEqual(Variant::fromBytes("abc"), Variant::fromBytes("abc")));
    EXPECT_FALSE(VarArraysEqual(Variant::fromBytes("abc"), Variant::fromBytes("abd")));
    EXPECT_FALSE(VarArraysEqual(Variant::fromBytes("abc"), Variant::fromBytes("ab")));
    EXPECT_FALSE(VarArraysEqual(Variant("abc"), Variant("abc")));
    EXPECT_TRUE(
        VarArraysEqual(Variant::arrayOf({Variant(1), Variant("x")}), Variant::arrayOf({Variant(1), Variant("x")})));
}

TEST(PutIntegerGrowing, GrowsByFiftyBeyondTheEnd)
{
    Variant a = Variant::createArray(varInteger, {{1, 10}});
    PutIntegerGrowing(5, 55, a);
    EXPECT_EQ(a.highBound(), 10);
    PutIntegerGrowing(11, 7, a);
    EXPECT_EQ(a.highBound(), 61);
    EXPECT_EQ(a.at(11).toInt(), 7);
    EXPECT_EQ(a.at(5).toInt(), 55);
}

TEST(TQueryRecord, FinishRemovesTrailingCommasAndTheLastConjunction)
{
    TQueryRecord r(true);
    EXPECT_EQ(r.Select, QStringList{"SELECT DISTINCT"});
    r.Select << " A.X,"
             << " B.Y,";
    r.From << " IPI0.I_ZUVO A,";
    r.Where << " A.I = B.I AND";
    r.OrderBy << " 1,";
    TQueryRecord::AddUnique(r.From, " ipi0.i_zuvo a,");
    EXPECT_EQ(r.From.size(), 2);
    r.Finish();
    EXPECT_EQ(r.Select.last(), " B.Y");
    EXPECT_EQ(r.From.last(), " IPI0.I_ZUVO A");
    EXPECT_EQ(r.Where.last(), " A.I = B.I ");
    EXPECT_EQ(r.OrderBy.last(), " 1");

    TQueryRecord empty;
    empty.Finish();
    EXPECT_EQ(empty.Select, QStringList{"SELECT"});
    EXPECT_EQ(empty.Where, QStringList{"WHERE"});
    EXPECT_EQ(empty.GroupBy, QStringList{"GROUP BY"});
    EXPECT_EQ(empty.Having, QStringList{"HAVING"});
}

TEST(TQueryFieldInfo, AddKeepsTheListsInStep)
{
    TQueryFieldInfo f;
    f.Add("first", "second", "third");
    EXPECT_EQ(f.List1, QStringList{"first"});
    EXPECT_EQ(f.List2, QStringList{"third"});
    EXPECT_EQ(f.List3, QStringList{"second"});
    f.Clear();
    f.Add("a", "b", "c");
    EXPECT_EQ(f.List3, QStringList{"b"});
}

TEST(TMaterialTotals, SumsByKeyIgnoringCaseAndWritesItsText)
{
    TMaterialTotals t;
    t.AddAmount("цемент\tт", 1.5);
    t.AddAmount("  Цемент\tТ ", 2.25);
    t.AddAmount("арматура\tт", 0.126);
    t.AddAmount("   ", 100);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.MaterialName(0), "арматура");
    EXPECT_EQ(t.MaterialUnit(0), "т");
    EXPECT_DOUBLE_EQ(t.MaterialAmount(1), 3.75);
    FormatSettings saved = regionalSettings();
    regionalSettings().decimalSeparator = u',';
    EXPECT_EQ(t.AsText(), "арматура - 0,13т, цемент - 3,75т");
    regionalSettings() = saved;

    TMaterialTotals plan;
    plan.AddAmount("цемент\tт", 1);
    t.AddTo(plan);
    EXPECT_EQ(plan.Count(), 2);
    EXPECT_DOUBLE_EQ(plan.MaterialAmount(1), 4.75);
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.AsText(), "");
}

TEST(TMaterialTotals, UnitIsCutAtAHundredCharacters)
{
    TMaterialTotals t;
    t.AddAmount("щебень\t" + QString(150, u'x'), 1);
    EXPECT_EQ(t.MaterialUnit(0).size(), 100);
    EXPECT_EQ(t.MaterialName(0), "щебень");
}

TEST(LocalHost, NameAndAddress)
{
    EXPECT_FALSE(GetLocalHostName().isEmpty());
    QString ip;
    try {
        ip = GetLocalIpAddress();
    } catch (const Exception&) {
        GTEST_SKIP() << "the host name does not resolve here";
    }
    const QStringList parts = ip.split('.');
    ASSERT_EQ(parts.size(), 4) << ip.toStdString();
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        EXPECT_TRUE(ok && v >= 0 && v <= 255) << ip.toStdString();
    }
}

class StructureArrayTest : public ::testing::TestWithParam<DbEngine> { };

TEST_P(StructureArrayTest, RowsOfIdAndVersionKey)
{
    testenv::TestDatabase db(GetParam());
    db.connection.execute("CREATE TABLE IPI0.T_SEL (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA, "
                          "M CLOB, N INTEGER)");
    const QByteArray k1(13, '\x01'), k2 = QByteArray::fromHex("00112233445566778899aabbcc");
    db.connection.execute("INSERT INTO IPI0.T_SEL (I_ZUVO, H_I_ZUVO, N) VALUES (?, ?, 1), (?, ?, 2)",
                          {Variant(100001), Variant::fromBytes(k1), Variant(100002), Variant::fromBytes(k2)});
    Query q(db.connection);
    q.setSql("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.T_SEL ORDER BY N");
    EXPECT_TRUE(DataSetToStructureArray(q).isEmpty()) << "closed";
    q.open();
    q.next();
    const Variant a = DataSetToStructureArray(q);
    ASSERT_EQ(a.dimCount(), 2);
    EXPECT_EQ(a.lowBound(1), 1);
    EXPECT_EQ(a.highBound(1), 2);
    EXPECT_EQ(a.lowBound(2), 1);
    EXPECT_EQ(a.highBound(2), 2);
    EXPECT_EQ(a.at(1, 1).toInt(), 100001);
    EXPECT_EQ(a.at(1, 2).toBytes(), k1);
    EXPECT_EQ(a.at(2, 1).toInt(), 100002);
    EXPECT_EQ(a.at(2, 2).toBytes(), k2);
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_FALSE(HasBlobField(q));

    Query noKey(db.connection);
    noKey.setSql("SELECT I_ZUVO, M FROM IPI0.T_SEL");
    noKey.open();
    EXPECT_TRUE(DataSetToStructureArray(noKey).isEmpty());
    EXPECT_TRUE(HasBlobField(noKey));
    noKey.close();
    EXPECT_FALSE(HasBlobField(noKey));
}

INSTANTIATE_TEST_SUITE_P(Engines, StructureArrayTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
