// The score statements over a small register of two railways: the monthly statement's
// headings, month columns and averages up to the document's month, the short form's
// averages and fixed footer, the current and universal statements' rows and points,
// the approach tracks left out of the averages, the category-3 defects' words, the
// page setups, and the score calculation's refusal and its rows; on both engines. The
// scores printed are those of the server's own assessment of each structure.
#include "documents/support/list_fixture.h"
#include "support/fixtures.h"
#include "support/qt_print.h"

#include "documents/common/record_set.h"
#include "documents/scores/ball_current.h"
#include "documents/scores/score_words.h"
#include "structures/document_assessor.h"
#include "xlsheet/biff8/biff8_page.h"
#include "xlsheet/xlcell.h"

#include <gtest/gtest.h>

using namespace zuvo_test;

namespace {

// Each test gets a new fixture object holding a database of one engine, seeded with three
// structures and their defects. It builds a document through a module's BuildDocument, then reads
// back the module's sheet, the returned record and, in some tests, the tables. Expected scores are
// not written as constants where defects matter: assessed() asks the assessment for the same
// structure and date, and the test averages the results itself. Structures 101 and 103 count
// towards an average, while 102 gets its own row but is left out. Tests that need another
// situation change the tables before building.
class BallStatements : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        addRailway(c, 1, QStringLiteral("Северная"));
        addRailway(c, 2, QStringLiteral("Южная"));
        // One PlacedStructure is reused for the three inserts, so a field left alone carries over:
        // 102 shares 101's distance and location, and 103 has to override both as well as the
        // railway.
        PlacedStructure s{101};
        s.nDist = 12;
        s.location = QStringLiteral("Озерная - Полевая");
        addPlaced(c, s);
        s.id = 102;  // on an approach track
        addPlaced(c, s);
        s.id = 103;
        s.dorKod = 2;
        s.nDist = 3;
        s.location = QStringLiteral("Южный - Западный");
        addPlaced(c, s);
        for (int id : {101, 102, 103})
            addKindRow(c, "IPI0.I_GDP", id, "CHEMA", "1x9", "DLINA_P", 10);
        // This update has no WHERE and touches all three structures, so it must come before the
        // next one, which moves 102 alone to track 16. In the other order 102 would be back on
        // track 1 and would count in the averages.
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 1"));
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 16 WHERE I_ZUVO = 102"));
        // 101: a defect of category 3 found in February; 102 and 103: category 2 since 2020.
        fixtures::addDefect(c, 101, versionKey(101), 1, {{"KAT", 3}, {"D_OBNAR", "2024-02-10"}, {"B_OTS", 3}});
        // 102 and 103 carry the same defect but stand on different tracks, so 102's absence from
        // an average comes from its track and not from its defect.
        for (int id : {102, 103})
            fixtures::addDefect(c, id, versionKey(id), 1, {{"KAT", 2}, {"D_OBNAR", "2020-01-01"}, {"B_OTS", 2}});
    }

    DocumentContext context(TDateTime date, bool declared = false)
    {
        // User 7 is the one whose preference row the last test inserts; a different number here
        // would leave that row without effect on the build.
        DocumentContext ctx{&c, 7, date};
        ctx.ballTableDeclared = declared;
        return ctx;
    }

    // The assessment by the 2003 method, as the statements ask for it.
    AssessmentResults assessed(int id, TDateTime date)
    {
        // A fresh module is made for each call, so an expected score does not depend on the state
        // of the module under test.
        TDocBallModule probe(context(date));
        return ModuleAssessment(probe, false)->Assess(id, keyOf(id), date, 2003);
    }

    // The month cells have a space after the slash, as in "5,00/ 5,00", while the footer lines
    // join the two scores with a bare slash. This helper therefore suits the month cells only.
    static QString pair(double ks, double km) { return FormatScore(ks) + QStringLiteral("/ ") + FormatScore(km); }

    FixedMeasurerScope measurer;
    // Members are initialised in the order they are declared: db has to stand before c, which is a
    // reference into it.
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(BallStatements, MonthlyStatementUpToTheDocumentsMonth)
{
    TDocBallModule m(context(EncodeDate(2024, 3, 15)));
    TDocRecordSet out;
    // The ids go in backwards on purpose of the check: the rows expected below run 101, 102, 103,
    // so the order of the request must not reach the sheet.
    ASSERT_TRUE(m.BuildDocument(structureArray({103, 102, 101}), out));
    // An assertion that stops the test, since Records()[0] is read right after it and must exist.
    ASSERT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("Ведомость балльных оценок"));
    TXLSheet& sheet = m.BallSheet;
    EXPECT_EQ(sheet.GetCellAsString(1, 2), QStringLiteral("на 15.03.2024 г."));
    // Cells are addressed by column, then row. Month n stands in column n + 5, both in the
    // averages' heading on row 4 and in the structures' heading on row 11: January in 6, December
    // in 17.
    EXPECT_EQ(sheet.GetCellAsString(6, 4), QStringLiteral("Январь"));
    EXPECT_EQ(sheet.GetCellAsString(17, 11), QStringLiteral("Декабрь"));

    // By card number: 101, 102 under railway 1, then 103 under railway 2.
    const struct {
        int row;
        const char* first;
        int fontSize;  // of a heading over columns 1-17, 0 for a structure row
    } rows[] = {
        {13, "1 - Северная", 10}, {14, "ПЧ - 12", 9}, {15, "Озерная - Полевая", 8}, {16, "101", 0}, {17, "102", 0},
        {18, "2 - Южная", 10},    {19, "ПЧ - 3", 9},  {20, "Южный - Западный", 8},  {21, "103", 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(sheet.GetCellAsString(1, r.row), QString::fromUtf8(r.first)) << r.row;
        // A heading is one cell merged over all 17 columns. A structure row instead merges four
        // columns from the second, 2 to 5, which leaves column 6 free for January.
        if (r.fontSize) {
            EXPECT_EQ(sheet.GetCell(1, r.row)->GetWidth(), 17) << r.row;
            EXPECT_EQ(sheet.GetCell(1, r.row)->GetFont().GetSize(), r.fontSize) << r.row;
        } else {
            EXPECT_EQ(sheet.GetCell(2, r.row)->GetWidth(), 4) << r.row;
        }
    }
    EXPECT_EQ(sheet.GetCellAsString(2, 16), QStringLiteral("Железобетонный мост 100, 1,0м, путь: 1"));

    const int ids[] = {101, 102, 103};
    const int structureRows[] = {16, 17, 21};
    for (int month = 1; month <= 3; ++month) {
        const TDateTime date = ScoreDateOfMonth(2024, month);
        double ks = 0, km = 0;
        for (int i = 0; i < 3; ++i) {
            const AssessmentResults r = assessed(ids[i], date);
            EXPECT_EQ(sheet.GetCellAsString(month + 5, structureRows[i]), pair(r.Ks, r.Km)) << ids[i] << " " << month;
            // Two structures count, so each adds half of its score and the sum is already the
            // mean. With 4 and 5 the sum runs 2, then 4.5. Adding 102 here would also make the
            // divisor wrong.
            if (ids[i] != 102) {
                ks += r.Ks / 2;
                km += r.Km / 2;
            }
        }
        EXPECT_EQ(sheet.GetCellAsString(month + 5, 5), pair(ks, km)) << "the average of month " << month;
    }
    EXPECT_LT(assessed(101, ScoreDateOfMonth(2024, 3)).Ks, 5.0) << "the defect lowers 101's score";
    // April would be column 9. It has to be empty both in a structure's row and in the averages,
    // because the document's date ends the filled columns at March.
    EXPECT_EQ(sheet.GetCellAsString(9, 16), QString()) << "no April";
    EXPECT_EQ(sheet.GetCellAsString(9, 5), QString());

    // The footer under 103, the last structure row; 101's defect of category 3 in March.
    EXPECT_EQ(sheet.RowCount(), 28);
    EXPECT_TRUE(sheet.GetCellAsString(1, 22).startsWith(QStringLiteral("Средняя балльная оценка Ксост / Ксод: ")));
    EXPECT_EQ(sheet.GetCell(1, 22)->GetWidth(), 12);
    // The words are not taken from the averages alone: 101's open defect of category 3 forces the
    // lowest one for both condition and upkeep. The short statement's test repairs that defect and
    // gets the words from the averages.
    EXPECT_EQ(sheet.GetCellAsString(1, 23),
              QStringLiteral("Показатели качества по состоянию / содержанию: неуд./неуд."));
    EXPECT_EQ(sheet.GetCellAsString(1, 27), QStringLiteral("(подпись)"));
    EXPECT_EQ(sheet.GetCell(1, 27)->GetWidth(), 5);
    EXPECT_EQ(sheet.GetCell(1, 27)->GetFont().GetSize(), 7);
    EXPECT_EQ(sheet.GetCell(1, 27)->GetBorder(sTop).Color, clBlack);

    const TDocumentPageSetup p = TDocumentPageSetup::fromBytes(out.Records()[0].PageSetup.value());
    EXPECT_EQ(p.OPTIONS, 0);
    EXPECT_EQ(p.ScalePercent, 85);
    EXPECT_EQ(p.PaperSize, 9);
    EXPECT_EQ(p.FitPageCountH, 65535);
    // The row heights are summed from the finished sheet because the break depends on what is left
    // on the last page. A total of 700 leaves 70 after one page of 630, which is under 224, so a
    // break is expected; 900 leaves 270 and none is.
    int height = 0;
    for (int r = 0; r < sheet.RowCount(); ++r)
        height += sheet.GetSize(r, 1);
    EXPECT_EQ(out.Records()[0].HPageBreaks.has_value(), height % 630 < 224) << height;
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

TEST_P(BallStatements, JanuaryHasOneMonthAndApproachTracksOnlyAverageFive)
{
    // With all three structures on track 48, no structure is left to average. Deleting the defects
    // as well gives the structures full scores, so the words are not lowered by 101's category 3.
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 48"));
    ExecuteStatement(c, QStringLiteral("DELETE FROM IPI0.I_DEF"));
    TDocBallModule m(context(EncodeDate(2024, 1, 31)));
    TDocRecordSet out;
    ASSERT_TRUE(m.BuildDocument(structureArray({101, 102, 103}), out));
    // The averages' row shows 5 although nothing was counted: an empty set must neither divide by
    // zero nor print nothing. Column 7 stays blank because the document is of January.
    EXPECT_EQ(m.BallSheet.GetCellAsString(6, 5), QStringLiteral("5,00/ 5,00"));
    EXPECT_EQ(m.BallSheet.GetCellAsString(7, 5), QString());
    EXPECT_EQ(m.BallSheet.GetCellAsString(6, 16), QStringLiteral("5,00/ 5,00"));
    EXPECT_EQ(m.BallSheet.GetCellAsString(7, 16), QString());
    EXPECT_EQ(m.BallSheet.GetCellAsString(1, 23), QStringLiteral("Показатели качества по состоянию / содержанию: "
                                                                 "отлично/отлично"));
}

TEST_P(BallStatements, UniversalStatementOfApproachTracksOnlyAveragesFive)
{
    // Points run the other way from scores here: a structure without defects shows 0,00. If the
    // approach tracks were counted, the average would be 0,00 too, so the 5,00 below can only come
    // from the empty set.
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 48"));
    ExecuteStatement(c, QStringLiteral("DELETE FROM IPI0.I_DEF"));
    TDocBallLikeTrack m(context(EncodeDate(2024, 3, 15)));
    TDocRecordSet out;
    ASSERT_TRUE(m.BuildDocument(structureArray({101, 102, 103}), out));
    EXPECT_EQ(m.ListSheet.GetCellAsString(9, 8), QStringLiteral("0,00")) << "a sound structure scores no points";
    // The average of no structure is 5, and 5 points are "отлично".
    EXPECT_EQ(m.ListSheet.GetCellAsString(1, 16), QStringLiteral("Средняя балловая оценка Бсост / Бсод: 5,00/5,00"));
    EXPECT_EQ(m.ListSheet.GetCellAsString(1, 17),
              QStringLiteral("Показатели качества по состоянию / содержанию: отлично/отлично"));
}

TEST_P(BallStatements, AFailingAssessmentEndsTheBuildAfterItsRecord)
{
    // The assessment reads the defects' characteristics, which the statement's own
    // query does not: without their table the assessment fails in the middle of the build.
    ExecuteStatement(c, QStringLiteral("DROP TABLE IPI0.I_QUAL"));
    // The table is dropped once and both modules are tried against the same damaged database, the
    // current statement and then the monthly one.
    for (bool current : {false, true}) {
        std::unique_ptr<TDocBallModule> m =
            current
                ? std::unique_ptr<TDocBallModule>(std::make_unique<TDocBallCurrent>(DocumentContext{&c, 7, listDate()}))
                : std::make_unique<TDocBallModule>(DocumentContext{&c, 7, listDate()});
        TDocRecordSet out;
        EXPECT_THROW(m->BuildDocument(structureArray({101}), out), Exception);
        // A caller that catches the error finds out already changed, with one record in it, so an
        // error does not mean an empty record set.
        EXPECT_EQ(out.RecordCount(), 1) << "the record is appended before the error leaves";
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
    }
}

TEST_P(BallStatements, ShortStatementKeepsItsFooterInPlace)
{
    // 101's defect repaired in February: only the averages decide the words.
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_DEF SET D_REM = '2024-02-20' WHERE I_ZUVO = 101"));
    TDocBallShort m(context(EncodeDate(2024, 3, 15)));
    TDocRecordSet out;
    ASSERT_TRUE(m.BuildDocument(structureArray({101, 102, 103}), out));
    EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("Ведомость балльных оценок"));
    TXLSheet& sheet = m.BallSheet;
    // The short form has no structure rows, so its length does not follow the register. Its footer
    // keeps the monthly statement's spacing: rows 9, 10 and 14 here against 22, 23 and 27 there.
    EXPECT_EQ(sheet.RowCount(), 15);
    double ks = 0, km = 0;
    for (int id : {101, 103}) {
        const AssessmentResults r = assessed(id, ScoreDateOfMonth(2024, 3));
        ks += r.Ks / 2;
        km += r.Km / 2;
    }
    EXPECT_EQ(sheet.GetCellAsString(8, 5), pair(ks, km));
    EXPECT_FALSE(sheet.GetCellAsString(6, 5).isEmpty());
    EXPECT_EQ(sheet.GetCellAsString(9, 5), QString());
    EXPECT_EQ(sheet.GetCellAsString(1, 9),
              QStringLiteral("Средняя балльная оценка Ксост / Ксод: ") + FormatScore(ks) + u'/' + FormatScore(km));
    EXPECT_EQ(sheet.GetCellAsString(1, 10), QStringLiteral("Показатели качества по состоянию / содержанию: ") +
                                                BallToText(false, ks) + u'/' + BallToText(false, km));
    EXPECT_EQ(sheet.GetCellAsString(1, 14), QStringLiteral("(подпись)"));
    const TDocumentPageSetup p = TDocumentPageSetup::fromBytes(out.Records()[0].PageSetup.value());
    // The sheet is fitted to one page in height, so no break is stored, unlike in the monthly
    // statement, where the height decides.
    EXPECT_EQ(p.FitPageCountH, 1);
    EXPECT_FALSE(out.Records()[0].HPageBreaks.has_value());
}

TEST_P(BallStatements, CurrentAndUniversalStatements)
{
    const TDateTime date = EncodeDate(2024, 3, 15);
    // The scores are those of the month's score date, not of the 15th that the document carries,
    // so the expected values must be asked for at this date.
    const TDateTime at = ScoreDateOfMonth(2024, 3);
    for (bool points : {false, true}) {
        std::unique_ptr<TDocBallCurrent> m = points ? std::make_unique<TDocBallLikeTrack>(context(date))
                                                    : std::make_unique<TDocBallCurrent>(context(date));
        TDocRecordSet out;
        ASSERT_TRUE(m->BuildDocument(structureArray({101, 102, 103}), out));
        // The record's name is the same for both statements; only the title in the sheet's first
        // cell tells them apart.
        EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("Ведомость текущих оценок"));
        TXLSheet& sheet = m->ListSheet;
        EXPECT_EQ(sheet.GetCellAsString(1, 1), points ? QStringLiteral("Ведомость универсальных балловых оценок ЗУВО")
                                                      : QStringLiteral("Ведомость балльных оценок"));
        EXPECT_EQ(sheet.GetCellAsString(9, 3), points ? QStringLiteral("Бсост") : QStringLiteral("Kсост"));
        // Headings in rows 5-7, 101 and 102, headings in rows 10-12, 103.
        const int structureRows[] = {8, 9, 13};
        const int ids[] = {101, 102, 103};
        double ks = 0, km = 0;
        for (int i = 0; i < 3; ++i) {
            const int row = structureRows[i];
            // The numbering runs on through the railways and counts 102 too: being left out of the
            // average does not remove a structure from the list. The number is printed with a
            // trailing space.
            EXPECT_EQ(sheet.GetCellAsString(1, row), QString::number(i + 1) + u' ');
            EXPECT_EQ(sheet.GetCellAsString(2, row), QString::number(ids[i]));
            EXPECT_EQ(sheet.GetCellAsString(3, row), QStringLiteral("100, пк1, 0м"));
            EXPECT_EQ(sheet.GetCellAsString(6, row), QStringLiteral("1x9"));
            const AssessmentResults r = assessed(ids[i], at);
            // The universal statement turns each score into points together with its matching
            // second value, Kbs with Ks and Kbm with Km. The mean below is taken of these
            // converted values, not converted from the mean score.
            const double shownKs = points ? ScorePoints(r.Kbs, r.Ks) : r.Ks;
            const double shownKm = points ? ScorePoints(r.Kbm, r.Km) : r.Km;
            EXPECT_EQ(sheet.GetCellAsString(9, row), FormatScore(shownKs)) << ids[i];
            EXPECT_EQ(sheet.GetCellAsString(10, row), FormatScore(shownKm)) << ids[i];
            if (ids[i] != 102) {
                ks += shownKs / 2;
                km += shownKm / 2;
            }
        }
        EXPECT_EQ(sheet.GetCellAsString(1, 10), QStringLiteral("2 - Южная"));
        // The footer from two rows below 103.
        EXPECT_EQ(sheet.GetCellAsString(1, 16), (points ? QStringLiteral("Средняя балловая оценка Бсост / Бсод: ")
                                                        : QStringLiteral("Средняя балльная оценка Ксост / Ксод: ")) +
                                                    FormatScore(ks) + u'/' + FormatScore(km));
        EXPECT_EQ(sheet.GetCellAsString(1, 17),
                  QStringLiteral("Показатели качества по состоянию / содержанию: неуд./неуд."));
        EXPECT_EQ(sheet.GetSize(17, 1), 32);
        EXPECT_EQ(sheet.GetCellAsString(1, 21), QStringLiteral("(подпись)"));
        EXPECT_EQ(sheet.GetCell(1, 21)->GetWidth(), 3);
        EXPECT_EQ(sheet.RowCount(), 22);
        const TDocumentPageSetup p = TDocumentPageSetup::fromBytes(out.Records()[0].PageSetup.value());
        EXPECT_EQ(p.OPTIONS, 2);
    }
}

TEST_P(BallStatements, CalculationRefusedWithoutTheSessionsScoreTable)
{
    TDocBallCalculate m(context(EncodeDate(2024, 3, 15), false));
    TDocRecordSet out;
    // The exception is caught by hand because its message is checked as well. If nothing is
    // thrown, ADD_FAILURE marks the test as failed instead of letting it pass silently.
    try {
        m.BuildDocument(structureArray({101}), out);
        ADD_FAILURE() << "the calculation ran";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Балльность невозможно подсчитать, т.к. таблица балльности не была создана."));
    }
    // The refusal must leave no trace: neither a score row nor a user row may be written before
    // the error is raised.
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO_BAL")).toInt(), 0);
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

TEST_P(BallStatements, CalculationKeepsBothMethodsPerStructure)
{
    // The user's method is 1991 (preference 1 set to 0): it is written last.
    ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (7, 1, 0)"));
    // The calculation runs twice over the same structures, and three rows are expected afterwards,
    // not six: a repeated run replaces a structure's row instead of adding one.
    for (int run = 0; run < 2; ++run) {
        TDocBallCalculate m(context(EncodeDate(2024, 3, 15), true));
        TDocRecordSet out;
        ASSERT_TRUE(m.BuildDocument(structureArray({101, 102, 103}), out));
        EXPECT_EQ(m.ListSheet.GetCellAsString(3, 3), QStringLiteral("км, ПК+м"));
    }
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO_BAL")).toInt(), 3);
    const TDateTime at = ScoreDateOfMonth(2024, 3);
    TDocBallModule probe(context(at));
    std::unique_ptr<TAssessmentModule> assessment = ModuleAssessment(probe, false);
    for (int id : {101, 102, 103}) {
        const AssessmentResults r1991 = assessment->Assess(id, keyOf(id), at, 1991);
        const AssessmentResults r2003 = assessment->Assess(id, keyOf(id), at, 2003);
        // A column name cannot be bound as a parameter, so it is put into the text, while the id
        // is bound. The lambda captures the loop's id and reads that structure's row.
        auto column = [&](const char* name) {
            return SelectValue(
                       c, QStringLiteral("SELECT %1 FROM IPI0.I_ZUVO_BAL WHERE I_ZUVO = :I").arg(QLatin1String(name)),
                       {{"I", id}})
                .toDouble();
        };
        // The tolerance is half a hundredth, so a value kept to two decimals still matches: 4.333
        // stored as 4.33 is off by 0.003.
        EXPECT_NEAR(column("KS_1991"), r1991.Ks, 0.005) << id;
        EXPECT_NEAR(column("KS_2003"), r2003.Ks, 0.005) << id;
        EXPECT_NEAR(column("KBS"), r2003.Kbs, 0.005) << id;
        // DEF3 is a single column for both methods, and here it must hold the 1991 count, the
        // result of the user's own method. KBS, also without a year in its name, is compared with
        // the 2003 result.
        EXPECT_EQ(column("DEF3"), r1991.def3) << id;
    }
}

// Each test above is run once for every engine the environment lists; without this line the
// parameterised tests would have no engine to run on.
INSTANTIATE_TEST_SUITE_P(Engines, BallStatements, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
