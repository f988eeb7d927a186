// The tree of a structure's tables (TreeRequest): the tables of its kind in the user's
// order, each with its rows of the version (at the current date when the table has
// validity columns), one child row per record of a table with several, and Null for a
// structure without linked tables or a version that is not current.
#include "remote/server_fixture.h"
#include "structure_rows.h"

#include "platform/variant_json.h"

#include <gtest/gtest.h>

using namespace srvtest;
using namespace zuvo_test;

namespace {

constexpr int kBridge = 1700010;  // a reinforced-concrete bridge (kind 10, group 80)
constexpr int kPipe = 1700020;    // a reinforced-concrete pipe (kind 110, group 320)

struct Row {
    QString caption, table, info;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << "(" << r.caption.toStdString() << " | " << r.table.toStdString() << " | " << r.info.toStdString() << ")";
}

class Trees : public ::testing::TestWithParam<DbEngine> {
protected:
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override
    {
        Connection& c = home.db.connection;
        addStructure(c, {.id = kBridge, .kind = 10});
        addStructure(c, {.id = kPipe, .kind = 110});
        addStructure(c, {.id = 1700030});  // kind 1: no kind of the register, no tables
        // A past version of the bridge.
        addStructure(c, {.id = kBridge, .version = 1, .dateNd = "1990-01-01", .dateKd = "2000-01-01", .kind = 10});
        // Three current track links and one that ended; two defects; one watercourse.
        for (int n = 1; n <= 3; ++n)
            addTrackLink(c, kBridge, n);
        addTrackLink(c, kBridge, 4, 0, "2001-01-01");
        addDefect(c, kBridge, 1);
        addDefect(c, kBridge, 2);
        addWatercourse(c, kBridge);
        addWatercourse(c, kPipe);
        ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    }

    Variant tree(int id, int version = 0)
    {
        return call(*app, "TreeRequest", {id, false, variantToJson(Variant::fromBytes(versionKey(id, version)))}).value;
    }

    static std::vector<Row> rows(const Variant& result)
    {
        const Variant list = result.at(0);
        std::vector<Row> out;
        for (int i = list.lowBound(1); i <= list.highBound(1); ++i)
            out.push_back({list.at(i, 0).toString(), list.at(i, 1).toString(), list.at(i, 2).toString()});
        return out;
    }

    static QStringList tables(const Variant& result)
    {
        QStringList out;
        for (const Row& r : rows(result))
            if (!r.caption.startsWith('\t'))
                out << r.table;
        return out;
    }
};

}  // namespace

TEST_P(Trees, TheTablesOfTheKindWithTheirCountsAndChildRows)
{
    const Variant result = tree(kBridge);
    ASSERT_TRUE(result.isArray());
    EXPECT_EQ(result.at(1).toInt(), 80);
    // The default order first, then the tables it does not name in the order of the links.
    EXPECT_EQ(tables(result), (QStringList{"I_ZUVO", "I_PUT_ZUVO", "I_PS", "I_OP", "I_MVOD", "I_V_MAT", "I_DEF",
                                           "I_DETAILS", "I_FILE"}));
    const std::vector<Row> r = rows(result);
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], (Row{"Общие данные", "I_ZUVO", "1, 1"}));
    // The ended link is not counted: three rows, each a child.
    EXPECT_EQ(r[1], (Row{"Привязка к путям", "I_PUT_ZUVO", "3, 1"}));
    EXPECT_EQ(r[2], (Row{"\t1", "I_PUT_ZUVO", "1, 1"}));
    EXPECT_EQ(r[3], (Row{"\t2", "I_PUT_ZUVO", "1, 1"}));
    EXPECT_EQ(r[4], (Row{"\t3", "I_PUT_ZUVO", "1, 1"}));
    // No spans: a count of 0, no children; one watercourse: no children either.
    EXPECT_EQ(r[5], (Row{"Пролетные строения", "I_PS", "0, 2"}));
    auto find = [&](const QString& table) {
        return *std::find_if(r.begin(), r.end(), [&](const Row& x) { return x.table == table; });
    };
    EXPECT_EQ(find("I_MVOD").info, "1, 2");
    // Defects have no validity dates: every row of the version key counts.
    EXPECT_EQ(find("I_DEF").info, "2, 1");
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const Row& x) { return x.table == "I_DEF"; }), 3);
}

TEST_P(Trees, AnotherKindHasItsOwnTables)
{
    const Variant result = tree(kPipe);
    EXPECT_EQ(result.at(1).toInt(), 320);
    EXPECT_EQ(tables(result), (QStringList{"I_ZUVO", "I_PUT_ZUVO", "I_MVOD", "I_DEF", "I_FILE"}));
}

TEST_P(Trees, TheUsersOrderComesFirst)
{
    call(*app, "SetUserPrefString", {"UXML_TREE_ORDER", "i_mvod\r\nI_ZUVO\r\n\r\nI_NOT_THERE"});
    EXPECT_EQ(tables(tree(kBridge)), (QStringList{"I_MVOD", "I_ZUVO", "I_PUT_ZUVO", "I_DEF", "I_DETAILS", "I_PS",
                                                  "I_OP", "I_V_MAT", "I_FILE"}));
}

TEST_P(Trees, NoLinkedTableOrNoCurrentVersionGivesNull)
{
    EXPECT_TRUE(tree(1700030).isNull());
    EXPECT_TRUE(tree(kBridge, 1).isNull());  // the past version
    EXPECT_TRUE(tree(1799999).isNull());     // no such structure
}

TEST_P(Trees, ATableTheDatabaseLacksIsNamed)
{
    Connection& c = home.db.connection;
    ExecuteStatement(c, "INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, DATE_ND, "
                        "DATE_KD) VALUES (99, 'I_NOWHERE', 'Нигде', 1, 'I_ZUVO', '1900-01-01', '9999-12-31')");
    ExecuteStatement(c, "INSERT INTO IPI0.CNCT (CNCT, C_NMD1, C_NMD2, DATE_ND, DATE_KD) VALUES (2, 320, 99, "
                        "'1900-01-01', '9999-12-31')");
    EXPECT_EQ(callError(*app, "TreeRequest", {kPipe, true, variantToJson(Variant::fromBytes(versionKey(kPipe)))}),
              "Таблица I_NOWHERE из списка таблиц сооружения отсутствует в базе данных");
    EXPECT_TRUE(tree(kBridge).isArray());  // another kind's tree is not touched
}

INSTANTIATE_TEST_SUITE_P(Engines, Trees, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

namespace {

// The tables of a selection through a table module (TableTreeRequest).
class TableTrees : public Trees {
protected:
    QJsonValue request(const Variant& rows, bool full, const QString& provider = QString())
    {
        return call(*app, "TableTreeRequest", {variantToJson(rows), full, provider}).json;
    }
    static Variant resultOf(const QJsonValue& answer) { return variantFromJson(answer.toObject().value("result")); }
};

}  // namespace

TEST_P(TableTrees, TheTablesWithRowsOfTheSelection)
{
    const Variant rows = structureArray({kBridge});
    const Variant partial = resultOf(request(rows, false));
    ASSERT_TRUE(partial.isArray());
    const QString provider = partial.at(0).toString();
    EXPECT_TRUE(provider.startsWith("Drovider"));
    const Variant tree = partial.at(1);
    EXPECT_EQ(tree.at(0, 0).toString(), "Искусственные сооружения");
    QStringList tables;
    for (int i = 1; i <= tree.highBound(1); ++i) {
        EXPECT_EQ(tree.at(i, 2).toString(), "1, 500");
        EXPECT_TRUE(tree.at(i, 0).toString().startsWith('\t'));
        tables << tree.at(i, 1).toString();
    }
    // The bridge's rows: itself, its defects, its watercourse (track links are not listed).
    EXPECT_EQ(tables, (QStringList{"I_ZUVO", "I_DEF", "I_MVOD"}));

    // With every table, through the same module: the others count 0.
    const Variant all = resultOf(request(rows, true, provider));
    EXPECT_EQ(all.at(0).toString(), provider);
    EXPECT_EQ(all.at(2).toInt(), partial.at(2).toInt());  // the module's selection number
    const Variant everything = all.at(1);
    EXPECT_GT(everything.highBound(1), tree.highBound(1));
    for (int i = 1; i <= everything.highBound(1); ++i)
        if (everything.at(i, 1).toString() == "I_PS") {
            EXPECT_EQ(everything.at(i, 2).toString(), "0, 500");
        }
    // The module reads a table of the selection by its provider name.
    EXPECT_EQ(home.scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = 1 AND MODIFIER = %1")
                              .arg(partial.at(2).toInt())),
              1);
    call(*app, "FreeProvider", {provider});
    EXPECT_EQ(home.scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = 1 AND MODIFIER = %1")
                              .arg(partial.at(2).toInt())),
              0);
}

TEST_P(TableTrees, NoArrayOrNoModuleGivesNull)
{
    EXPECT_TRUE(resultOf(request(Variant::null(), true)).isNull());
    EXPECT_TRUE(resultOf(request(structureArray({kBridge}), true, "NoSuchModule")).isNull());
    // DesktopProv is a provider, not a table module.
    EXPECT_TRUE(resultOf(request(structureArray({kBridge}), true, "DesktopProv")).isNull());
}

INSTANTIATE_TEST_SUITE_P(Engines, TableTrees, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
