// The lists of weak and defective structures of a selection: each build classifies the
// selection afresh, lists only the recorded structures of its kind with their reasons
// in column 10, and writes piers and spans (bridges), one element row (culverts) or a
// row per element of the material records (every kind); rows an earlier classification
// left behind and a table the login no longer has change nothing; on both engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "documents/common/record_set.h"
#include "documents/lists/bridge_list.h"
#include "xlsheet/xlcell.h"

#include <gtest/gtest.h>

#include <map>

using namespace zuvo_test;

namespace {

constexpr int kUser = 7;

class DefectLists : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        addTrackSection(c, 11, QStringLiteral("Участок А"));
        ExecuteStatement(c, QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, NAME, NOM, DOR_KOD, COR_TIP, DATE_ND, "
                                           "DATE_KD) VALUES (10, 'ПЧ', 3, 1, 'I', '2000-01-01', '9999-12-31')"));
        int object = 1;
        for (auto [kod, name] : {std::pair{10, "сооружение"}, std::pair{50, "сход"}})
            ExecuteStatement(c,
                             QStringLiteral("INSERT INTO IC00.H_DIC_OBJECTS (OBJECT_ID, CLASS_ID, OBJECT_KOD, "
                                            "OBJECT_NAME, OBJECT_SNAME, COR_TIP, DATE_ND, DATE_KD) VALUES (:O, 1413, "
                                            ":K, :N, :N, 'I', '2000-01-01', '9999-12-31')"),
                             {{"O", object++}, {"K", kod}, {"N", QString::fromUtf8(name)}});
        // Bridges: 101 restricted (group 1), 102 sound, 103 with a defect of group 3.
        for (int id : {101, 102, 103}) {
            place(id, 10, id - 100);
            addKindRow(c, QStringLiteral("IPI0.I_GDP"), id, QStringLiteral("CHEMA"), QStringLiteral("1x27"),
                       QStringLiteral("DLINA_P"), 28);
        }
        addSpan(c, 101, 1);
        addSpan(c, 101, 2);
        addElement(c, QStringLiteral("IPI0.I_OP"), 101, 1);
        addVolume(c, 101, 1, 20, 1, 10, 12);
        addVolume(c, 101, 2, 30, 1, 60, 40);
        restrict(101);
        restrict(102, "'2020-01-01'");
        defect(103, 1055, 3);
        // Culverts: 201 restricted, with metal and concrete; 202 sound.
        for (int id : {201, 202}) {
            place(id, 110, id - 150);
            addKindRow(c, QStringLiteral("IPI0.I_TRUBA"), id, QStringLiteral("SX"), QStringLiteral("1,5"),
                       QStringLiteral("L_TR"), 14);
        }
        addVolume(c, 201, 1, 10, 1, 10, 3);
        addVolume(c, 201, 2, 10, 1, 40, 8);
        addVolume(c, 201, 3, 50, 1, 40, 2);
        restrict(201);
    }

    void place(int id, int kind, int km)
    {
        addPlaced(c, {id, kind, 1, km, 1, 0, "1", 11});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PRED_ID = 10 WHERE I_ZUVO = :I"), {{"I", id}});
    }
    void restrict(int id, const char* cancelled = "NULL")
    {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_OGR (I_ZUVO, H_I_ZUVO, N, WHY, NAG, V, DATE_A, DATE_ND, "
                                        "DATE_KD) VALUES (:I, :H, 1, 'Ремонт', 20.5, 4, %1, '2000-01-01', "
                                        "'9999-12-31')")
                             .arg(QLatin1String(cancelled)),
                         {{"I", id}, {"H", keyOf(id)}});
    }
    void defect(int id, int cDef, int kat)
    {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, KAT, N_EL, MESTO, "
                                        "D_OBNAR) VALUES (:I, :H, 1, :C, :K, 1, 'у опоры', '2010-01-01')"),
                         {{"I", id}, {"H", keyOf(id)}, {"C", cDef}, {"K", kat}});
    }
    QString reasons(int id)
    {
        return SelectValue(c, QStringLiteral("SELECT REASONS_ALL FROM SESSION.I_DEFWEAK_TMP7 WHERE I_ZUVO = :I"),
                           {{"I", id}})
            .toString();
    }

    std::unique_ptr<TBridgeListDataModule> build(const char* kind, TDocRecordSet& out, const std::vector<int>& ids)
    {
        auto m =
            std::make_unique<TBridgeListDataModule>(DocumentContext{&c, kUser, listDate()}, StructureListKind(kind));
        EXPECT_TRUE(m->BuildDocument(structureArray(ids), out));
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

const std::vector<int> kAll = {101, 102, 103, 201, 202};

TEST_P(DefectLists, EachKindListsItsRecordedStructuresWithTheirReasons)
{
    const struct {
        std::function<std::unique_ptr<TBridgeListDataModule>(TDocRecordSet&)> make;
        const char* title;
        int columns;
        std::vector<int> kms;  // the structure rows, in their order
    } cases[] = {
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TDefBridgeListDataModule", o, kAll);
         },
         "Ведомость дефектных мостов",
         15,
         {1, 3}},
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TDefCulvertListDataModule", o, kAll);
         },
         "Ведомость дефектных труб",
         14,
         {51}},
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TDefZuvoListDataModule", o, kAll);
         },
         "Перечень слабых и дефектных сооружений",
         14,
         {1, 3, 51}},
    };
    for (const auto& k : cases) {
        TDocRecordSet out;
        auto m = k.make(out);
        ASSERT_EQ(out.RecordCount(), 1) << k.title;
        EXPECT_EQ(out.Records()[0].DocName, QString::fromUtf8(k.title));
        EXPECT_EQ(m->GetColumnCount(), k.columns) << k.title;
        EXPECT_EQ(m->ListSheet.GetCellAsString(10, 4), QStringLiteral("Дефекты")) << k.title;
        std::vector<int> kms;
        for (const auto& r : rows(m->ListSheet, 15))
            if (r[0].endsWith(u' ')) {
                kms.push_back(r[3].toInt());
                const int id = r[3].toInt() < 50 ? 100 + r[3].toInt() : 150 + r[3].toInt();
                // The recorded reasons, unchanged.
                EXPECT_EQ(r[9], reasons(id)) << k.title << " " << id;
                EXPECT_FALSE(r[9].isEmpty()) << k.title << " " << id;
            }
        EXPECT_EQ(kms, k.kms) << k.title;
        // The selection is gone after the build.
        EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0) << k.title;
    }
}

TEST_P(DefectLists, ElementRowsOfEachKind)
{
    {
        TDocRecordSet out;
        auto m = build("TDefBridgeListDataModule", out, {101});
        const auto r = rows(m->ListSheet, 15);
        ASSERT_EQ(r.size(), 2u);
        // Pier 1 with its masonry in 11 and 12; spans 1 and 2 in 13 to 15.
        EXPECT_EQ(r[0][10], QStringLiteral("1"));
        EXPECT_EQ(r[0][11], QStringLiteral("40"));
        EXPECT_EQ(r[0][12], QStringLiteral("1"));
        EXPECT_EQ(r[0][13], QStringLiteral("12"));
        EXPECT_EQ(r[1][12], QStringLiteral("2"));
        // The reasons span both rows.
        EXPECT_EQ(m->ListSheet.GetCell(10, 6)->GetHeight(), 2);
    }
    {
        TDocRecordSet out;
        auto m = build("TDefCulvertListDataModule", out, {201});
        const auto r = rows(m->ListSheet, 14);
        ASSERT_EQ(r.size(), 1u);
        // One row for the culvert: all its metal, all its concrete.
        EXPECT_EQ(r[0][10], QStringLiteral("сооружение"));
        EXPECT_EQ(r[0][11], QStringLiteral("3"));
        EXPECT_EQ(r[0][12], QStringLiteral("10"));
    }
    {
        TDocRecordSet out;
        auto m = build("TDefZuvoListDataModule", out, {201});
        const auto r = rows(m->ListSheet, 14);
        ASSERT_EQ(r.size(), 2u);
        // One row per element, each with its own metal and concrete: no element's sums
        // repeat another's.
        EXPECT_EQ(r[0][10], QStringLiteral("сооружение №1"));
        EXPECT_EQ(r[0][11], QStringLiteral("3"));
        EXPECT_EQ(r[0][12], QStringLiteral("8"));
        EXPECT_EQ(r[1][10], QStringLiteral("сход"));
        EXPECT_EQ(r[1][11], QString());
        EXPECT_EQ(r[1][12], QStringLiteral("2"));
    }
}

TEST_P(DefectLists, ListsShowTheirOwnSelectionWhateverWasClassifiedBefore)
{
    // A row left by an earlier classification for the sound bridge 102, and then the
    // table dropped altogether: neither shows in the list, which declares the table again.
    TDocRecordSet first;
    build("TDefBridgeListDataModule", first, {101});
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO SESSION.I_DEFWEAK_TMP7 (I_ZUVO, H_I_ZUVO, WEAK_1, REASONS_ALL) "
                                    "VALUES (102, :H, 1, '; устарело')"),
                     {{"H", keyOf(102)}});
    for (bool drop : {false, true}) {
        if (drop)
            ExecuteStatement(c, QStringLiteral("DROP TABLE SESSION.I_DEFWEAK_TMP7"));
        TDocRecordSet out;
        auto m = build("TDefBridgeListDataModule", out, {102, 103});
        std::vector<int> kms;
        for (const auto& r : rows(m->ListSheet, 15))
            if (r[0].endsWith(u' '))
                kms.push_back(r[3].toInt());
        EXPECT_EQ(kms, std::vector<int>{3}) << drop;
    }
    // A selection without any weak structure: headers only.
    TDocRecordSet out;
    auto m = build("TDefZuvoListDataModule", out, {102, 202});
    EXPECT_TRUE(rows(m->ListSheet, 14).empty());
    EXPECT_EQ(m->ListSheet.GetCellAsString(1, 5), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DefectLists, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
