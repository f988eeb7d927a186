// Where a structure lies on the tracks: a structure placed on main tracks and read
// back (its track rows, its position, its track text), the tree of track sections, the
// structures of tracks and of a distance, the bounds of a position, the mapping of
// distances, the approach tracks and the element-defect pairs; client texts that are
// no ids are refused and change nothing, and a placement that fails half-way leaves
// the rows as they were.
#include "remote/server_fixture.h"
#include "structure_rows.h"
#include "support/fixtures.h"

#include "core/data/client_dataset.h"
#include "core/data/data_packet.h"
#include "platform/variant_json.h"

#include <gtest/gtest.h>

using namespace srvtest;
using namespace zuvo_test;
using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

namespace {

// The SQL texts in the tests write this id out as 1700010, so a change here must be made in those
// statements too.
constexpr int kBridge = 1700010;
// Placed in distance 21 and unit 8 and given no track rows, so it serves as the counter-case to
// the bridge.
constexpr int kPipe = 1700020;

// A packet of the given fields (name, type) and rows.
Variant packet(const std::vector<std::pair<QString, FieldType>>& fields, const std::vector<std::vector<Variant>>& rows)
{
    std::vector<PacketField> f;
    // Text fields need a width, here 40; the other types are given 0.
    for (const auto& [name, type] : fields)
        f.push_back(makePacketField(name, type, type == ftString || type == ftWideString ? 40 : 0));
    DataPacketWriter w(0, f);
    // Values are matched to fields by position alone, so each row must list one value for each
    // field, in field order.
    for (const auto& row : rows) {
        w.beginRow();
        for (const Variant& v : row)
            w.addValue(v);
        w.endRow();
    }
    return Variant::fromBytes(w.finish());
}

// TrackData rows: (C_DET, N_DET, UP_ID, STAN_ID, PUT_ID lines, N_PUT).
Variant trackData(const std::vector<std::vector<Variant>>& rows)
{
    // PUT_ID is text although it holds ids, because one cell can list several tracks: "501\r\n502"
    // puts one element on two tracks and ends up as two rows.
    return packet({{"C_DET", ftInteger},
                   {"N_DET", ftInteger},
                   {"UP_ID", ftInteger},
                   {"STAN_ID", ftInteger},
                   {"PUT_ID", ftWideString},
                   {"N_PUT", ftWideString}},
                  rows);
}

// One row giving the structure's own position. The station fields are fixed at 0, which leaves a
// main track; SPC_ID is fixed at 3, the value the first test reads back from SPC_PUT_ID.
Variant comData(int upId, int putgl, int km, int pkt, double m)
{
    return packet({{"UP_ID", ftInteger},
                   {"STAN_ID", ftInteger},
                   {"PUTGL_ID", ftInteger},
                   {"PUTST_ID", ftInteger},
                   {"SPC_ID", ftInteger},
                   {"KM", ftInteger},
                   {"PKT", ftInteger},
                   {"M", ftFloat}},
                  {{upId, 0, putgl, 0, 3, km, pkt, m}});
}

QJsonValue j(const Variant& v)
{
    return variantToJson(v);
}

// The parameter is the database engine. GoogleTest builds a new fixture object for each test and
// engine, so every test starts from the rows of SetUp and a session already logged in.
class MaintenanceTracks : public ::testing::TestWithParam<DbEngine> {
protected:
    // Must stay declared before app: members are built in this order and destroyed in reverse, and
    // app is made from home.env.
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override
    {
        Connection& c = home.db.connection;
        // The code 17 ties distance 20 below to this railway, whose name is the first line of the
        // track tree.
        fixtures::addRailway(c, 17, "Дорога 17");
        // SNAME and SNAME2 together form the heading "ПЧ-20 Северная" that the tree test looks
        // for.
        addRow(c, "IC00.H_PRED",
               Values{{"PRED_ID", 20},
                      {"SNAME", "ПЧ-20"},
                      {"SNAME2", "Северная"},
                      {"NOM", 20},
                      {"DOR_KOD", 17},
                      {"DATE_ND", "2000-01-01"},
                      {"DATE_KD", "9999-12-31"}});
        addPlacedStructure(c, {.id = kBridge, .kind = 10, .predId = 20, .upId = 7});
        // The tree groups tracks under this text, so the tree test expects it as a place line.
        ExecuteStatement(c, "UPDATE IPI0.I_ZUVO SET LOCATION = 'Перегон А - Б' WHERE I_ZUVO = :I", {{"I", kBridge}});
        addPlacedStructure(c, {.id = kPipe, .kind = 110, .predId = 21, .upId = 8});
        // NOM is what the structure's track text is built from: tracks 501 and 502 give "1, 2",
        // not their ids.
        for (const auto& [id, nom] : std::vector<std::pair<int, QString>>{{501, "1"}, {502, "2"}, {503, "3"}})
            addRow(c, "IC01.PH_PUTGL",
                   Values{{"PUTGL_ID", id},
                          {"UP_ID", 7},
                          {"NOM", nom},
                          {"DATE_ND", "2000-01-01"},
                          {"DATE_KD", "9999-12-31"}});
        // These kilometres, 10 to 20, are the bounds the position test expects for distance 20 on
        // unit 7.
        addRow(c, "ICP0.HG_PRED",
               Values{{"PRED_ID", 20},
                      {"UP_ID", 7},
                      {"PUTGL_ID", 501},
                      {"KMN", 10},
                      {"KMK", 20},
                      {"DATE_ND", "2000-01-01"},
                      {"DATE_KD", "9999-12-31"}});
        // Links distance 21 and unit 8 to track 601. The mapping test sends only the unit and its
        // kilometres and expects to find 601 in the stored row.
        addRow(c, "ICP0.HG_PRED",
               Values{{"PRED_ID", 21},
                      {"UP_ID", 8},
                      {"PUTGL_ID", 601},
                      {"KMN", 30},
                      {"KMK", 40},
                      {"DATE_ND", "2000-01-01"},
                      {"DATE_KD", "9999-12-31"}});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // login.
        ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    }

    int scalar(const QString& sql) { return home.scalar(sql); }

    // The track rows of the bridge: "N:C_DET:N_DET:PUTGL_ID" in order of N.
    QStringList trackRows()
    {
        // Reads the table directly instead of asking the server, so a test compares what was
        // really stored. N is part of the text, which makes a gap or a wrong number in the
        // sequence visible.
        Query q(home.db.connection);
        q.setSql("SELECT N, C_DET, N_DET, PUTGL_ID FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1700010 ORDER BY N");
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(q.field(0).asString(), q.field(1).asString(), q.field(2).asString(), q.field(3).asString());
        return out;
    }

    // For placements that should succeed. Tests of a refusal pass the same four arguments to
    // callError themselves, to get at the message.
    void place(const Variant& tracks, const Variant& com)
    {
        call(*app, "SetZuvoTrackData", {kBridge, j(Variant::fromBytes(versionKey(kBridge))), j(tracks), j(com)});
    }
};

TEST_P(MaintenanceTracks, APlacedStructureReadsBackWithItsTracksPositionAndText)
{
    // Element 10 number 0 lies on two tracks and element 20 number 1 on one, so two packet rows
    // become three table rows, numbered in the order of the packet.
    place(trackData({{10, 0, 7, 0, "501\r\n502", "Перегон А - Б: 1"}, {20, 1, 7, 0, "501", "Перегон А - Б: 1"}}),
          comData(7, 501, 12, 3, 45.5));
    EXPECT_EQ(trackRows(), (QStringList{"1:10:0:501", "2:10:0:502", "3:20:1:501"}));
    Query q(home.db.connection);
    q.setSql("SELECT UP_ID, C_KP, PCHM, KM, PKT, M, PUT, SPC_PUT_ID FROM IPI0.I_ZUVO WHERE I_ZUVO = 1700010");
    q.open();
    EXPECT_EQ(q.field(0).value().toInt(), 7);
    EXPECT_EQ(q.field(1).value().toInt(), 501);
    // Neither packet carries a field for PCHM, and the column is expected to be null.
    EXPECT_TRUE(q.field(2).value().isNull());
    EXPECT_EQ(q.field(3).value().toInt(), 12);
    EXPECT_EQ(q.field(4).value().toInt(), 3);
    EXPECT_DOUBLE_EQ(q.field(5).value().toDouble(), 45.5);
    // The text of the tracks the structure itself lies on, from the dictionary.
    EXPECT_EQ(q.field(6).asString(), "1, 2");
    EXPECT_EQ(q.field(7).value().toInt(), 3);
    // Ends the read before the next placement rewrites the same structure.
    q.close();

    // The same element and track twice keeps one row; a track and an element no longer
    // listed lose theirs; the rest are numbered 1, 2 ... without gaps, and a track
    // added later takes the next number.
    place(trackData({{10, 0, 7, 0, "502\r\n502\r\n503", "Перегон: 2"}}), comData(7, 502, 12, 3, 45.5));
    // Of the old rows, 501 under element 10 and the one of element 20 are gone. Track 502 moves
    // from number 2 to 1, and the new 503 takes 2.
    EXPECT_EQ(trackRows(), (QStringList{"1:10:0:502", "2:10:0:503"}));
    // The track text is built again on each placement: 502 and 503 carry the numbers 2 and 3.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE I_ZUVO = 1700010 AND PUT = '2, 3'"), 1);

    // The structure is found on its tracks and in its distance.
    auto foundIds = [&](int pred, const QString& gl, const QString& st) {
        // The arguments are the distance, the list of main tracks and the list of station tracks.
        const Variant answer = call(*app, "GetZuvoByTrackID", {pred, gl, st}).value;
        TClientDataSet ds;
        ds.setData(answer);
        std::vector<int> out;
        for (ds.first(); !ds.eof(); ds.next())
            out.push_back(ds.fieldByName("I_ZUVO").value().toInt());
        return out;
    };
    // Distance 0 sets no limit. Below, distance 21 filters the bridge out although it lies on 503,
    // and two empty lists find nothing rather than everything.
    EXPECT_EQ(foundIds(0, "503", ""), std::vector<int>{kBridge});
    // The bridge no longer lies on 501, so one matching id in the list is enough.
    EXPECT_EQ(foundIds(20, "501, 503", "0"), std::vector<int>{kBridge});
    EXPECT_EQ(foundIds(21, "503", ""), std::vector<int>{});
    EXPECT_EQ(foundIds(0, "", ""), std::vector<int>{});
    // A list that is no list of ids is refused: it never reaches the SQL.
    EXPECT_EQ(callError(*app, "GetZuvoByTrackID", {0, "0) OR (1=1", ""}),
              "Список putgl_str содержит не число: \"0) OR (1=1\"");

    const Variant byDistance = call(*app, "GetZuvoByPRED_ID", {20}).value;
    ASSERT_TRUE(byDistance.isArray());
    // The answer is a table counted from 1, one row for each structure, with the id in column 1
    // and the version key in column 2.
    EXPECT_EQ(byDistance.highBound(1), 1);
    EXPECT_EQ(byDistance.at(1, 1).toInt(), kBridge);
    EXPECT_EQ(byDistance.at(1, 2).toBytes(), versionKey(kBridge));
    // A distance without structures answers null, not an empty array, so a caller must test for
    // that before asking for bounds.
    EXPECT_TRUE(call(*app, "GetZuvoByPRED_ID", {99}).value.isNull());
}

TEST_P(MaintenanceTracks, AFailureHalfWayLeavesTheTrackRowsAsTheyWere)
{
    place(trackData({{10, 0, 7, 0, "501", "П: 1"}}), comData(7, 501, 12, 3, 45.5));
    // Fatal on purpose: the comparison after the failed call means something only if this starting
    // state holds.
    ASSERT_EQ(trackRows(), QStringList{"1:10:0:501"});
    // The first track is placed (a new row), then the second id is no number.
    EXPECT_EQ(callError(*app, "SetZuvoTrackData",
                        {kBridge, j(Variant::fromBytes(versionKey(kBridge))),
                         j(trackData({{10, 0, 7, 0, "502", "П: 2"}, {20, 1, 7, 0, "abc", "П: 2"}})),
                         j(comData(7, 502, 99, 9, 1))}),
              "Список PUT_ID содержит не число: \"abc\"");
    EXPECT_EQ(trackRows(), QStringList{"1:10:0:501"});
    // The refused packet asked for kilometre 99, so 12 shows that the position was left alone
    // along with the track rows.
    EXPECT_EQ(scalar("SELECT KM FROM IPI0.I_ZUVO WHERE I_ZUVO = 1700010"), 12);
    // Texts are bound: a quote in a track's number is stored as it is.
    place(trackData({{10, 0, 7, 0, "501", "П: 1'; --"}}), comData(7, 501, 12, 3, 45.5));
    EXPECT_EQ(trackRows(), QStringList{"1:10:0:501"});
}

TEST_P(MaintenanceTracks, TheTreeListsEachPlaceByDistanceAndOutsideAnyDistance)
{
    place(trackData({{10, 0, 7, 0, "501\r\n502", "П: 1"}}), comData(7, 501, 12, 3, 45.5));
    const Variant tree = call(*app, "RequestTrackSectionTree").value;
    ASSERT_TRUE(tree.isArray());
    // A trailing line break would yield an empty last part; without dropping it, the lines and the
    // map entries would not pair up.
    const QStringList lines = tree.at(0).toString().split("\r\n", Qt::SkipEmptyParts);
    const Variant map = tree.at(1);
    // Line i belongs to map entry lowBound + i. The lookups below rely on this, so a difference in
    // length stops the test.
    ASSERT_EQ(map.highBound() - map.lowBound() + 1, lines.size());
    // Outside any distance (one tab), then within distance 20 (two tabs).
    EXPECT_TRUE(lines.contains("\tПерегон А - Б")) << lines.join("|").toStdString();
    EXPECT_TRUE(lines.contains("\t\tПерегон А - Б"));
    EXPECT_TRUE(lines.contains("\tПЧ-20 Северная"));
    // The list compares whole lines, tabs included, so the same track is counted apart at each
    // level: three tabs under a place within the distance, two under a place outside any distance.
    EXPECT_EQ(lines.count("\t\t\tпуть 1"), 1);
    EXPECT_EQ(lines.count("\t\t\tпуть 2"), 1);
    EXPECT_EQ(lines.count("\t\tпуть 1"), 1);
    // The pipe has no track row: its line says so.
    EXPECT_GE(lines.count("\t\tпуть не задан"), 1);
    // Headings map to -1, places and tracks to a row of the packet.
    EXPECT_EQ(map.at(map.lowBound()).toInt(), -1);
    EXPECT_EQ(lines.first(), "Дорога 17");
    // The position among the lines is also the offset into the map, which must give a packet row
    // (0 or more) for a track.
    const int track = int(lines.indexOf("\t\t\tпуть 2"));
    EXPECT_GE(map.at(map.lowBound() + track).toInt(), 0);
}

TEST_P(MaintenanceTracks, APositionIsCheckedAgainstTheDistancesKilometres)
{
    // Track 501 and distance 20 are fixed, so only the unit, kilometre and picket vary. The answer
    // is an empty text for an accepted position and the message for a refused one.
    auto validate = [&](int upId, int km, int pkt) {
        const Variant rows = packet({{"UP_ID", ftInteger},
                                     {"PUTGL_ID", ftInteger},
                                     {"PRED_ID", ftInteger},
                                     {"KM", ftInteger},
                                     {"PKT", ftInteger}},
                                    {{upId, 501, 20, km, pkt}});
        return call(*app, "ValidateTrackData", {kBridge, j(rows)}).value.toString();
    };
    EXPECT_EQ(validate(7, 15, 3), "");
    // Both values sit on a limit, the lowest kilometre and the highest picket, so the bounds are
    // inclusive.
    EXPECT_EQ(validate(7, 10, 10), "");
    EXPECT_EQ(validate(7, 25, 3), "Недопустимое значение километра.\r\nГраницы допустимых значений: от 10 до 20");
    // Kilometre 12 is within 10 to 20, so the answer can only come from the picket check.
    EXPECT_EQ(validate(7, 12, 11),
              "Недопустимое значение пикета. \r\nМаксимальный номер пикета на данном километре - 10");
    // A station track: whatever the position.
    EXPECT_EQ(validate(0, 500, 40), "");
}

TEST_P(MaintenanceTracks, TheLocationOfEachTrackIsStoredWithItsNumber)
{
    // The track rows must exist first: storing locations fills in rows that are there and adds
    // none.
    place(trackData({{10, 0, 7, 0, "501\r\n502", "П: 1"}}), comData(7, 501, 12, 3, 45.5));
    // The second row names track 999, on which the bridge does not lie; it must be passed over
    // without an error.
    const Variant rows = packet({{"UP_ID", ftInteger},
                                 {"STAN_ID", ftInteger},
                                 {"PUT_ID", ftInteger},
                                 {"KM", ftInteger},
                                 {"PKT", ftInteger},
                                 {"M", ftFloat},
                                 {"NOM", ftWideString}},
                                {{7, 0, 502, 14, 2, 12.5, "Главный: 2'x"}, {7, 0, 999, 1, 1, 1, "нет"}});
    call(*app, "SetZuvoLocationData", {kBridge, j(rows)});
    Query q(home.db.connection);
    q.setSql("SELECT KM, PKT, M, NOM FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1700010 AND PUTGL_ID = 502");
    q.open();
    EXPECT_EQ(q.field(0).value().toInt(), 14);
    EXPECT_EQ(q.field(1).value().toInt(), 2);
    EXPECT_DOUBLE_EQ(q.field(2).value().toDouble(), 12.5);
    // Only the part after "Главный: " is kept as the number, with its quote unchanged.
    EXPECT_EQ(q.field(3).asString(), "2'x");
    q.close();
    // Just the row of track 502 has a kilometre: 501 was not in the packet, and 999 did not create
    // a row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1700010 AND KM IS NOT NULL"), 1);
}

TEST_P(MaintenanceTracks, TheMappingOfADistanceTakesTheCheckedUnits)
{
    // An old mapping that the update must remove. The count is 1 before and after, so the check on
    // the new row's columns is what shows the replacement.
    addRow(home.db.connection, "IPI0.PRED_UPM",
           Values{{"PRED_ID", 20},
                  {"MAP_PRED_ID", 1},
                  {"MAP_UP_ID", 1},
                  {"MAP_PUTGL_ID", 1},
                  {"DATE_ND", "1900-01-01"},
                  {"DATE_KD", "9999-12-31"}});
    // Unit 8 is checked, with 31 to 35, narrower than the 30 to 40 set up for distance 21. Unit 7
    // is not checked and must leave no row.
    const Variant ups = packet({{"UP_ID", ftInteger}, {"CHECKED", ftInteger}, {"KMN", ftInteger}, {"KMK", ftInteger}},
                               {{8, 1, 31, 35}, {7, 0, 1, 2}});
    // A list that is no list of ids changes nothing.
    EXPECT_EQ(callError(*app, "UpdatePRED_UPM", {"21) OR (1=1", j(ups), 20}),
              "Список predlist содержит не число: \"21) OR (1=1\"");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.PRED_UPM WHERE PRED_ID = 20"), 1);
    call(*app, "UpdatePRED_UPM", {"20, 21", j(ups), 20});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.PRED_UPM WHERE PRED_ID = 20"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.PRED_UPM WHERE PRED_ID = 20 AND MAP_PRED_ID = 21 AND MAP_UP_ID = 8 "
                     "AND MAP_PUTGL_ID = 601 AND KMN = 31 AND KMK = 35"),
              1);
    // The mapped unit's kilometres bound a position of the distance's structure on it.
    const Variant rows = packet(
        {{"UP_ID", ftInteger}, {"PUTGL_ID", ftInteger}, {"PRED_ID", ftInteger}, {"KM", ftInteger}, {"PKT", ftInteger}},
        {{8, 601, 20, 36, 1}});
    // Kilometre 36 lies within distance 21's own 30 to 40 but outside the mapped 31 to 35, so this
    // message proves that the mapping sets the bounds.
    EXPECT_EQ(call(*app, "ValidateTrackData", {kBridge, j(rows)}).value.toString(),
              "Недопустимое значение километра.\r\nГраницы допустимых значений: от 31 до 35");
}

TEST_P(MaintenanceTracks, ApproachTracksKeepOneBitPerId)
{
    // Nothing has been chosen yet, so this is the default, which the empty choice below must bring
    // back.
    EXPECT_EQ(ints(call(*app, "OTS_GetApproachTrackIDs").value), (std::vector<int>{16, 48}));
    // The cases run in order on one database, so each choice must replace the one before: {1}
    // after {1, 33} has to clear 33. The ids 64, 65, 96, 97 and 128 sit at the edges of groups of
    // 32, where a bit could slip into the neighbouring group.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{1, 33, 0, 200}, {1, 33}},  // ids 32 apart are two choices; others are ignored
        {{1}, {1}},                  // choosing 1 does not choose 33
        {{40}, {40}},                // an id of the upper half alone
        {{64, 65, 96, 97, 128}, {64, 65, 96, 97, 128}},
        {{}, {16, 48}},  // no choice: the default
    };
    for (const auto& [set, expected] : cases) {
        // The array counts from 1; an empty set gives the bounds 1 to 0, an array without
        // elements.
        Variant a = Variant::createArray(varVariant, {{1, int(set.size())}});
        for (size_t i = 0; i < set.size(); ++i)
            a.set(int(i) + 1, Variant(set[i]));
        call(*app, "OTS_SetApproachTrackIDs", {j(a)});
        EXPECT_EQ(ints(call(*app, "OTS_GetApproachTrackIDs").value), expected);
    }
    // A mask stored by the single-mask form (ids 32 apart together) reads as it did.
    ExecuteStatement(home.db.connection, "DELETE FROM IPI0.I_PREF_OTHER WHERE PREF_ID IN (270, 271, 272, 273)");
    // 5 is binary 101, the bits of ids 1 and 3. As this form cannot tell ids 32 apart, 33 and 35
    // are read as chosen too.
    ExecuteStatement(home.db.connection, "INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (0, 270, 5)");
    EXPECT_EQ(ints(call(*app, "OTS_GetApproachTrackIDs").value), (std::vector<int>{1, 3, 33, 35}));
}

TEST_P(MaintenanceTracks, AnElementDefectPairIsAddedOnce)
{
    // Counted first because the table may already hold pairs; the checks compare against this
    // number.
    const int before = scalar("SELECT COUNT(*) FROM IPI0.ELDEF");
    // True comes back both for a pair just added and for one already there, so only the row count
    // shows that the second call added nothing.
    EXPECT_TRUE(call(*app, "ELDEF_CheckAndUpdate", {1260, 101090000000000.0}).value.toBool());
    EXPECT_TRUE(call(*app, "ELDEF_CheckAndUpdate", {1260, 101090000000000.0}).value.toBool());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.ELDEF"), before + 1);
    // The element code is too large for a 32-bit integer and travels as a double, which holds
    // whole numbers exactly up to 2^53, far above this value.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.ELDEF WHERE C_DEF = 1260 AND C_ELEM = 101090000000000"), 1);
    // A zero defect or a zero element is answered with false instead of an error, and no row is
    // written.
    EXPECT_FALSE(call(*app, "ELDEF_CheckAndUpdate", {0, 101090000000000.0}).value.toBool());
    EXPECT_FALSE(call(*app, "ELDEF_CheckAndUpdate", {1260, 0.0}).value.toBool());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.ELDEF"), before + 1);
}

TEST_P(MaintenanceTracks, TheElementsThatCanLieOnATrack)
{
    for (const auto& [id, code, name] : std::vector<std::tuple<int, int, QString>>{
             {1, 10, "сооружение"}, {2, 20, "пролетное строение"}, {3, 30, "опора"}, {4, 90, "прочее"}})
        fixtures::addDictionaryObject(home.db.connection, 9000 + id, 1413, code, name);
    // Inserted as 2, then 1, so that the expected "1\r\n2" shows the numbers being sorted and not
    // merely read in the order of insertion.
    for (int n : {2, 1})
        addRow(home.db.connection, "IPI0.I_PS",
               Values{{"I_ZUVO", kBridge},
                      {"H_I_ZUVO", Variant::fromBytes(versionKey(kBridge))},
                      {"N_DET", n},
                      {"DATE_ND", "2000-01-01"},
                      {"DATE_KD", "9999-12-31"}});
    const Variant details = call(*app, "GetZuvoDetails", {kBridge}).value;
    // The table has four rows even when fewer are filled. The check is fatal because the cells up
    // to row 3 are read below.
    ASSERT_EQ(details.highBound(1), 4);
    EXPECT_EQ(details.at(1, 1).toInt(), 10);
    EXPECT_EQ(details.at(1, 2).toString(), "сооружение");
    // The structure itself counts as an element with the single number 0, the same pair 10 and 0
    // that the placements use.
    EXPECT_EQ(details.at(1, 3).toString(), "0");
    EXPECT_EQ(details.at(2, 1).toInt(), 20);
    EXPECT_EQ(details.at(2, 3).toString(), "1\r\n2");
    // No piers: the rest stays empty.
    EXPECT_TRUE(details.at(3, 1).isClear());
    // A pipe has no elements on tracks.
    EXPECT_TRUE(call(*app, "GetZuvoDetails", {kPipe}).value.at(2, 1).isClear());
}

TEST_P(MaintenanceTracks, ATunnelsDivisionIntoPartsIsReplacedWhole)
{
    // The sections must exist first, as a division naming an unknown section is refused.
    for (int n : {1, 2, 3})
        addRow(home.db.connection, "IPI0.I_YCHTON",
               Values{{"I_ZUVO", kBridge},
                      {"H_I_ZUVO", Variant::fromBytes(versionKey(kBridge))},
                      {"N_DET", n},
                      {"DATE_ND", "2000-01-01"},
                      {"DATE_KD", "9999-12-31"}});
    // Entry k of the array, counted from 1, lists the sections that make up part k.
    auto parts = [&](const std::vector<QString>& texts) {
        Variant a = Variant::createArray(varVariant, {{1, int(texts.size())}});
        for (size_t i = 0; i < texts.size(); ++i)
            a.set(int(i) + 1, Variant(texts[i]));
        return j(a);
    };
    auto division = [&] {
        Query q(home.db.connection);
        q.setSql("SELECT N_DET, N_PART FROM IPI0.I_TONEL_PART WHERE I_ZUVO = 1700010 ORDER BY N_DET");
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0).asString() + ":" + q.field(1).asString();
        return out;
    };
    call(*app, "OTS_TonelPartUpdate", {kBridge, parts({"1, 2", "3"})});
    // Part 1 was given as "1, 2" and part 2 as "3", so sections 1 and 2 carry part 1 and section 3
    // carries part 2.
    EXPECT_EQ(division(), (QStringList{"1:1", "2:1", "3:2"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_TONEL_PART WHERE I_ZUVO = 1700010 AND DATE_ND = '2000-01-01' AND "
                     "DATE_KD = '9999-12-31'"),
              3);
    // A section the tunnel does not have, or a number that is none: the division stays.
    EXPECT_NE(callError(*app, "OTS_TonelPartUpdate", {kBridge, parts({"1", "2, 9"})}), "");
    // The first part is valid and the second is not; Data[2] in the message is the position of the
    // bad entry, counted from 1.
    EXPECT_EQ(callError(*app, "OTS_TonelPartUpdate", {kBridge, parts({"1", "2; DROP"})}),
              "Список Data[2] содержит не число: \"2; DROP\"");
    // Both refused calls put section 1 alone in part 1, so a partly applied change would show here
    // as a lost or altered row.
    EXPECT_EQ(division(), (QStringList{"1:1", "2:1", "3:2"}));
    // Null removes it.
    call(*app, "OTS_TonelPartUpdate", {kBridge, QJsonValue()});
    EXPECT_EQ(division(), QStringList{});
}

// Runs each test above once for every engine that testenv::engines() returns, with the label in
// the test's name; the tests have no engine list of their own.
INSTANTIATE_TEST_SUITE_P(Engines, MaintenanceTracks, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
