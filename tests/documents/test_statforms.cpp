// The statistical form AGU-4 table 13 and its AGO-1 variant as a module, on both engines:
// the records (one per table asked for, in letter order, each with its page setup; the
// AGO-1 records with the break between their blocks), refusal without a selection, the
// transfer mode that writes nothing, the length bands of table Б at their bounds, spans
// counted by structure and number, a session without its defect table, the AGO-1
// split of the selection by track kind known to PostgreSQL's planner, and table И's
// defect volumes left out on elements blocked by a defect of category 3. (The figures
// over the demo data are checked over the wire, tests/documents/e2e_statforms.py.)
#include "documents/support/list_fixture.h"

#include "core/schema/table_functions.h"
#include "documents/common/record_set.h"
#include "statforms/agu13_module.h"
#include "xlsheet/biff8/biff8_page.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

using namespace zuvo_test;

namespace {

constexpr int kFormUser = 9;

class Agu13Module : public ::testing::TestWithParam<DbEngine> {
public:
    // The forms' headings and row names take the heights of their wrapped lines.
    zuvo_test::FixedMeasurerScope measurer;

    void SetUp() override
    {
        addRailway(c, 17, QStringLiteral("Северная"));
        ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, "
                                           "COR_TIP, DATE_ND, DATE_KD) VALUES (10, 'ПЧ', 'ПЧ-3', 'Ярославль', 3, 17, "
                                           "'I', '2000-01-01', '9999-12-31')"));
    }

    // A massive railway bridge of the given full length on distance 10.
    void bridge(int id, double length)
    {
        addPlaced(c, {id, 10, 17});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PRED_ID = 10 WHERE I_ZUVO = :I"), {{"I", id}});
        addKindRow(c, QStringLiteral("IPI0.I_GDP"), id, QString(), QString(), QStringLiteral("DLINA_P"), length);
    }

    std::unique_ptr<TAGU13Datamodule> module(const QString& tables, bool ago)
    {
        auto m = std::make_unique<TAGU13Datamodule>(DocumentContext{&c, kFormUser, listDate()});
        m->TableList = tables;
        m->Ago12 = ago;
        return m;
    }

    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(Agu13Module, RecordsOfTheTablesAskedForInLetterOrder)
{
    bridge(1, 30);
    bridge(2, 40);
    {
        auto m = module(QString(), false);
        TDocRecordSet docs;
        EXPECT_FALSE(m->BuildDocument(Variant(), docs));
        EXPECT_EQ(docs.RecordCount(), 0);
    }
    const struct {
        const char* tables;
        bool ago;
        std::vector<QString> names;
    } cases[] = {
        {"ДБ", false, {QStringLiteral("АГУ-4, таблица 13 Б"), QStringLiteral("АГУ-4, таблица 13 Д")}},
        {"XY", false, {}},
        {"АИ", true, {QStringLiteral("АГО-1, таблица 12 А"), QStringLiteral("АГО-1, таблица 12 И")}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.tables);
        auto m = module(QString::fromUtf8(k.tables), k.ago);
        TDocRecordSet docs;
        ASSERT_TRUE(m->BuildDocument(structureArray({1, 2}), docs));
        ASSERT_EQ(docs.RecordCount(), int(k.names.size()));
        for (size_t i = 0; i < k.names.size(); ++i) {
            const TDocRecord& rec = docs.Records()[i];
            EXPECT_EQ(rec.DocName, k.names[i]);
            EXPECT_EQ(rec.DocKind, QString::fromUtf8(kDocKindXLGrid));
            ASSERT_TRUE(rec.PageSetup.has_value());
            const TDocumentPageSetup setup = TDocumentPageSetup::fromBytes(*rec.PageSetup);
            EXPECT_EQ(setup.PaperSize, 9);
            EXPECT_EQ(setup.FitPageCountW, 1);
            // Tables Е and И print upright, the others across.
            EXPECT_EQ(setup.OPTIONS, k.names[i].endsWith(QStringLiteral("И")) ? 2 : 0);
            if (k.ago) {
                // As many pages tall as needed: the break puts each block on a page.
                EXPECT_EQ(setup.FitPageCountH, 0);
                ASSERT_TRUE(rec.HPageBreaks.has_value());
                // One break: between the blocks (row 16 of table А, 31 of table И).
                const QByteArray& b = *rec.HPageBreaks;
                ASSERT_EQ(b.size(), 2 + 2 + 2 + 6);
                const int row = uint8_t(b[6]) | (uint8_t(b[7]) << 8);
                EXPECT_EQ(row, i == 0 ? 16 : 31);
            } else {
                EXPECT_FALSE(rec.HPageBreaks.has_value() && !rec.HPageBreaks->isEmpty());
            }
        }
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
    }
}

// Every full length (kept to the centimetre) falls in one band of table Б: under 25 m,
// 25 to 100 m, over 100 to 300 m, over 300 m.
TEST_P(Agu13Module, LengthBandsTakeEveryBridgeOnce)
{
    const double lengths[] = {24.99, 25, 100, 100.01, 300, 300.01};
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) {
        bridge(10 + i, lengths[i]);
        ids.push_back(10 + i);
    }
    auto m = module(QStringLiteral("Б"), false);
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(structureArray(ids), docs));
    TXLSheet& sheet = m->SheetOf(1, 0);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 2, 6), 6);
    const int bands[] = {1, 2, 2, 1};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 2, 8 + b), bands[b]) << "band " << b;
    // Massive bridges (kind 10): column 5.
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 5, 9), 2);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 3, 10), 400.01, 1e-9);
}

// Two spans whose structure id times 100 plus their number coincide (1 * 100 + 100 and
// 2 * 100 + 0) are two spans; two material rows of one span make one span.
TEST_P(Agu13Module, SpansCountedByStructureAndNumber)
{
    bridge(1, 30);
    bridge(2, 40);
    addSpan(c, 1, 100, 1, 30);
    addSpan(c, 2, 0, 1, 30);
    addVolume(c, 1, 1, 20, 100, 30, 12.5);
    addVolume(c, 1, 2, 20, 100, 40, 2.5);
    addVolume(c, 2, 1, 20, 0, 30, 7);
    auto m = module(QStringLiteral("А"), false);
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(structureArray({1, 2}), docs));
    TXLSheet& sheet = m->SheetOf(0, 0);
    // Reinforced concrete spans: columns 13 and 14; prestressed (material 40): 15, 16.
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 13, 6), 2);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 14, 6), 22, 1e-9);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 15, 6), 0);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 2, 6), 2);
}

// The AGO-1 form: the structures on access tracks (special-track codes 16 and 17) fill the
// lower block, the others the upper one; after the totals row 6 holds the sum of the
// length rows.
TEST_P(Agu13Module, AccessTracksFillTheLowerBlock)
{
    bridge(1, 30);
    bridge(2, 40);
    bridge(3, 120);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 16 WHERE I_ZUVO = 2"));
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 17 WHERE I_ZUVO = 3"));
    auto m = module(QStringLiteral("Б"), true);
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(structureArray({1, 2, 3}), docs));
    ASSERT_EQ(docs.RecordCount(), 1);
    TXLSheet& sheet = m->SheetOf(1, 1);
    const int upper = Agu13Table(1).upperOffset;
    const int lower = Agu13Table(1).lowerOffset;
    // Massive bridges (column 5): 30 m in the upper block, 40 m and 120 m below.
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 5, 9 + upper), 1);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 5, 9 + lower), 1);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 5, 10 + lower), 1);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 2, 6 + upper), 1);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 2, 6 + lower), 2);
    // The report date in the "Составлено" lines of both blocks.
    const Agu13TableInfo& t = Agu13Table(1);
    EXPECT_EQ(sheet.GetCellAsString(t.compileColumn, t.compileRow1), QStringLiteral("01.01.2025 г."));
    EXPECT_EQ(sheet.GetCellAsString(t.compileColumn, t.compileRow2), QStringLiteral("01.01.2025 г."));
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

// The AGO-1 blocks are split from the selection as the form filters it: a structure of
// another owner or on a track the settings leave out is in neither block, whichever track
// it lies on.
TEST_P(Agu13Module, TrackBlocksHoldNoStructureTheFormLeavesOut)
{
    for (int id = 1; id <= 6; ++id)
        bridge(id, 10.0 * id);
    // Bridges 2, 4 and 6 on access tracks; 3 and 4 of owner 0; 5 and 6 on the special
    // track of code 7, which the settings leave out.
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 16 WHERE I_ZUVO IN (2, 4, 6)"));
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 0 WHERE I_ZUVO IN (3, 4)"));
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPCSTANP_KOD = 7 WHERE I_ZUVO IN (5, 6)"));
    ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (-1, 7, -1)"));
    auto m = module(QStringLiteral("Б"), true);
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(structureArray({1, 2, 3, 4, 5, 6}), docs));
    TXLSheet& sheet = m->SheetOf(1, 1);
    // One massive bridge in each block: 1 (10 m) above, 2 (20 m) below.
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 2, 6 + Agu13Table(1).upperOffset), 1);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 2, 6 + Agu13Table(1).lowerOffset), 1);
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

// The AGO-1 form's split of a selection of 1,000 structures by track kind: each block's
// selection holds its structures, and PostgreSQL's planner knows its size (the
// session's defect table of a block is filled by one plan over it; a block taken for one
// row is filled defect by defect).
TEST_P(Agu13Module, TrackBlocksSelectionsKnownToThePlanner)
{
    std::vector<int> ids;
    for (int id = 1; id <= 1000; ++id) {
        addPlaced(c, {id, 10, 17});
        ids.push_back(id);
    }
    // Every fourth structure on an access track.
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 16 WHERE MOD(I_ZUVO, 4) = 0"));
    auto m = module(QStringLiteral("И"), true);
    m->FillUserSelection(structureArray(ids));
    m->PrepareTrackSplit();
    for (const auto& [modifier, expected] : {std::pair{1, 750}, std::pair{2, 250}}) {
        const QString rows = QStringLiteral("SELECT I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID = %1 AND MODIFIER = %2")
                                 .arg(kFormUser)
                                 .arg(modifier);
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM (") + rows + QStringLiteral(") R")).toInt(),
                  expected)
            << "block " << modifier;
        if (GetParam() != DbEngine::PostgreSQL)
            continue;
        // The plan's first line: "... (cost=... rows=<estimate> width=...)".
        const QString plan = SelectValue(c, QStringLiteral("EXPLAIN ") + rows).toString();
        const QRegularExpressionMatch estimate = QRegularExpression(QStringLiteral(" rows=(\\d+) ")).match(plan);
        ASSERT_TRUE(estimate.hasMatch()) << plan.toStdString();
        EXPECT_GE(estimate.captured(1).toInt(), expected / 2) << "block " << modifier << ": " << plan.toStdString();
    }
}

// A session that began without its defect table (a module made outside a login): table
// И declares it and is built.
TEST_P(Agu13Module, DefectTableDeclaredWhenTheSessionHasNone)
{
    bridge(1, 30);
    auto m = module(QStringLiteral("И"), false);
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(structureArray({1}), docs));
    ASSERT_EQ(docs.RecordCount(), 1);
    EXPECT_EQ(docs.Records()[0].DocName, QStringLiteral("АГУ-4, таблица 13 И"));
    EXPECT_EQ(m->SheetOf(8, 0).GetCellAsString(3, 6), QStringLiteral("0"));
}

// Table И built a dozen times in one session: the defect table holds each time the
// selection's open defects alone, and on PostgreSQL, which never vacuums a session's
// tables, takes no more room after the twelfth build than after the second.
TEST_P(Agu13Module, DefectTableDoesNotGrowWithTheBuilds)
{
    std::vector<int> ids;
    for (int id = 1; id <= 30; ++id) {
        bridge(id, 30);
        ids.push_back(id);
        for (int d = 1; d <= 10; ++d)
            ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, C_ELEM, N_EL, "
                                               "D_OBNAR, D_REM) SELECT I_ZUVO, H_I_ZUVO, %1, 1260, 101050101000000, "
                                               "%1, '2001-05-01', %2 FROM IPI0.I_ZUVO WHERE I_ZUVO = %3")
                                    .arg(d)
                                    .arg(d == 10 ? QStringLiteral("'2002-01-01'") : QStringLiteral("NULL"))
                                    .arg(id));
    }
    const int expected =
        SelectValue(c,
                    QStringLiteral("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO BETWEEN 1 AND 30 AND D_REM IS NULL"))
            .toInt();
    ASSERT_EQ(expected, 270);
    const QString table = QStringLiteral("SESSION.I_DEF_H%1").arg(kFormUser);
    double pagesAfterSecond = 0, pages = 0;
    for (int run = 1; run <= 12; ++run) {
        auto m = module(QStringLiteral("И"), false);
        TDocRecordSet docs;
        ASSERT_TRUE(m->BuildDocument(structureArray(ids), docs)) << "run " << run;
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), expected) << "run " << run;
        if (GetParam() != DbEngine::PostgreSQL)
            continue;
        pages = SelectValue(c, QStringLiteral("SELECT pg_relation_size('pg_temp.i_def_h%1') / 8192").arg(kFormUser))
                    .toDouble();
        if (run == 2)
            pagesAfterSecond = pages;
    }
    if (GetParam() == DbEngine::PostgreSQL) {
        EXPECT_GT(pagesAfterSecond, 0);
        EXPECT_LE(pages, pagesAfterSecond);
    }
}

// The transfer's build: the selection and the report date are the caller's, nothing is
// written, and the sheets stay filled for the caller.
TEST_P(Agu13Module, TransferModeWritesNoRecord)
{
    bridge(1, 30);
    auto m = module(QStringLiteral("Б"), false);
    m->FillUserSelection(structureArray({1}));
    const TDateTime date = m->CurrentDate;
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(Variant(TAGU13Datamodule::kTransferParams), docs));
    EXPECT_EQ(docs.RecordCount(), 0);
    EXPECT_EQ(m->CurrentDate, date);
    ASSERT_NE(m->Sheets[1], nullptr);
    EXPECT_EQ(TAGU13Datamodule::CellNumber(*m->Sheets[1], 2, 6), 1);
}

// Table В: a steel span (material 10 or 170) with steel volumes falls in the length class
// [from, to) of its design length and in the column pair of its design norm and load
// (pair 10: none of the nine; pair 0: every one), counted once per steel volume row, its
// steel tonnes and full length summed; design lengths from 9999 on, concrete spans and
// volumes of another material are in no cell. Rows 7-24 are the classes, row 25 the
// totals.
TEST_P(Agu13Module, SpansOfTableVByLengthClassAndNorm)
{
    bridge(1, 30);
    bridge(2, 200);
    bridge(3, 25);
    const struct {
        int id, nDet, material;
        const char* designLength;
        const char* fullLength;
        const char* norm;
        const char* load;
    } spans[] = {
        {1, 1, 10, "2.99", "3.10", "140", "1"},     // class 0, pair 1
        {1, 2, 170, "3", "4", "NULL", "NULL"},      // class 1, pair 10 (two volume rows)
        {2, 1, 10, "159.99", "160.5", "70", "40"},  // class 16, pair 5
        {2, 2, 10, "160", "161", "50", "30"},       // class 17, pair 8
        {2, 3, 10, "9999", "9999", "140", "1"},     // beyond the last class
        {2, 4, 30, "20", "21", "20", "10"},         // concrete
        {3, 1, 170, "20", "21", "20", "10"},        // class 4, but its volume is not steel
    };
    for (const auto& s : spans) {
        addSpan(c, s.id, s.nDet, 1, s.material);
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_PS SET DLINA_R = %1, DLINA_P = %2, C_R_RN = %3, "
                                           "C_R_NAGR = %4 WHERE I_ZUVO = %5 AND N_DET = %6")
                                .arg(QLatin1String(s.designLength), QLatin1String(s.fullLength), QLatin1String(s.norm),
                                     QLatin1String(s.load))
                                .arg(s.id)
                                .arg(s.nDet));
    }
    addVolume(c, 1, 1, 20, 1, 10, 5.5);
    addVolume(c, 1, 2, 20, 2, 10, 1);
    addVolume(c, 1, 3, 20, 2, 10, 1.25);
    addVolume(c, 2, 1, 20, 1, 10, 10);
    addVolume(c, 2, 2, 20, 2, 10, 7.125);
    addVolume(c, 2, 3, 20, 3, 10, 3);
    addVolume(c, 2, 4, 20, 4, 10, 2);
    addVolume(c, 3, 1, 20, 1, 20, 4);
    auto m = module(QStringLiteral("В"), false);
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(structureArray({1, 2, 3}), docs));
    TXLSheet& sheet = m->SheetOf(2, 0);
    // (row, pair, count, tonnes); every other pair of the rows 7-24 counts 0 with an empty
    // tonnes cell.
    const struct {
        int row, pair, count;
        double tonnes;
    } filled[] = {
        {7, 0, 1, 5.5}, {7, 1, 1, 5.5}, {8, 0, 2, 2.25},   {8, 10, 2, 2.25},
        {23, 0, 1, 10}, {23, 5, 1, 10}, {24, 0, 1, 7.125}, {24, 8, 1, 7.125},
    };
    for (int row = 7; row <= 24; ++row)
        for (int pair = 0; pair <= 10; ++pair) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", pair " << pair);
            const auto* f = std::find_if(std::begin(filled), std::end(filled),
                                         [&](const auto& x) { return x.row == row && x.pair == pair; });
            EXPECT_EQ(sheet.GetCellAsString(2 + 2 * pair, row).trimmed(),
                      QString::number(f == std::end(filled) ? 0 : f->count));
            if (f == std::end(filled))
                EXPECT_FALSE(TAGU13Datamodule::CellIsNumber(sheet, 3 + 2 * pair, row));
            else
                EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 3 + 2 * pair, row), f->tonnes, 1e-9);
        }
    // The full lengths of the classes' spans, once per steel volume row.
    const std::pair<int, double> lengths[] = {{7, 3.1}, {8, 8}, {23, 160.5}, {24, 161}};
    for (const auto& [row, length] : lengths)
        EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 24, row), length, 1e-9) << "row " << row;
    EXPECT_FALSE(TAGU13Datamodule::CellIsNumber(sheet, 24, 11));
    // The totals: every steel span counted, tonnes and lengths summed.
    EXPECT_EQ(TAGU13Datamodule::CellNumber(sheet, 2, 25), 5);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 3, 25), 24.875, 1e-9);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 22, 25), 2, 1e-9);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 24, 25), 332.6, 1e-9);
}

// Table И, column 3 of rows 6 (concrete spans) and 9 (supports): an element with an open
// defect of category 3 counts whole (its material rows), and the volumes of the defects
// of category 2 of the rows' codes count on the elements that carry no defect of category
// 3 in the row's own range of element codes. Span 3 and support 3 share the element
// number 3: the support's defect of category 3 blocks the support's defects only, the
// span's defect of category 2 still counts.
TEST_P(Agu13Module, DefectVolumesOfTableIBlockedByCategoryThreeOfTheirOwnRange)
{
    bridge(1, 30);
    auto exec = [&](const QString& sql) { ExecuteStatement(c, sql); };
    for (int n : {1, 2, 3}) {
        addSpan(c, 1, n, 1, 30);
        addVolume(c, 1, n, 20, n, 30, 7.0 * n);  // span n: 7 n of concrete
        addElement(c, QStringLiteral("IPI0.I_OP"), 1, n);
        addVolume(c, 1, 10 + n, 30, n, 30, 11.0 * n);  // support n: 11 n of concrete
    }
    exec(QStringLiteral("INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, KAT, DATE_ND, DATE_KD) VALUES (9002, 'A', 2, "
                        "'2000-01-01', '9999-12-31')"));
    exec(QStringLiteral("INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, KAT, DATE_ND, DATE_KD) VALUES (9003, 'A', 3, "
                        "'2000-01-01', '9999-12-31')"));
    // Defect, code, element code, element number, category, volume.
    const struct {
        int def, code;
        const char* element;
        int nEl, kat;
        double volume;
    } defects[] = {
        {1, 1260, "101030100000000", 1, 2, 2.5},   // span 1: counts
        {2, 1265, "101030100000000", 2, 2, 4},     // span 2: blocked by defect 3
        {3, 1250, "101030101000000", 2, 3, 100},   // span 2 counts whole (14)
        {4, 1275, "101030100000000", 3, 2, 1.25},  // span 3: counts
        {5, 2000, "101050100000000", 3, 3, 100},   // support 3 counts whole (33)
        {6, 2360, "101050100000000", 1, 2, 3},     // support 1: counts
        {7, 2670, "101050100000000", 3, 2, 5},     // support 3: blocked by defect 5
        {8, 2685, "101050105000000", 2, 2, 6},     // an element code the row leaves out
    };
    for (const auto& d : defects) {
        exec(QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, C_ELEM, N_EL, D_OBNAR) SELECT "
                            "I_ZUVO, H_I_ZUVO, %1, %2, %3, %4, '2020-01-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = 1")
                 .arg(d.def)
                 .arg(d.code)
                 .arg(QLatin1String(d.element))
                 .arg(d.nEl));
        exec(QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, DATA) SELECT I_ZUVO, "
                            "H_I_ZUVO, %1, 1, %2, '2021-01-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = 1")
                 .arg(d.def)
                 .arg(d.kat == 3 ? 9003 : 9002));
        exec(QStringLiteral("INSERT INTO IPI0.I_V_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_UNIT, V_DEF, DATE_ND, DATE_KD) "
                            "SELECT I_ZUVO, H_I_ZUVO, %1, 10, %2, '2000-01-01', '9999-12-31' FROM IPI0.I_ZUVO WHERE "
                            "I_ZUVO = 1")
                 .arg(d.def)
                 .arg(d.volume));
    }
    auto m = module(QStringLiteral("И"), false);
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(structureArray({1}), docs));
    TXLSheet& sheet = m->SheetOf(8, 0);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 3, 6), 14 + 2.5 + 1.25, 1e-9);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 3, 9), 33 + 3, 1e-9);
    // Column 2: every concrete span and support.
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 2, 6), 42, 1e-9);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 2, 9), 66, 1e-9);
}

// Table З of two distances: the steel of a distance's steel elements not painted within
// its period (eight years by default; period 999: none needed) in column 18, its share in
// column 19, the steel in column 20, and the tonnes painted in the years of the form
// (before the first together); the totals below.
TEST_P(Agu13Module, NeglectedTonnesOfTableZByDistance)
{
    RegisterSchemaTableFunctions(c);
    ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, "
                                       "COR_TIP, DATE_ND, DATE_KD) VALUES (11, 'ПЧ', 'ПЧ-5', 'Вологда', 5, 17, "
                                       "'I', '2000-01-01', '9999-12-31')"));
    bridge(1, 30);
    bridge(2, 40);
    bridge(3, 50);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PRED_ID = 11 WHERE I_ZUVO IN (2, 3)"));
    addSpan(c, 1, 1, 1, 10);
    addVolume(c, 1, 1, 20, 1, 10, 10);
    addSpan(c, 2, 1, 1, 170);
    addVolume(c, 2, 1, 20, 1, 10, 7.5);
    addSpan(c, 3, 1, 1, 10);
    addVolume(c, 3, 1, 20, 1, 10, 3);
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_OKR (I_ZUVO, H_I_ZUVO, C_DET, N_DET, T, DATE_ND, DATE_KD) "
                                    "VALUES (3, :H, 20, 1, 999, '2000-01-01', '9999-12-31')"),
                     {{"H", keyOf(3)}});
    // Painting works on span 1 of structure 1: 4 t in 2020, 5 t in 2010 (before the
    // period and the form's years); a work of another kind in 2021 paints nothing.
    const struct {
        int n, work;
        const char* date;
        double tonnes;
    } works[] = {{1, 1151, "2020-05-01", 4}, {2, 2200, "2010-05-01", 5}, {3, 9000, "2021-05-01", 2}};
    for (const auto& w : works)
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_RVWORK (I_ZUVO, H_I_ZUVO, I_RVWORK, C_RWORK, C_ELEM, N_EL, "
                                        "D_VP, VAL, DATE_ND, DATE_KD) VALUES (1, :H, :N, :W, 101030300000000, 1, "
                                        "'%1', :V, '2000-01-01', '9999-12-31')")
                             .arg(QLatin1String(w.date)),
                         {{"H", keyOf(1)}, {"N", w.n}, {"W", w.work}, {"V", w.tonnes}});
    auto m = module(QStringLiteral("З"), false);
    TDocRecordSet docs;
    ASSERT_TRUE(m->BuildDocument(structureArray({1, 2, 3}), docs));
    TXLSheet& sheet = m->SheetOf(7, 0);
    // Rows 8 and 9: the distances in their numbers' order; row 10: the totals.
    EXPECT_EQ(sheet.GetCellAsString(1, 8).trimmed(), QStringLiteral("ПЧ-3 Ярославль"));
    EXPECT_EQ(sheet.GetCellAsString(1, 9).trimmed(), QStringLiteral("ПЧ-5 Вологда"));
    const struct {
        int row;
        double neglected, share, steel;
    } rows[] = {{8, 6, 60, 10}, {9, 7.5, 71.43, 10.5}, {10, 13.5, 65.85, 20.5}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << r.row);
        EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 18, r.row), r.neglected, 1e-9);
        EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 19, r.row), r.share, 1e-9);
        EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 20, r.row), r.steel, 1e-9);
    }
    // The form's years 2011-2025 in columns 3-17, before them column 2.
    EXPECT_EQ(sheet.GetCellAsString(2, 7), QStringLiteral("до 2011"));
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 2, 8), 5, 1e-9);
    EXPECT_NEAR(TAGU13Datamodule::CellNumber(sheet, 12, 8), 4, 1e-9);
    EXPECT_FALSE(TAGU13Datamodule::CellIsNumber(sheet, 13, 8));
    EXPECT_FALSE(TAGU13Datamodule::CellIsNumber(sheet, 12, 9));
}

INSTANTIATE_TEST_SUITE_P(Engines, Agu13Module, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
