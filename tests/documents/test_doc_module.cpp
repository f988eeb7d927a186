// The document-module base: the user's selection in IPI0.I_USER_EXT on both engines,
// the rewriting of query texts, and the array helper of the document kinds.
#include "support/structure_builder.h"
#include "support/test_schema_env.h"

#include "core/schema/schema_install.h"
#include "documents/common/doc_module.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

using namespace zuvo_test;

namespace {

class Selection : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        InstallSchema(db.connection);
        for (int id : {101, 102, 103})
            addStructure(db.connection, {id});
    }

    std::unique_ptr<TDocDataModule> module(int user, int modifier = 0)
    {
        auto m = std::make_unique<TDocDataModule>(DocumentContext{&db.connection, user, EncodeDate(2024, 3, 15)});
        m->Modifier = modifier;
        return m;
    }

    // The (I_ZUVO, MODIFIER) rows of a user, ordered.
    std::vector<std::pair<int, int>> rows(int user)
    {
        Query q(db.connection);
        q.setSql(QStringLiteral("SELECT I_ZUVO, MODIFIER FROM IPI0.I_USER_EXT WHERE USER_ID = :U ORDER BY 2, 1"));
        q.paramByName("U").setValue(user);
        q.open();
        std::vector<std::pair<int, int>> out;
        for (q.first(); !q.eof(); q.next())
            out.emplace_back(q.field(0).asInteger(), q.field(1).asInteger());
        return out;
    }

    testenv::TestDatabase db{GetParam()};
};

}  // namespace

TEST_P(Selection, FillingReplacesOnlyItsOwnSelection)
{
    auto a = module(7, 0);
    auto b = module(7, 2);
    auto other = module(8, 0);
    a->FillUserSelection(structureArray({101, 102}));
    b->FillUserSelection(structureArray({103}));
    other->FillUserSelection(structureArray({101}));
    a->FillUserSelection(structureArray({102, 103}));
    EXPECT_EQ(rows(7), (std::vector<std::pair<int, int>>{{102, 0}, {103, 0}, {103, 2}}));
    EXPECT_EQ(rows(8), (std::vector<std::pair<int, int>>{{101, 0}}));

    a->ClearSelection();
    EXPECT_EQ(rows(7), (std::vector<std::pair<int, int>>{{103, 2}}));
    b->ClearAllSelections();
    EXPECT_TRUE(rows(7).empty());
    EXPECT_EQ(rows(8).size(), 1u);  // another user's selection stays
}

TEST_P(Selection, RowsWithoutVersionKeyAreSkippedAndAnEmptyOneBasedSelectionHasNoData)
{
    auto m = module(7);
    try {
        m->FillUserSelection(structureArray({101, 102}, 1, true));
        FAIL() << "no data expected";
    } catch (const ENoActualDataError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет данных по выбранным объектам на 15 мар 2024 г."));
    }
    EXPECT_TRUE(rows(7).empty());
    // The same content from index 0 is an empty selection, not an error.
    EXPECT_NO_THROW(m->FillUserSelection(structureArray({101, 102}, 0, true)));
    EXPECT_TRUE(rows(7).empty());
}

TEST_P(Selection, LargeSelectionsGoInBatchesAndAllArrive)
{
    std::vector<int> ids;
    for (int i = 0; i < 1234; ++i)
        ids.push_back(1000 + i);
    auto m = module(9, 4);
    m->FillUserSelection(structureArray(ids));
    EXPECT_EQ(m->SelectionCount(), 1234);
}

TEST_P(Selection, PreparedTextReadsTheSelectionUnderItsAlias)
{
    auto m = module(7, 2);
    m->FillUserSelection(structureArray({101, 103}));
    module(7, 0)->FillUserSelection(structureArray({102}));
    QStringList sql{QStringLiteral("SELECT Z.I_ZUVO FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO Z"),
                    QStringLiteral("WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO ORDER BY 1")};
    m->PrepareSql(sql);
    Query q(db.connection);
    q.setSql(sql);
    q.open();
    std::vector<int> got;
    for (q.first(); !q.eof(); q.next())
        got.push_back(q.field(0).asInteger());
    EXPECT_EQ(got, (std::vector<int>{101, 103}));
}

TEST_P(Selection, DefectHistoryTextIsCompleteAndRuns)
{
    auto m = module(7);
    m->FillUserSelection(structureArray({101}));
    QStringList sql{QStringLiteral("SELECT COUNT(*) FROM IPI0.I_DEF_H H WHERE H.KAT >= 0")};
    m->PrepareSql(sql);
    const QString text = sql.join(QChar(u'\n'));
    EXPECT_FALSE(text.contains(QStringLiteral("%s")));
    EXPECT_FALSE(text.contains(QStringLiteral("IPI0.I_DEF_H")));
    Query q(db.connection);
    q.setSql(sql);
    m->HookQuery(q);
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Selection, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

TEST(PrepareSql, RewritesForUserAndSelection)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    TDocDataModule m(DocumentContext{&db.connection, 7, 0});
    m.Modifier = 2;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"FROM TEMPO.IL_JULY IL", "FROM (SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=7 AND MODIFIER=2) IL"},
        {"from tempo.il_july il", "from (SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=7 AND MODIFIER=2) il"},
        // The longer name is one name, not TEMPO.IL_JULY followed by ST.
        {"FROM TEMPO.IL_JULYST X", "FROM (SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=7 AND MODIFIER=2) X"},
        {"JOIN SESSION.I_DEF_H D ON", "JOIN SESSION.I_DEF_H7  D ON"},
        {"JOIN SESSION.I_DEF_H12 D ON", "JOIN SESSION.I_DEF_H12 D ON"},
        {"WHERE E.USER_ID=7 AND MODIFIER=0) AND", "WHERE E.USER_ID=7 AND MODIFIER=2) AND"},
    };
    for (const auto& c : cases) {
        QStringList sql{QString::fromUtf8(c.in)};
        m.PrepareSql(sql);
        EXPECT_EQ(sql.join(QChar(u'\n')), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(AddArrayRows, GrowsKeepingTheElements)
{
    Variant arr;
    EXPECT_EQ(TDocDataModule::AddArrayRows(arr, 0), -1);
    EXPECT_TRUE(arr.isEmpty());
    EXPECT_EQ(TDocDataModule::AddArrayRows(arr, 2), 0);
    EXPECT_EQ(arr.highBound(1), 1);
    EXPECT_EQ(arr.highBound(2), 7);
    arr.set(1, 7, Variant(42));
    EXPECT_EQ(TDocDataModule::AddArrayRows(arr, 3), 2);
    EXPECT_EQ(arr.highBound(1), 4);
    EXPECT_EQ(arr.at(1, 7).toInt(), 42);
}
