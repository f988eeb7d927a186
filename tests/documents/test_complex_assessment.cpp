// The kilometre assessment: the rating of each kilometre (a current restriction, the
// worst defect category, repeated restrictions, weak structures), the kinds of a
// kilometre, the reasons of a weak structure, the start of the period of repeated
// restrictions, the summary per track, and a selection on no main track; on both
// engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "core/data/db_helpers.h"
#include "documents/common/record_set.h"
#include "documents/weak/complex_assessment.h"
#include "xlsheet/xlcell.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace zuvo_test;

namespace {

class KilometreAssessment : public ::testing::TestWithParam<DbEngine> {
public:
    void SetUp() override
    {
        ExecuteStatement(c, QStringLiteral("INSERT INTO IC00.H_UP (UP_ID, NAME, COR_TIP, DATE_ND, DATE_KD) VALUES "
                                           "(11, 'Лесная - Полевая', 'I', '2000-01-01', '9999-12-31')"));
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IC01.PH_PUTGL (PUTGL_ID, UP_ID, NOM, COR_TIP, DATE_ND, DATE_KD) "
                                        "VALUES (5, 11, '1', 'I', '2000-01-01', '9999-12-31')"));
        for (auto [code, kat] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}})
            ExecuteStatement(c,
                             QStringLiteral("INSERT INTO IPI0.S_QUAL (C_QUAL, N_QUAL, KAT, DATE_ND, DATE_KD) VALUES "
                                            "(:C, :N, :K, '2000-01-01', '9999-12-31')"),
                             {{"C", code}, {"N", QStringLiteral("трещины %1").arg(code)}, {"K", kat}});
        ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, NOM, DOR_KOD, COR_TIP, DATE_ND, "
                                           "DATE_KD) VALUES (10, 'ПЧ', 3, 1, 'I', '2000-01-01', '9999-12-31')"));
        ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.S_DEF (C_DEF, N_DEF, DATE_ND, DATE_KD) VALUES (500, "
                                           "'Трещины', '2000-01-01', '9999-12-31')"));
    }

    // A structure at km, picket 2, 30 m of track 5.
    void at(int id, int km, int kind = 10)
    {
        addPlaced(c, {id, kind});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PRED_ID = 10 WHERE I_ZUVO = :I"), {{"I", id}});
        place(id, 1, 5, km);
    }
    // The structure's own position number n on a track at km, picket 2, 30 m.
    void place(int id, int n, int track, int km)
    {
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_PUT_ZUVO (I_ZUVO, H_I_ZUVO, N, C_DET, PUTGL_ID, KM, PKT, M, "
                           "DATE_ND, DATE_KD) VALUES (:I, :H, :N, 10, :T, :K, 2, 30, '2000-01-01', "
                           "'9999-12-31')"),
            {{"I", id}, {"H", keyOf(id)}, {"N", n}, {"T", track}, {"K", km}});
    }
    void defect(int id, int quality)
    {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, KAT, D_OBNAR) VALUES "
                                        "(:I, :H, 1, 500, 1, '2010-01-01')"),
                         {{"I", id}, {"H", keyOf(id)}});
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) VALUES (:I, "
                           ":H, 1, 1, :Q, '2010-01-01')"),
            {{"I", id}, {"H", keyOf(id)}, {"Q", quality}});
    }
    void restriction(int id, int n, const char* cancelled, int track = 5)
    {
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_OGR (I_ZUVO, H_I_ZUVO, N, PUTGL_ID, V, DATE_A, DATE_ND, "
                           "DATE_KD) VALUES (:I, :H, :N, :T, 2, %1, '2000-01-01', '9999-12-31')")
                .arg(cancelled ? QStringLiteral("'%1'").arg(QLatin1String(cancelled)) : QStringLiteral("NULL")),
            {{"I", id}, {"H", keyOf(id)}, {"N", n}, {"T", track}});
    }

    // The rows of the sheet by kilometre: (restriction, rating, structures text).
    struct Km {
        QString kinds, structures, restriction, rating;
    };
    std::map<int, Km> build(const std::vector<int>& ids, TDocRecordSet& out)
    {
        module = std::make_unique<TDocComplexAssesment>(DocumentContext{&c, 7, listDate()});
        EXPECT_TRUE(module->BuildDocument(structureArray(ids), out));
        std::map<int, Km> kms;
        TXLSheet& s = module->ComplexSheet;
        for (int r = 6; r < s.RowCount(); ++r) {
            const int km = s.GetCellAsString(0, r).toInt();
            if (km > 0)
                kms[km] = {s.GetCellAsString(1, r), s.GetCellAsString(2, r), s.GetCellAsString(3, r),
                           s.GetCellAsString(4, r)};
        }
        return kms;
    }

    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
    std::unique_ptr<TDocComplexAssesment> module;
};

}  // namespace

TEST(KilometreAssessmentPeriod, SixMonthsBackWithTheDayCutToTheMonth)
{
    EXPECT_EQ(TDocComplexAssesment::PeriodStart(EncodeDate(2024, 8, 31)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(TDocComplexAssesment::PeriodStart(EncodeDate(2024, 3, 15)), EncodeDate(2023, 9, 15));
}

TEST_P(KilometreAssessment, EachKilometreIsRatedByItsWorstSign)
{
    at(1, 10);
    defect(1, 1);
    restriction(1, 1, nullptr);  // in force
    at(2, 20);
    defect(2, 2);
    at(3, 30);
    defect(3, 1);
    at(4, 40);
    at(5, 50);  // two restrictions lifted within the six months
    restriction(5, 1, "2024-02-01");
    restriction(5, 2, "2024-03-01");
    at(6, 60);  // a weak span, no defects
    addSpan(c, 6, 1);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_PS SET KATEGOR = 5 WHERE I_ZUVO = 6"));
    at(7, 70);
    at(8, 70);
    at(9, 70, 110);
    at(10, 80);
    defect(10, 3);
    TDocRecordSet out;
    const auto kms = build({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, out);
    const struct {
        int km;
        const char* restriction;
        const char* rating;
    } expected[] = {
        {10, "есть", "Неудовлетворительно"},
        {20, "нет", "Удовлетворительно"},
        {30, "нет", "Хорошо"},
        {40, "нет", "Отлично"},
        {50, "были неоднократные, отменены", "Удовлетворительно"},
        {60, "нет", "Удовлетворительно"},
        {70, "нет", "Отлично"},
        {80, "нет", "Неудовлетворительно"},
    };
    for (const auto& e : expected) {
        ASSERT_TRUE(kms.count(e.km)) << e.km;
        EXPECT_EQ(kms.at(e.km).restriction, QString::fromUtf8(e.restriction)) << e.km;
        EXPECT_EQ(kms.at(e.km).rating, QString::fromUtf8(e.rating)) << e.km;
    }
    EXPECT_EQ(kms.at(70).kinds, QStringLiteral("Мост = 2\r\nТруба = 1"));
    EXPECT_TRUE(kms.at(40).structures.endsWith(QStringLiteral("Дефектов не обнаружено")));
    EXPECT_TRUE(kms.at(20).structures.contains(QStringLiteral("Трещины, трещины 2 (2 кат.)")))
        << kms.at(20).structures.toStdString();
    EXPECT_TRUE(kms.at(60).structures.contains(QStringLiteral(" - слабое сооружение\r\n(")))
        << kms.at(60).structures.toStdString();
    // The summary of the track.
    TXLSheet& s = module->ComplexSheet;
    QStringList summary;
    for (int r = 0; r < s.RowCount(); ++r)
        if (QRegularExpression(QStringLiteral("^[а-я]+ - \\d+$")).match(s.GetCellAsString(2, r)).hasMatch())
            summary << s.GetCellAsString(2, r);
    EXPECT_EQ(summary,
              (QStringList{QStringLiteral("отлично - 2"), QStringLiteral("хорошо - 1"),
                           QStringLiteral("удовлетворительно - 3"), QStringLiteral("неудовлетворительно - 2")}));
    ASSERT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("Оценка километра пути по состоянию ЗУВО"));
}

// Structures on two main tracks, one of them on both: each track's kilometres show its
// own structures, the restrictions imposed on that track and the defects of its
// structures, and its summary counts its own kilometres. A weak structure (a restriction
// in force on one track) is weak on both.
TEST_P(KilometreAssessment, EachTrackIsRatedFromItsOwnStructuresAndRestrictions)
{
    ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PUTGL (PUTGL_ID, UP_ID, NOM, COR_TIP, DATE_ND, DATE_KD) "
                                       "VALUES (6, 11, '2', 'I', '2000-01-01', '9999-12-31')"));
    at(1, 10);                      // track 5 km 10
    place(1, 2, 6, 20);             // and track 6 km 20
    restriction(1, 1, nullptr, 6);  // in force on track 6 only
    addPlaced(c, {2, 10});
    place(2, 1, 6, 10);  // track 6 km 10
    defect(2, 2);
    addPlaced(c, {3, 110});
    place(3, 1, 6, 30);  // track 6 km 30
    defect(3, 3);
    at(4, 40);  // track 5 km 40, two restrictions lifted within the six months on track 6
    restriction(4, 1, "2024-02-01", 6);
    restriction(4, 2, "2024-03-01", 6);
    TDocRecordSet out;
    build({1, 2, 3, 4}, out);
    TXLSheet& s = module->ComplexSheet;
    // "track: km restriction rating kinds" lines in the sheet's order.
    QStringList lines;
    QString track;
    for (int r = 5; r < s.RowCount(); ++r) {
        const QString first = s.GetCellAsString(0, r);
        if (first.contains(QStringLiteral(", путь ")))
            track = first;
        else if (first.toInt() > 0)
            lines << QStringLiteral("%1: %2 %3 %4 %5")
                         .arg(track, first, s.GetCellAsString(3, r), s.GetCellAsString(4, r), s.GetCellAsString(1, r));
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Лесная - Полевая, путь 1: 10 нет Удовлетворительно Мост = 1"),
                                  QStringLiteral("Лесная - Полевая, путь 1: 40 нет Отлично Мост = 1"),
                                  QStringLiteral("Лесная - Полевая, путь 2: 10 нет Удовлетворительно Мост = 1"),
                                  QStringLiteral("Лесная - Полевая, путь 2: 20 есть Неудовлетворительно Мост = 1"),
                                  QStringLiteral("Лесная - Полевая, путь 2: 30 нет Неудовлетворительно Труба = 1")}));
    QStringList summary;
    for (int r = 0; r < s.RowCount(); ++r)
        if (QRegularExpression(QStringLiteral("^[а-я]+ - \\d+$")).match(s.GetCellAsString(2, r)).hasMatch())
            summary << s.GetCellAsString(2, r);
    EXPECT_EQ(summary,
              (QStringList{QStringLiteral("отлично - 1"), QStringLiteral("хорошо - 0"),
                           QStringLiteral("удовлетворительно - 1"), QStringLiteral("неудовлетворительно - 0"),
                           QStringLiteral("отлично - 0"), QStringLiteral("хорошо - 0"),
                           QStringLiteral("удовлетворительно - 1"), QStringLiteral("неудовлетворительно - 2")}));
}

TEST_P(KilometreAssessment, ASelectionOnNoMainTrackGivesTheEmptyDocument)
{
    addPlaced(c, {1, 10});
    TDocRecordSet out;
    const auto kms = build({1}, out);
    EXPECT_TRUE(kms.empty());
    ASSERT_EQ(out.RecordCount(), 1);
    bool caption = false;
    for (int r = 0; r < module->ComplexSheet.RowCount(); ++r)
        caption = caption || module->ComplexSheet.GetCellAsString(1, r) == QStringLiteral("Километров с оценкой: ");
    EXPECT_TRUE(caption);
}

// The statement's table of results that cannot be written (a view stands in its place)
// fails the assessment with the table's name, instead of rating the kilometres from rows
// an earlier classification left there; the selection is removed all the same.
TEST_P(KilometreAssessment, AResultsTableThatCannotBeWrittenFailsTheBuild)
{
    at(1, 10);
    ExecuteStatement(c, QStringLiteral("CREATE VIEW SESSION.I_DEFWEAK_TMP7 AS SELECT 1 AS I_ZUVO"));
    module = std::make_unique<TDocComplexAssesment>(DocumentContext{&c, 7, listDate()});
    TDocRecordSet out;
    try {
        module->BuildDocument(structureArray({1}), out);
        ADD_FAILURE() << "built";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Таблица слабых и дефектных сооружений недоступна: SESSION.I_DEFWEAK_TMP7"));
    }
    EXPECT_EQ(out.RecordCount(), 0);
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = 7")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, KilometreAssessment, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
