// A new structure and the defaults of its rows: the kind table's row every structure of
// a kind has, the longest text of a column, the damage-volume units of defects, the
// default values of new rows, the list of current structures and the copy of a
// structure's positions into ICP0.HG_ZUVO.
#include "remote/server_fixture.h"
#include "structure_rows.h"
#include "support/fixtures.h"

#include "core/data/client_dataset.h"
#include "platform/datetime.h"
#include "platform/variant_json.h"

#include <gtest/gtest.h>

using namespace srvtest;
using namespace zuvo_test;
using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

namespace {

// Turns a Variant into a call argument. Numbers and plain strings are passed as they are; dates,
// bytes and arrays need this.
QJsonValue j(const Variant& v)
{
    return variantToJson(v);
}

// SetUp only connects. Each test adds the structures it needs while the session is already open,
// so a test starts without structures of its own.
class MaintenanceDefaults : public ::testing::TestWithParam<DbEngine> {
protected:
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override { ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2); }
};

TEST_P(MaintenanceDefaults, EveryKindGetsTheRowOfItsKindTable)
{
    struct Case {
        int kind;
        const char* table;  // nullptr: no kind table
    };
    // Several kinds share a table, and the kinds of a table need not be neighbours: 210 and 240 go
    // to I_TONEL, while 230 between them goes to I_POD_ST. Kind 55 has a table and 56 has none.
    const Case cases[] = {{10, "I_GDP"},     {55, "I_GDP"},    {60, "I_PEM"},    {85, "I_ADP"},    {110, "I_TRUBA"},
                          {184, "I_TRUBA"},  {190, "I_PTT"},   {210, "I_TONEL"}, {240, "I_TONEL"}, {230, "I_POD_ST"},
                          {270, "I_MOSTTR"}, {500, "I_AQUED"}, {56, nullptr}};
    // Every case is checked against all nine tables, so a row written to a wrong or a second table
    // fails as well as a missing one.
    const char* tables[] = {"I_GDP",   "I_PEM",    "I_ADP",    "I_TRUBA", "I_PTT",
                            "I_TONEL", "I_POD_ST", "I_MOSTTR", "I_AQUED"};
    int id = 1700100;
    for (const Case& c : cases) {
        // A fresh id for each case, starting at 1700101, because the rows of earlier cases stay in
        // the database.
        ++id;
        addStructure(home.db.connection, {.id = id, .dateNd = "2011-03-01", .kind = c.kind});
        // The key as a client keeps it: the hexadecimal digits of its bytes.
        call(*app, "CreateZuvoDefaultData",
             {id, c.kind, QString::fromLatin1(versionKey(id).toHex()), j(Variant::fromDate(EncodeDate(2011, 3, 1)))});
        for (const char* t : tables) {
            // The pointer is tested first because kind 56 has no table name; for it a count of 0
            // is expected in all nine tables.
            const int expected = c.table && QString(c.table) == t ? 1 : 0;
            // The join counts a row only if it carries the version key of its structure. Its dates
            // must run from the date passed in the call to the open end 9999-12-31.
            EXPECT_EQ(
                home.scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.%1 T, IPI0.I_ZUVO Z WHERE T.I_ZUVO = %2 AND "
                                           "Z.I_ZUVO = T.I_ZUVO AND Z.H_I_ZUVO = T.H_I_ZUVO AND T.DATE_ND = "
                                           "'2011-03-01' AND T.DATE_KD = '9999-12-31'")
                                .arg(t)
                                .arg(id)),
                expected)
                << "kind " << c.kind << ", table " << t;
        }
    }
    // The key as bytes does as well.
    addStructure(home.db.connection, {.id = 1700200, .kind = 10});
    call(*app, "CreateZuvoDefaultData",
         {1700200, 10, j(Variant::fromBytes(versionKey(1700200))), j(Variant::fromDate(EncodeDate(2000, 1, 1)))});
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_GDP WHERE I_ZUVO = 1700200"), 1);
    // A key that is no version of the structure stores nothing.
    EXPECT_NE(
        callError(*app, "CreateZuvoDefaultData", {1700200, 60, "x', 'y", j(Variant::fromDate(EncodeDate(2000, 1, 1)))}),
        "");
    // The refused call named kind 60, so I_PEM is the table where its row would have appeared.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_PEM WHERE I_ZUVO = 1700200"), 0);
}

TEST_P(MaintenanceDefaults, TheLongestTextOfAColumnOrOfADictionaryClass)
{
    // The texts have 10 and 18 characters: 9 + 1 + 8 for the second. The length expected below is
    // therefore in characters, not in UTF-8 bytes.
    fixtures::addDictionaryObject(home.db.connection, 9001, 1413, 10, "сооружение");
    fixtures::addDictionaryObject(home.db.connection, 9002, 1413, 20, "пролетное строение");
    addStructure(home.db.connection, {.id = 1700001, .number = "12345", .kind = 10});
    addStructure(home.db.connection, {.id = 1700002, .number = "1", .kind = 10});
    EXPECT_EQ(call(*app, "MaxLength", {"IPI0.I_PS", "KOD_PS"}).value.toInt(), 50);
    // A number in place of a table name selects a class of the dictionary of objects, and the
    // column name then plays no part.
    EXPECT_EQ(call(*app, "MaxLength", {"1413", "anything"}).value.toInt(), 18);
    // The numbers stored are "12345" and "1", so the longest has 5 characters. The table may be
    // named without its schema.
    EXPECT_EQ(call(*app, "MaxLength", {"I_ZUVO", "N_ZUVO"}).value.toInt(), 5);
    // Names that are no table or column of the register are refused.
    EXPECT_NE(callError(*app, "MaxLength", {"I_ZUVO", "N_ZUVO)) FROM IPI0.I_USERS --"}), "");
    EXPECT_NE(callError(*app, "MaxLength", {"NO_SUCH_TABLE", "X"}), "");
    EXPECT_NE(callError(*app, "MaxLength", {"IPI0.NO_SUCH_TABLE", "X"}), "");
}

TEST_P(MaintenanceDefaults, DamageVolumeUnitsOfDefects)
{
    // A defect code, then the unit's code and its text, which the server returns as a two-element
    // array.
    const std::vector<std::tuple<int, int, QString>> required = {
        {3700, 10, "т"}, {1260, 20, "куб. м"}, {255, 30, "кв. м"}, {755, 50, "пог. м"}, {615, 210, "шт."}};
    for (const auto& [def, unit, text] : required) {
        const Variant v = call(*app, "DamageVolumeRequired", {def}).value;
        // Checked with ASSERT because the lines below index into the array, counting from its own
        // lower bound.
        ASSERT_TRUE(v.isArray()) << def;
        EXPECT_EQ(v.at(v.lowBound()).toInt(), unit);
        EXPECT_EQ(v.at(v.lowBound() + 1).toString(), text);
    }
    // Codes without a required unit, 0 among them, give Null and not an empty array.
    for (int def : {650, 2778, 1, 0})
        EXPECT_TRUE(call(*app, "DamageVolumeRequired", {def}).value.isNull()) << def;
}

TEST_P(MaintenanceDefaults, DefaultValuesOfNewRows)
{
    addStructure(home.db.connection, {.id = 1700001, .dateNd = "2012-05-04", .kind = 10});
    addStructure(home.db.connection,
                 {.id = 1700002, .dateNd = "1990-01-01", .dateKd = "2000-01-01", .kind = 10});  // no current version
    // `nDet` matters only for element keys, so the other fields leave it at 0.
    auto value = [&](const char* table, const char* field, int id, int nDet = 0) {
        return call(*app, "GetFieldDefaultValue", {table, field, id, nDet}).value;
    };
    // The field name is in lower case on purpose: it must be matched without regard to case.
    EXPECT_EQ(value("I_PS", "h_i_zuvo", 1700001).toBytes(), versionKey(1700001));
    EXPECT_EQ(value("I_PS", "DATE_ND", 1700001).toDate(), EncodeDate(2012, 5, 4));
    EXPECT_EQ(value("I_PS", "DATE_KD", 1700001).toDate(), EncodeDate(9999, 12, 31));
    EXPECT_EQ(value("I_PS", "I_ZUVO", 1700001).toInt(), 1700001);
    // Columns differ in their default: this one starts at 0, while KOD_PS starts as Null.
    EXPECT_EQ(value("I_PS", "WALLS_AREA", 1700001).toInt(), 0);
    EXPECT_TRUE(value("I_PS", "KOD_PS", 1700001).isNull());
    // Without a current version: the session's date.
    const Variant today = call(*app, "CurrentDate").value;
    // The only version of 1700002 ended in 2000, and its start in 1990 must not be taken over.
    // DateOf drops the time of day, since the default is a plain date.
    EXPECT_EQ(value("I_PS", "DATE_ND", 1700002).toDate(), DateOf(today.toDate()));
    EXPECT_EQ(call(*app, "GetDateNDForZuvo", {1700001}).value.toDate(), EncodeDate(2012, 5, 4));
    // An element key of a table whose H_N_DET refers to no element table: the version key.
    EXPECT_EQ(value("I_PS", "H_N_DET", 1700001, 1).toBytes(), versionKey(1700001));
    // The element key of a table that refers to an element table: that row's key.
    const QByteArray sectionKey("SECTIONKEY-01");
    // The server's answer depends on the foreign key of I_TONEL_PART, so this part runs only in a
    // database whose catalog holds that key.
    if (home.scalar("SELECT COUNT(*) FROM SYSCAT.REFERENCES WHERE TABSCHEMA = 'IPI0' AND TABNAME = 'I_TONEL_PART' AND "
                    "FK_COLNAMES LIKE '%H_N_DET%'") > 0) {
        addRow(home.db.connection, "IPI0.I_YCHTON",
               Values{{"I_ZUVO", 1700001},
                      {"H_I_ZUVO", Variant::fromBytes(versionKey(1700001))},
                      {"N_DET", 3},
                      {"H_N_DET", Variant::fromBytes(sectionKey)},
                      {"DATE_ND", "2012-05-04"},
                      {"DATE_KD", "9999-12-31"}});
        // Element 3 is found by its number, and the result is its own key, not the version key
        // that I_PS gave above.
        EXPECT_EQ(value("I_TONEL_PART", "H_N_DET", 1700001, 3).toBytes(), sectionKey);
    }
}

TEST_P(MaintenanceDefaults, TheCurrentStructuresAndTheirPositionsOnMainTracks)
{
    // Asked before any structure is added: the list must come back empty and not fail.
    EXPECT_EQ(ints(call(*app, "GetI_ZUVO").value), std::vector<int>{});
    addPlacedStructure(home.db.connection, {.id = 1700001, .kind = 10, .dorKod = 17, .predId = 20});
    addStructure(home.db.connection, {.id = 1700002, .dateNd = "1990-01-01", .dateKd = "2000-01-01", .kind = 10});
    addStructure(home.db.connection, {.id = 1700003, .kind = 110});
    // Sorted before comparing, so the test does not depend on the order in which the server lists
    // the ids.
    std::vector<int> ids = ints(call(*app, "GetI_ZUVO").value);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1700001, 1700003}));

    // Two positions, one incomplete; a row of a former copy is replaced.
    const Values key{{"I_ZUVO", 1700001}, {"H_I_ZUVO", Variant::fromBytes(versionKey(1700001))}};
    const Values dates{{"DATE_ND", "2000-01-01"}, {"DATE_KD", "9999-12-31"}};
    // A complete position: axis, start and end are all given, so this is the row that must be
    // copied.
    addRow(home.db.connection, "IPI0.I_ZUVO_PUTGL",
           key +
               Values{{"PUTGL_ID", 501},
                      {"KM_OS", 12},
                      {"M_OS", 350},
                      {"KM_N", 12},
                      {"M_N", 340},
                      {"KM_K", 12},
                      {"M_K", 360}} +
               dates);
    addRow(home.db.connection, "IPI0.I_ZUVO_PUTGL",
           key + Values{{"PUTGL_ID", 502}, {"KM_OS", 12}, {"M_OS", 350}} + dates);
    // Left over from a former copy, on track 900, which the structure no longer has among its
    // positions.
    addRow(home.db.connection, "ICP0.HG_ZUVO",
           Values{{"ID_ZUVO", 1700001}, {"PUTGL_ID", 900}, {"DATE_ND", "1990-01-01"}, {"DATE_KD", "9999-12-31"}});
    call(*app, "UpdateHG_ZUVO", {1700001});
    // Exactly one row shows two things at once: the old one for 900 is gone, and 502, which has an
    // axis but no start or end, was not copied.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM ICP0.HG_ZUVO WHERE ID_ZUVO = 1700001"), 1);
    // Shows where each value lands: KM_OS and M_OS become KM and M, the start and end become KMN,
    // MN, KMK and MK. The kind, the unit and the railway come from the structure itself, as
    // ID_TYP, PRED_ID and DOR_KOD.
    EXPECT_EQ(
        home.scalar("SELECT COUNT(*) FROM ICP0.HG_ZUVO WHERE ID_ZUVO = 1700001 AND PUTGL_ID = 501 AND KM = 12 AND "
                    "M = 350 AND KMN = 12 AND MN = 340 AND KMK = 12 AND MK = 360 AND ID_TYP = 10 AND PRED_ID = 20 "
                    "AND DOR_KOD = 17"),
        1);
}

TEST_P(MaintenanceDefaults, TheCorrectionDateIsTheSessionsDate)
{
    addStructure(home.db.connection, {.id = 1700001, .kind = 10});
    addStructure(home.db.connection,
                 {.id = 1700001, .version = 1, .dateNd = "1990-01-01", .dateKd = "2000-01-01", .kind = 10});
    // A date set for the session, so that the expected DAT_KOR does not depend on the day the test
    // runs.
    call(*app, "set_CurrentDate", {j(Variant::fromDate(EncodeDate(2020, 5, 6)))});
    // Parameters are an array of pairs, each a name and its value; here there is one pair.
    const Variant params = Variant::arrayOf({Variant::arrayOf({Variant("I_ZUVO"), Variant(1700001)})});
    call(*app, "AS_Execute", {"UpdateDATEProvider", "", j(params)});
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE I_ZUVO = 1700001 AND DAT_KOR = '2020-05-06' AND "
                          "DATE_ND = '2000-01-01'"),
              1);
    // Counted over all rows: the ended version of the same structure must stay without a
    // correction date.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE DAT_KOR IS NOT NULL"), 1);
}

TEST_P(MaintenanceDefaults, ThePhotosOfOneDefect)
{
    addStructure(home.db.connection, {.id = 1700001, .kind = 10});
    const Values key{{"I_ZUVO", 1700001}, {"H_I_ZUVO", Variant::fromBytes(versionKey(1700001))}};
    // Defect 1 gets one photo and defect 2 gets two, so the stored photos are 1:1, 2:1 and 2:2 and
    // each selection gives a different list.
    for (int defect : {1, 2}) {
        addRow(home.db.connection, "IPI0.I_DEF", key + Values{{"I_DEF", defect}});
        for (int n = 1; n <= defect; ++n)
            addRow(home.db.connection, "IPI0.I_FOTODEF",
                   key + Values{{"I_DEF", defect},
                                {"N", n},
                                {"FOTO", Variant::fromBytes("jpeg")},
                                {"DATE_ND", "2000-01-01"},
                                {"DATE_KD", "9999-12-31"}});
    }
    // Reads the photos as "defect:number". No defect is passed here: the selection is the one the
    // last AS_DataRequest left on the server, so that request has to come first.
    auto photos = [&] {
        const CallResult r = call(*app, "AS_GetRecords", {"I_FOTODEFProvider", -1, QJsonValue(), 1, "", QJsonValue()});
        TClientDataSet ds;
        ds.setData(variantFromJson(r.json.toObject()["result"]));
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldByName("I_DEF").asString() + ":" + ds.fieldByName("N").asString();
        return out;
    };
    // The request names the structure and then the defect. It only sets the selection and answers
    // false; the rows are fetched separately.
    EXPECT_EQ(call(*app, "AS_DataRequest", {"I_FOTODEFProvider", j(Variant::arrayOf({Variant(1700001), Variant(2)}))})
                  .value.toBool(),
              false);
    EXPECT_EQ(photos(), (QStringList{"2:1", "2:2"}));
    // A second request must replace the first selection, not add to it.
    call(*app, "AS_DataRequest", {"I_FOTODEFProvider", j(Variant::arrayOf({Variant(1700001), Variant(1)}))});
    EXPECT_EQ(photos(), QStringList{"1:1"});
}

// Runs every test above once for each database engine that the test environment offers.
INSTANTIATE_TEST_SUITE_P(Engines, MaintenanceDefaults, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
