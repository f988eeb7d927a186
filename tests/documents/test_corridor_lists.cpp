// The lists per railway on the priority corridors: one record per railway that has
// corridors, corridor headings and route lines, the span conditions of each kind, the
// reasons of the composite spans, and the defects of the road overpasses; on both
// engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "documents/common/record_set.h"
#include "documents/lists/bridge_list.h"
#include "documents/lists/list_sql.h"
#include "xlsheet/xlcell.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace zuvo_test;

namespace {

// Runs the corridor lists of TBridgeListDataModule against a small register and reads the results
// back cell by cell. The fixture gives each test its own database with two railways, one track
// section and three corridor keys, all on railway 1. A test adds structures through bridge() or
// the support helpers, then calls build(), which passes an empty selection so that the module
// picks the structures itself. The record set carries the count and name of the documents, while
// the returned module keeps the sheet that the cell checks read, so it has to outlive them.
class CorridorLists : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        // Keys 1 and 2 carry the same heading text and differ in their route, so their bridges
        // share one heading with two route lines; key 3 opens a second heading. Railway 2 stays
        // without a corridor, and tests rely on that to show that it gets no record.
        addRailway(c, 1, QStringLiteral("Северная"));
        addRailway(c, 2, QStringLiteral("Южная"));
        addTrackSection(c, 11, QStringLiteral("Участок А"));
        addCorridor(c, 1, 1, QStringLiteral("1. Центральный коридор"), QStringLiteral("1.1. Лесная - Полевая"));
        addCorridor(c, 1, 2, QStringLiteral("1. Центральный коридор"), QStringLiteral("1.2. Полевая - Озерная"));
        addCorridor(c, 1, 3, QStringLiteral("2. Северный ход"), QStringLiteral("2.1. Озерная - Каменка"));
    }

    // A bridge of railway Dor on corridor Key with one span.
    void bridge(int id, int dor, int key, int km, int loadCode, int material = 30, int section = 1)
    {
        // The bridges differ in railway and kilometre but share track section 11. The kilometre is
        // the value the tests later use to recognise a bridge on the sheet, so it should differ
        // among the bridges one list can show.
        addPlaced(c, {id, 10, dor, km, 1, 0, "1", 11});
        addKindRow(c, "IPI0.I_GDP", id, "CHEMA", "1x27", "DLINA_P", 28);
        // The section passed here is a property of the span, not the track section 11 above. A key
        // of 0 then leaves the bridge on no corridor.
        addSpan(c, id, 1, loadCode, material, section);
        if (key)
            putOnCorridor(c, id, key);
    }

    std::unique_ptr<TBridgeListDataModule> build(const char* kind, TDocRecordSet& out)
    {
        // The expectation does not stop the test when a build fails, so the module is returned
        // either way and the cell checks that follow would fail as well.
        auto m = std::make_unique<TBridgeListDataModule>(DocumentContext{&c, 7, listDate()}, StructureListKind(kind));
        EXPECT_TRUE(m->BuildDocument(Variant(), out));
        return m;
    }

    FixedMeasurerScope measurer;
    // The order of these members matters: c is bound to the connection inside db, so db must be
    // declared, and thereby constructed, before it.
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(CorridorLists, EachKindKeepsItsSpansOnTheCorridorsOfRailwaysWithCorridors)
{
    // All the bridges are present for each of the four lists, so a list is tested both for what it
    // takes and for what it leaves out. Bridge 104 has the load code of 101 and fails only for
    // want of a corridor. Bridges 107 and 108 have load code 1, which neither the 1907 nor the H7
    // list takes, and are told apart by material and span section.
    bridge(101, 1, 1, 10, 100);        // 1907
    bridge(102, 1, 2, 20, 120);        // 1907
    bridge(103, 1, 1, 30, 140);        // excluded load code
    bridge(104, 1, 0, 40, 100);        // on no corridor
    bridge(105, 1, 3, 50, 40);         // H7
    bridge(106, 1, 1, 60, 70);         // excluded load code
    bridge(107, 1, 1, 70, 1, 170);     // composite
    bridge(108, 1, 2, 80, 1, 40, 50);  // prestressed slab
    // This bridge repeats the load code and kilometre of 101, so the list of kilometres could not
    // tell them apart; the check for exactly one record is what shows that railway 2 was left out.
    bridge(201, 2, 1, 10, 100);        // a railway without corridors
    const struct {
        std::function<std::unique_ptr<TBridgeListDataModule>(TDocRecordSet&)> make;
        const char* title;
        std::vector<int> kms;
    } cases[] = {
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TBridge1907ListDataModule", o);
         },
         "1 Мосты с ПС 1907 г.",
         {10, 20}},
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TBridgeH7ListDataModule", o);
         },
         "1 Мосты с ПС под Н7 и ниже",
         {50}},
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TBridgeCMListDataModule", o);
         },
         "1 Мосты со сталежелезобетонными ПС",
         {70}},
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TBridgePSCListDataModule", o);
         },
         "1 Мосты со преднапряженными плитными ПС",
         {80}},
    };
    for (const auto& k : cases) {
        TDocRecordSet out;
        auto m = k.make(out);
        ASSERT_EQ(out.RecordCount(), 1) << k.title;
        EXPECT_EQ(out.Records()[0].DocName, QString::fromUtf8(k.title));
        std::vector<int> kms;
        // Data starts at row 6, where headings and route lines are mixed with bridges. A bridge
        // row is known by the blank after its number. In the 1907 list row 6 is a heading, row 7 a
        // route, row 8 holds "1 " with km 10, row 9 the next route and row 10 "2 " with km 20,
        // which gives {10, 20}.
        for (int row = 6; row < m->ListSheet.RowCount(); ++row)
            if (m->ListSheet.GetCellAsString(1, row).endsWith(u' '))
                kms.push_back(m->ListSheet.GetCellAsString(4, row).toInt());
        EXPECT_EQ(kms, k.kms) << k.title;
        EXPECT_EQ(m->ListSheet.GetCellAsString(11, 2), QStringLiteral("Дорога: Северная")) << k.title;
    }
}

// The railways a railway list walks: those of IC00.DOR with a structure version (any
// date), each once by code, as the join of every structure with its railway gives them; a
// railway without structures and a structure of a railway IC00.DOR lacks left out.
TEST_P(CorridorLists, RailwaysWithStructuresAreThoseTheStructuresName)
{
    addRailway(c, 3, QStringLiteral("Западная"));
    // The structures name railways 2, 1, 2 and 9 in that order: the repeated 2 must collapse to
    // one row, 1 must come before it although it was added later, and 9 has no row in IC00.DOR.
    // Railway 3 is the opposite case, a railway that no structure names.
    for (auto [id, dor] : {std::pair{201, 2}, std::pair{202, 1}, std::pair{203, 2}, std::pair{204, 9}})
        addPlaced(c, {id, 10, dor, 10, 1, 0, "1", 11});
    auto rows = [&](const QString& sql) {
        Query q(c);
        q.setSql(sql);
        q.open();
        std::vector<std::pair<int, QString>> out;
        for (; !q.eof(); q.next())
            out.emplace_back(q.field(0).asInteger(), q.field(1).asString());
        return out;
    };
    const auto found = rows(RailwaysWithStructuresSql());
    EXPECT_EQ(found,
              (std::vector<std::pair<int, QString>>{{1, QStringLiteral("Северная")}, {2, QStringLiteral("Южная")}}));
    // The vectors are compared element by element, so the join has to agree in order as well as in
    // content, hence its ORDER BY.
    EXPECT_EQ(found, rows(QStringLiteral("SELECT DISTINCT D.DOR_KOD, D.NAME FROM IPI0.I_ZUVO I, IC00.DOR D WHERE "
                                         "D.DOR_KOD = I.DOR_KOD ORDER BY 1")));
}

TEST_P(CorridorLists, AHeadingPerCorridorAndARouteLinePerKey)
{
    bridge(101, 1, 1, 10, 100);
    bridge(102, 1, 2, 20, 100);
    bridge(103, 1, 3, 30, 100);
    TDocRecordSet out;
    auto m = build("TBridge1907ListDataModule", out);
    TXLSheet& s = m->ListSheet;
    const char* expected[] = {"1. Центральный коридор", "1.1. Лесная - Полевая",  "1 ", "1.2. Полевая - Озерная", "2 ",
                              "2. Северный ход",        "2.1. Озерная - Каменка", "3 "};
    // The bridge numbers run on through the whole sheet, 1 to 3, and do not start again under a
    // new route or heading.
    for (int i = 0; i < int(std::size(expected)); ++i)
        EXPECT_EQ(s.GetCellAsString(1, 6 + i), QString::fromUtf8(expected[i])) << 6 + i;
    EXPECT_EQ(s.GetCell(1, 6)->GetFont().GetSize(), 13);
    EXPECT_EQ(s.GetCell(1, 6)->GetIndent(), 2);
    EXPECT_EQ(s.GetCell(1, 7)->GetFont().GetSize(), 11);
    EXPECT_EQ(s.GetCell(1, 7)->GetIndent(), 3);
    EXPECT_EQ(s.GetCell(1, 7)->GetWidth(), m->GetColumnCount());
    // The section is written again in each corridor.
    EXPECT_EQ(s.GetCellAsString(2, 10), QStringLiteral("Участок А"));
    // The span of each bridge on its row.
    EXPECT_EQ(s.GetCellAsString(12, 8), QStringLiteral("1"));
}

// The reasons follow the register from build to build of one session (whose statements
// the connection keeps prepared) and in two sessions built in turn at two dates, each
// with what its own date gives; no working table is left in either session.
TEST_P(CorridorLists, CompositeSpanReasonsFollowTheRegisterInEachBuildOfEachSession)
{
    bridge(107, 1, 1, 70, 1, 170);
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, N_EL, D_OBNAR, C_DEF) VALUES "
                                    "(107, :H, 1, 1, '2020-05-01', 2880)"),
                     {{"H", keyOf(107)}});
    // The second session opens the same database, and the changes are made through c. The expected
    // early reasons depend on this session seeing them.
    Connection other;
    other.open(db.params());
    const TDateTime early = EncodeDate(2020, 3, 1);  // before the defect was found
    // A fresh module is made for each call while the connection stays, so whatever survives
    // between builds belongs to the session. The query on SESSION.I_WEAKEDCM must throw because
    // the table has to be gone once the build ends; a count of zero would not be enough. Row 8 is
    // the bridge, below its heading and route line.
    auto reasonOn = [&](Connection& on, TDateTime date) {
        TDocRecordSet out;
        TBridgeListDataModule m(DocumentContext{&on, 7, date}, StructureListKind("TBridgeCMListDataModule"));
        EXPECT_TRUE(m.BuildDocument(Variant(), out));
        EXPECT_EQ(m.ListSheet.GetCellAsString(15, 5), QStringLiteral("15"));
        EXPECT_EQ(m.ListSheet.GetCellAsString(4, 8), QStringLiteral("70"));
        EXPECT_THROW(SelectValue(on, QStringLiteral("SELECT COUNT(*) FROM SESSION.I_WEAKEDCM")), std::exception);
        return m.ListSheet.GetCellAsString(15, 8);
    };
    const QString r1 = QStringLiteral("Категория пролетного строения по грузоподъемности больше 4");
    const QString r2 = QStringLiteral("Недостаточная грузоподъемность пролетного строения");
    struct Step {
        const char* change;  // run before the builds
        QString now, early;  // the reasons at the list's date and before the defect
    };
    // The changes add up from step to step. The defect was found on 2020-05-01, so the early date
    // of 2020-03-01 never shows r2, while the category is updated in place and counts at both
    // dates. Step 2 gives "r1 r2" now and r1 early; step 3 removes the defect and leaves r1; step
    // 4 lowers the category and leaves nothing; step 5 reopens the defect and returns to the
    // result of step 1.
    const std::vector<Step> steps = {
        {nullptr, r2, QString()},
        {"UPDATE IPI0.I_PS SET KATEGOR = 5 WHERE I_ZUVO = 107", r1 + u' ' + r2, r1},
        {"UPDATE IPI0.I_DEF SET D_REM = '2021-01-01' WHERE I_ZUVO = 107", r1, r1},
        {"UPDATE IPI0.I_PS SET KATEGOR = 4 WHERE I_ZUVO = 107", QString(), QString()},
        {"UPDATE IPI0.I_DEF SET D_REM = NULL WHERE I_ZUVO = 107", r2, QString()},
    };
    for (const Step& step : steps) {
        if (step.change)
            ExecuteStatement(c, QString::fromLatin1(step.change));
        // Each session twice, in turn: the second build of a session runs its kept statements.
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(reasonOn(c, listDate()), step.now) << (step.change ? step.change : "") << ", run " << run;
            EXPECT_EQ(reasonOn(other, early), step.early) << (step.change ? step.change : "") << ", run " << run;
        }
    }
}

// Each reason of a composite span, from the rows that make it and the rows that just
// miss it; a bridge with several reasons shows them in order, joined by blanks.
TEST_P(CorridorLists, EachReasonOfACompositeSpanComesFromItsOwnRows)
{
    const QString defect = QStringLiteral(
        "INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, N_EL, D_OBNAR, D_REM, C_DEF, C_ELEM, KAT) VALUES "
        "(:I, :H, 1, 1, '2020-05-01', :R, :D, :E, :K)");
    const QString ballast = QStringLiteral(
        "INSERT INTO IPI0.I_MP_B (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, HB, HB1, DATE_ND, DATE_KD) VALUES "
        "(:I, :H, :C, :N, 0, :B, 0, '2000-01-01', '9999-12-31')");
    const QString restriction =
        QStringLiteral("INSERT INTO IPI0.I_OGR (I_ZUVO, H_I_ZUVO, N, V, DATE_N, DATE_A, DATE_ND, DATE_KD) VALUES "
                       "(:I, :H, 1, 40, '2019-01-01', :A, '2000-01-01', '9999-12-31')");
    const Variant none;
    const QString r1 = QStringLiteral("Категория пролетного строения по грузоподъемности больше 4");
    const QString r2 = QStringLiteral("Недостаточная грузоподъемность пролетного строения");
    const QString r3 = QStringLiteral("Дефекты пролетных строений, оказывающие влияние на грузоподъемность");
    const QString r4 = QStringLiteral("Перегруженное балластом пролетное строение");
    struct Case {
        const char* what;
        std::function<void(int id)> rows;
        QString reason;
    };
    // This updates the span row, so it has an effect only after bridge() has added the span.
    auto setKategor = [&](int id, int kategor) {
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_PS SET KATEGOR = :K WHERE I_ZUVO = :I"),
                         {{"K", kategor}, {"I", id}});
    };
    // Element codes such as 101030102000000 do not fit a 32-bit integer, and a double holds whole
    // numbers of this size exactly. The statement fixes the defect number and the element number
    // at 1, so a case adds at most one defect, on the bridge's only span.
    auto addDefect = [&](int id, int cDef, double cElem, int kat, const Variant& removed = Variant()) {
        ExecuteStatement(c, defect,
                         {{"I", id}, {"H", keyOf(id)}, {"R", removed}, {"D", cDef}, {"E", cElem}, {"K", kat}});
    };
    auto addBallast = [&](int id, int cDet, int nDet, int hb) {
        ExecuteStatement(c, ballast, {{"I", id}, {"H", keyOf(id)}, {"C", cDet}, {"N", nDet}, {"B", hb}});
    };
    auto addRestriction = [&](int id, const Variant& lifted) {
        ExecuteStatement(c, restriction, {{"I", id}, {"H", keyOf(id)}, {"A", lifted}});
    };
    // The dates are chosen around the list's date: a restriction lifted in 2020 no longer counts,
    // one to be lifted in 2099 is still in force, and the defect found on 2020-05-01 is removed a
    // month later.
    const Variant liftedBefore = Variant::fromDate(EncodeDate(2020, 1, 1));
    const Variant liftedLater = Variant::fromDate(EncodeDate(2099, 1, 1));
    const Variant removedBefore = Variant::fromDate(EncodeDate(2020, 6, 1));
    // Hits stand beside near misses. Category 5 gives r1 and category 4 nothing, so the limit is
    // strict. Defect 1130 at category 3 gives r3 on a span element, but not on the pier element,
    // whose code begins 10105 instead of 10103, and not after its removal.
    const std::vector<Case> cases = {
        {"category 5", [&](int id) { setKategor(id, 5); }, r1},
        {"category 4", [&](int id) { setKategor(id, 4); }, QString()},
        {"a weakening defect at its category", [&](int id) { addDefect(id, 1130, 101030102000000.0, 3); }, r3},
        {"a weakening defect below its category", [&](int id) { addDefect(id, 795, 101030102000000.0, 1); }, QString()},
        {"a weakening defect of a pier", [&](int id) { addDefect(id, 1130, 101050102000000.0, 3); }, QString()},
        {"a weakening defect removed", [&](int id) { addDefect(id, 1130, 101030102000000.0, 3, removedBefore); },
         QString()},
        {"ballast of 65 cm under a restriction",
         [&](int id) {
             // The ballast row names element 1, the bridge's own span, and the null lifting date
             // leaves the restriction in force. The cases below change one of these conditions at
             // a time.
             addBallast(id, 20, 1, 65);
             addRestriction(id, none);
         },
         r4},
        {"ballast of 65 cm under a restriction lifted later",
         [&](int id) {
             addBallast(id, 20, 1, 65);
             addRestriction(id, liftedLater);
         },
         r4},
        {"ballast of 65 cm, the restriction lifted",
         [&](int id) {
             addBallast(id, 20, 1, 65);
             addRestriction(id, liftedBefore);
         },
         QString()},
        {"ballast of 60 cm under a restriction",
         [&](int id) {
             // With the restriction still in force, 60 cm gives no reason and 65 cm does, so the
             // limit lies somewhere from 60 up to 65; the cases do not fix it more closely.
             addBallast(id, 20, 1, 60);
             addRestriction(id, none);
         },
         QString()},
        {"ballast of another span",
         [&](int id) {
             // The bridge has span 1 only, so ballast recorded for element 2 must not be charged
             // to it.
             addBallast(id, 20, 2, 65);
             addRestriction(id, none);
         },
         QString()},
        {"category 6 and an insufficient load capacity",
         [&](int id) {
             setKategor(id, 6);
             // Defect 2880 leads to r2 and not to r3, although it too is on a span element. The
             // category's reason comes first in the joined text.
             addDefect(id, 2880, 101030000000000.0, 2);
         },
         r1 + QStringLiteral(" ") + r2},
    };
    // One build serves all the cases. The index links a case to its bridge: case 3 becomes bridge
    // 503 at km 103, and its reason is looked up under 103.
    for (size_t i = 0; i < cases.size(); ++i) {
        const int id = 500 + int(i);
        bridge(id, 1, 1, 100 + int(i), 1, 170);
        cases[i].rows(id);
    }
    TDocRecordSet out;
    auto m = build("TBridgeCMListDataModule", out);
    std::map<int, QString> reasons;
    for (int row = 6; row < m->ListSheet.RowCount(); ++row)
        if (m->ListSheet.GetCellAsString(1, row).endsWith(u' '))
            reasons[m->ListSheet.GetCellAsString(4, row).toInt()] = m->ListSheet.GetCellAsString(15, row);
    // This must stop the test on a mismatch. The lookup below creates an empty string for a
    // missing kilometre, so a bridge absent from the list would otherwise pass as one without a
    // reason.
    ASSERT_EQ(reasons.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(reasons[100 + int(i)], cases[i].reason) << cases[i].what;
}

TEST_P(CorridorLists, OverpassDefectsInOneCellOverItsRows)
{
    // The structure is kept in a variable because 302 is made from it with a new id and owner. It
    // also gets an overpass row and the same corridor, so that neither of these can be what keeps
    // it off the list.
    PlacedStructure s{301, 85, 1, 12, 3, 0, "1", 11};
    addPlaced(c, s);
    addKindRow(c, "IPI0.I_ADP", 301, "CXEMA", "2x20", "L_POL", 42);
    putOnCorridor(c, 301, 1);
    addElement(c, "IPI0.I_ADOP", 301, 0);
    addElement(c, "IPI0.I_ADOP", 301, 1);
    addVolume(c, 301, 1, 30, 0, 30, 12);
    addVolume(c, 301, 2, 30, 0, 110, 2);
    addElement(c, "IPI0.I_ADPS", 301, 1);
    s.id = 302;  // of another owner
    s.owner = 0;
    addPlaced(c, s);
    addKindRow(c, "IPI0.I_ADP", 302, "CXEMA", "1x20", "L_POL", 21);
    putOnCorridor(c, 302, 1);
    // The dictionary rows supply the names that the defect text is put together from. The defects
    // refer to element 107990100000000 only, yet the text also names 107990000000000, the span
    // group above it.
    for (const char* sql :
         {"INSERT INTO IPI0.S_DEF (C_DEF, N_DEF, DATE_ND, DATE_KD) VALUES (9001, 'Трещина', '1900-01-01', "
          "'9999-12-31')",
          "INSERT INTO IPI0.S_DEF (C_DEF, N_DEF, DATE_ND, DATE_KD) VALUES (9002, 'Скол', '1900-01-01', '9999-12-31')",
          "INSERT INTO IPI0.S_ELEM (C_ELEM, N_ELEM, DATE_ND, DATE_KD) VALUES (107990000000000, 'Пролетное строение', "
          "'1900-01-01', '9999-12-31')",
          "INSERT INTO IPI0.S_ELEM (C_ELEM, N_ELEM, DATE_ND, DATE_KD) VALUES (107990100000000, 'Балка', "
          "'1900-01-01', '9999-12-31')",
          "INSERT INTO IPI0.S_QUAL (C_QUAL, N_QUAL, DATE_ND, DATE_KD) VALUES (9901, 'Без параметров', '1900-01-01', "
          "'9999-12-31')",
          "INSERT INTO IPI0.S_QUAL (C_QUAL, N_QUAL, DATE_ND, DATE_KD) VALUES (9902, 'Трещины раскрыты', '1900-01-01', "
          "'9999-12-31')",
          "INSERT INTO IPI0.S_RAZ (C_RAZ, N_RAZ, DATE_ND, DATE_KD) VALUES (9701, 'мм', '1900-01-01', '9999-12-31')",
          "INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, C_RAZ, DATE_ND, DATE_KD) VALUES (9801, 'Ширина', 9701, "
          "'1900-01-01', '9999-12-31')"})
        ExecuteStatement(c, QString::fromUtf8(sql));
    // Each defect gets one quality row with N = 1, and the parameter row added below uses the same
    // defect number and N to belong to that quality.
    auto defect = [&](int iDef, int cDef, const Variant& nEl, const QString& mesto, int quality) {
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, N_EL, MESTO, D_OBNAR, C_ELEM, "
                           "C_DEF) VALUES (301, :H, :D, :N, :M, '2020-05-01', 107990100000000, :C)"),
            {{"H", keyOf(301)}, {"D", iDef}, {"N", nEl}, {"M", mesto}, {"C", cDef}});
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) VALUES "
                                        "(301, :H, :D, 1, :Q, '2021-01-01')"),
                         {{"H", keyOf(301)}, {"D", iDef}, {"Q", quality}});
    };
    // Element number 2 becomes "№2" after the group name, the place loses its outer blanks, and
    // the quality takes a line of its own. Parameter 9801 with value 3 and unit 9701 then gives
    // "Ширина=3мм;".
    defect(1, 9001, Variant(2), QStringLiteral(" у опоры 1 "), 9902);
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, VAL, DATA) VALUES "
                                    "(301, :H, 1, 1, 9801, 3, '2021-01-01')"),
                     {{"H", keyOf(301)}});
    // The other extreme: without an element number there is no "№", an empty place adds nothing
    // after the element, and the name of quality 9901 does not appear in the text.
    defect(2, 9002, Variant::null(), QString(), 9901);
    // Repaired before the document's date: not shown.
    defect(3, 9002, Variant(1), QString(), 9901);
    // The condition names no structure; it hits one row because only 301 has defects in this test.
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_DEF SET D_REM = '2023-01-01' WHERE I_DEF = 3"));

    TDocRecordSet out;
    auto m = build("TBridgeAutoListDataModule", out);
    ASSERT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("1 Перечень а.д. путепроводов на балансе дороги"));
    TXLSheet& sheet = m->ListSheet;
    EXPECT_EQ(sheet.GetCellAsString(3, 8), QStringLiteral("12"));  // no kind column
    EXPECT_EQ(sheet.GetCellAsString(9, 8),
              QStringLiteral("Трещина (Пролетное строение №2, Балка, у опоры 1)\r\nТрещины раскрыты\r\nШирина=3мм;\r\n"
                             "Скол (Пролетное строение, Балка);"));
    EXPECT_EQ(sheet.GetCell(9, 8)->GetHeight(), 2);  // over the two support rows
    // Column 10 lists the piers one to a row, 0 on row 8 and 1 on row 9, with the volumes of pier
    // 0 and the first span beside the former.
    EXPECT_EQ(sheet.GetCellAsString(10, 8), QStringLiteral("0"));
    EXPECT_EQ(sheet.GetCellAsString(11, 8), QStringLiteral("12"));
    EXPECT_EQ(sheet.GetCellAsString(12, 8), QStringLiteral("2"));  // stone facing counts as metal here
    EXPECT_EQ(sheet.GetCellAsString(13, 8), QStringLiteral("1"));
    EXPECT_EQ(sheet.GetCellAsString(10, 9), QStringLiteral("1"));
    EXPECT_EQ(sheet.GetCellAsString(1, 10), QString());  // 302 is another owner's
}

// Each TEST_P above runs once per engine that engines() returns, so SQL written in these tests has
// to be valid on all of them.
INSTANTIATE_TEST_SUITE_P(Engines, CorridorLists, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
