// The weak and defective structures: the rule of each group over a table of cases, the
// table of results with its flags and reasons (quotes in the data, the two speed
// tables, one row per structure of several groups), the statement's counts per
// division (a structure with only load restrictions counted in group 1, a structure
// with two welded-rail sources counted once in group 6), the list and legend, the
// approach-track filter, and a second run on the same connection; on both engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "documents/common/record_set.h"
#include "documents/weak/weak_module.h"
#include "documents/weak/weak_sql.h"
#include "documents/weak/weak_texts.h"
#include "xlsheet/xlcell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace zuvo_test;

namespace {

constexpr int kUser = 7;

class WeakStructures : public ::testing::TestWithParam<DbEngine> {
public:
    void SetUp() override
    {
        for (auto [pred, nom] : {std::pair{10, 3}, std::pair{20, 7}})
            ExecuteStatement(c,
                             QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, NOM, DOR_KOD, COR_TIP, DATE_ND, "
                                            "DATE_KD) VALUES (:P, 'ПЧ', :N, 1, 'I', '2000-01-01', '9999-12-31')"),
                             {{"P", pred}, {"N", nom}});
        // The weak-defect table comes with the schema: 1130 (group 2), 1055 (3) and 3305 (9) count
        // from category 3.
    }

    void structure(int id, int kind = 10, int pred = 10)
    {
        addPlaced(c, {id, kind});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PRED_ID = :P WHERE I_ZUVO = :I"),
                         {{"P", pred}, {"I", id}});
    }
    void run(const QString& sql, int id, SqlParams more = {})
    {
        more.push_back({"I", id});
        more.push_back({"H", keyOf(id)});
        ExecuteStatement(c, sql, more);
    }
    void restriction(int id, const QString& why, const char* cancelled = nullptr)
    {
        run(QStringLiteral("INSERT INTO IPI0.I_OGR (I_ZUVO, H_I_ZUVO, N, WHY, NAG, V, DATE_A, DATE_ND, DATE_KD) "
                           "VALUES (:I, :H, 1, :W, 20.5, 4, %1, '2000-01-01', '9999-12-31')")
                .arg(cancelled ? QStringLiteral("'%1'").arg(QLatin1String(cancelled)) : QStringLiteral("NULL")),
            id, {{"W", why}});
    }
    void defect(int id, int n, int cDef, int kat, const char* repaired = nullptr)
    {
        run(QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, KAT, N_EL, MESTO, D_OBNAR, D_REM) "
                           "VALUES (:I, :H, :N, :C, :K, 1, 'у опоры', '2010-01-01', %1)")
                .arg(repaired ? QStringLiteral("'%1'").arg(QLatin1String(repaired)) : QStringLiteral("NULL")),
            id, {{"N", n}, {"C", cDef}, {"K", kat}});
    }
    void span(int id, const QString& set)
    {
        addSpan(c, id, 1);
        run(QStringLiteral("UPDATE IPI0.I_PS SET ") + set + QStringLiteral(" WHERE I_ZUVO = :I AND H_I_ZUVO = :H"), id);
    }
    void ballast(int id, int hb)
    {
        run(QStringLiteral("INSERT INTO IPI0.I_MP_B (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, HB, HB1, DATE_ND, "
                           "DATE_KD) VALUES (:I, :H, 20, 1, 1, :B, 40, '2000-01-01', '9999-12-31')"),
            id, {{"B", hb}});
    }
    void support(const char* table, int id)
    {
        run(QStringLiteral("INSERT INTO IPI0.%1 (I_ZUVO, H_I_ZUVO, N_DET, C_KONST, DATE_ND, DATE_KD) VALUES (:I, :H, "
                           "0, 55, '2000-01-01', '9999-12-31')")
                .arg(QLatin1String(table)),
            id);
    }

    std::unique_ptr<TDocWeakedModule> module()
    {
        return std::make_unique<TDocWeakedModule>(DocumentContext{&c, kUser, listDate()});
    }
    // Group flags of the table of results, by structure.
    std::map<int, std::set<int>> flags()
    {
        std::map<int, std::set<int>> out;
        Query q(c);
        q.setSql(QStringLiteral("SELECT I_ZUVO, WEAK_1, WEAK_2, DEF_3, DEF_4, DEF_5, DEF_6, DEF_7, DEF_8, DEF_9, "
                                "DEF_10 FROM SESSION.I_DEFWEAK_TMP7"));
        q.open();
        for (; !q.eof(); q.next())
            for (int g = 1; g <= 10; ++g)
                if (q.field(g).asInteger() == 1)
                    out[q.field(0).asInteger()].insert(g);
        return out;
    }
    QString reason(int id, const char* column)
    {
        return SelectValue(
                   c,
                   QStringLiteral("SELECT %1 FROM SESSION.I_DEFWEAK_TMP7 WHERE I_ZUVO = :I").arg(QLatin1String(column)),
                   {{"I", id}})
            .toString();
    }

    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

struct Case {
    int id;
    const char* what;
    std::function<void(WeakStructures&, int)> make;
    std::set<int> groups;
};

std::vector<Case> cases()
{
    using W = WeakStructures;
    return {
        {1001, "a current restriction", [](W& t, int id) { t.restriction(id, QStringLiteral("Ремонт 'опоры'")); }, {1}},
        {1002,
         "a cancelled restriction",
         [](W& t, int id) { t.restriction(id, QStringLiteral("снято"), "2020-01-01"); },
         {}},
        {1003, "a span above category 4", [](W& t, int id) { t.span(id, QStringLiteral("KATEGOR = 5")); }, {1}},
        {1004, "a low load capacity defect", [](W& t, int id) { t.defect(id, 1, 2880, 1); }, {1}},
        {1005, "a repaired low load capacity defect", [](W& t, int id) { t.defect(id, 1, 2880, 1, "2020-01-01"); }, {}},
        {1006,
         "load restrictions only",
         [](W& t, int id) {
             t.run(QStringLiteral("INSERT INTO IPI0.I_OGRA (I_ZUVO, H_I_ZUVO, OVG, OVA, OPO, DATE_ND, DATE_KD) VALUES "
                                  "(:I, :H, 40, 0, 0, '2000-01-01', '9999-12-31')"),
                   id);
         },
         {}},
        {1007, "a deformation of its category", [](W& t, int id) { t.defect(id, 1, 1130, 3); }, {2}},
        {1008, "a deformation below its category", [](W& t, int id) { t.defect(id, 1, 1130, 2); }, {}},
        {1009, "a bearing-element defect", [](W& t, int id) { t.defect(id, 1, 1055, 4); }, {3}},
        {1010, "folding cantilevers", [](W& t, int id) { t.span(id, QStringLiteral("C_NESK = 140")); }, {4}},
        {1011, "a Peine span", [](W& t, int id) { t.span(id, QStringLiteral("C_SISTPS = 170")); }, {5}},
        {1012,
         "a welded-rail span and support",
         [](W& t, int id) {
             t.span(id, QStringLiteral("C_SISTPS = 190"));
             t.support("I_OP", id);
         },
         {6}},
        {1013, "a welded-rail support of a footbridge", [](W& t, int id) { t.support("I_PEOP", id); }, {6}},
        {1014,
         "an old steel span",
         [](W& t, int id) { t.span(id, QStringLiteral("C_MT_PS = 10, C_R_RN = 120")); },
         {7}},
        {1015,
         "a steel span of an excluded norm",
         [](W& t, int id) { t.span(id, QStringLiteral("C_MT_PS = 10, C_R_RN = 160")); },
         {}},
        {1016, "a timber bridge", [](W&, int) {}, {8}},
        {1017, "an overpass with a timber span", [](W& t, int id) { t.span(id, QStringLiteral("C_MT_PS = 50")); }, {8}},
        {1018, "a washed-out bridge", [](W& t, int id) { t.defect(id, 1, 3305, 3); }, {9}},
        {1019,
         "a thick ballast deck under a restriction",
         [](W& t, int id) {
             t.ballast(id, 70);
             t.restriction(id, QStringLiteral("Перегрузка"));
         },
         {1, 10}},
        {1020,
         "an unstable track",
         [](W& t, int id) {
             t.ballast(id, 30);
             t.defect(id, 1, 160, 2);
             t.run(QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) VALUES (:I, :H, "
                                  "1, 1, 36, '2011-01-01')"),
                   id);
         },
         {10}},
        {1021, "a thick ballast deck alone", [](W& t, int id) { t.ballast(id, 70); }, {}},
        {1022,
         "a deformation and folding cantilevers",
         [](W& t, int id) {
             t.defect(id, 1, 1130, 3);
             t.span(id, QStringLiteral("C_NESK = 140"));
         },
         {2, 4}},
    };
}

int kindOf(int id)
{
    return id == 1016 ? 50 : id == 1017 ? 100 : 10;
}

std::vector<int> ids()
{
    std::vector<int> out;
    for (const Case& k : cases())
        out.push_back(k.id);
    return out;
}

}  // namespace

TEST_P(WeakStructures, EachGroupTakesTheStructuresOfItsRule)
{
    for (const Case& k : cases()) {
        structure(k.id, kindOf(k.id), k.id % 2 ? 10 : 20);
        k.make(*this, k.id);
    }
    auto m = module();
    m->FillUserSelection(structureArray(ids()));
    m->PrepareWeakedData(0);
    EXPECT_EQ(m->WeakedTableName, QStringLiteral("SESSION.I_DEFWEAK_TMP7"));
    const auto found = flags();
    for (const Case& k : cases()) {
        const auto f = found.find(k.id);
        EXPECT_EQ(f == found.end() ? std::set<int>{} : f->second, k.groups) << k.what;
    }
    // The selection stays for the caller.
    EXPECT_EQ(m->SelectionCount(), int(cases().size()));
}

// The list query of each group read from the groups' structure versions (the members'
// table, as PostgreSQL's list walk reads it) gives the rows, in their order, of the same
// query over the selection: every case (each group, two groups at once, the conditions
// that keep a structure out), a structure of groups 1 and 4 outside the selection and one
// of no group inside it.
TEST_P(WeakStructures, EachGroupListReadsTheSameRowsFromItsMembersAsFromTheSelection)
{
    for (const Case& k : cases()) {
        structure(k.id, kindOf(k.id), k.id % 2 ? 10 : 20);
        k.make(*this, k.id);
    }
    structure(1030);
    restriction(1030, QStringLiteral("вне выборки"));
    span(1030, QStringLiteral("C_NESK = 140"));
    structure(1031);
    std::vector<int> selection = ids();
    selection.push_back(1031);
    auto m = module();
    m->FillUserSelection(structureArray(selection));
    m->PrepareSelection(Variant::null());
    m->FillWorkTables();
    m->FillMembersTable();
    auto rows = [&](const QString& sql) {
        QStringList lines{sql};
        m->PrepareSql(lines);
        Query q(c);
        m->HookQuery(q);
        q.setSql(lines);
        q.open();
        std::vector<QStringList> out;
        for (; !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
            out.push_back(row);
        }
        return out;
    };
    std::set<QString> listed;
    for (int g = 1; g <= 10; ++g) {
        const auto fromSelection = rows(WeakListSql(g));
        EXPECT_FALSE(fromSelection.empty()) << "group " << g;
        EXPECT_EQ(rows(WeakListSql(g, QStringLiteral("SESSION.I_WEAKED_M"))), fromSelection) << "group " << g;
        for (const QStringList& row : fromSelection)
            listed.insert(row[2]);
    }
    EXPECT_EQ(listed.count(QStringLiteral("1030")), 0u);
    EXPECT_EQ(listed.count(QStringLiteral("1031")), 0u);
    EXPECT_EQ(listed.count(QStringLiteral("1022")), 1u);
    m->DropWorkTables(false);
    ExecuteStatement(c, QStringLiteral("DROP TABLE SESSION.I_WEAKED_M"));
}

TEST_P(WeakStructures, ReasonsAreBoundTextsOfTheirGroup)
{
    structure(1001);
    restriction(1001, QStringLiteral("Ремонт 'опоры'"));
    structure(1019);
    ballast(1019, 70);
    restriction(1019, QStringLiteral("Перегрузка"));
    structure(1022);
    defect(1022, 1, 1130, 3);
    span(1022, QStringLiteral("C_NESK = 140"));
    auto m = module();
    m->FillUserSelection(structureArray({1001, 1019, 1022}));
    m->PrepareWeakedData(0);
    // An apostrophe of the data is recorded as a double quote; code 4 is 45 km/h in group 1.
    EXPECT_EQ(reason(1001, "REASON_1"),
              QStringLiteral(" ограничение: \"20,5\", скорость 45 км/ч, причина: \"Ремонт \"опоры\""));
    EXPECT_TRUE(reason(1019, "REASONS_ALL").contains(QStringLiteral("скорость 40 км/ч")))
        << reason(1019, "REASONS_ALL").toStdString();
    EXPECT_TRUE(reason(1019, "REASON_10")
                    .startsWith(QStringLiteral(" толщина балласта под шпалой = 70 (в начале) и "
                                               "40 (в конце)")))
        << reason(1019, "REASON_10").toStdString();
    // The group title after its colon where a group has no reason lines.
    // Each group's reason is cut to 64 characters; later groups first in all reasons.
    const QString cantilevers =
        QStringLiteral("Мосты с железобетонными пролетными строениями, имеющими откидные консоли");
    EXPECT_EQ(reason(1022, "REASON_4"), cantilevers.left(64));
    const QString all = reason(1022, "REASONS_ALL");
    EXPECT_TRUE(all.startsWith(cantilevers + QStringLiteral("; "))) << all.toStdString();
    EXPECT_LE(reason(1022, "REASON_2").size(), 64);
    EXPECT_TRUE(all.contains(QStringLiteral("у опоры"))) << all.toStdString();
    // Flags only: the same rows with empty reasons.
    m->FillWeakedFlags(0);
    EXPECT_EQ(flags()[1022], (std::set<int>{2, 4}));
    EXPECT_EQ(reason(1022, "REASON_4"), QString());
}

TEST_P(WeakStructures, TheStatementCountsEachGroupPerDivisionAndListsItsStructures)
{
    for (const Case& k : cases()) {
        structure(k.id, kindOf(k.id), k.id % 2 ? 10 : 20);
        k.make(*this, k.id);
    }
    std::map<int, std::map<int, int>> expected;  // group -> division -> count
    std::set<int> listed[2];
    for (const Case& k : cases())
        for (int g : k.groups) {
            ++expected[g][k.id % 2 ? 3 : 7];
            listed[k.id % 2 ? 0 : 1].insert(k.id);
        }
    ++expected[1][7];                    // 1006: load restrictions only, counted though not listed
    for (int run = 0; run < 2; ++run) {  // the second run finds its working tables again
        TDocRecordSet out;
        auto m = module();
        ASSERT_TRUE(m->BuildDocument(structureArray(ids()), out)) << run;
        ASSERT_EQ(out.RecordCount(), 2);
        EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("Слабые и дефектные сооружения"));
        EXPECT_EQ(out.Records()[1].DocName, QStringLiteral("Список слабых и дефектных ЗУВО"));
        TXLSheet& t = m->WeakedTable;
        EXPECT_EQ(t.GetCellAsString(1, 1),
                  QStringLiteral("Слабые и дефектные сооружения по состоянию на 15.03.2024 г."));
        EXPECT_EQ(t.GetCellAsString(1, 6), QStringLiteral("ПЧ-3"));
        EXPECT_EQ(t.GetCellAsString(1, 7), QStringLiteral("ПЧ-7"));
        EXPECT_EQ(t.GetCellAsString(1, 8), QStringLiteral("Всего"));
        for (int g = 1; g <= 10; ++g) {
            EXPECT_EQ(t.GetCellAsString(g + 1, 6), expected[g][3] ? QString::number(expected[g][3]) : QString()) << g;
            EXPECT_EQ(t.GetCellAsString(g + 1, 7), expected[g][7] ? QString::number(expected[g][7]) : QString()) << g;
            EXPECT_EQ(t.GetCellAsFloat(g + 1, 8), expected[g][3] + expected[g][7]) << g;
            EXPECT_EQ(t.GetCellAsString(1, 9 + g), WeakLegendTitle(g)) << g;
        }
        EXPECT_EQ(t.GetCellAsFloat(12, 6), double(listed[0].size()));
        EXPECT_EQ(t.GetCellAsFloat(12, 7), double(listed[1].size()));
        EXPECT_EQ(t.GetCellAsFloat(12, 8), double(listed[0].size() + listed[1].size()));
        // The list: a group line per group with members, a structure line per member.
        TXLSheet& l = m->WeakedList;
        int groupLines = 0, structureLines = 0;
        for (int r = 4; r < l.RowCount(); ++r) {
            TXLCell* cell = l.FindCell(1, r);
            if (!cell || cell->GetDisplayText().isEmpty())
                continue;
            if (cell->GetIndent() == 0)
                ++groupLines;
            else if (cell->GetIndent() == 5)
                ++structureLines;
        }
        int memberships = 0;
        for (const Case& k : cases())
            memberships += int(k.groups.size());
        EXPECT_EQ(groupLines, 10);
        EXPECT_EQ(structureLines, memberships);
        // The selection is cleared after the statement.
        EXPECT_EQ(m->SelectionCount(), 0);
    }
}

TEST_P(WeakStructures, ApproachTracksLeaveTheSelectionOnlyWhenAsked)
{
    structure(1001);
    restriction(1001, QStringLiteral("ремонт"));
    structure(1003);
    span(1003, QStringLiteral("KATEGOR = 5"));
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 16 WHERE I_ZUVO = 1003"));
    for (int pref : {0, 1}) {
        ExecuteStatement(c, QStringLiteral("DELETE FROM IPI0.I_PREF_OTHER"));
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (0, 290, :Z)"),
                         {{"Z", pref}});
        auto m = module();
        m->FillUserSelection(structureArray({1001, 1003}));
        m->PrepareWeakedData(0);
        EXPECT_EQ(flags().count(1003), pref == 1 ? 0u : 1u) << pref;
        EXPECT_EQ(flags().count(1001), 1u) << pref;
    }
}

// The flags alone (the table summary statement 3 reads): every structure of every case
// with the flags of its groups and nothing else, each flagged group's reason empty (not
// missing), all reasons "; " once for each of its groups, as a structure recorded with
// an empty reason per group; and written a group at a time, in as many statements for
// three structures as for all of them (each after a first run, which declares the
// table of results).
TEST_P(WeakStructures, FlagsAloneAreWrittenAGroupAtATime)
{
    for (const Case& k : cases()) {
        structure(k.id, kindOf(k.id), k.id % 2 ? 10 : 20);
        k.make(*this, k.id);
    }
    std::vector<uint64_t> statements;  // of each run
    for (const std::vector<int>& selection : {ids(), std::vector<int>{1001, 1007, 1022}, ids()}) {
        auto m = module();
        m->FillUserSelection(structureArray(selection));
        const uint64_t before = c.statementsSent();
        m->FillWeakedFlags(0);
        statements.push_back(c.statementsSent() - before);
        ASSERT_TRUE(m->WeakedTableReady);
        const auto found = flags();
        for (const Case& k : cases()) {
            const bool in = std::find(selection.begin(), selection.end(), k.id) != selection.end();
            const auto f = found.find(k.id);
            EXPECT_EQ(f == found.end() ? std::set<int>{} : f->second, in ? k.groups : std::set<int>{}) << k.what;
            if (!in || k.groups.empty())
                continue;
            for (int g = 1; g <= 10; ++g) {
                const QString column = QStringLiteral("REASON_%1").arg(g);
                const Variant v = SelectValue(
                    c, QStringLiteral("SELECT %1 FROM SESSION.I_DEFWEAK_TMP7 WHERE I_ZUVO = :I").arg(column),
                    {{"I", k.id}});
                if (k.groups.count(g)) {
                    EXPECT_FALSE(v.isNull()) << k.what << " " << g;
                    EXPECT_EQ(v.toString(), QString()) << k.what << " " << g;
                } else {
                    EXPECT_TRUE(v.isNull()) << k.what << " " << g;
                }
            }
            EXPECT_EQ(reason(k.id, "REASONS_ALL"), QStringLiteral("; ").repeated(qsizetype(k.groups.size()))) << k.what;
        }
    }
    EXPECT_EQ(statements[1], statements[2]);
}

// The reasons of a walk are recorded a group at a time: the statements of a run do not
// grow with the structures found, and each structure keeps its own reason.
TEST_P(WeakStructures, ReasonsAreWrittenAGroupAtATime)
{
    std::vector<int> all, few;
    for (int i = 0; i < 30; ++i) {
        const int id = 1100 + i;
        structure(id, 10, i % 2 ? 10 : 20);
        restriction(id, QStringLiteral("Ремонт %1").arg(i));
        all.push_back(id);
        if (i < 3)
            few.push_back(id);
    }
    std::vector<uint64_t> statements;  // of each run
    for (const std::vector<int>& selection : {all, few, all}) {
        auto m = module();
        m->FillUserSelection(structureArray(selection));
        const uint64_t before = c.statementsSent();
        m->PrepareWeakedData(0);
        statements.push_back(c.statementsSent() - before);
        ASSERT_TRUE(m->WeakedTableReady);
        const auto found = flags();
        EXPECT_EQ(found.size(), selection.size());
        for (int id : selection) {
            const int i = id - 1100;
            EXPECT_EQ(found.count(id) ? found.at(id) : std::set<int>{}, std::set<int>{1}) << id;
            const QString expected =
                QStringLiteral(" ограничение: \"20,5\", скорость 45 км/ч, причина: \"Ремонт %1\"").arg(i);
            EXPECT_EQ(reason(id, "REASON_1"), expected.left(64)) << id;
            EXPECT_EQ(reason(id, "REASONS_ALL"), expected + QStringLiteral("; ")) << id;
        }
    }
    EXPECT_EQ(statements[1], statements[2]);
}

// The table of results, which every classification fills again, holds that
// classification's rows only, and on PostgreSQL, which never vacuums a session's tables,
// takes no more room after a dozen classifications than after the second: the rows one
// leaves are not kept in pages the next ones read through.
TEST_P(WeakStructures, TheTableOfResultsDoesNotGrowWithTheClassifications)
{
    std::vector<int> selection;
    for (int i = 0; i < 200; ++i) {
        const int id = 1100 + i;
        structure(id, 10, i % 2 ? 10 : 20);
        restriction(id, QStringLiteral("Ремонт %1 ").arg(i) + QString(120, u'ж'));
        selection.push_back(id);
    }
    // Every structure of the selection has an open restriction: group 1.
    const int expected = SelectValue(c, QStringLiteral("SELECT COUNT(DISTINCT I_ZUVO) FROM IPI0.I_OGR WHERE I_ZUVO "
                                                       "BETWEEN 1100 AND 1299 AND DATE_A IS NULL"))
                             .toInt();
    ASSERT_EQ(expected, 200);
    double pagesAfterSecond = 0, pages = 0;
    for (int run = 1; run <= 12; ++run) {
        auto m = module();
        m->FillUserSelection(structureArray(selection));
        m->PrepareWeakedData(0);
        ASSERT_TRUE(m->WeakedTableReady);
        EXPECT_EQ(
            SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM SESSION.I_DEFWEAK_TMP7 WHERE WEAK_1 = 1")).toInt(),
            expected)
            << "run " << run;
        EXPECT_EQ(flags().size(), size_t(expected)) << "run " << run;
        if (GetParam() != DbEngine::PostgreSQL)
            continue;
        pages = SelectValue(c, QStringLiteral("SELECT pg_relation_size('pg_temp.i_defweak_tmp7') / 8192")).toDouble();
        if (run == 2)
            pagesAfterSecond = pages;
    }
    if (GetParam() == DbEngine::PostgreSQL) {
        EXPECT_GT(pagesAfterSecond, 0);
        EXPECT_LE(pages, pagesAfterSecond);
    }
}

TEST_P(WeakStructures, AFailedRecordingNamesTheStatement)
{
    structure(1001);
    auto m = module();
    m->ResetWeakedTable();
    ASSERT_TRUE(m->WeakedTableReady);
    // The table goes away under the run: the error names the statement and the cause.
    ExecuteStatement(c, QStringLiteral("DROP TABLE SESSION.I_DEFWEAK_TMP7"));
    try {
        m->MarkWeakedReason(1001, keyOf(1001), 1, QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ошибка при формировании описания причин для ведомости "
                                                          "СиДС.\r\nТекст SQL: ;\r\nСистемное сообщение:\r\n")))
            << e.message().toStdString();
    }
    // A new run declares the table again.
    m->ResetWeakedTable();
    ASSERT_TRUE(m->WeakedTableReady);
    // Nothing is recorded when the table is not ready.
    m->WeakedTableReady = false;
    m->MarkWeakedReason(1001, keyOf(1001), 1, QStringLiteral("x"));
    EXPECT_EQ(flags().count(1001), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, WeakStructures, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
