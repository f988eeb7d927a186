// The laying and painting statements as modules, on both engines: the elements and spans
// of two structures whose ids and numbers, packed into one 32-bit number as keys, were
// the same are counted apart; the heading rows of the station, the section of another
// owner or the stage; the year labels of 2010 and the years gathered in the first
// column; a painting after the document's year in no year column; the overdue tonnage of
// every distance at once and of each; the page setup of either form; a refusal without a
// selection and the summary template of a selection without a distance. (The figures of
// the demo data are checked over the wire, tests/documents/e2e_laying.py.)
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "core/schema/table_functions.h"
#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "documents/laying/bridge_timber.h"
#include "documents/laying/decking.h"
#include "documents/laying/guard_devices.h"
#include "documents/laying/painting.h"
#include "modules/data_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlsheet.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

using namespace zuvo_test;

namespace {

constexpr int kUser = 9;
constexpr int kDistance = 10;

// Two structures whose elements, keyed as id * 10000 + kind * 100 + number in a 32-bit
// integer, take one key: 7600001 with element (47, 5) and 8029498 (429,497 further:
// 4,294,970,000 more, 2^32 + 2,704) with element (20, 1) give 7600001 * 10000 + 4705
// modulo 2^32 both.
constexpr int kFirst = 7600001;
constexpr int kSecond = 8029498;
static_assert(uint32_t(int64_t(kFirst) * 10000 + 47 * 100 + 5) == uint32_t(int64_t(kSecond) * 10000 + 20 * 100 + 1));
// And spans keyed as id * 100 + number: span 100 of 100001 and span 0 of 100002.
static_assert(100001 * 100 + 100 == 100002 * 100 + 0);

class LayingStatements : public ::testing::TestWithParam<DbEngine> {
public:
    void SetUp() override
    {
        RegisterSchemaTableFunctions(c);
        addRailway(c, 17, QStringLiteral("Северная"));
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, COR_TIP, "
                           "DATE_ND, DATE_KD) VALUES (:P, 'ПЧ', 'ПЧ-3', 'Ярославль', 3, 17, 'I', "
                           "'2000-01-01', '9999-12-31')"),
            {{"P", kDistance}});
    }

    void structure(int id, const QString& card, int pred = kDistance)
    {
        addPlaced(c, {id, 10, 17});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PRED_ID = :P, N_ZUVO = :N WHERE I_ZUVO = :I"),
                         {{"P", pred}, {"N", card}, {"I", id}});
    }

    void decking(int id, int cDet, int nDet, int n, int type, int material, double area, const QString& laid)
    {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_NASTIL (I_ZUVO, H_I_ZUVO, C_DET, N_DET, N, C_TIP_NAST, "
                                        "C_MAT_N, S, DATE_ND, DATE_KD) VALUES (:I, :H, :C, :ND, :N, :T, :M, :S, :D, "
                                        "'9999-12-31')"),
                         {{"I", id},
                          {"H", keyOf(id)},
                          {"C", cDet},
                          {"ND", nDet},
                          {"N", n},
                          {"T", type},
                          {"M", material},
                          {"S", area},
                          {"D", laid}});
    }

    void timber(int id, int nDet, int n, int bars, double length, const QString& laid)
    {
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_BEAM (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, N, D_B1, N_B1, C_MAT_P, "
                           "C_T_B, S_B1, DATE_ND, DATE_KD) VALUES (:I, :H, :ND, 1, :N, :L, :B, 50, 10, "
                           "'20х22', :D, '9999-12-31')"),
            {{"I", id}, {"H", keyOf(id)}, {"ND", nDet}, {"N", n}, {"L", length}, {"B", bars}, {"D", laid}});
    }

    // The sheet of the one record the module builds for the structures.
    template <typename Module>
    std::unique_ptr<TXLSheet> build(const std::vector<int>& ids, Module** out = nullptr, TDateTime date = listDate())
    {
        auto m = std::make_unique<Module>(DocumentContext{&c, kUser, date});
        TDocRecordSet docs;
        EXPECT_TRUE(m->BuildDocument(structureArray(ids), docs));
        EXPECT_EQ(docs.RecordCount(), 1);
        auto sheet = std::make_unique<TXLSheet>();
        if (docs.RecordCount() == 1) {
            QBuffer stream;
            stream.setData(docs.Records()[0].DocData.value_or(QByteArray()));
            stream.open(QIODevice::ReadOnly);
            sheet->LoadFromStream(stream);
            pageSetup = docs.Records()[0].PageSetup.value_or(QByteArray());
        }
        if (out)
            *out = m.release();
        return sheet;
    }

    // The rows (from row 4) whose column `col` holds a value, as texts of columns
    // first..last.
    static std::vector<QStringList> rows(TXLSheet& sheet, int col, int first, int last)
    {
        std::vector<QStringList> out;
        for (int r = 4; r < sheet.RowCount(); ++r) {
            if (sheet.GetCellAsString(col, r).isEmpty())
                continue;
            QStringList texts;
            for (int k = first; k <= last; ++k)
                texts << sheet.GetCellAsString(k, r);
            out.push_back(texts);
        }
        return out;
    }

    // The painted steel of the overdue tonnage's cases (see the test of it below).
    void paintedSteel()
    {
        for (int pred : {20, 30})
            ExecuteStatement(
                c,
                QStringLiteral(
                    "INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, COR_TIP, DATE_ND, "
                    "DATE_KD) VALUES (:P, 'ПЧ', 'ПЧ', 'Д', :P, 17, 'I', '2000-01-01', '9999-12-31')"),
                {{"P", pred}});
        auto work = [&](int id, int year, long long cElem, double tonnes) {
            ExecuteStatement(
                c,
                QStringLiteral("INSERT INTO IPI0.I_RVWORK (I_ZUVO, H_I_ZUVO, I_RVWORK, C_RWORK, C_ELEM, N_EL, "
                               "D_VP, VAL, DATE_ND, DATE_KD) VALUES (:I, :H, :Y, 1151, :E, 1, :D, :V, "
                               "'2000-01-01', '9999-12-31')"),
                {{"I", id},
                 {"H", keyOf(id)},
                 {"Y", year},
                 {"E", Variant(qlonglong(cElem))},
                 {"D", QStringLiteral("%1-06-10").arg(year)},
                 {"V", tonnes}});
        };
        auto period = [&](int id, int cDet, int t) {
            ExecuteStatement(
                c,
                QStringLiteral("INSERT INTO IPI0.I_OKR (I_ZUVO, H_I_ZUVO, C_DET, N_DET, T, DATE_ND, DATE_KD) "
                               "VALUES (:I, :H, :C, 1, :T, '2000-01-01', '9999-12-31')"),
                {{"I", id}, {"H", keyOf(id)}, {"C", cDet}, {"T", t}});
        };
        const long long span = 101030300000000, pier = 101050105000000;
        structure(200001, QStringLiteral("1"), 10);
        addSpan(c, 200001, 1, 1, 10);
        addVolume(c, 200001, 1, 20, 1, 10, 12.0);
        work(200001, 2020, span, 3.0);
        work(200001, 2010, span, 5.0);
        structure(200002, QStringLiteral("2"), 10);
        addSpan(c, 200002, 1, 1, 10);
        addVolume(c, 200002, 1, 20, 1, 10, 6.0);
        period(200002, 20, 999);
        structure(200003, QStringLiteral("3"), 20);
        addSpan(c, 200003, 1, 1, 10);
        addVolume(c, 200003, 1, 20, 1, 10, 10.0);
        period(200003, 20, 5);
        work(200003, 2023, span, 4.0);
        work(200003, 2018, span, 2.0);
        addElement(c, QStringLiteral("IPI0.I_OP"), 200003, 1);
        addVolume(c, 200003, 2, 30, 1, 10, 2.0);
        work(200003, 2022, pier, 5.0);
        structure(200004, QStringLiteral("4"), 30);
    }

    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
    QByteArray pageSetup;
};

TEST_P(LayingStatements, TwoStructuresWhoseOldElementKeysCollideAreCountedApart)
{
    structure(kFirst, QStringLiteral("1"));
    structure(kSecond, QStringLiteral("2"));
    decking(kFirst, 47, 5, 1, 1, 10, 12.5, QStringLiteral("2005-05-01"));
    decking(kSecond, 20, 1, 1, 2, 30, 7.25, QStringLiteral("2005-05-01"));
    const auto sheet = build<TNastilDocDataModule>({kFirst, kSecond});
    // Each structure's element in its own row with its own sums: the sidewalk and the
    // wood of the first, the steel between the rails of the second.
    const std::vector<QStringList> elements = rows(*sheet, 6, 0, 7);
    ASSERT_EQ(elements.size(), 3u) << elements.size();  // two elements and the totals
    EXPECT_EQ(elements[0].mid(0, 2), (QStringList{"1", "1"}));
    EXPECT_EQ(elements[0][4], QString());  // a kind other than span, pier or stairs
    EXPECT_EQ(elements[0].mid(6), (QStringList{"12,5/0", "12,5/0"}));
    EXPECT_EQ(elements[1].mid(0, 2), (QStringList{"2", "2"}));
    EXPECT_EQ(elements[1][4], QStringLiteral("ПС: 1"));
    EXPECT_EQ(elements[1].mid(6), (QStringList{"0/7,25", "0/0"}));
    EXPECT_EQ(elements[2].mid(6), (QStringList{"12,5/ 7,25", "12,5/ 0"}));
}

TEST_P(LayingStatements, TimberOfTwoStructuresWhoseOldSpanKeysCollideShowsBothSpans)
{
    structure(100001, QStringLiteral("1"));
    structure(100002, QStringLiteral("2"));
    addSpan(c, 100001, 100);
    addSpan(c, 100002, 0);
    timber(100001, 100, 1, 10, 3.25, QStringLiteral("2009-03-01"));
    timber(100002, 0, 1, 6, 2.75, QStringLiteral("2009-03-01"));
    const auto sheet = build<TMBDocDataModule>({100001, 100002});
    const std::vector<QStringList> timbers = rows(*sheet, 7, 0, 7);
    ASSERT_EQ(timbers.size(), 3u);
    // The second structure's span shows its number: it is not taken for the first's.
    EXPECT_EQ(timbers[0][4], QStringLiteral("100"));
    EXPECT_EQ(timbers[1][0], QStringLiteral("2"));
    EXPECT_EQ(timbers[1][4], QStringLiteral("0"));
    EXPECT_EQ(timbers[2][7], QStringLiteral("16"));
}

TEST_P(LayingStatements, YearLabelsOf2010GatherTheEarlierYearsInTheFirstColumn)
{
    structure(100001, QStringLiteral("1"));
    decking(100001, 20, 1, 1, 1, 10, 4.0, QStringLiteral("1996-05-01"));  // До 1997 г.
    decking(100001, 20, 1, 2, 1, 10, 2.0, QStringLiteral("1997-05-01"));
    decking(100001, 20, 1, 3, 2, 10, 1.5, QStringLiteral("2009-05-01"));
    // Not laid yet at the document's date: not valid, in no column.
    decking(100001, 20, 1, 4, 2, 10, 8.0, QStringLiteral("2024-01-01"));
    TNastilDocDataModule* module = nullptr;
    build<TNastilDocDataModule>({100001}, &module, EncodeDate(2010, 6, 1));
    std::unique_ptr<TNastilDocDataModule> owned(module);
    TXLSheet& s = module->DetailSheet;
    EXPECT_EQ(module->FirstYear, 1996);
    EXPECT_EQ(s.GetCellAsString(8, 3), QStringLiteral("До 1997 г."));
    EXPECT_EQ(s.GetCellAsString(9, 3), QStringLiteral("1997 г."));
    EXPECT_EQ(s.GetCellAsString(22, 3), QStringLiteral("2010 г."));
    // Records valid at 2010: the three laid before; the fourth is not valid yet.
    const std::vector<QStringList> element = rows(s, 6, 4, 22);  // the element and the totals
    ASSERT_EQ(element.size(), 2u);
    EXPECT_EQ(element[0][0], QStringLiteral("ПС: 1"));
    EXPECT_EQ(element[0][8 - 4], QStringLiteral("4"));
    EXPECT_EQ(element[0][9 - 4], QStringLiteral("2"));
    EXPECT_EQ(element[0][21 - 4], QStringLiteral("1,5"));
    EXPECT_EQ(element[0][22 - 4], QString());
}

TEST_P(LayingStatements, PaintingsAfterTheDocumentsYearHaveNoColumn)
{
    structure(100001, QStringLiteral("1"));
    addSpan(c, 100001, 1, 1, 10);
    addVolume(c, 100001, 1, 20, 1, 10, 12.0);
    for (auto [year, tonnes] : {std::pair{2020, 3.0}, std::pair{2023, 4.0}, std::pair{2031, 5.0}})
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_RVWORK (I_ZUVO, H_I_ZUVO, I_RVWORK, C_RWORK, C_ELEM, N_EL, "
                           "D_VP, VAL, DATE_ND, DATE_KD) VALUES (:I, :H, :Y, 1151, 101030300000000, 1, :D, "
                           ":V, '2000-01-01', '9999-12-31')"),
            {{"I", 100001},
             {"H", keyOf(100001)},
             {"Y", year},
             {"D", QStringLiteral("%1-06-10").arg(year)},
             {"V", tonnes}});
    const auto sheet = build<TPaintDocDataModule>({100001});
    const std::vector<QStringList> spans = rows(*sheet, 8, 1, 19);
    ASSERT_EQ(spans.size(), 2u);
    // Document year 2024: columns 2014 (and before) to 2024; the work of 2031 is in none.
    EXPECT_EQ(spans[0][8 - 1], QStringLiteral("12"));
    EXPECT_EQ(spans[0][(9 + 2020 - 2014) - 1], QStringLiteral("3"));
    EXPECT_EQ(spans[0][(9 + 2023 - 2014) - 1], QStringLiteral("4"));
    double years = 0;
    for (int col = 9; col <= 19; ++col)
        years += spans[1][col - 1].isEmpty() ? 0 : QString(spans[1][col - 1]).replace(u',', u'.').toDouble();
    EXPECT_EQ(years, 7.0);
    EXPECT_EQ(spans[0][5 - 1], QStringLiteral("1,\r\n путь: "));
}

// The steel of one distance is read at the document's day: an element or a volume whose
// validity ends on it is gone, one that begins on it is there. Spans 1 to 4 of 1, 2, 4 and
// 8 t: the volume of span 1 (not its span) ends on the day (2024-03-15), span 2 ends on it,
// span 3 begins on it, span 4 ends the day after: spans 3 and 4, 12 t.
TEST_P(LayingStatements, PaintingOfOneDistanceReadsTheSteelValidOnItsDay)
{
    structure(100001, QStringLiteral("1"));
    const struct {
        int span;
        double tonnes;
        const char* spanFrom;
        const char* spanTo;
        const char* volumeTo;
    } spans[] = {{1, 1.0, "2000-01-01", "9999-12-31", "2024-03-15"},
                 {2, 2.0, "2000-01-01", "2024-03-15", "9999-12-31"},
                 {3, 4.0, "2024-03-15", "9999-12-31", "9999-12-31"},
                 {4, 8.0, "2000-01-01", "2024-03-16", "9999-12-31"}};
    for (const auto& k : spans) {
        addSpan(c, 100001, k.span, 1, 10);
        addVolume(c, 100001, k.span, 20, k.span, 10, k.tonnes);
        ExecuteStatement(c,
                         QStringLiteral("UPDATE IPI0.I_PS SET DATE_ND = :F, DATE_KD = :T WHERE I_ZUVO = 100001 AND "
                                        "N_DET = :N"),
                         {{"F", QString::fromLatin1(k.spanFrom)}, {"T", QString::fromLatin1(k.spanTo)}, {"N", k.span}});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_V_MAT SET DATE_KD = :T WHERE I_ZUVO = 100001 AND N_DET = :N"),
                         {{"T", QString::fromLatin1(k.volumeTo)}, {"N", k.span}});
    }
    // Three times: the connection prepares a text that comes back, and runs it kept after.
    for (int pass = 0; pass < 3; ++pass) {
        const auto sheet = build<TPaintDocDataModule>({100001});
        const std::vector<QStringList> rowsRead = rows(*sheet, 8, 1, 8);
        ASSERT_EQ(rowsRead.size(), 3u) << pass;
        EXPECT_EQ(rowsRead[0][8 - 1], QStringLiteral("4")) << pass;
        EXPECT_EQ(rowsRead[1][8 - 1], QStringLiteral("8")) << pass;
        EXPECT_EQ(rowsRead[2][8 - 1], QStringLiteral("12")) << pass;
    }
}

// The overdue tonnage of every distance read at once (OverdueByDistanceSql), each
// distance's by the rule: an element's steel less the tonnes painted in the years after
// Y - T (T its period, the default P where it has none), none overdue for a period of
// 999, never less than nothing per element. Year 2024, P 8:
// - distance 10: a span of 12 t without a period, painted 3 t in 2020 and 5 t in 2010
//   (before 2016): 9 t; a span of 6 t of period 999: 0 t. 9 t in all.
// - distance 20: a span of 10 t of period 5, painted 4 t in 2023 and 2 t in 2018 (before
//   2019): 6 t; a pier of 2 t painted 5 t in 2022: 0 t. 6 t in all.
// - distance 30: a structure without steel: no row, and no value of its own.
TEST_P(LayingStatements, OverdueTonnageOfEveryDistanceAtOnceFollowsTheRule)
{
    paintedSteel();
    TDocDataModule m(DocumentContext{&c, kUser, listDate()});
    m.FillUserSelection(structureArray({200001, 200002, 200003, 200004}));
    const QString onDate = QStringLiteral("2024-03-15");
    std::map<int, double> all;
    Query q(c);
    q.setSql(TPaintDocDataModule::OverdueByDistanceSql(2024, 8, onDate, kUser, 0));
    q.open();
    for (; !q.eof(); q.next())
        all[q.field(0).asInteger()] = q.field(1).asFloat();
    q.close();
    EXPECT_EQ(all, (std::map<int, double>{{10, 9.0}, {20, 6.0}}));
    m.ClearSelection();
}

// The painting summary of several distances: each distance's steel, its overdue tonnage
// rounded to hundredths and its tonnes painted per year, the years up to 2005 (the column
// "До 2006 г.") and the works without a date gathered in the first; a distance without steel
// has its name only. The register of the overdue tonnage's cases, with two more works on
// distance 10: 1 t in 2001 and 0.5 t without a date (both before 2016: no overdue change).
TEST_P(LayingStatements, PaintingSummaryGivesEachDistanceItsOwnSteelOverdueAndYears)
{
    paintedSteel();
    for (const auto& [n, date, tonnes] :
         {std::tuple{91, Variant(QStringLiteral("2001-04-01")), 1.0}, std::tuple{92, Variant::null(), 0.5}})
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_RVWORK (I_ZUVO, H_I_ZUVO, I_RVWORK, C_RWORK, C_ELEM, N_EL, "
                                        "D_VP, VAL, DATE_ND, DATE_KD) VALUES (200001, :H, :N, 2195, 101030300000000, "
                                        "1, :D, :V, '2000-01-01', '9999-12-31')"),
                         {{"H", keyOf(200001)}, {"N", n}, {"D", date}, {"V", tonnes}});
    const auto sheet = build<TPaintDocDataModule>({200001, 200002, 200003, 200004});
    EXPECT_EQ(sheet->GetCellAsString(4, 3), QStringLiteral("До 2006 г."));
    // Distance, steel, overdue, then the columns До 2006 (4), 2010 (9), 2018, 2020, 2022,
    // 2023 (17, 19, 21, 22).
    const int cols[] = {1, 2, 3, 4, 9, 17, 19, 21, 22};
    const std::vector<std::vector<const char*>> expected = {
        {"ПЧ-3 ", "18", "9", "1,5", "5", "", "3", "", ""},
        {"ПЧ Д", "12", "6", "", "", "2", "", "5", "4"},
        {"ПЧ Д", "", "", "", "", "", "", "", ""},
        {"ИТОГО", "30", "15", "1,5", "5", "2", "3", "5", "4"},
    };
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t k = 0; k < std::size(cols); ++k)
            EXPECT_EQ(sheet->GetCellAsString(cols[k], 4 + int(r)), QString::fromUtf8(expected[r][k]))
                << "row " << r << ", column " << cols[k];
}

// The painting summary adds a distance's tonnes of the column "До 2006 г." in one order on
// both engines, the works without a date first and then by year, and so its total, whose
// rounding to hundredths can turn on the last bit of a sum of doubles: 0.194 + 0.091 +
// 0.08 in that order is 0.36500000000000005, 0.37; in the order 0.091 + 0.08 + 0.194 it
// is 0.365, which rounds (half to even) to 0.36.
TEST_P(LayingStatements, PaintingSummaryAddsTheWorksWithoutADateFirstIntoTheEarliestYears)
{
    paintedSteel();
    for (const auto& [n, date, tonnes] :
         {std::tuple{91, Variant::null(), 0.194}, std::tuple{92, Variant(QStringLiteral("2001-04-01")), 0.091},
          std::tuple{93, Variant(QStringLiteral("2002-04-01")), 0.08}})
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_RVWORK (I_ZUVO, H_I_ZUVO, I_RVWORK, C_RWORK, C_ELEM, N_EL, "
                                        "D_VP, VAL, DATE_ND, DATE_KD) VALUES (200001, :H, :N, 2195, 101030300000000, "
                                        "1, :D, :V, '2000-01-01', '9999-12-31')"),
                         {{"H", keyOf(200001)}, {"N", n}, {"D", date}, {"V", tonnes}});
    ASSERT_NE((0.194 + 0.091) + 0.08, (0.091 + 0.08) + 0.194);
    const auto sheet = build<TPaintDocDataModule>({200001, 200002, 200003, 200004});
    ASSERT_EQ(sheet->GetCellAsString(4, 3), QStringLiteral("До 2006 г."));
    ASSERT_EQ(sheet->GetCellAsString(1, 7), QStringLiteral("ИТОГО"));
    EXPECT_EQ(sheet->GetCellAsString(4, 4), QStringLiteral("0,365"));
    EXPECT_EQ(sheet->GetCellAsFloat(4, 7), 0.37);
}

TEST_P(LayingStatements, PageSetupFitsTheDetailWideAndTheSummaryToOnePage)
{
    ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, COR_TIP, "
                                       "DATE_ND, DATE_KD) VALUES (20, 'ПЧ', 'ПЧ-4', 'Рыбинск', 4, 17, 'I', "
                                       "'2000-01-01', '9999-12-31')"));
    structure(100001, QStringLiteral("1"));
    structure(100002, QStringLiteral("2"), 20);
    const struct {
        std::vector<int> ids;
        bool single;
    } cases[] = {{{100001}, true}, {{100001, 100002}, false}};
    for (const auto& k : cases) {
        TOxrDocDataModule* module = nullptr;
        build<TOxrDocDataModule>(k.ids, &module);
        std::unique_ptr<TOxrDocDataModule> owned(module);
        EXPECT_EQ(module->SingleDistance, k.single);
        EXPECT_EQ(module->PageSetup.PaperSize, 9);
        EXPECT_EQ(module->PageSetup.FitPageCountW, 1);
        EXPECT_EQ(module->PageSetup.FitPageCountH, k.single ? 0xFFFF : 1);
        EXPECT_EQ(module->PageSetup.OPTIONS, 0);  // landscape
        EXPECT_EQ(pageSetup, module->PageSetup.toBytes());
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
    }
}

TEST_P(LayingStatements, NoSelectionIsRefusedAndNoDistanceGivesTheEmptySummary)
{
    {
        TOxrDocDataModule m(DocumentContext{&c, kUser, listDate()});
        TDocRecordSet docs;
        EXPECT_FALSE(m.BuildDocument(Variant(), docs));
        EXPECT_EQ(docs.RecordCount(), 0);
    }
    structure(100001, QStringLiteral("1"), 99);  // a distance the dictionary lacks
    // A laying statement: the summary template, nothing but its empty heading.
    const auto guard = build<TOxrDocDataModule>({100001});
    EXPECT_EQ(guard->GetCellAsString(1, 0), QString());
    EXPECT_EQ(guard->GetCellAsString(4, 3), QString());
    EXPECT_EQ(guard->GetCellAsString(1, 4), QString());
    // The painting statement: its year labels and a totals row of zeros.
    const auto paint = build<TPaintDocDataModule>({100001});
    EXPECT_EQ(paint->GetCellAsString(4, 3), QStringLiteral("До 2006 г."));
    EXPECT_EQ(paint->GetCellAsString(1, 4), QStringLiteral("ИТОГО"));
    EXPECT_EQ(paint->GetCellAsString(2, 4), QStringLiteral("0"));
    EXPECT_EQ(paint->GetCellAsString(23, 4), QStringLiteral("0"));
}

TEST_P(LayingStatements, HeadingRowsNameTheStationElseTheSectionOfAnotherOwnerElseTheStage)
{
    ExecuteStatement(c, QStringLiteral("INSERT INTO IC00.H_STAN (STAN_ID, NAME, DOR_KOD, COR_TIP, DATE_ND, DATE_KD) "
                                       "VALUES (501, 'Волга', 17, 'I', '2000-01-01', '9999-12-31')"));
    ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.UP_OTHER (DOR_KOD, UP_ID, PRED_ID, NAME) VALUES (17, 502, 10, "
                                       "'Подъездной путь завода')"));
    addTrackSection(c, 503, QStringLiteral("Ярославль - Которосль"));
    const struct {
        int id;
        const char* card;
        Variant pchm, special;
        const char* heading;
    } cases[] = {
        {100001, "1", Variant(501), Variant(502), "Волга"},
        {100002, "2", Variant(), Variant(502), "Подъездной путь завода"},
        {100003, "3", Variant(), Variant(), "Ярославль - Которосль"},
    };
    for (const auto& k : cases) {
        structure(k.id, QString::fromLatin1(k.card));
        ExecuteStatement(c,
                         QStringLiteral("UPDATE IPI0.I_ZUVO SET UP_ID = 503, PCHM = :P, SPCSTANP_KOD = :S WHERE "
                                        "I_ZUVO = :I"),
                         {{"P", k.pchm.isClear() ? Variant::null() : k.pchm},
                          {"S", k.special.isClear() ? Variant::null() : k.special},
                          {"I", k.id}});
        addSpan(c, k.id, 1);
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_OXR (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, N, C_TIP_OXR, L_OXR, "
                                        "DATE_ND, DATE_KD) VALUES (:I, :H, 1, 1, 1, 30, 12.5, '2005-01-01', "
                                        "'9999-12-31')"),
                         {{"I", k.id}, {"H", keyOf(k.id)}});
    }
    const auto sheet = build<TOxrDocDataModule>({100001, 100002, 100003});
    // Each structure under a heading row of its place, then its device's row.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int heading = 4 + 2 * int(i);
        EXPECT_EQ(sheet->GetCellAsString(1, heading), QString::fromUtf8(cases[i].heading)) << i;
        EXPECT_EQ(sheet->FindCell(1, heading)->GetWidth(), 5);
        EXPECT_EQ(sheet->GetCellAsString(1, heading + 1), QString::fromLatin1(cases[i].card));
        EXPECT_EQ(sheet->GetCellAsString(7, heading + 1), QStringLiteral("12,5"));
    }
    EXPECT_EQ(sheet->GetCellAsString(0, 10), QStringLiteral("ИТОГО"));
    EXPECT_EQ(sheet->GetCellAsString(7, 10), QStringLiteral("37,5"));
}

// The sheets are stored as they are filled: every row, the headings, the elements' rows
// (a timber's type over two lines), the totals and the distances' rows, is already as tall
// as the sheet's own fitting makes a row of its texts.
TEST_P(LayingStatements, EveryStoredRowIsAsTallAsItsTextsNeed)
{
    ExecuteStatement(c, QStringLiteral("INSERT INTO IC00.H_STAN (STAN_ID, NAME, DOR_KOD, COR_TIP, DATE_ND, DATE_KD) "
                                       "VALUES (501, 'Ярославль-Главный, парк приема поездов нечетный', "
                                       "17, 'I', '2000-01-01', '9999-12-31')"));
    ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, SNAME, SNAME2, NOM, DOR_KOD, COR_TIP, "
                                       "DATE_ND, DATE_KD) VALUES (20, 'ПЧ', 'ПЧ-4', 'Рыбинск', 4, 17, 'I', "
                                       "'2000-01-01', '9999-12-31')"));
    structure(100001, QStringLiteral("1"));
    structure(100002, QStringLiteral("2"));
    structure(100003, QStringLiteral("3"), 20);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PCHM = 501 WHERE I_ZUVO = 100001"));
    for (int id : {100001, 100002, 100003}) {
        addSpan(c, id, 1);
        timber(id, 1, 1, 40, 3.25, QStringLiteral("2019-05-01"));
        timber(id, 1, 2, 12, 2.75, QStringLiteral("2008-05-01"));
    }
    for (const std::vector<int>& ids : {std::vector<int>{100001, 100002}, std::vector<int>{100001, 100003}}) {
        const auto sheet = build<TMBDocDataModule>(ids);
        ASSERT_GT(sheet->RowCount(), 6);
        for (int r = 0; r < sheet->RowCount(); ++r) {
            const int stored = sheet->GetSize(r, 1);
            FitRowToTexts(*sheet, r, 0, sheet->ColCount() - 1);
            EXPECT_EQ(sheet->GetSize(r, 1), stored)
                << ids.size() << " " << ids.back() << ", row " << r << ": "
                << sheet->GetCellAsString(0, r).toStdString() << sheet->GetCellAsString(1, r).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LayingStatements, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
