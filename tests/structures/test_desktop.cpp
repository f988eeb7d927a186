// The desktop and the selections of structures: a selection filled for one call reads
// the given structures only and leaves the user's other selections alone; the
// desktop lists and the saved desktop take current versions; a provider name is never
// run as a statement; GetDataForZuvo's rewriting touches the keywords only.
#include "remote/server_fixture.h"
#include "structure_rows.h"

#include "core/data/client_dataset.h"
#include "core/data/provider.h"
#include "core/data/provider_registry.h"
#include "core/data/table_data_session.h"
#include "core/data/data_packet.h"
#include "platform/compress.h"
#include "platform/variant_json.h"
#include "structures/desktop.h"

#include <gtest/gtest.h>

#include <set>

using namespace srvtest;
using namespace zuvo_test;

namespace {

// Unpacks the answer when it carries the BZIP0001 mark, loads it into a client dataset and gathers
// one integer field. The result is a set, so row order and repeated rows go unnoticed: a structure
// listed twice looks the same as one listed once.
std::set<int> idsOf(const Variant& packet, const char* field = "I_ZUVO")
{
    QByteArray bytes = packet.toBytes();
    if (bytes.startsWith("BZIP0001"))
        bytes = bzipUnpack(bytes);
    TClientDataSet ds;
    ds.loadFromBytes(bytes);
    std::set<int> out;
    for (ds.first(); !ds.eof(); ds.next())
        out.insert(ds.fieldByName(field).value().toInt());
    return out;
}

// A packet of structure rows (I_ZUVO, H_I_ZUVO of `version`).
Variant rowsPacket(const std::vector<int>& ids, int version = 0)
{
    // The key field is declared 13 bytes wide, so versionKey has to yield a key of that width.
    // Values are added in the order of the declared fields, id first and key second.
    DataPacketWriter w(0, {makePacketField("I_ZUVO", ftInteger), makePacketField("H_I_ZUVO", ftBytes, 13)});
    for (int id : ids) {
        w.beginRow();
        w.addValue(id);
        w.addValue(Variant::fromBytes(versionKey(id, version)));
        w.endRow();
    }
    return Variant::fromBytes(w.finish());
}

// Each test starts with three current structures, one outdated row and two selections numbered 0,
// which belong to users 1 and 3. The tests are logged in as user 1.
class Desktop : public ::testing::TestWithParam<DbEngine> {
protected:
    // Has to stay above app: members are built in declaration order, and app is constructed from
    // home.env.
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override
    {
        Connection& c = home.db.connection;
        // The expectations below rest on these values. Distance 21 finds 1700003 by its predId,
        // and a data request for 7 finds 1700001 and 1700003 by their upId.
        addPlacedStructure(c, {.id = 1700001, .kind = 10, .number = "12", .predId = 20, .upId = 7});
        addPlacedStructure(c, {.id = 1700002, .kind = 110, .number = "9", .predId = 20, .upId = 8});
        addPlacedStructure(c, {.id = 1700003, .kind = 60, .number = "100", .predId = 21, .upId = 7});
        // An old version of 1700001.
        addStructure(c, {.id = 1700001, .version = 1, .dateNd = "1990-01-01", .dateKd = "2000-01-01", .kind = 10});
        // A failed login is fatal here, so the test body doesn't run without a session.
        ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
        // The user's own selection 0 (a document of the user's, say) and another user's.
        call(*app, "SetZuvoSelection", {variantToJson(structureArray({1700003})), 0});
        // Written straight to the table because calls through app act for the logged-in user. It
        // shares MODIFIER 0 with user 1's selection, so a deletion that forgot USER_ID would show
        // up.
        ExecuteStatement(c,
                         "INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) VALUES (3, 1700002, :H, 0)",
                         {{"H", Variant::fromBytes(versionKey(1700002))}});
    }

    // Every selection row of every user, as (user, selection, structure).
    std::set<std::tuple<int, int, int>> selections()
    {
        Query q(home.db.connection);
        q.setSql("SELECT USER_ID, MODIFIER, I_ZUVO FROM IPI0.I_USER_EXT");
        q.open();
        std::set<std::tuple<int, int, int>> out;
        for (; !q.eof(); q.next())
            out.insert({q.field(0).value().toInt(), q.field(1).value().toInt(), q.field(2).value().toInt()});
        return out;
    }
};

}  // namespace

TEST_P(Desktop, SetZuvoSelectionReplacesThatSelectionOnly)
{
    // The second call fills selection 5 again with 1700002 alone. 1700001 has to disappear from
    // it, while selection 0 of both users stays, which leaves three rows.
    call(*app, "SetZuvoSelection", {variantToJson(structureArray({1700001, 1700002})), 5});
    call(*app, "SetZuvoSelection", {variantToJson(structureArray({1700002})), 5});
    EXPECT_EQ(selections(), (std::set<std::tuple<int, int, int>>{{1, 0, 1700003}, {1, 5, 1700002}, {3, 0, 1700002}}));
    call(*app, "SetZuvoSelection", {QJsonValue(), 5});  // no array: nothing changes
    EXPECT_EQ(selections().size(), 3u);
}

TEST_P(Desktop, GetDataForZuvoReadsTheGivenStructuresOnly)
{
    const auto before = selections();
    // The quoted texts hold FROM and WHERE, one of them ahead of the real keywords, so a plain
    // text search would break the statement. The DATE_KD condition drops the old row of 1700001,
    // which ended in 2000. 1700003 sits in the user's selection 0 but isn't passed, so it must not
    // appear.
    const Variant packet =
        call(*app, "GetDataForZuvo",
             {variantToJson(structureArray({1700001, 1700002})),
              "SELECT Z.I_ZUVO, 'FROM WHERE' AS T FROM IPI0.I_ZUVO Z WHERE Z.N_ZUVO <> 'x FROM y' AND Z.DATE_KD > "
              "'2050-01-01'",
              "Z"})
            .value;
    EXPECT_EQ(idsOf(packet), (std::set<int>{1700001, 1700002}));
    EXPECT_EQ(selections(), before);  // the call's selection is gone, the others stay

    EXPECT_TRUE(
        call(*app, "GetDataForZuvo", {variantToJson(structureArray({1700001})), "SELECT 1", ""}).value.isNull());
    EXPECT_EQ(callError(*app, "GetDataForZuvo",
                        {variantToJson(structureArray({1700001})), "SELECT I_ZUVO FROM IPI0.I_ZUVO Z", "Z"}),
              "В тексте запроса нет условия WHERE, к которому можно присоединить выборку сооружений");
    // The last argument becomes part of the statement as a table name, so anything other than a
    // name is refused before it can alter the condition.
    EXPECT_EQ(callError(*app, "GetDataForZuvo",
                        {variantToJson(structureArray({1700001})), "SELECT 1 FROM IPI0.I_ZUVO Z WHERE 1=1",
                         "Z.I_ZUVO OR 1=1 --"}),
              "\"Z.I_ZUVO OR 1=1 --\" не является именем таблицы запроса");
    // Refused calls must leave no selection rows behind either.
    EXPECT_EQ(selections(), before);
}

// Works on text alone, so it needs neither a database nor a run per engine.
TEST(DesktopRewrite, OnlyTheKeywordsAreRewritten)
{
    const QString sel = "(SEL)";
    // The selection becomes the first table after FROM, under the name GDFI_REF, and the join
    // becomes the first condition after WHERE. Lower-case keywords are found too but come out in
    // capitals; the line break before WHERE and all other text stay as they were.
    const struct {
        const char *sql, *expected;
    } cases[] = {
        {"SELECT A.X FROM T A WHERE A.Y=1",
         "SELECT A.X FROM (SEL) GDFI_REF, T A WHERE GDFI_REF.I_ZUVO=A.I_ZUVO AND A.Y=1"},
        {"select a.x from t a\nwhere a.y=1",
         "select a.x FROM (SEL) GDFI_REF, t a\nWHERE GDFI_REF.I_ZUVO=A.I_ZUVO AND a.y=1"},
        // Names that hold the keywords, quoted texts and names, comments.
        {"SELECT DATE_FROM, \"FROM \" FROM T A WHERE A.NOWHERE='WHERE x' -- FROM here\n",
         "SELECT DATE_FROM, \"FROM \" FROM (SEL) GDFI_REF, T A WHERE GDFI_REF.I_ZUVO=A.I_ZUVO AND A.NOWHERE='WHERE x' "
         "-- FROM here\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(RewriteForSelection(c.sql, sel, "A"), QString::fromUtf8(c.expected));
    }
}

TEST_P(Desktop, GetDesktopDataListsAProvidersStructures)
{
    const auto before = selections();
    // Distance 10 lists all three structures although their predId values are 20 and 21.
    EXPECT_EQ(idsOf(call(*app, "GetDesktopData", {"DataSetALLProvider", 10}).value),
              (std::set<int>{1700001, 1700002, 1700003}));
    EXPECT_EQ(idsOf(call(*app, "GetDesktopData", {"DataSetALLProvider", 21}).value), (std::set<int>{1700003}));
    // A list provider after its data request keeps its parameter.
    app->module<TableDataSession>().providers().provider("DataSetNAPRProvider").dataRequest(7);
    // The 0 passed here doesn't replace the 7 from the data request: the two structures with upId
    // 7 are listed.
    EXPECT_EQ(idsOf(call(*app, "GetDesktopData", {"DataSetNAPRProvider", 0}).value), (std::set<int>{1700001, 1700003}));
    // An unknown provider name gives a null answer, whereas statement text in its place is an
    // error.
    EXPECT_TRUE(call(*app, "GetDesktopData", {"NoSuchProvider", 10}).value.isNull());
    EXPECT_EQ(
        callError(*app, "GetDesktopData", {"SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO; DELETE FROM IPI0.I_ZUVO", 10}),
        "Вместо имени провайдера передан текст запроса; укажите имя провайдера списка сооружений");
    // Three current rows and one outdated row: the DELETE in the passed text didn't run.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_ZUVO"), 4);
    EXPECT_EQ(selections(), before);
}

TEST_P(Desktop, GetDesktopData1TakesTheCurrentVersions)
{
    const auto before = selections();
    // Setup adds no version 1 row for 1700003, yet it is still brought to its current version, so
    // the id decides and not the key passed in.
    Variant rows = structureArray({1700001, 1700003}, 1, false, 1);  // keys of version 1
    // The full reply is kept because the call returns two things: the list under "result" and the
    // changed array under "out".
    const CallResult r = call(*app, "GetDesktopData1", {variantToJson(rows), 20});
    const QJsonObject answer = r.json.toObject();
    EXPECT_EQ(idsOf(variantFromJson(answer.value("result"))), (std::set<int>{1700001}));  // distance 20 only
    // The rows come back with the current versions.
    const Variant back = variantFromJson(answer.value("out").toObject().value("Zuvo"));
    // Fatal, since the bounds read below make sense only for an array.
    ASSERT_TRUE(back.isArray());
    std::set<int> ids;
    for (int i = back.lowBound(1); i <= back.highBound(1); ++i) {
        ids.insert(back.at(i, 1).toInt());
        EXPECT_EQ(back.at(i, 2).toBytes(), versionKey(back.at(i, 1).toInt(), 0));
    }
    // Both rows return even though the distance narrowed the list to one.
    EXPECT_EQ(ids, (std::set<int>{1700001, 1700003}));
    // The whole selection.
    const QJsonObject all = call(*app, "GetDesktopData1", {variantToJson(rows), 10}).json.toObject();
    EXPECT_EQ(idsOf(variantFromJson(all.value("result"))), (std::set<int>{1700001, 1700003}));
    EXPECT_EQ(selections(), before);
}

TEST_P(Desktop, UpdateDesktopDataReplacesTheDesktopWithCurrentVersions)
{
    Connection& c = home.db.connection;
    ExecuteStatement(c, "INSERT INTO IPI0.I_DESKTOP (USER_ID, I_ZUVO, N_ZUVO) VALUES (1, 999, '1'), (3, 998, '2')");
    // Sent packed here and plain at the end of the test, so both forms have to be accepted.
    call(*app, "UpdateDesktopData",
         {variantToJson(Variant::fromBytes(bzipPack(rowsPacket({1700001, 1700003}).toBytes())))});
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_DESKTOP WHERE USER_ID = 1"), 2);
    // The packet holds only ids and keys, so this name must have been looked up on the server.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_DESKTOP WHERE USER_ID = 1 AND I_ZUVO = 1700003 AND ZUVO = "
                          "'Пешеходный мост'"),
              1);
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_DESKTOP WHERE USER_ID = 3"), 1);  // another user's

    // Rows that are no structure rows change nothing.
    DataPacketWriter w(0, {makePacketField("X", ftInteger)});
    w.beginRow();
    w.addValue(1);
    w.endRow();
    EXPECT_EQ(callError(*app, "UpdateDesktopData", {variantToJson(Variant::fromBytes(w.finish()))}),
              "В переданных строках нет полей I_ZUVO и H_I_ZUVO");
    // The refusal has to come before the old desktop is cleared, or its two rows would be lost.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_DESKTOP WHERE USER_ID = 1"), 2);
    // An old version only: the desktop becomes empty.
    call(*app, "UpdateDesktopData", {variantToJson(rowsPacket({1700001}, 1))});
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_DESKTOP WHERE USER_ID = 1"), 0);
}

// Repeats every TEST_P above for each engine that testenv::engines() returns, with engineLabel
// naming the runs.
INSTANTIATE_TEST_SUITE_P(Engines, Desktop, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
