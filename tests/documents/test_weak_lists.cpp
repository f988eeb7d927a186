// The weak and defective structure lists of a railway: each kind classifies every
// current structure of the railway, lists the recorded structures of its own kind
// (bridges and culverts on the corridors, everything else off them) with their reasons
// in column 10, writes its element rows, and leaves the login's table of results in
// place for the documents that read it; on both engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "documents/common/record_set.h"
#include "documents/lists/bridge_list.h"
#include "xlsheet/xlcell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace zuvo_test;

namespace {

constexpr int kUser = 7;

class WeakLists : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        addRailway(c, 1, QStringLiteral("Северная"));
        addRailway(c, 2, QStringLiteral("Южная"));
        addTrackSection(c, 11, QStringLiteral("Участок А"));
        addCorridor(c, 1, 1, QStringLiteral("1. Центральный коридор"), QStringLiteral("1.1. Лесная - Полевая"));
        ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, NOM, DOR_KOD, COR_TIP, DATE_ND, "
                                           "DATE_KD) VALUES (10, 'ПЧ', 3, 1, 'I', '2000-01-01', '9999-12-31')"));
        // Bridges of railway 1: 101 restricted on the corridor, 102 sound on it, 103
        // restricted off it; 301 restricted on railway 2, which has no corridors.
        for (auto [id, dor, key] :
             {std::tuple{101, 1, 1}, std::tuple{102, 1, 1}, std::tuple{103, 1, 0}, std::tuple{301, 2, 0}}) {
            place(id, 10, dor, id % 100, key);
            addKindRow(c, QStringLiteral("IPI0.I_GDP"), id, QStringLiteral("CHEMA"), QStringLiteral("1x27"),
                       QStringLiteral("DLINA_P"), 28);
        }
        addSpan(c, 101, 1);
        addSpan(c, 101, 2);
        addElement(c, QStringLiteral("IPI0.I_OP"), 101, 1);
        addVolume(c, 101, 1, 20, 1, 10, 12);
        addVolume(c, 101, 2, 30, 1, 60, 40);
        addVolume(c, 101, 3, 30, 1, 110, 7);  // stone facing counts with the pier's metal
        // Culverts: 201 restricted on the corridor, 202 restricted off it.
        for (auto [id, key] : {std::pair{201, 1}, std::pair{202, 0}}) {
            place(id, 110, 1, id - 150, key);
            addKindRow(c, QStringLiteral("IPI0.I_TRUBA"), id, QStringLiteral("SX"), QStringLiteral("1,5"),
                       QStringLiteral("L_TR"), 14);
        }
        addVolume(c, 201, 1, 10, 1, 10, 3);
        addVolume(c, 201, 2, 10, 1, 40, 8);
        addVolume(c, 202, 1, 10, 1, 10, 5);
        addVolume(c, 202, 2, 50, 1, 40, 2);
        addVolume(c, 202, 3, 90, 1, 40, 9);  // an element kind the list does not name
        for (int id : {101, 103, 301, 201, 202})
            restrict(id);
    }

    void place(int id, int kind, int dor, int km, int key)
    {
        addPlaced(c, {id, kind, dor, km, 1, 0, "1", 11});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PRED_ID = 10 WHERE I_ZUVO = :I"), {{"I", id}});
        if (key)
            putOnCorridor(c, id, key);
    }
    void restrict(int id)
    {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_OGR (I_ZUVO, H_I_ZUVO, N, WHY, NAG, V, DATE_A, DATE_ND, "
                                        "DATE_KD) VALUES (:I, :H, 1, 'Ремонт', 20.5, 4, NULL, '2000-01-01', "
                                        "'9999-12-31')"),
                         {{"I", id}, {"H", keyOf(id)}});
    }
    QString reasons(int id)
    {
        return SelectValue(c,
                           QStringLiteral(
                               "SELECT COALESCE(MAX(REASONS_ALL), '') FROM SESSION.I_DEFWEAK_TMP7 WHERE I_ZUVO = :I"),
                           {{"I", id}})
            .toString();
    }

    std::unique_ptr<TBridgeListDataModule> build(const char* kind, TDocRecordSet& out)
    {
        auto m =
            std::make_unique<TBridgeListDataModule>(DocumentContext{&c, kUser, listDate()}, StructureListKind(kind));
        EXPECT_TRUE(m->BuildDocument(Variant(), out));
        return m;
    }

    // The sheet's rows from row 6 on, as texts of columns 1 to Last ("" for an empty cell).
    static std::vector<std::vector<QString>> rows(TXLSheet& s, int last)
    {
        std::vector<std::vector<QString>> out;
        for (int row = 6; row < s.RowCount(); ++row) {
            std::vector<QString> r;
            bool any = false;
            for (int col = 1; col <= last; ++col) {
                r.push_back(s.GetCellAsString(col, row));
                any = any || !r.back().isEmpty();
            }
            if (any)
                out.push_back(r);
        }
        return out;
    }

    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(WeakLists, EachKindListsTheRecordedStructuresOfItsKindAndPlace)
{
    const struct {
        std::function<std::unique_ptr<TBridgeListDataModule>(TDocRecordSet&)> make;
        const char* title;
        int columns;
        std::vector<int> ids;  // the structure rows, in their order
    } cases[] = {
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TBridgeWeakedListDataModule", o);
         },
         "1 Перечень слабых и дефектных мостов",
         16,
         {101}},
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TCulvertWeakedListDataModule", o);
         },
         "1 Перечень слабых и дефектных труб",
         13,
         {201}},
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TZuvoWeakedListDataModule", o);
         },
         "1 Перечень слабых и дефектных ЗУВО",
         13,
         {103, 202}},
    };
    // The kinds one after the other in one login: each finds the table of results the
    // one before left in place.
    for (const auto& k : cases) {
        TDocRecordSet out;
        auto m = k.make(out);
        ASSERT_EQ(out.RecordCount(), 1) << k.title;  // railway 2 has no corridors
        EXPECT_EQ(out.Records()[0].DocName, QString::fromUtf8(k.title));
        EXPECT_EQ(m->GetColumnCount(), k.columns) << k.title;
        EXPECT_EQ(m->ListSheet.GetCellAsString(10, 4), QStringLiteral("Дефекты")) << k.title;
        EXPECT_EQ(m->ListSheet.GetCellAsString(11, 2), QStringLiteral("Дорога: Северная")) << k.title;
        std::vector<int> ids;
        for (const auto& r : rows(m->ListSheet, 16))
            if (r[0].endsWith(u' ')) {
                const int km = r[3].toInt();
                const int id = km < 50 ? 100 + km : 150 + km;
                ids.push_back(id);
                // The recorded reasons, each group's entry "; " and its reasons after the
                // earlier groups', shown without the leading "; ": the restriction's among them.
                const QString recorded = reasons(id);
                EXPECT_TRUE(recorded.startsWith(QStringLiteral("; "))) << recorded.toStdString();
                EXPECT_EQ(r[9], recorded.mid(2).trimmed()) << k.title << " " << id;
                EXPECT_TRUE(r[9].contains(QStringLiteral("причина: \"Ремонт\""))) << r[9].toStdString();
            }
        EXPECT_EQ(ids, k.ids) << k.title;
        // The whole railway was classified, and the table stays for its other readers.
        EXPECT_FALSE(reasons(101).isEmpty()) << k.title;
        EXPECT_FALSE(reasons(202).isEmpty()) << k.title;
        EXPECT_TRUE(reasons(102).isEmpty()) << k.title;
        EXPECT_EQ(
            SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM SESSION.I_DEFWEAK_TMP7 WHERE I_ZUVO = 301")).toInt(), 0)
            << k.title;
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0) << k.title;
    }
}

TEST_P(WeakLists, ElementRowsOfEachKind)
{
    {
        TDocRecordSet out;
        auto m = build("TBridgeWeakedListDataModule", out);
        const auto r = rows(m->ListSheet, 16);
        ASSERT_EQ(r.size(), 4u);  // corridor heading, route, two element rows
        // Pier 1 in 11 to 13 (concrete, metal); spans 1 and 2 in 14 to 16.
        EXPECT_EQ(r[2][10], QStringLiteral("1"));
        EXPECT_EQ(r[2][11], QStringLiteral("40"));
        EXPECT_EQ(r[2][12], QStringLiteral("7"));
        EXPECT_EQ(r[2][13], QStringLiteral("1"));
        EXPECT_EQ(r[2][14], QStringLiteral("12"));
        // The last column is part of the sheet.
        EXPECT_GE(m->ListSheet.ColCount(), 17);
        EXPECT_EQ(r[3][13], QStringLiteral("2"));
        // The reasons span both rows of the bridge.
        EXPECT_EQ(m->ListSheet.GetCell(10, 8)->GetHeight(), 2);
    }
    {
        TDocRecordSet out;
        auto m = build("TCulvertWeakedListDataModule", out);
        const auto r = rows(m->ListSheet, 13);
        ASSERT_EQ(r.size(), 3u);
        // One row for the culvert: all its metal, all its concrete.
        EXPECT_EQ(r[2][10], QStringLiteral("сооружение"));
        EXPECT_EQ(r[2][11], QStringLiteral("3"));
        EXPECT_EQ(r[2][12], QStringLiteral("8"));
    }
    {
        TDocRecordSet out;
        auto m = build("TZuvoWeakedListDataModule", out);
        const auto r = rows(m->ListSheet, 13);
        // No corridor headings; bridge 103 without elements, then culvert 202 with its
        // structure and stairs rows (element kind 90 left out).
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[1][10], QStringLiteral("сооружение №1"));
        EXPECT_EQ(r[1][11], QStringLiteral("5"));
        EXPECT_EQ(r[2][10], QStringLiteral("сход"));
        EXPECT_EQ(r[2][12], QStringLiteral("2"));
    }
}

// A structure off the corridors with rows in two kind tables has a row for each, each with
// its reasons; the recorded structures on a corridor or of another railway are left out,
// and no working table of the build stays in the session.
TEST_P(WeakLists, OffCorridorListHasARowForEachKindOfARecordedStructure)
{
    addKindRow(c, QStringLiteral("IPI0.I_PTT"), 103, QStringLiteral("SX"), QStringLiteral("2x12"), QStringLiteral("LP"),
               25);
    // A kind row of another time is not listed.
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_TONEL (I_ZUVO, H_I_ZUVO, L_P, DATE_ND, DATE_KD) VALUES (:I, "
                                    ":H, 9, '1990-01-01', '2000-01-01')"),
                     {{"I", 103}, {"H", keyOf(103)}});
    TDocRecordSet out;
    auto m = build("TZuvoWeakedListDataModule", out);
    // Kilometre, scheme, length and reasons of each structure row (column 10 without the
    // leading "; " of the recorded text).
    std::vector<std::vector<QString>> listed;
    for (const auto& r : rows(m->ListSheet, 13))
        if (r[0].endsWith(u' '))
            listed.push_back({r[3], r[6], r[8], r[9]});
    // The two rows of 103 share their place, so their order is not fixed.
    std::sort(listed.begin(), listed.end());
    const QString r103 = reasons(103).mid(2).trimmed(), r202 = reasons(202).mid(2).trimmed();
    ASSERT_FALSE(r103.isEmpty());
    ASSERT_FALSE(r202.isEmpty());
    const std::vector<std::vector<QString>> expected = {
        {QStringLiteral("3"), QStringLiteral("1x27"), QStringLiteral("28"), r103},
        {QStringLiteral("3"), QStringLiteral("2x12"), QStringLiteral("25"), r103},
        {QStringLiteral("52"), QStringLiteral("1,5"), QStringLiteral("14"), r202}};
    EXPECT_EQ(listed, expected);
    EXPECT_THROW(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM SESSION.I_WEAKED_L")), std::exception);
}

INSTANTIATE_TEST_SUITE_P(Engines, WeakLists, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
