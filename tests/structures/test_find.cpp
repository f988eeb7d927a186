// The search form: each condition form (a column, a text column, the station of a
// track link, an operating unit or a station park, the position range) and each kind
// group; field names that are not fields of the structures are refused before
// anything runs; every search is an event.
#include "remote/server_fixture.h"
#include "structure_rows.h"

#include "core/data/data_packet.h"
#include "structures/find.h"

#include <gtest/gtest.h>

#include <set>

using namespace srvtest;
using namespace zuvo_test;

namespace {

// One search condition as the tests write it. The type travels with the value because the packet
// declares a type for each of its fields, even when the value is null.
struct Condition {
    QString field;
    FieldType type;
    Variant value;
};

// FindParams: the conditions in fields 0.., the rest of fields 0..7 null conditions on
// other columns, and fields 8..15 the kind-group switches ("FALSE" for the groups
// listed in `excluded`, "TRUE" otherwise).
Variant findParams(const std::vector<Condition>& conditions, const std::set<int>& excluded = {})
{
    // One filler for each of the eight condition places. A filler is used only where the test
    // gives no condition, so two conditions replace PUT and T_PR and leave the other six. The
    // fillers have to be real structure columns: a bad field name is refused even with a null
    // value.
    static const char* fillers[] = {"PUT", "T_PR", "LOCATION", "GODR", "DAT_EXP", "N_DIST", "C_KP", "GOD_END"};
    std::vector<PacketField> fields;
    // Conditions take the places from 0 on, and the loop stops at eight, so a ninth would be
    // dropped without an error. Text fields are declared 20 characters wide, which bounds the text
    // values a test can use.
    for (size_t i = 0; i < 8; ++i)
        fields.push_back(i < conditions.size() ? makePacketField(conditions[i].field, conditions[i].type,
                                                                 conditions[i].type == ftWideString ? 20 : 0)
                                               : makePacketField(fillers[i], ftInteger));
    // The switches are named after their place in the packet, G8 to G15. The width 5 is the length
    // of "FALSE", the longer of the two values.
    for (int g = 0; g < 8; ++g)
        fields.push_back(makePacketField(QStringLiteral("G%1").arg(g + 8), ftWideString, 5));
    DataPacketWriter w(0, fields);
    w.beginRow();
    // Values must be added in the order in which the fields were declared, the eight conditions
    // first and the eight switches after them.
    for (size_t i = 0; i < 8; ++i)
        i < conditions.size() ? w.addValue(conditions[i].value) : w.addNull();
    for (int g = 0; g < 8; ++g)
        w.addValue(excluded.count(g + 8) ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
    w.endRow();
    return Variant::fromBytes(w.finish());
}

// Each test gets its own database and server application, so rows added by one test are not seen
// by another. `home` is declared before `app` because the application is built from `home.env`.
class Find : public ::testing::TestWithParam<DbEngine> {
protected:
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override
    {
        Connection& c = home.db.connection;
        ExecuteStatement(c, "INSERT INTO IC00.DOR (DOR_KOD, NAME) VALUES (17, 'Дорога 17')");
        // Railway 1 with the unit 101 is where structure 100001 belongs. It shares number 12 with
        // 1700001, so only the railway tells the two apart.
        addRailway(c, 1, 101);
        // 17: the distance 20 of the fixture's users.
        addPlacedStructure(c, {.id = 1700001, .kind = 10, .number = "12", .km = 12, .pkt = 5, .m = 0});
        // Half a metre past km 12 picket 5: a search up to 12500 must leave it out and a search
        // from 12500 must keep it.
        addPlacedStructure(c, {.id = 1700002, .kind = 110, .km = 12, .pkt = 5, .m = 0.5});
        // The unit here and the station park of the next structure are both 7, so a search by
        // UP_ID can tell them apart only by the sign: 7 finds this one, -7 the other.
        addPlacedStructure(c, {.id = 1700003, .kind = 60, .upId = 7, .km = 3});
        addPlacedStructure(c, {.id = 1700004, .kind = 20, .stationPark = 7, .km = 40});
        addPlacedStructure(c, {.id = 1700005, .kind = 120, .km = 2, .dateKd = "2001-01-01"});  // retired
        addPlacedStructure(c, {.id = 100001, .kind = 10, .number = "12", .dorKod = 1, .predId = 101, .km = 12});
        // Both links lead to station 555, but the second ended in 2001, so a search for the
        // station may find 1700002 only.
        addTrackLink(c, 1700002, 1, 0, "9999-12-31", 555);
        addTrackLink(c, 1700003, 1, 0, "2001-01-01", 555);  // a link that ended
        ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    }

    // Runs one search and returns the ids as a set, so their order is not checked. A search that
    // finds nothing must still give an array starting at 1.
    std::set<int> find(const std::vector<Condition>& conditions, const std::set<int>& excluded = {})
    {
        const Variant r = call(*app, "FindCard", {variantToJson(findParams(conditions, excluded))}).value;
        EXPECT_TRUE(r.isArray());
        EXPECT_EQ(r.lowBound(), 1);
        const std::vector<int> v = ints(r);
        return std::set<int>(v.begin(), v.end());
    }
};

}  // namespace

TEST_P(Find, EachConditionForm)
{
    // Positions are metres: km 12 picket 5 is 12 * 1000 + 5 * 100 = 12500. Both bounds are
    // inclusive, so 3000 to 12500 keeps 1700003 at km 3 and 1700001 exactly at 12500. The retired
    // 1700005 appears in no expected set, although km 2 lies below the upper bound.
    const struct {
        const char* what;
        std::vector<Condition> conditions;
        std::set<int> expected;
    } cases[] = {
        {"no condition: every current structure", {}, {1700001, 1700002, 1700003, 1700004, 100001}},
        {"a column", {{"DOR_KOD", ftInteger, 17}}, {1700001, 1700002, 1700003, 1700004}},
        {"a text column", {{"N_ZUVO", ftWideString, QStringLiteral("12")}}, {1700001, 100001}},
        {"two conditions", {{"N_ZUVO", ftWideString, QStringLiteral("12")}, {"DOR_KOD", ftInteger, 1}}, {100001}},
        {"a station of a current track link", {{"STAN_ID", ftInteger, 555}}, {1700002}},
        {"an operating unit", {{"UP_ID", ftInteger, 7}}, {1700003}},
        {"a station park", {{"UP_ID", ftInteger, -7}}, {1700004}},
        {"up to km 12 picket 5", {{"K_MESTO", ftInteger, 12500}, {"DOR_KOD", ftInteger, 17}}, {1700001, 1700003}},
        {"from km 12 picket 5", {{"N_MESTO", ftInteger, 12500}}, {1700001, 1700002, 1700004}},
        {"a range", {{"N_MESTO", ftInteger, 3000}, {"K_MESTO", ftInteger, 12500}}, {1700001, 1700003, 100001}},
        {"nothing", {{"C_ZUVO", ftInteger, 999}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An error from the server is recorded as a failure of this row, and the remaining rows
        // still run.
        try {
            EXPECT_EQ(find(c.conditions), c.expected);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// A structure is left out as soon as one group it belongs to is switched off. Kind 10 belongs to
// groups 8 and 12, so either switch removes 1700001 and 100001.
TEST_P(Find, KindGroupsLeaveTheirKindsOut)
{
    const std::set<int> all = {1700001, 1700002, 1700003, 1700004, 100001};
    const struct {
        std::set<int> excluded;
        std::set<int> expected;
    } cases[] = {
        {{8}, {1700002, 1700003}},                    // bridges
        {{9}, {1700001, 1700002, 1700004, 100001}},   // pedestrian bridges
        {{10}, {1700001, 1700003, 1700004, 100001}},  // pipes
        {{11}, all},
        {{12}, {1700003, 1700004}},                   // reinforced concrete
        {{13}, {1700001, 1700002, 1700003, 100001}},  // metal
        {{14}, all},
        {{15}, all},
        {{8, 9, 10}, {}},
    };
    for (const auto& c : cases) {
        // Only the smallest group number labels the row, which needs every `excluded` set here to
        // have at least one element.
        SCOPED_TRACE(*c.excluded.begin());
        EXPECT_EQ(find({}, c.excluded), c.expected);
    }
}

TEST_P(Find, EverySearchIsAnEventWithItsStructures)
{
    // Events are compared with the count taken before the search, so events already stored do not
    // matter.
    const int before = home.scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 1002");
    find({{"UP_ID", ftInteger, -7}});
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 1002"), before + 1);
    EXPECT_TRUE(call(*app, "FindCard", {QJsonValue()}).value.isClear());  // nothing to search
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = 1002"), before + 1);
    call(*app, "CloseFind");
}

TEST_P(Find, AFieldThatIsNoFieldOfTheStructuresIsRefused)
{
    // Counted before and after the refused calls: one of the names carries a DELETE, and an equal
    // count shows that it did not run.
    const int structures = home.scalar("SELECT COUNT(*) FROM IPI0.I_ZUVO");
    for (const char* name : {"KM) OR (1=1", "DOR_KOD; DELETE FROM IPI0.I_ZUVO", "PASSWORD", "I_ZUVO.X"}) {
        SCOPED_TRACE(name);
        const QString error = callError(*app, "FindCard", {variantToJson(findParams({{name, ftInteger, 1}}))});
        EXPECT_EQ(error,
                  QStringLiteral("Условие поиска по полю \"%1\": такого поля нет в данных сооружения").arg(name));
    }
    // Also when its value is null: the packet is refused as a whole.
    EXPECT_FALSE(callError(*app, "FindCard", {variantToJson(findParams({{"1=1 OR KM", ftInteger, Variant::null()}}))})
                     .isEmpty());
    EXPECT_EQ(callError(*app, "FindCard", {variantToJson(Variant(42))}), "Параметры поиска не являются пакетом данных");
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_ZUVO"), structures);
    // A value is a value: quotes find nothing and break nothing.
    EXPECT_TRUE(find({{"N_ZUVO", ftWideString, QStringLiteral("12' OR '1'='1")}}).empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Find, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
