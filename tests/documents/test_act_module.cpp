// The inspection act's rules apart from the sheet (the sheet itself is built over the
// wire by e2e_acts.py): the volume of a work with its unit, which defect rows belong to
// an act or to a report on eliminated defects, the sort order of the defect rows, the
// options read from the preferences, and a failed build that leaves no record.
#include "documents/support/list_fixture.h"

#include "documents/acts/act_module.h"
#include "documents/acts/act_sql.h"
#include "documents/acts/report2_module.h"
#include "documents/acts/report_rules.h"
#include "core/data/preferences.h"
#include "documents/common/record_set.h"
#include "platform/format.h"

#include <gtest/gtest.h>

using namespace zuvo_test;

namespace {

constexpr int kUser = 7;

TEST(ActWorkVolume, AUnitThatBeginsWithANumberIsFoldedIntoTheVolume)
{
    struct Case {
        double volume;
        const char* unit;
        const char* shown;
    } const cases[] = {
        {2, "10 м", "20 м"}, {2.5, "10 м", "25 м"}, {2, "м2", "2 м2"}, {3.5, "%", "3,5 %"},
        {0, "м2", "0 м2"},   {1.5, "", "1,5"},      {2, "  ", "2"},    {3, "0,5 т металла", "1,5 т металла"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TActDataModule::WorkVolumeText(c.volume, QString::fromUtf8(c.unit)), QString::fromUtf8(c.shown))
            << c.volume << " " << c.unit;
}

TEST(ActSortOrder, NumberOrLocationAndNameOrIdThenTheDefectsOwnRows)
{
    EXPECT_EQ(ActSortColumns(true, true), QStringLiteral("32, 3, 4, 5, 1, 15,  26, 28, 29, 27, 14, 39, 40"));
    EXPECT_EQ(ActSortColumns(false, false), QStringLiteral("13, 3, 4, 5, 1, 14,  26, 28, 29, 27, 14, 39, 40"));
}

TEST(ReportRules, DefectLineTextsAndThePageBreak)
{
    // Works: a volume above zero with its unit, two joined by ", ".
    EXPECT_EQ(ReportWorksText({{QStringLiteral("окраска"), QStringLiteral("м2"), Variant(0.0)},
                               {QStringLiteral("инъектирование"), QStringLiteral("%"), Variant(2.5)}}),
              QStringLiteral("окраска, инъектирование (2,5 x %)"));
    EXPECT_EQ(ReportWorksText({}), QString());
    // Values: "=" alone is not shown.
    EXPECT_EQ(ReportValuesText(ReportValuePiece(Variant(), Variant(), Variant())), QString());
    EXPECT_EQ(ReportValuesText(ReportValuePiece(Variant(), Variant(3), Variant(QStringLiteral("мм")))),
              QStringLiteral("=3мм"));
    EXPECT_EQ(
        ReportValuesText(ReportValuePiece(Variant(QStringLiteral("a")), Variant(1.5), Variant()) +
                         ReportValuePiece(Variant(QStringLiteral("b")), Variant(2), Variant(QStringLiteral("м")))),
        QStringLiteral("a=1,5, b=2м"));
    EXPECT_EQ(ReportCategoryText(2, QStringLiteral("*")), QStringLiteral("2*"));
    EXPECT_EQ(ReportCategoryText(3, QString()), QStringLiteral("3"));
    // A track only for the deck and spans of a railway bridge and the deck of a bridge-pipe.
    const QString nom = QStringLiteral("1"), purpose = QStringLiteral("главный");
    EXPECT_EQ(ReportGroupHeading(QStringLiteral("Пролетные строения"), Variant(2), Variant(101030101000000.0), &nom,
                                 &purpose),
              QStringLiteral("Пролетные строения, №2, путь 1 (главный)"));
    EXPECT_EQ(ReportGroupHeading(QStringLiteral("Опоры"), Variant(), Variant(101050000000000.0), &nom, &purpose),
              QStringLiteral("Опоры"));
    // 1,300 pixels leave 40 on the last page of 630: a break 14 rows before the end.
    EXPECT_EQ(TReport2DataModule::PageBreakRow(1300, 80), 66);
    EXPECT_EQ(TReport2DataModule::PageBreakRow(1000, 80), -1);
}

class Act : public ::testing::TestWithParam<DbEngine> {
public:
    std::unique_ptr<TActDataModule> module()
    {
        return std::make_unique<TActDataModule>(DocumentContext{&c, kUser, listDate()});
    }
    // The user's preference, or the common one for the common ids (1, 264).
    void pref(int id, double value)
    {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (:U, :P, :V)"),
                         {{"U", PrefIdClass(id) == 30 ? 0 : kUser}, {"P", id}, {"V", value}});
    }

    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(Act, DefectsOfTheActAndOfTheReportByStatePartyAndPeriod)
{
    auto m = module();
    const Variant none = Variant::null();
    const Variant spring = Variant::fromDate(EncodeDate(2024, 2, 14));  // before the session's date
    const Variant early = Variant::fromDate(EncodeDate(2019, 5, 20));
    m->ReadActOptions();  // nothing stored: outstanding defects of every party up to the date
    EXPECT_FALSE(m->ReportMode());
    EXPECT_EQ(m->FPeriodEnd, listDate());
    EXPECT_TRUE(m->DefectPasses(none, spring, QStringLiteral("B"), true));
    EXPECT_TRUE(m->DefectPasses(none, none, QStringLiteral("*"), true));  // no date: the zero date
    EXPECT_FALSE(m->DefectPasses(spring, spring, QStringLiteral("B"), true));
    EXPECT_FALSE(m->DefectPasses(none, spring, QStringLiteral("b"), true));
    EXPECT_FALSE(m->DefectPasses(none, spring, QStringLiteral("B"), false));
    EXPECT_FALSE(m->DefectPasses(none, Variant::fromDate(listDate() + 1), QStringLiteral("+"), true));

    // The report on the defects of the track brigade eliminated in January and February 2024.
    pref(256, 1);
    pref(257, 0);
    pref(258, 0);
    pref(260, 0);
    pref(261, EncodeDate(2024, 1, 1));
    pref(262, EncodeDate(2024, 2, 29));
    m->ReadActOptions();
    EXPECT_TRUE(m->ReportMode());
    EXPECT_TRUE(m->DefectPasses(spring, early, QStringLiteral("*"), true));
    EXPECT_TRUE(m->DefectPasses(Variant::fromDate(EncodeDate(2024, 2, 29)), early, QStringLiteral("*"), true));
    EXPECT_FALSE(m->DefectPasses(Variant::fromDate(EncodeDate(2024, 3, 1)), early, QStringLiteral("*"), true));
    EXPECT_FALSE(m->DefectPasses(early, early, QStringLiteral("*"), true));
    EXPECT_FALSE(m->DefectPasses(none, spring, QStringLiteral("*"), true));
    EXPECT_FALSE(m->DefectPasses(spring, spring, QStringLiteral("B"), true));
    EXPECT_EQ(m->FPeriodStartText, QStringLiteral("01.01.2024"));
    EXPECT_EQ(m->FPeriodEndText, QStringLiteral("29.02.2024"));
}

TEST_P(Act, OptionsFromThePreferences)
{
    auto m = module();
    m->ReadActOptions();
    EXPECT_TRUE(m->FShowWorks && m->FGroupByElement && m->FNumberDefects && m->FPartScores && m->FOrderByNumber &&
                m->FShowStructuresWithoutDefects);
    EXPECT_FALSE(m->FShowDefectId || m->FShowDefectCode || m->FEliminated);
    EXPECT_EQ(m->FClassificationYear, 2003);
    EXPECT_EQ(m->FCategoryField, QStringLiteral("KAT"));
    pref(254, 0);
    pref(252, 1);
    pref(1, 1.5);  // rounds to 2
    m->ReadActOptions();
    EXPECT_TRUE(m->FShowDefectId);
    EXPECT_TRUE(m->FShowDefectCode);
    EXPECT_EQ(m->FClassificationYear, 1991);
    // The category column of the 1991 guide only where the database has it.
    EXPECT_EQ(m->FCategoryField, m->Context().guide1991 ? QStringLiteral("KAT_1991") : QStringLiteral("KAT"));
}

TEST_P(Act, ReportCategorySchemeRoundsThePreferenceHalvesToEven)
{
    auto m = module();
    struct Case {
        double pref;
        int year;
    } const cases[] = {{1, 2003}, {0.5, 1991}, {1.5, 1991}, {2, 1991}, {0, 1991}};
    for (const Case& k : cases) {
        ExecuteStatement(c, QStringLiteral("DELETE FROM IPI0.I_PREF_OTHER WHERE PREF_ID = 1"));
        pref(1, k.pref);
        const ReportCategoryScheme s = ChooseReportCategoryScheme(*m, true);
        EXPECT_EQ(s.methodYear, k.year) << k.pref;
        EXPECT_EQ(s.field, k.year == 2003 ? QStringLiteral("KAT") : QStringLiteral("KAT_1991")) << k.pref;
        // Without the 1991 column the field is KAT, the year stays.
        EXPECT_EQ(ChooseReportCategoryScheme(*m, false).field, QStringLiteral("KAT"));
        EXPECT_EQ(ChooseReportCategoryScheme(*m, false).methodYear, k.year);
    }
    EXPECT_EQ(ReportSql(QStringLiteral("SELECT kat_1991, KAT_1991 FROM X"), false),
              QStringLiteral("SELECT KAT, KAT FROM X"));
}

TEST_P(Act, AFailedBuildLeavesNoRecordAndNoSelection)
{
    TDocRecordSet out;
    addPlaced(c, {.id = 2001});
    auto m = module();
    EXPECT_FALSE(m->BuildDocument(Variant(), out));  // no structures: refused
    EXPECT_EQ(out.RecordCount(), 0);
    ASSERT_TRUE(m->BuildDocument(structureArray({2001}), out));
    EXPECT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("Акт осмотра"));
    // A table the act reads is gone: the build fails, and writes no half-made act.
    ExecuteStatement(c, QStringLiteral("DROP TABLE IPI0.S_TYPPREP"));
    EXPECT_ANY_THROW(m->BuildDocument(structureArray({2001}), out));
    EXPECT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(m->SelectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Act, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
