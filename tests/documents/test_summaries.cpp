// The road heading of the statements: one distance, several in either deployment (the
// second one through the former distance codes, one or several), none; and the
// heading cell's span and alignment. Summary statement 1 as a module: refusal, its
// record, its selection removed and its print scale. On both engines. (Its figures are
// checked over the wire, tests/documents/e2e_summaries.py.)
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "core/process/locale.h"
#include "core/schema/table_functions.h"
#include "documents/common/record_set.h"
#include "documents/summaries/road_heading.h"
#include "documents/summaries/summary2.h"
#include "documents/summaries/summary3.h"
#include "modules/data_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlsheet.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <map>

using namespace zuvo_test;

namespace {

constexpr int kUser = 9;

// The sheet of the first record of `docs`.
void loadFirstSheet(const TDocRecordSet& docs, TXLSheet& sheet)
{
    QBuffer stream;
    stream.setData(*docs.Records()[0].DocData);
    stream.open(QIODevice::ReadOnly);
    sheet.LoadFromStream(stream);
}

class RoadHeading : public ::testing::TestWithParam<DbEngine> {
public:
    void SetUp() override
    {
        addRailway(c, 17, QStringLiteral("Северная"));
        for (auto [pred, nom, sname] :
             {std::tuple{10, 3, "ПЧ-3"}, std::tuple{20, 7, "ПЧ-7"}, std::tuple{30, 9, "ПЧ-9"}})
            ExecuteStatement(c,
                             QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, "
                                            "COR_TIP, DATE_ND, DATE_KD) VALUES (:P, 'ПЧ', :S, 'Ярославль', :N, 17, "
                                            "'I', '2000-01-01', '9999-12-31')"),
                             {{"P", pred}, {"N", nom}, {"S", QString::fromUtf8(sname)}});
    }

    // A structure on distance `pred`, formerly on `oldPred`.
    void structure(int id, int pred, int oldPred)
    {
        addPlaced(c, {id, 10, 17});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PRED_ID = :P, OLD_PK = :O WHERE I_ZUVO = :I"),
                         {{"P", pred}, {"O", oldPred}, {"I", id}});
    }

    // Summary statement 3 of `ids` built; its rows 6 and 7 (ПЧ-3, distance 10, and ПЧ-7,
    // distance 20) hold, as text, the cells `expected` gives for each column.
    void expectDistanceRows(const std::vector<int>& ids, const std::map<int, std::pair<QString, QString>>& expected)
    {
        RegisterSchemaTableFunctions(c);
        FixedMeasurerScope measurer;
        TCommon3DataModule m(DocumentContext{&c, kUser, listDate()});
        TDocRecordSet docs;
        ASSERT_TRUE(m.BuildDocument(structureArray(ids), docs));
        TXLSheet sheet;
        loadFirstSheet(docs, sheet);
        ASSERT_EQ(sheet.GetCellAsString(0, 6), QStringLiteral("ПЧ-3"));
        ASSERT_EQ(sheet.GetCellAsString(0, 7), QStringLiteral("ПЧ-7"));
        for (const auto& [col, cells] : expected) {
            EXPECT_EQ(sheet.GetCellAsString(col, 6), cells.first) << col;
            EXPECT_EQ(sheet.GetCellAsString(col, 7), cells.second) << col;
        }
    }

    QString heading(const std::vector<int>& ids, int locale)
    {
        TDocDataModule m(DocumentContext{&c, kUser, listDate()});
        m.FillUserSelection(structureArray(ids));
        Query distances(c);
        m.HookQuery(distances);
        QStringList sql{QStringLiteral(
            "SELECT DISTINCT ZUVO.PRED_ID, PRED.SNAME || ' ' || PRED.SNAME2 AS NAME,\n"
            "  CAST(DOR.DOR_KOD AS CHAR(2)) || ' ' || DOR.NAME AS D_NAME, PRED.NOM AS Num\n"
            "FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO, IC01.PH_PRED PRED, IC00.DOR DOR\n"
            "WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND PRED.PRED_ID = ZUVO.PRED_ID\n"
            "AND DOR.DOR_KOD = ZUVO.DOR_KOD AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > :CURR_DATE\n"
            "ORDER BY 3, 4")};
        m.PrepareSql(sql);
        distances.setSql(sql);
        distances.open();
        TXLSheet first, second;
        first.SetCount(0, 6);
        first.SetCount(1, 3);
        first.GetCell(1, 0)->SetLayout(TXLLayout{haCenter, vaBottom, 2, wmWrapWords});
        GetDorName(m, distances, locale, {&first, &second});
        // The caller finds the distance query on its first row.
        EXPECT_TRUE(distances.isActive());
        if (!distances.eof()) {
            EXPECT_EQ(distances.recNo(), 1);
        }
        for (TXLSheet* sheet : {&first, &second}) {
            TXLCell* cell = sheet->GetCell(1, 0);
            EXPECT_EQ(cell->GetWidth(), 4);
            EXPECT_EQ(cell->GetLayout().VertAlign, vaTop);
            EXPECT_EQ(cell->GetValue().toString(), first.GetCell(1, 0)->GetValue().toString());
        }
        // The template's alignment, indent and wrapping stay.
        const TXLLayout kept = first.GetCell(1, 0)->GetLayout();
        EXPECT_EQ(kept.HorzAlign, haCenter);
        EXPECT_EQ(kept.Indent, 2);
        EXPECT_EQ(kept.WrapMode, wmWrapWords);
        m.ClearSelection();
        return first.GetCell(1, 0)->GetValue().toString();
    }

    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(RoadHeading, NamesTheDistanceTheRailwayOrTheFormerDistance)
{
    structure(1001, 10, 20);
    structure(1002, 10, 20);
    structure(1003, 20, 20);
    structure(1004, 30, 30);
    structure(1005, 30, 99);  // a former code that names no distance
    // A former code that names a distance of another railway.
    ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, COR_TIP, "
                                       "DATE_ND, DATE_KD) VALUES (40, 'ПЧ', 'ПЧ-4', 'Вологда', 4, 18, 'I', "
                                       "'2000-01-01', '9999-12-31')"));
    structure(1006, 30, 40);
    const QString railway = QStringLiteral("17 Северная ") + GetLocalizedString(ltUnitWord, 1);
    EXPECT_EQ(railway, QStringLiteral("17 Северная ж.д."));
    const struct {
        std::vector<int> ids;
        int locale;
        QString want;
    } cases[] = {
        {{1001, 1002}, 1, QStringLiteral("ПЧ-3 Ярославль")},
        {{1001, 1002}, 2, QStringLiteral("ПЧ-3 Ярославль")},
        {{1001, 1003}, 1, railway},
        // Several distances, all formerly on distance 20.
        {{1001, 1003}, 2, QStringLiteral("ПЧ-7")},
        // Formerly on two distances: the national railway.
        {{1001, 1004}, 2, QString::fromUtf8(kSecondDeploymentRailway)},
        {{1001, 1003, 1004}, 1, railway},
        // One of two former codes names a distance.
        {{1003, 1005}, 2, QStringLiteral("ПЧ-7")},
        // One of two former codes names a distance of the structure's own railway.
        {{1003, 1006}, 2, QStringLiteral("ПЧ-7")},
    };
    for (const auto& k : cases)
        EXPECT_EQ(heading(k.ids, k.locale), k.want) << k.ids.size() << " structures, locale " << k.locale;
}

TEST_P(RoadHeading, NoDistanceGivesAnEmptyHeadingSpanningFourColumns)
{
    structure(1001, 77, 78);  // a distance the dictionary lacks
    EXPECT_EQ(heading({1001}, 1), QString());
    EXPECT_EQ(heading({1001}, 2), QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadHeading, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace

#include "documents/summaries/summary1.h"

namespace {

// Summary statement 1 as a module: refused without a selection, one record otherwise,
// its selection removed, and the print scale capped at 95 (one distance) or falling with
// the columns (20 distances: 15 / 21 of the page, 71 %).
TEST_P(RoadHeading, SummaryOneRecordAndScale)
{
    for (int p = 100; p < 120; ++p)
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, COR_TIP, "
                           "DATE_ND, DATE_KD) VALUES (:P, 'ПЧ', 'ПЧ', 'Д', :P, 17, 'I', '2000-01-01', "
                           "'9999-12-31')"),
            {{"P", p}});
    for (int i = 0; i < 20; ++i)
        structure(2000 + i, 100 + i, 0);
    {
        TCommon1DataModule m(DocumentContext{&c, kUser, listDate()});
        TDocRecordSet docs;
        EXPECT_FALSE(m.BuildDocument(Variant(), docs));
        EXPECT_EQ(docs.RecordCount(), 0);
    }
    const struct {
        std::vector<int> ids;
        int scale;
    } cases[] = {{{2000}, 95},
                 {{2000, 2001, 2002}, 95},
                 {[] {
                      std::vector<int> all;
                      for (int i = 0; i < 20; ++i)
                          all.push_back(2000 + i);
                      return all;
                  }(),
                  71}};
    for (const auto& k : cases) {
        TCommon1DataModule m(DocumentContext{&c, kUser, listDate()});
        TDocRecordSet docs;
        ASSERT_TRUE(m.BuildDocument(structureArray(k.ids), docs));
        ASSERT_EQ(docs.RecordCount(), 1);
        EXPECT_EQ(docs.Records()[0].DocName, QStringLiteral("Сводная ведомость 1"));
        EXPECT_EQ(docs.Records()[0].DocKind, QString::fromUtf8(kDocKindXLGrid));
        EXPECT_EQ(m.PageSetup.ScalePercent, k.scale) << k.ids.size() << " distances";
        EXPECT_EQ(m.PageSetup.OPTIONS, 0);
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
    }
}

// The session's defect table is filled afresh for the selection: declared when the
// connection has none, and what an earlier fill left there is gone.
TEST_P(RoadHeading, DefectHistoryFilledAfresh)
{
    structure(4001, 10, 0);
    TDocDataModule m(DocumentContext{&c, kUser, listDate()});
    m.FillUserSelection(structureArray({4001}));
    m.FillDefectHistoryTemp();
    const QString table = QStringLiteral("SESSION.I_DEF_H%1").arg(kUser);
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0);
    ExecuteStatement(c, QStringLiteral("INSERT INTO ") + table +
                            QStringLiteral(" (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, B_OTS, G_OTS) SELECT I_ZUVO, H_I_ZUVO, "
                                           "77, 1260, 3, 3 FROM IPI0.I_ZUVO WHERE I_ZUVO = 4001"));
    ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, C_ELEM, N_EL, D_OBNAR) "
                                       "SELECT I_ZUVO, H_I_ZUVO, 5, 2360, 101050101000000, 1, '2001-05-01' FROM "
                                       "IPI0.I_ZUVO WHERE I_ZUVO = 4001"));
    m.FillDefectHistoryTemp();
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 1);
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT I_DEF FROM ") + table).toInt(), 5);
    m.ClearSelection();
}

// Summary statement 3: a bridge without its length, then a pipe of the same distance:
// the structures are counted and the lengths added, the empty sum counting nothing
// (it once stopped the build); the record and its five page widths.
TEST_P(RoadHeading, SummaryThreeAddsToAnEmptySum)
{
    structure(4101, 10, 0);
    structure(4102, 10, 0);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 1, C_ZUVO = 110 WHERE I_ZUVO = 4102"));
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 1 WHERE I_ZUVO = 4101"));
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_GDP (I_ZUVO, H_I_ZUVO, DLINA_P, DATE_ND, DATE_KD) SELECT "
                                    "I_ZUVO, H_I_ZUVO, NULL, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = 4101"));
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_TRUBA (I_ZUVO, H_I_ZUVO, L_TR, DATE_ND, DATE_KD) SELECT "
                                    "I_ZUVO, H_I_ZUVO, 12.5, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = 4102"));
    RegisterSchemaTableFunctions(c);
    FixedMeasurerScope measurer;  // the weak structures' module measures its texts
    TCommon3DataModule m(DocumentContext{&c, kUser, listDate()});
    TDocRecordSet docs;
    ASSERT_TRUE(m.BuildDocument(structureArray({4101, 4102}), docs));
    ASSERT_EQ(docs.RecordCount(), 1);
    EXPECT_EQ(docs.Records()[0].DocName, QStringLiteral("Сводная ведомость 3"));
    EXPECT_EQ(m.PageSetup.FitPageCountW, 5);
    EXPECT_EQ(m.PageSetup.OPTIONS, 2);
    TXLSheet sheet;
    loadFirstSheet(docs, sheet);
    EXPECT_EQ(sheet.GetCellAsString(0, 6), QStringLiteral("ПЧ-3"));
    EXPECT_EQ(sheet.GetCellAsFloat(1, 6), 2.0);
    EXPECT_EQ(sheet.GetCellAsFloat(2, 6), 12.5);
    EXPECT_EQ(sheet.GetCellAsFloat(4, 6), 1.0);         // the bridge
    EXPECT_EQ(sheet.GetCellAsString(5, 6), QString());  // without its length
    EXPECT_EQ(sheet.GetCellAsString(0, 7), QStringLiteral("Итого"));
    EXPECT_EQ(sheet.GetCellAsFloat(1, 7), 2.0);
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

// Summary statement 3 reads a table's parts beside its whole: the permanent, temporary and
// big bridges, the railway tunnels, the pipes and the other culverts each in their own
// columns, and a distance with no structure of a part leaves the part's cells empty (not
// 0), as a statement of the part alone did.
TEST_P(RoadHeading, SummaryThreeCountsEachPartOfATableOnItsOwn)
{
    struct Placed {
        int id, pred, kind, temporal;
        const char* table;
        const char* length;
        double value;
    };
    const Placed placed[] = {
        {4301, 10, 10, 0, "I_GDP", "DLINA_P", 150},  // a permanent big bridge
        {4302, 20, 10, 1, "I_GDP", "DLINA_P", 20},   // a temporary bridge
        {4303, 10, 210, 0, "I_TONEL", "L_P", 300},   // a railway tunnel
        {4304, 20, 220, 0, "I_TONEL", "L_P", 40},    // a tunnel of another kind
        {4305, 10, 165, 0, "I_TRUBA", "L_TR", 12},   // a pipe
        {4306, 20, 120, 0, "I_TRUBA", "L_TR", 8},    // a culvert
    };
    std::vector<int> ids;
    for (const Placed& p : placed) {
        structure(p.id, p.pred, 0);
        ExecuteStatement(
            c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 1, C_ZUVO = :K, TEMPORAL = :T WHERE I_ZUVO = :I"),
            {{"K", p.kind}, {"T", p.temporal}, {"I", p.id}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.%1 (I_ZUVO, H_I_ZUVO, %2, DATE_ND, DATE_KD) SELECT I_ZUVO, "
                                        "H_I_ZUVO, :L, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = :I")
                             .arg(QLatin1String(p.table), QLatin1String(p.length)),
                         {{"L", p.value}, {"I", p.id}});
        ids.push_back(p.id);
    }
    const std::map<int, std::pair<QString, QString>> expected = {
        {1, {"3", "3"}},    // every structure of the three tables
        {4, {"1", "1"}},    // the bridges
        {7, {"1", ""}},     // the permanent ones
        {8, {"150", ""}},   //
        {10, {"", "1"}},    // the temporary ones
        {11, {"", "20"}},   //
        {14, {"1", ""}},    // the railway tunnels
        {15, {"300", ""}},  //
        {16, {"1", ""}},    // the railway tunnels in use
        {25, {"1", ""}},    // the pipes
        {26, {"12", ""}},   //
        {27, {"", "1"}},    // the other culverts
        {28, {"", "8"}},    //
        {56, {"1", ""}},    // the big bridges
        {57, {"150", ""}},  //
    };
    expectDistanceRows(ids, expected);
}

// Summary statement 3 reads the spans' parts beside each other: the steel spans and the
// spans of the old or unknown norms with their steel (columns 33 to 36), the spans of
// Peine and Grey beams (41), the welded spans (43) and the spans with folding
// cantilevers (54); a distance whose spans are none of a part leaves the part's cells
// empty (not 0), as a statement of the part alone did.
TEST_P(RoadHeading, SummaryThreeCountsEachPartOfTheSpansOnItsOwn)
{
    struct Span {
        int id, pred, material;
        Variant norms, system, welding, cantilevers;
        double steel;
    };
    const Span spans[] = {
        // A steel span of known norms, of Peine beams, welded.
        {4401, 10, 10, Variant(100), Variant(170), Variant(30), Variant(), 2.5},
        // A concrete span of unknown norms with folding cantilevers, with some steel.
        {4402, 20, 30, Variant(), Variant(), Variant(), Variant(140), 4.0},
    };
    std::vector<int> ids;
    for (const Span& s : spans) {
        structure(s.id, s.pred, 0);
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 1, C_ZUVO = 10 WHERE I_ZUVO = :I"),
                         {{"I", s.id}});
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_PS (I_ZUVO, H_I_ZUVO, N_DET, C_MT_PS, C_R_RN, C_SISTPS, "
                           "C_MS, C_NESK, DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, 1, :M, :R, :S, :W, "
                           ":K, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = :I"),
            {{"M", s.material}, {"R", s.norms}, {"S", s.system}, {"W", s.welding}, {"K", s.cantilevers}, {"I", s.id}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, "
                                        "DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, 1, 20, 1, 10, :Q, DATE_ND, DATE_KD "
                                        "FROM IPI0.I_ZUVO WHERE I_ZUVO = :I"),
                         {{"Q", s.steel}, {"I", s.id}});
        ids.push_back(s.id);
    }
    const std::map<int, std::pair<QString, QString>> expected = {
        {33, {"1", ""}},    // the steel spans
        {34, {"2,5", ""}},  // their steel
        {35, {"", "1"}},    // the spans of the old or unknown norms
        {36, {"", "4"}},    // their steel
        {41, {"1", ""}},    // Peine and Grey beams
        {43, {"1", ""}},    // welded
        {54, {"", "1"}},    // folding cantilevers
    };
    expectDistanceRows(ids, expected);
}

// Summary statement 3 reads the spans' material and designs each in one statement, the
// parts beside each other: the concrete of the concrete spans (column 51) beside the
// steel of the steel spans and of the spans of old or unknown norms (33 to 36), and the
// spans whose design's author names the institute (45, each span once) beside the rows
// whose author is the institute itself (46 and 47, each row); a distance with none of a
// part leaves its cells empty (not 0).
TEST_P(RoadHeading, SummaryThreeReadsTheSpansMaterialAndDesignsInParts)
{
    for (auto [type, author] :
         {std::pair{901, "ПРОЕКТСТАЛЬКОНСТРУКЦИЯ"}, std::pair{902, "Проектстальконструкция, Москва"}}) {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.S_TYPPRO (C_TYPPRO, AVTOR, DATE_ND, DATE_KD) VALUES (:T, :A, "
                                        "'2000-01-01', '9999-12-31')"),
                         {{"T", type}, {"A", QString::fromUtf8(author)}});
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.S_MPSPH (KOD, KOD_PS, C_TYPPRO, DATE_ND, DATE_KD) VALUES (:T, "
                           ":P, :T, '2000-01-01', '9999-12-31')"),
            {{"T", type}, {"P", QStringLiteral("T%1").arg(type)}});
    }
    struct Span {
        int id, span, material;
        Variant norms;
        int design;
        std::vector<std::pair<int, double>> rows;  // material, quantity
    };
    const Span spans[] = {
        // Distance 10: two concrete spans of the institute's own design, the first of
        // unknown norms with some steel.
        {4601, 1, 30, Variant(), 901, {{30, 5}, {40, 2}, {10, 1.5}}},
        {4601, 2, 30, Variant(100), 901, {{30, 1}}},
        // Distance 20: a steel span of a design the institute's name is part of.
        {4602, 1, 10, Variant(100), 902, {{10, 3}}},
    };
    structure(4601, 10, 0);
    structure(4602, 20, 0);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 1, C_ZUVO = 10 WHERE I_ZUVO IN (4601, 4602)"));
    int n = 0;
    for (const Span& s : spans) {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_PS (I_ZUVO, H_I_ZUVO, N_DET, C_MT_PS, C_R_RN, KOD_PS, "
                                        "DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, :N, :M, :R, :P, DATE_ND, DATE_KD "
                                        "FROM IPI0.I_ZUVO WHERE I_ZUVO = :I"),
                         {{"N", s.span},
                          {"M", s.material},
                          {"R", s.norms},
                          {"P", QStringLiteral("T%1").arg(s.design)},
                          {"I", s.id}});
        for (const auto& [material, quantity] : s.rows)
            ExecuteStatement(
                c,
                QStringLiteral("INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, "
                               "DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, :K, 20, :N, :M, :Q, DATE_ND, "
                               "DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = :I"),
                {{"K", ++n}, {"N", s.span}, {"M", material}, {"Q", quantity}, {"I", s.id}});
    }
    const std::map<int, std::pair<QString, QString>> expected = {
        {33, {"", "1"}},    // the steel spans
        {34, {"", "3"}},    // their steel
        {35, {"1", ""}},    // the spans of unknown norms with steel
        {36, {"1,5", ""}},  // their steel
        {45, {"2", "1"}},   // the spans of designs naming the institute
        {46, {"2", ""}},    // the rows of the institute's own designs
        {47, {"2", ""}},    //
        {51, {"8", ""}},    // the concrete of the concrete spans
    };
    expectDistanceRows({4601, 4602}, expected);
}

// Column 39: the steel of a distance's steel spans not painted within the period (the
// default 8 years at the statement's date in 2024: the works after 2016 count), never
// less than nothing per span. Distance 10: a span of 4 t painted 1 t in 2016 (too early)
// and 0.5 t in 2017: 3.5 t. Distance 20: a span of 2 t painted 5 t in 2020: 0 t.
TEST_P(RoadHeading, SummaryThreeCountsTheSteelNotPaintedWithinThePeriod)
{
    structure(4701, 10, 0);
    structure(4702, 20, 0);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 1, C_ZUVO = 10 WHERE I_ZUVO IN (4701, 4702)"));
    for (auto [id, tonnes] : {std::pair{4701, 4.0}, std::pair{4702, 2.0}}) {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_PS (I_ZUVO, H_I_ZUVO, N_DET, C_MT_PS, C_R_RN, DATE_ND, "
                                        "DATE_KD) SELECT I_ZUVO, H_I_ZUVO, 1, 10, 100, DATE_ND, DATE_KD FROM "
                                        "IPI0.I_ZUVO WHERE I_ZUVO = :I"),
                         {{"I", id}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, "
                                        "DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, 1, 20, 1, 10, :Q, DATE_ND, "
                                        "DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = :I"),
                         {{"Q", tonnes}, {"I", id}});
    }
    int n = 0;
    for (auto [id, day, tonnes] : {std::tuple{4701, "2016-06-01", 1.0}, std::tuple{4701, "2017-06-01", 0.5},
                                   std::tuple{4702, "2020-06-01", 5.0}})
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_RVWORK (I_ZUVO, H_I_ZUVO, I_RVWORK, C_RWORK, C_ELEM, N_EL, "
                                        "D_VP, VAL, DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, :N, 2195, "
                                        "101030300000000, 1, :D, :V, '2000-01-01', '9999-12-31' FROM IPI0.I_ZUVO "
                                        "WHERE I_ZUVO = :I"),
                         {{"N", ++n}, {"D", QString::fromLatin1(day)}, {"V", tonnes}, {"I", id}});
    expectDistanceRows({4701, 4702}, {{34, {"4", "2"}}, {39, {"3,5", "0"}}});
}

// Summary statement 3 reads the defect volumes from the session's defect table: a pier
// with a defect of grade 3 (column 31: the pier's volume) and a ballast trough with a
// defect of grade 2 of code 285 (column 49: the defect's volume), each graded by its
// latest mark; the other distance has none.
TEST_P(RoadHeading, SummaryThreeReadsTheDefectVolumesOfThePiersAndTheBallastTroughs)
{
    structure(4801, 10, 0);
    structure(4802, 20, 0);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 1, C_ZUVO = 10 WHERE I_ZUVO IN (4801, 4802)"));
    auto exec = [&](const QString& sql) { ExecuteStatement(c, sql); };
    exec(QStringLiteral("INSERT INTO IPI0.I_OP (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, 1, "
                        "DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = 4801"));
    exec(QStringLiteral("INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, DATE_ND, DATE_KD) "
                        "SELECT I_ZUVO, H_I_ZUVO, 1, 30, 1, 20, 7.5, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = "
                        "4801"));
    exec(QStringLiteral("INSERT INTO IPI0.I_MP_MB (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND, DATE_KD) SELECT "
                        "I_ZUVO, H_I_ZUVO, 60, 2, 1, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = 4801"));
    // Defects (number, element, code, element number, track) and their marks' scale rows.
    for (const char* row : {"1, 101050101000000, 2360, 1, NULL, 9003", "2, 101010300000000, 285, 2, 1, 9002"}) {
        const QStringList v = QString::fromLatin1(row).split(QStringLiteral(", "));
        exec(QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_ELEM, C_DEF, N_EL, N_PUT, D_OBNAR) "
                            "SELECT I_ZUVO, H_I_ZUVO, %1, %2, %3, %4, %5, '2001-05-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = "
                            "4801")
                 .arg(v[0], v[1], v[2], v[3], v[4]));
        exec(QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, DATA) SELECT I_ZUVO, "
                            "H_I_ZUVO, %1, 1, %2, '2010-01-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = 4801")
                 .arg(v[0], v[5]));
    }
    for (const char* row : {"9002, 'A', 2, 2", "9003, 'A', 3, 3"})
        exec(QStringLiteral("INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, KAT, B_OTS, DATE_ND, DATE_KD) VALUES (%1, "
                            "'2000-01-01', '9999-12-31')")
                 .arg(QLatin1String(row)));
    exec(QStringLiteral("INSERT INTO IPI0.I_V_DEF (I_ZUVO, H_I_ZUVO, I_DEF, V_DEF, DATE_ND, DATE_KD) SELECT I_ZUVO, "
                        "H_I_ZUVO, 2, 4.25, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = 4801"));
    expectDistanceRows({4801, 4802}, {{31, {"7,5", ""}}, {49, {"4,25", ""}}});
}

// Summary statement 3 reads in sets: a selection of 30 weak bridges (each under a
// current restriction) on three distances takes fewer than 27 statements more than one
// of 3 on the same distances (each after a first build, which declares the session's
// tables; on PostgreSQL the statements kept prepared vary a little from build to
// build), where a statement per structure would take hundreds; and each distance counts
// its own.
TEST_P(RoadHeading, SummaryThreeReadsInSets)
{
    std::vector<int> all, few;
    for (int i = 0; i < 30; ++i) {
        const int id = 4200 + i;
        structure(id, 10 * (1 + i % 3), 0);
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET OWNER = 1 WHERE I_ZUVO = :I"), {{"I", id}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_OGR (I_ZUVO, H_I_ZUVO, N, WHY, NAG, V, DATE_ND, DATE_KD) "
                                        "VALUES (:I, :H, 1, 'ремонт', 20, 4, '2000-01-01', '9999-12-31')"),
                         {{"I", id}, {"H", keyOf(id)}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_GDP (I_ZUVO, H_I_ZUVO, DLINA_P, DATE_ND, DATE_KD) VALUES "
                                        "(:I, :H, 30, '2000-01-01', '9999-12-31')"),
                         {{"I", id}, {"H", keyOf(id)}});
        all.push_back(id);
        if (i < 3)
            few.push_back(id);
    }
    RegisterSchemaTableFunctions(c);
    FixedMeasurerScope measurer;
    std::vector<uint64_t> statements;
    for (const std::vector<int>& ids : {all, few, all}) {
        TCommon3DataModule m(DocumentContext{&c, kUser, listDate()});
        TDocRecordSet docs;
        const uint64_t before = c.statementsSent();
        ASSERT_TRUE(m.BuildDocument(structureArray(ids), docs));
        statements.push_back(c.statementsSent() - before);
        TXLSheet sheet;
        loadFirstSheet(docs, sheet);
        // Columns 1 and 60 (all structures, the weak ones at the year's end) of each distance.
        for (int d = 0; d < 3; ++d) {
            EXPECT_EQ(sheet.GetCellAsString(1, 6 + d), QString::number(ids.size() / 3)) << ids.size() << " " << d;
            EXPECT_EQ(sheet.GetCellAsString(60, 6 + d), QString::number(ids.size() / 3)) << ids.size() << " " << d;
        }
    }
    EXPECT_LT(statements[2], statements[1] + 27) << statements[1];
}

// The track lists of summary statement 2 go into its texts only as integer lists.
TEST(SummaryTwo, TrackListsAreIntegerLists)
{
    const struct {
        const char* value;
        const char* list;  // nullptr: refused
    } cases[] = {
        {"1, 2, 3", "1, 2, 3"},
        {" 16,17 ", "16, 17"},
        {"", "0"},
        {"   ", "0"},
        {"5", "5"},
        {"-3, +4", "-3, 4"},
        {"5, 14) OR (1 = 1", nullptr},
        {"5,,14", nullptr},
        {"5; 14", nullptr},
        {"1.5", nullptr},
        {"99999999999", nullptr},
    };
    for (const auto& k : cases) {
        const QString value = QString::fromUtf8(k.value);
        if (k.list) {
            EXPECT_EQ(TCommon2DataModule::TrackCodeList(QStringLiteral("UXML_COMMON2_MAIN"), value),
                      QString::fromUtf8(k.list));
        } else {
            try {
                TCommon2DataModule::TrackCodeList(QStringLiteral("UXML_COMMON2_MAIN"), value);
                ADD_FAILURE() << k.value << " accepted";
            } catch (const Exception& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("UXML_COMMON2_MAIN"))) << e.what();
            }
        }
    }
}

// More track sections than the road's sums once held (95): every section with
// structures has its row in the distance and in the road's group, with its count.
TEST_P(RoadHeading, SummaryTwoManySections)
{
    constexpr int kSections = 120;
    for (int n = 0; n < kSections; ++n) {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.UP_OTHER (DOR_KOD, UP_ID, PRED_ID, NAME) VALUES (17, :U, 10, "
                                        ":N)"),
                         {{"U", 500 + n}, {"N", QStringLiteral("Участок %1").arg(n)}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (-1, :P, :Z)"),
                         {{"P", 2010 + n}, {"Z", -(500 + n)}});
    }
    std::vector<int> ids;
    for (int n = 0; n < kSections; ++n) {
        structure(3000 + n, 10, 0);
        ExecuteStatement(c,
                         QStringLiteral("UPDATE IPI0.I_ZUVO SET SPCSTANP_KOD = :S, SPC_PUT_ID = 1, PCHM = NULL, OWNER "
                                        "= 1 WHERE I_ZUVO = :I"),
                         {{"S", 500 + n}, {"I", 3000 + n}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_GDP (I_ZUVO, H_I_ZUVO, DLINA_P, DATE_ND, DATE_KD) SELECT "
                                        "I_ZUVO, H_I_ZUVO, 10, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = :I"),
                         {{"I", 3000 + n}});
        ids.push_back(3000 + n);
    }
    FixedMeasurerScope measurer;
    TCommon2DataModule m(DocumentContext{&c, kUser, listDate()});
    TDocRecordSet docs;
    ASSERT_TRUE(m.BuildDocument(structureArray(ids), docs));
    ASSERT_EQ(docs.RecordCount(), 1);
    EXPECT_EQ(docs.Records()[0].DocName, QStringLiteral("Сводная ведомость 2"));
    EXPECT_EQ(m.PageSetup.ScalePercent, 73);
    EXPECT_EQ(m.PageSetup.FitPageCountW, 4);
    TXLSheet sheet;
    loadFirstSheet(docs, sheet);
    // The distance's three track kinds, the sections, ВСЕГО; the road's group the same.
    const int group = 3 + kSections + 1;
    ASSERT_EQ(sheet.RowCount(), 6 + 2 * group + 1);
    for (int road = 0; road < 2; ++road) {
        const int first = 6 + road * group;
        EXPECT_EQ(sheet.GetCellAsString(0, first), road ? QString() : QStringLiteral("ПЧ-3"));
        for (int n = 0; n < kSections; ++n) {
            EXPECT_EQ(sheet.GetCellAsString(1, first + 3 + n), QStringLiteral("Участок %1").arg(n));
            EXPECT_EQ(sheet.GetCellAsFloat(2, first + 3 + n), 1.0);
            EXPECT_EQ(sheet.GetCellAsFloat(125, first + 3 + n), 1.0);
        }
        EXPECT_EQ(sheet.GetCellAsString(1, first + 3 + kSections), QStringLiteral("ВСЕГО"));
        EXPECT_EQ(sheet.GetCellAsFloat(2, first + 3 + kSections), double(kSections));
        EXPECT_EQ(sheet.GetCellAsFloat(3, first + 3 + kSections), 10.0 * kSections);
    }
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

}  // namespace
