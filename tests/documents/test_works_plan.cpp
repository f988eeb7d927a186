// The plan of recommended works: the rows per section and structure, the materials of a
// work, of a structure and of the whole plan (a structure without
// current defects, a defect without a work, a repaired defect left out), the work's
// costs in current prices, the totals per structure and for the plan, the economics
// settings (defaults stored for a new user, a user's own, a null one counting as 0),
// the page setup, and a refused empty selection; on both engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "documents/common/record_set.h"
#include "documents/weak/works_plan.h"
#include "platform/format.h"

#include <gtest/gtest.h>

using namespace zuvo_test;

namespace {

constexpr int kUser = 7;

class WorksPlan : public ::testing::TestWithParam<DbEngine> {
public:
    void SetUp() override
    {
        addTrackSection(c, 10, QStringLiteral("Участок А"));
        addTrackSection(c, 20, QStringLiteral("Участок Б"));
        ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.S_DEF (C_DEF, N_DEF, DATE_ND, DATE_KD) VALUES (99001, "
                                           "'Трещина', '1900-01-01', '9999-12-31')"));
        ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.S_ELEM (C_ELEM, N_ELEM, DATE_ND, DATE_KD) VALUES "
                                           "(99001000000, 'Балка', '1900-01-01', '9999-12-31')"));
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.S_RAZ (C_RAZ, N_RAZ, DATE_ND, DATE_KD) VALUES (9901, 'м3', "
                                        "'1900-01-01', '9999-12-31')"));
        // Per unit: 2 man-hours, wages 30, materials 20.
        ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.S_RWORK (C_RWORK, N_RWORK, TRUD, O_ZPL, STOIM, C_RAZ, "
                                           "DATE_ND, DATE_KD) VALUES (99001, 'Заделка трещин', 2, 30, 20, 9901, "
                                           "'1900-01-01', '9999-12-31')"));
        // Per unit of that work: 1.5 м3 of sand and 0.5 кг of cement.
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.S_RAZ (C_RAZ, N_RAZ, DATE_ND, DATE_KD) VALUES (9902, 'кг', "
                                        "'1900-01-01', '9999-12-31')"));
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.S_MAT_DEF (C_MAT, N_MAT, C_RAZ, DATE_ND, DATE_KD) VALUES "
                                        "(99001, 'Цемент', 9902, '1900-01-01', '9999-12-31'), (99002, 'Песок', 9901, "
                                        "'1900-01-01', '9999-12-31')"));
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.S_VOLUME (C_RWORK, C_MAT, VOL_MAT, DATE_ND, DATE_KD) VALUES "
                                        "(99001, 99001, 0.5, '1900-01-01', '9999-12-31'), (99001, 99002, 1.5, "
                                        "'1900-01-01', '9999-12-31')"));
        addPlaced(c, {.id = 2001, .km = 12, .pkt = 3, .m = 40, .upId = 20});
        addPlaced(c, {.id = 2002, .upId = 10});
        addPlaced(c, {.id = 2003, .upId = 10});
        defect(2001, 1, nullptr);
        work(2001, 1, 1, 2);
        defect(2001, 2, nullptr);       // no work for it
        defect(2003, 1, "2020-01-01");  // repaired
        work(2003, 1, 1, 5);
    }

    void defect(int id, int n, const char* repaired)
    {
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, C_ELEM, KAT, N_EL, "
                           "D_OBNAR, D_REM) VALUES (:I, :H, :N, 99001, 99001000000, 3, 4, '2010-01-01', "
                           "%1)")
                .arg(repaired ? QStringLiteral("'%1'").arg(QLatin1String(repaired)) : QStringLiteral("NULL")),
            {{"I", id}, {"H", keyOf(id)}, {"N", n}});
    }
    void work(int id, int iDef, int number, double volume)
    {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_RWORK (I_ZUVO, H_I_ZUVO, I_RWORK, VAL, C_RWORK, DATE_ND, "
                                        "DATE_KD) VALUES (:I, :H, :N, :V, 99001, '2000-01-01', '9999-12-31')"),
                         {{"I", id}, {"H", keyOf(id)}, {"N", number}, {"V", volume}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_WORKDEF (I_ZUVO, H_I_ZUVO, I_DEF, I_RWORK, DATE_ND, "
                                        "DATE_KD) VALUES (:I, :H, :D, :N, '2000-01-01', '9999-12-31')"),
                         {{"I", id}, {"H", keyOf(id)}, {"D", iDef}, {"N", number}});
    }
    std::unique_ptr<TDocWorksPlan> module()
    {
        return std::make_unique<TDocWorksPlan>(DocumentContext{&c, kUser, listDate()});
    }
    // A number cell read back whatever the decimal separator.
    static QString fixed(double v) { return FloatToStrF(v, ffFixed, 7, 2); }
    static double number(const TXLSheet& s, int col, int row) { return StrToFloat(s.GetCellAsString(col, row)); }

    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

}  // namespace

TEST_P(WorksPlan, SectionsStructuresAndWorksWithTheirCostsAndTotals)
{
    TDocRecordSet out;
    auto m = module();
    ASSERT_TRUE(m->BuildDocument(structureArray({2001, 2002, 2003}), out));
    ASSERT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("План рекомендуемых работ"));
    EXPECT_DOUBLE_EQ(m->PriceFactor, 35.62);
    const TXLSheet& s = m->PlanSheet;
    const QString noDefects = QStringLiteral("Дефектов не обнаружено");
    // Section А (10) before Б (20); each structure its heading, its rows and a two-row total.
    struct Row {
        int row;
        int col;
        QString text;
    };
    const Row rows[] = {
        {11, 1, QStringLiteral("Участок А")},
        {13, 1, QStringLiteral("1")},
        {13, 2, noDefects},
        {14, 1, QStringLiteral("Итого по сооружению: ")},
        {17, 1, QStringLiteral("2")},
        {17, 2, noDefects},  // its only defect was repaired
        {20, 1, QStringLiteral("Участок Б")},
        {22, 1, QStringLiteral("3")},
        {22, 2, QStringLiteral("Трещина (Балка, 4)")},
        {22, 3, QStringLiteral("Заделка трещин")},
        {22, 4, QStringLiteral("2")},
        {22, 5, QStringLiteral("м3")},
        // The work's materials, sorted by name, a blank before each unit.
        {23, 2, QStringLiteral("Песок - %1 м3, Цемент - %2 кг").arg(fixed(3), fixed(1))},
        {24, 1, QStringLiteral("4")},
        {24, 2, QStringLiteral("Трещина (Балка, 4)")},
        {24, 3, QString()},
        {24, 4, QStringLiteral("0")},
        {25, 1, QStringLiteral("Итого по сооружению: ")},
        {26, 5, QStringLiteral("Песок - %1м3, Цемент - %2кг").arg(fixed(3), fixed(1))},
        {27, 1, QStringLiteral("Итого: ")},
        {28, 3, QString()},
        {29, 3, QStringLiteral("ПОТРЕБНОСТЬ В МАТЕРИАЛАХ")},
        {30, 3, QStringLiteral("Материал")},
        {30, 4, QStringLiteral("Объем")},
        {30, 6, QStringLiteral("Ед. измерения")},
        {31, 3, QStringLiteral("Песок")},
        {31, 4, fixed(3)},
        {31, 6, QStringLiteral("м3")},
        {32, 3, QStringLiteral("Цемент")},
        {32, 4, fixed(1)},
        {32, 6, QStringLiteral("кг")},
        // The structures without works have no material line.
        {15, 5, QString()},
        {19, 5, QString()},
    };
    for (const Row& r : rows)
        EXPECT_EQ(s.GetCellAsString(r.col, r.row), r.text) << r.row << ',' << r.col;
    EXPECT_TRUE(s.GetCellAsString(1, 21).startsWith(QStringLiteral("     2001 ")))
        << s.GetCellAsString(1, 21).toStdString();
    EXPECT_TRUE(s.GetCellAsString(1, 21).endsWith(QStringLiteral("12   км, ПК3 , 40   м")))
        << s.GetCellAsString(1, 21).toStdString();
    // The work: volume 2 of 2 man-hours, 30 wages, 20 materials: 100 in 1991 prices.
    EXPECT_DOUBLE_EQ(number(s, 6, 22), 4);
    EXPECT_DOUBLE_EQ(number(s, 7, 22), 100);
    EXPECT_DOUBLE_EQ(number(s, 8, 22), 60);
    EXPECT_DOUBLE_EQ(number(s, 9, 22), 40);
    EXPECT_DOUBLE_EQ(number(s, 10, 22), 3562);
    for (int col = 6; col <= 10; ++col) {
        EXPECT_DOUBLE_EQ(number(s, col, 24), 0) << col;  // the defect without a work
        EXPECT_DOUBLE_EQ(number(s, col, 14), 0) << col;  // a structure without works
    }
    EXPECT_EQ(s.RowCount(), 33);
    // The structure's and the plan's totals.
    const double totals[] = {4, 100, 60, 40, 3562};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(number(s, 6 + i, 25), totals[i]) << i;
        EXPECT_DOUBLE_EQ(number(s, 6 + i, 27), totals[i]) << i;
    }
    // The header: the settings, the sums and the sums in current prices.
    EXPECT_EQ(s.GetCellAsString(3, 2), QStringLiteral("10 %"));
    EXPECT_EQ(s.GetCellAsString(3, 3), QStringLiteral("17 %"));
    EXPECT_EQ(s.GetCellAsString(3, 4), QStringLiteral("10 %"));
    EXPECT_EQ(s.GetCellAsString(3, 5), QStringLiteral("1"));
    EXPECT_EQ(s.GetCellAsString(3, 6), QStringLiteral("26"));
    EXPECT_DOUBLE_EQ(number(s, 6, 3), 40);
    EXPECT_DOUBLE_EQ(number(s, 8, 3), 40 * 35.62);
    EXPECT_DOUBLE_EQ(number(s, 6, 4), 60);
    EXPECT_DOUBLE_EQ(number(s, 8, 4), 60 * 35.62);
    EXPECT_DOUBLE_EQ(number(s, 6, 6), 4);
    EXPECT_TRUE(s.GetCellAsString(2, 1).startsWith(QStringLiteral("на 15 "))) << s.GetCellAsString(2, 1).toStdString();
    // The defaults became the user's settings; the selection is cleared.
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PREF_ECONOMICS WHERE USER_ID = 7 AND "
                                            "UNFORESEEN_COSTS = 10 AND OVERHEAD_CHARGES = 17 AND PLAN_STOCK = 10 AND "
                                            "TERRITORIAL_FACTOR = 1 AND SCALE_FACTOR = 26"))
                  .toInt(),
              1);
    EXPECT_EQ(m->SelectionCount(), 0);
    // Landscape A4 at 93 per cent, one page wide.
    EXPECT_EQ(m->PageSetup.ScalePercent, 93);
    EXPECT_EQ(m->PageSetup.FitPageCountW, 1);
    EXPECT_EQ(m->PageSetup.OPTIONS, 0);
}

TEST_P(WorksPlan, TheUsersOwnSettingsGiveThePriceFactor)
{
    struct Case {
        const char* values;  // UNFORESEEN, OVERHEAD, PLAN_STOCK, TERRITORIAL, SCALE
        double factor;
    };
    const Case cases[] = {
        {"0, 20, 5, 2, 10", 125 * 10 * 2 / 100.0},
        {"NULL, 17, 10, 1, 26", 127 * 26 / 100.0},  // a null setting counts as 0
        {"10, 17, 10, 1, 0", 0},                    // no index: every current price is 0
    };
    for (const Case& k : cases) {
        ExecuteStatement(c, QStringLiteral("DELETE FROM IPI0.I_PREF_ECONOMICS"));
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_PREF_ECONOMICS (USER_ID, UNFORESEEN_COSTS, "
                                        "OVERHEAD_CHARGES, PLAN_STOCK, TERRITORIAL_FACTOR, SCALE_FACTOR) VALUES (7, ") +
                             QLatin1String(k.values) + u')');
        TDocRecordSet out;
        auto m = module();
        ASSERT_TRUE(m->BuildDocument(structureArray({2001}), out)) << k.values;
        EXPECT_NEAR(m->PriceFactor, k.factor, 1e-9) << k.values;
        // Section heading 11, structure heading 12, the work at 13.
        EXPECT_NEAR(number(m->PlanSheet, 10, 13), 100 * k.factor, 0.005) << k.values;
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PREF_ECONOMICS")).toInt(), 1);
    }
}

TEST_P(WorksPlan, AnEmptySelectionIsRefusedAndWritesNothing)
{
    TDocRecordSet out;
    auto m = module();
    EXPECT_FALSE(m->BuildDocument(Variant(), out));
    EXPECT_EQ(out.RecordCount(), 0);
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PREF_ECONOMICS")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorksPlan, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
