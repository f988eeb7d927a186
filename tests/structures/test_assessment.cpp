// The condition assessment: the scores of the tallies by both methods (cases worked by
// hand from the rules, on the class limits too), and the defect rows of a structure at
// a date with their grades, parts of big bridges and tunnels, on both engines.
#include "structure_db.h"
#include "structures/assessment.h"

#include "core/data/db_helpers.h"
#include "platform/datetime.h"

#include <algorithm>
#include <initializer_list>

namespace {

using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

// Defects of the given categories, all of the bridge proper, without other grades.
AssessmentTallies categories(std::initializer_list<std::pair<int, int>> runs)
{
    // Each defect is tallied singly, as the rows of a structure would be; a category with a count
    // of zero adds nothing.
    AssessmentTallies t;
    for (const auto& [category, times] : runs)
        for (int i = 0; i < times; ++i)
            TallyDefect(t, DefectGrades{.category = category});
    return t;
}

// One worked case: the method and defects go in, and k, q and def3 are the expected Ks, Qs and
// number of serious defects.
struct ConditionCase {
    const char* what;
    int method;
    std::initializer_list<std::pair<int, int>> defects;  // (category, how many)
    double k;
    int q;
    // Counts category 3 and above: one defect of 4 and one of 5 give 2.
    int def3;
};

// By the 2003 method the worst category sets the base, 4.5, 3.5 or 2.5, and each further defect
// takes off 0.05, 0.2 or 0.4 by its own category. By the 1991 method the figures are 4, 3 or 2,
// less 0.02 for each defect of category 1 and 0.1 for each of category 2, the first one included.
// A score exactly on a limit between classes 4, 3 and 2 belongs to the lower class.
TEST(AssessmentScores, ConditionScoreAndClassFollowTheMethodsRules)
{
    const ConditionCase cases[] = {
        {"2003, no defect", 2003, {}, 5.0, 5, 0},
        {"2003, one of category 1", 2003, {{1, 1}}, 4.5, 5, 0},
        {"2003, two of category 1", 2003, {{1, 2}}, 4.45, 4, 0},
        {"2003, one of category 2", 2003, {{2, 1}}, 3.5, 3, 0},
        {"2003, one of category 3", 2003, {{3, 1}}, 2.5, 2, 1},
        {"2003, two of category 3", 2003, {{3, 2}}, 2.1, 2, 2},
        {"2003, 21 of category 1 lie on the limit 3.5", 2003, {{1, 21}}, 3.5, 3, 0},
        {"2003, 20 of category 1 lie above it", 2003, {{1, 20}}, 3.55, 4, 0},
        {"2003, 41 of category 1 lie on the limit 2.5", 2003, {{1, 41}}, 2.5, 2, 0},
        {"2003, six of category 2 lie on the limit 2.5", 2003, {{2, 6}}, 2.5, 2, 0},
        {"2003, categories 4 and 5 count as 3", 2003, {{4, 1}, {5, 1}}, 2.1, 2, 2},
        {"2003, categories 0 and -1 count nowhere", 2003, {{0, 3}, {-1, 2}, {1, 1}}, 4.5, 5, 0},
        {"2003, mixed", 2003, {{1, 3}, {2, 2}, {3, 1}}, 2.5 - (0.15 + 0.4), 2, 1},
        {"1991, no defect", 1991, {}, 5.0, 5, 0},
        {"1991, one of category 1", 1991, {{1, 1}}, 3.98, 4, 0},
        {"1991, one of category 3 and two of 1", 1991, {{3, 1}, {1, 2}}, 1.96, 2, 1},
        {"1991, 26 of category 1 lie on the limit 3.48", 1991, {{1, 26}}, 3.48, 3, 0},
        {"1991, 25 of category 1 lie above it", 1991, {{1, 25}}, 3.5, 4, 0},
        {"1991, five of 2 and one of 1 lie on the limit 2.48", 1991, {{2, 5}, {1, 1}}, 2.48, 2, 0},
        {"1991, 76 of category 1 lie on the limit 2.48", 1991, {{1, 76}}, 2.48, 2, 0},
        {"1991, 75 of category 1 lie above it", 1991, {{1, 75}}, 2.5, 3, 0},
        {"1991, category 3 is deducted nothing", 1991, {{3, 3}}, 2.0, 2, 3},
        {"1991, one of category 2", 1991, {{2, 1}}, 2.9, 3, 0},
        {"another method keeps 5.0 and 5", 1, {{3, 2}}, 5.0, 5, 2},
    };
    for (const ConditionCase& c : cases) {
        const AssessmentResults r = ComputeScores(c.method, categories(c.defects));
        // The comparison allows for rounding in the last digits, since expected values such as 2.5
        // - (0.15 + 0.4) are themselves computed in floating point.
        EXPECT_DOUBLE_EQ(r.Ks, c.k) << c.what;
        EXPECT_EQ(r.Qs, c.q) << c.what;
        EXPECT_EQ(r.def3, c.def3) << c.what;
        // All of them are of the bridge proper.
        EXPECT_EQ(r.Km, r.Ks) << c.what;
        // The scores ending in m cover the bridge proper and those ending in s cover all defects,
        // so here the two sets must agree.
        EXPECT_EQ(r.Qm, r.Qs) << c.what;
        EXPECT_EQ(r.def3m, r.def3) << c.what;
    }
}

// The stored double on a limit is the limit itself: the class does not flip.
TEST(AssessmentScores, ScoresOnTheLimitsAreTheLimitsExactly)
{
    // Exact equality is intended, without the tolerance used above. 4 - 26 × 0.02 must give the
    // same double as the literal 3.48, because a result one rounding step higher would be class 4
    // instead of 3.
    EXPECT_EQ(ComputeScores(1991, categories({{1, 26}})).Ks, 3.48);
    EXPECT_EQ(ComputeScores(1991, categories({{1, 76}})).Ks, 2.48);
    EXPECT_EQ(ComputeScores(2003, categories({{1, 21}})).Ks, 3.5);
    EXPECT_EQ(ComputeScores(2003, categories({{1, 41}})).Ks, 2.5);
}

// The three defects give different grades on purpose, and the second lies outside the bridge
// proper, so a mix-up between grades or between the two sets of scores changes a result.
TEST(AssessmentScores, SafetyRepairabilityDurabilityAndLoadCapacity)
{
    AssessmentTallies t;
    TallyDefect(t, {.category = 1, .b = 3, .d = 2, .g = 1, .r = 3, .bridgeProper = true});
    TallyDefect(t, {.category = 1, .b = 2, .d = 4, .g = 7, .r = 3, .bridgeProper = false});
    TallyDefect(t, {.category = 1, .b = 0, .d = 0, .g = 0, .r = 2, .bridgeProper = true});
    const AssessmentResults r = ComputeScores(2003, t);
    EXPECT_DOUBLE_EQ(r.Kbs, 2.5 - 0.2);          // base of the 3, one 2 deducted
    EXPECT_DOUBLE_EQ(r.Kbm, 2.5);                // the 3 alone
    // A further 3 takes off 0.5 and a 2 takes off 0.3, unlike the b grades, where a 2 takes off
    // 0.2. The next check, without the second defect, has the 0.3 alone.
    EXPECT_DOUBLE_EQ(r.Krs, 2.5 - (0.3 + 0.5));  // base of one 3, the other 3 and the 2 deducted
    EXPECT_DOUBLE_EQ(r.Krm, 2.5 - 0.3);
    // The durability score is 5 less the worst d grade: 5 - 4 for all defects, 5 - 2 for the
    // bridge proper.
    EXPECT_EQ(r.Kds, 1);
    EXPECT_EQ(r.Kdm, 3);
    // The same subtraction with the g grade: 5 - 7 gives -2, and the value must not be raised to 0
    // or 1.
    EXPECT_EQ(r.Kgs, -2);  // no bound below
    EXPECT_EQ(r.Kgm, 4);
    EXPECT_DOUBLE_EQ(r.Ks, 4.4);
    EXPECT_DOUBLE_EQ(r.Km, 4.45);

    AssessmentTallies ones;
    for (int i = 0; i < 2; ++i)
        TallyDefect(ones, {.category = 0, .b = 1, .d = 0, .g = 0, .r = 1});
    // Even by the 1991 method the b and r scores start at 4.5 for a worst grade of 1. The second
    // defect takes 0.05 off the b score and 0.07 off the r score. Category 0 keeps these defects
    // out of the condition score.
    EXPECT_DOUBLE_EQ(ComputeScores(1991, ones).Kbs, 4.45);
    EXPECT_DOUBLE_EQ(ComputeScores(1991, ones).Krs, 4.43);
    EXPECT_EQ(ComputeScores(1991, ones).Kds, 5);
}

TEST(AssessmentScores, TheWholeTakesEachScoresWorstPartAndAddsDef3)
{
    // A fresh result stands for no defects and holds the best scores, so it is the right start for
    // taking the worst of several parts.
    AssessmentResults whole;
    AssessmentResults a = ComputeScores(2003, categories({{3, 1}}));
    AssessmentResults b = ComputeScores(2003, categories({{2, 1}, {3, 1}}));
    // Set by hand because categories() gives no g grades; it shows that the lowest value is taken
    // score by score, not from one worst part as a whole.
    b.Kgs = 1;
    whole.takeWorst(a);
    whole.takeWorst(b);
    EXPECT_DOUBLE_EQ(whole.Ks, 2.3);
    EXPECT_EQ(whole.Kgs, 1);
    // The number of serious defects is added up over the parts, 1 + 1, while the scores take the
    // minimum.
    EXPECT_EQ(whole.def3, 2);
    EXPECT_EQ(whole.Qs, 2);
}

// ---- the defect rows at a date, on both engines -----------------------------------

constexpr int kZuvo = 500001;
// Both keys begin with 0007A121, which is 500001 in hexadecimal, the same number as kZuvo. They
// differ in the fifth byte alone, so a query that matched on the structure number without the
// whole key would mix the two versions.
const QByteArray kKey = QByteArray::fromHex("0007A121010203040506070809");
const QByteArray kOldKey = QByteArray::fromHex("0007A121000203040506070809");

// Starts each test with one structure in two versions, the old one ending on the day the current
// one begins, and with reference rows of known grades. The helpers below add defects,
// measurements, characteristics and parts to the current version.
class AssessmentDb : public StructureDbTest {
protected:
    void SetUp() override
    {
        StructureDbTest::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this check the code
        // would go on to use a database that was not created.
        if (IsSkipped())
            return;
        fixtures::addStructure(conn(), kZuvo,
                               {{kOldKey, "2000-01-01", "2010-01-01", {{"C_ZUVO", 10}}},
                                {kKey, "2010-01-01", "9999-12-31", {{"C_ZUVO", 10}}}});
        // Degrees (two of one quantity's name) and characteristics.
        struct Degree {
            // The reference code that a measurement names; its kat fills the category and all four
            // other grades.
            int code;
            const char* name;
            int kat;
        };
        // Codes 10 and 20 share a name and so count as one quantity, of which the latest
        // measurement holds. Code 30 is another quantity and is weighed beside them.
        for (const Degree& d : {Degree{10, "трещины", 1}, Degree{20, "трещины", 2}, Degree{30, "сечение", 3}})
            addRow(conn(), "IPI0.S_STEPR",
                   {{"C_STEPR", d.code},
                    {"N_STEPR", QString::fromUtf8(d.name)},
                    {"KAT", d.kat},
                    {"KAT_1991", d.kat},
                    {"B_OTS", d.kat},
                    {"D_OTS", d.kat},
                    {"G_OTS", d.kat},
                    {"R_OTS", d.kat},
                    {"DATE_ND", "1990-01-01"},
                    {"DATE_KD", "9999-12-31"}});
        // Code 10 means grade 3 and code 20 grade 1, the reverse of the order among the degrees,
        // so reading the wrong reference table gives a wrong grade.
        for (auto [code, kat] : {std::pair{10, 3}, std::pair{20, 1}})
            addRow(conn(), "IPI0.S_QUAL",
                   {{"C_QUAL", code},
                    {"KAT", kat},
                    {"KAT_1991", kat},
                    {"B_OTS", kat},
                    {"D_OTS", kat},
                    {"G_OTS", kat},
                    {"R_OTS", kat},
                    {"DATE_ND", "1990-01-01"},
                    {"DATE_KD", "9999-12-31"}});
        // The flag says that the separate 1991 category column may be used; with false the module
        // reads KAT for both methods.
        module = std::make_unique<TAssessmentModule>(*session, true);
    }
    void TearDown() override
    {
        // The module was built on the session, so it must go before the base class destroys the
        // session. After a skip the pointer is null and the reset does nothing.
        module.reset();
        StructureDbTest::TearDown();
    }
    // A defect of the current version found 2015-01-01, category `kat` (1991: `kat91`);
    // `more` adds columns or replaces these.
    void defect(int n, int kat, const Values& more = {}, int kat91 = 0)
    {
        // The caller's columns come first and a default is added just where its name is missing,
        // so no column appears twice in the insert. A kat91 of 0 means "same as kat"; a real 1991
        // category of 0 has to be passed in `more`.
        Values row = more;
        const Values defaults = {{"KAT", kat}, {"KAT_1991", kat91 ? kat91 : kat}, {"D_OBNAR", "2015-01-01"}};
        for (const auto& d : defaults)
            if (std::none_of(more.begin(), more.end(), [&d](const auto& m) { return m.first == d.first; }))
                row.push_back(d);
        fixtures::addDefect(conn(), kZuvo, kKey, n, row);
    }
    // The grade depends on the code and the date, as the measured value is 1.0 throughout. `n` is
    // the defect and `row` the number of the measurement within it.
    void measured(int n, int row, int code, const char* date)
    {
        fixtures::addVersionRow(conn(), "IPI0.I_STEPR", kZuvo, kKey,
                                {{"I_DEF", n}, {"N", row}, {"C_STEPR", code}, {"VAL", 1.0}, {"DATA", date}});
    }
    void characteristic(int n, int row, int code, const char* date)
    {
        fixtures::addVersionRow(conn(), "IPI0.I_QUAL", kZuvo, kKey,
                                {{"I_DEF", n}, {"N", row}, {"C_QUAL", code}, {"DATA", date}});
    }
    // Puts element nDet of kind cDet into part nCh of a divided bridge; `n` merely numbers the
    // row. The division is valid from 2010-01-01, the start of the current version.
    void part(int cDet, int nDet, int nCh, int n)
    {
        fixtures::addVersionRow(conn(), "IPI0.I_BL", kZuvo, kKey,
                                {{"N", n},
                                 {"N_CH", nCh},
                                 {"C_DET", cDet},
                                 {"N_DET", nDet},
                                 {"DLINA", 10.0},
                                 {"DATE_ND", "2010-01-01"},
                                 {"DATE_KD", "9999-12-31"}});
    }
    AssessmentResults assess(const char* date, int method = 2003)
    {
        return module->Assess(kZuvo, Variant::fromBytes(kKey), ISODateToDateTime(date), method);
    }
    // Cuts fixed positions out of yyyy-mm-dd without checking them, so the month and day need
    // their leading zeros.
    static TDateTime ISODateToDateTime(const char* iso)
    {
        const QString s = QString::fromLatin1(iso);
        return EncodeDate(s.left(4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
    }

    std::unique_ptr<TAssessmentModule> module;
};

// A defect counts from the day it is found up to, but not including, the day it is removed. On
// 2020-06-01 defect 1 is therefore already gone and defect 3 already there.
TEST_P(AssessmentDb, OpenDefectsAtTheDate)
{
    defect(1, 3, {{"D_REM", "2020-06-01"}});  // removed exactly on the later date
    defect(2, 1);
    defect(3, 2, {{"D_OBNAR", "2020-06-01"}});  // found exactly on it
    EXPECT_EQ(assess("2014-12-31"), AssessmentResults{});
    const AssessmentResults before = assess("2020-05-31");
    EXPECT_EQ(before.def3, 1);
    // Categories 3 and 1 are open: 2.5 - 0.05. A day later they are 2 and 1, which gives 3.5 -
    // 0.05.
    EXPECT_DOUBLE_EQ(before.Ks, 2.45);
    const AssessmentResults on = assess("2020-06-01");
    EXPECT_EQ(on.def3, 0);
    EXPECT_DOUBLE_EQ(on.Ks, 3.45);
    EXPECT_EQ(on.Qs, 3);
    // The old version is not current then: its defects are not read.
    fixtures::addDefect(conn(), kZuvo, kOldKey, 1, {{"KAT", 3}, {"D_OBNAR", "2001-01-01"}});
    EXPECT_EQ(module->Assess(kZuvo, Variant::fromBytes(kOldKey), ISODateToDateTime("2020-06-01"), 2003),
              AssessmentResults{});
    // In 2005 the old version was the valid one, so the same key now finds its defect.
    EXPECT_EQ(module->Assess(kZuvo, Variant::fromBytes(kOldKey), ISODateToDateTime("2005-01-01"), 2003).def3, 1);
}

// Measurements up to the date and characteristics decide together, the higher grade winning; the
// defect's own category is used when there is neither. For defect 1 the March measurement, grade
// 2, replaces the February one of the same quantity, and the characteristic's 3 then wins.
TEST_P(AssessmentDb, GradesComeFromMeasurementsCharacteristicsOrTheDefect)
{
    defect(1, 1);  // measured 2 (the latest of its quantity), characteristic 3: 3
    measured(1, 1, 10, "2015-02-01");
    measured(1, 2, 20, "2015-03-01");
    characteristic(1, 1, 10, "2015-02-01");
    defect(2, 1);  // measured 3 and characteristic 3: 3
    measured(2, 1, 30, "2015-02-01");
    characteristic(2, 1, 10, "2015-02-01");
    defect(3, 2);  // no measurement or characteristic: the defect's own 2
    defect(4, 2);  // measured 1, not above the characteristic's 1: 1
    measured(4, 1, 10, "2015-02-01");
    characteristic(4, 1, 20, "2015-02-01");
    defect(5, 2);  // a measurement after the date counts not
    measured(5, 1, 30, "2030-01-01");
    const AssessmentResults r = assess("2020-01-01");
    // Categories 3, 3, 2, 1, 2.
    EXPECT_EQ(r.def3, 2);
    EXPECT_DOUBLE_EQ(r.Ks, 2.5 - (0.05 + 0.2 * 2 + 0.4));
    // The worst d grade comes from the reference rows and is 3, so the score is 5 - 3.
    EXPECT_EQ(r.Kds, 2);
    // A characteristic outranks the defect's own category.
    characteristic(3, 1, 10, "2019-01-01");
    // Defect 3 had its own category 2 until now; the characteristic of code 10 lifts it to 3,
    // beside defects 1 and 2.
    EXPECT_EQ(assess("2020-01-01").def3, 3);
}

// The marked defect of category 3 lowers the scores for all defects to 2.5 - 0.05, while the
// bridge proper keeps one defect of category 1 and its 4.5.
TEST_P(AssessmentDb, DefectsOutsideTheBridgeProperCountOnlyAmongAll)
{
    defect(1, 3, {{"PRZ", "Н"}});
    defect(2, 1, {{"PRZ", " "}});
    const AssessmentResults r = assess("2020-01-01");
    EXPECT_EQ(r.def3, 1);
    EXPECT_EQ(r.def3m, 0);
    EXPECT_DOUBLE_EQ(r.Ks, 2.45);
    EXPECT_DOUBLE_EQ(r.Km, 4.5);
    EXPECT_EQ(r.Qm, 5);
}

TEST_P(AssessmentDb, APrzOfANoBreakSpaceIsAMarkButControlCharactersAreTrimmed)
{
    // The system trims codes up to 32 only: a tab is no mark, a no-break space is one.
    defect(1, 3, {{"PRZ", "\u00a0"}});
    AssessmentResults r = assess("2020-01-01");
    EXPECT_EQ(r.def3, 1);
    EXPECT_EQ(r.def3m, 0);
    defect(2, 3, {{"PRZ", "\t"}});
    r = assess("2020-01-01");
    EXPECT_EQ(r.def3, 2);
    EXPECT_EQ(r.def3m, 1);
}

// The mark of the bridge proper is read alike by a structure assessed on its own and by
// a selection read at once: blank after the system's trim (codes up to 32) is the bridge
// proper; a no-break space, U+0085, U+3000 or another character is a mark.
TEST_P(AssessmentDb, TheBridgeProperMarkIsReadAlikeOnItsOwnAndInASelection)
{
    struct Case {
        QString mark;
        bool bridgeProper;
    };
    // QString::trimmed cannot serve for this test: it removes U+00A0, U+0085 and U+3000 as white
    // space and keeps control characters such as U+0001, which is the opposite of what is expected
    // here.
    std::vector<Case> cases = {{QString(), true},
                               {QStringLiteral(" "), true},
                               {QStringLiteral("*"), false},
                               {QStringLiteral("+"), false},
                               {QString(QChar(0x00A0)), false},
                               {QString(QChar(0x0085)), false},
                               {QString(QChar(0x3000)), false}};
    // Starts at 1 because PostgreSQL text cannot hold a zero character.
    for (char16_t c = 1; c < 32; ++c)
        cases.push_back({QString(QChar(c)), true});
    // Puts the structure into the selection of user 7 with modifier 3, the same pair that
    // LoadSelection is given below.
    ExecuteStatement(conn(),
                     QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) "
                                    "VALUES (7, :Z, :K, 3)"),
                     {{"Z", kZuvo}, {"K", Variant::fromBytes(kKey)}});
    defect(1, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark.isEmpty() ? 0 : int(c.mark.at(0).unicode()));
        EXPECT_EQ(IsBridgeProper(c.mark), c.bridgeProper);
        // An empty mark is stored as null, so the first case covers a column without a value.
        ExecuteStatement(conn(), QStringLiteral("UPDATE IPI0.I_DEF SET PRZ = :P WHERE I_ZUVO = :Z"),
                         {{"P", c.mark.isEmpty() ? Variant::null() : Variant(c.mark)}, {"Z", kZuvo}});
        for (int method : {kAssessMethod1991, kAssessMethod2003}) {
            const AssessmentResults alone = assess("2020-01-01", method);
            EXPECT_EQ(alone.def3, 1);
            EXPECT_EQ(alone.def3m, c.bridgeProper ? 1 : 0);
            // With the mark set, no defect is left for the bridge proper, and its score is the 5.0
            // of a structure without defects.
            EXPECT_DOUBLE_EQ(alone.Km, c.bridgeProper ? alone.Ks : 5.0);
            // A new module in each round loads the selection after the mark was changed and starts
            // its counter afresh.
            TAssessmentModule selection(*session, true);
            selection.LoadSelection(7, 3, ISODateToDateTime("2020-01-01"));
            EXPECT_EQ(selection.Assess(kZuvo, Variant::fromBytes(kKey), ISODateToDateTime("2020-01-01"), method),
                      alone);
            // Shows that the result came from the loaded selection; without this check a fall-back
            // to reading the structure on its own would pass unnoticed.
            EXPECT_EQ(selection.assessedFromSelection(), 1u);
        }
    }
}

// The defect has category 3 in KAT and 1 in KAT_1991. With the flag off, the 1991 formula still
// applies but to the category from KAT, hence 2.0 and not 3.98 or 2.5.
TEST_P(AssessmentDb, TheMethodChoosesTheCategoryColumn)
{
    defect(1, 3, {}, 1);
    EXPECT_DOUBLE_EQ(assess("2020-01-01", 1991).Ks, 3.98);
    EXPECT_DOUBLE_EQ(assess("2020-01-01", 2003).Ks, 2.5);
    TAssessmentModule without1991(*session, false);
    EXPECT_DOUBLE_EQ(without1991.Assess(kZuvo, Variant::fromBytes(kKey), ISODateToDateTime("2020-01-01"), 1991).Ks,
                     2.0);
    EXPECT_EQ(without1991.categoryField(), "KAT");
}

// Spans 1 and 2 lie in different parts, and pier 1 shares part 1 with span 1. Taken together, all
// five defects would score 2.5 - (0.05 + 0.4 + 0.4) = 1.65, so a result of 2.05 proves that the
// parts were scored separately.
TEST_P(AssessmentDb, ADividedBigBridgeScoresAsItsWorstPart)
{
    part(20, 1, 1, 1);
    part(30, 1, 1, 2);
    part(20, 2, 2, 3);
    // The element codes exceed 32 bits and are passed as doubles, which hold whole numbers of this
    // size exactly.
    const Values span1 = {{"C_ELEM", 101010000000000.0}, {"N_EL", 1}};
    const Values span2 = {{"C_ELEM", 101030000000000.0}, {"N_EL", 2}};
    defect(1, 3, span1);
    defect(2, 2, span2);
    defect(3, 2, span2);
    defect(4, 3, {{"C_ELEM", 101050100000000.0}, {"N_EL", 1}});  // pier 1: part 1
    defect(5, 1, {{"C_ELEM", 999000000000000.0}, {"N_EL", 2}});  // no group: part 1
    const AssessmentResults whole = assess("2020-01-01");
    EXPECT_EQ(whole.def3, 2);
    EXPECT_DOUBLE_EQ(whole.Ks, 2.5 - (0.05 + 0.4));  // part 1: 3, 3, 1
    const Variant parts = module->AssessParts(kZuvo, Variant::fromBytes(kKey), ISODateToDateTime("2020-01-01"), 2003);
    // The parts are numbered from 1, and each element is itself an array with Ks in place 0 and
    // the number of serious defects in place 12.
    ASSERT_EQ(parts.lowBound(), 1);
    ASSERT_EQ(parts.highBound(), 2);
    EXPECT_DOUBLE_EQ(parts.at(1).at(0).toDouble(), 2.05);
    // Part 2 has two defects of category 2: 3.5 - 0.2.
    EXPECT_DOUBLE_EQ(parts.at(2).at(0).toDouble(), 3.3);
    EXPECT_EQ(parts.at(2).at(12).toInt(), 0);
    EXPECT_EQ(parts.at(1).at(12).toInt(), 2);
}

TEST_P(AssessmentDb, PartsOneAndThreeReportTwoElementsTheSecondAtTheStart)
{
    part(20, 1, 1, 1);
    part(20, 2, 3, 2);
    defect(1, 2, {{"C_ELEM", 101010000000000.0}, {"N_EL", 2}});
    const Variant parts = module->AssessParts(kZuvo, Variant::fromBytes(kKey), ISODateToDateTime("2020-01-01"), 2003);
    // The array has two elements although the highest part number is 3, so an element's index must
    // not be read as a part number. The second element here is a result without defects, not that
    // of part 3.
    ASSERT_EQ(parts.highBound(), 2);
    EXPECT_EQ(parts.at(1).at(0).toDouble(), 5.0);
    EXPECT_EQ(parts.at(2), AssessmentResults{}.toArray());
    // Assess sees part 3 all the same.
    EXPECT_DOUBLE_EQ(assess("2020-01-01").Ks, 3.5);
}

// Without a division the array still has one element, equal to what Assess returns, so a caller
// needs no special case.
TEST_P(AssessmentDb, AnUndividedStructureIsOnePartOfAllItsDefects)
{
    defect(1, 3);
    defect(2, 2);
    const Variant parts = module->AssessParts(kZuvo, Variant::fromBytes(kKey), ISODateToDateTime("2020-01-01"), 2003);
    ASSERT_EQ(parts.highBound(), 1);
    EXPECT_EQ(parts.at(1), assess("2020-01-01").toArray());
}

// Elements 0 and 3 both end up in part 1: 0 counts as section 1, and section 3 has no part number.
// Part 1 then has categories 2 and 1 and scores 3.45, so the 2.3 of section 2 is the worst.
TEST_P(AssessmentDb, ATunnelIsAssessedByItsSections)
{
    auto section = [&](int nDet, const Variant& nPart) {
        fixtures::addVersionRow(
            conn(), "IPI0.I_TONEL_PART", kZuvo, kKey,
            {{"N_DET", nDet}, {"N_PART", nPart}, {"DATE_ND", "2010-01-01"}, {"DATE_KD", "9999-12-31"}});
    };
    section(1, 1);
    section(2, 2);
    section(3, Variant::null());
    defect(1, 3, {{"N_EL", 2}});
    defect(2, 2, {{"N_EL", 2}});
    defect(3, 2, {{"N_EL", 0}});  // section 1
    defect(4, 1, {{"N_EL", 3}});  // a part without number: part 1
    const AssessmentResults r = assess("2020-01-01");
    EXPECT_DOUBLE_EQ(r.Ks, 2.3);  // section 2: 3 and 2
    EXPECT_DOUBLE_EQ(r.Kbs, 5.0);
    EXPECT_EQ(r.def3, 1);
    // A big-bridge division takes precedence.
    part(20, 1, 1, 1);
    // Now all four defects fall into part 1 of the bridge division, and 3, 2, 2 and 1 are scored
    // together.
    EXPECT_DOUBLE_EQ(assess("2020-01-01").Ks, 2.5 - (0.05 + 0.4));
}

// Runs each test of the fixture once per engine, so the queries behind the module must give the
// same results on both.
ZUVO_STRUCTURE_DB_TEST_P(AssessmentDb);

}  // namespace
