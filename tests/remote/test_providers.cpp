// Table data through the server object's interface: providers and their remote-data
// calls, queries, metadata, preferences and buffers, called as a client calls them,
// on the installed schema.
#include "server_fixture.h"

#include "core/data/data_packet.h"
#include "core/data/delta.h"
#include "core/data/table_data_session.h"
#include "platform/compress.h"

#include <gtest/gtest.h>

using namespace srvtest;

namespace {

// The keys of the two versions differ in their fill byte, so a test can tell from the key alone
// which version a packet carries.
const QByteArray kOld(13, 'o');
const QByteArray kNow(13, 'n');

// A delta is binary, and the calls take JSON arguments. This wraps the bytes in the form that the
// server side turns back into a Variant.
QJsonValue json(const Variant& v)
{
    return variantToJson(v);
}

// The order of the members matters: app is built from home.env, so home must be declared first,
// and it is destroyed last. Each test starts with an administrator's session on a structure that
// has two versions.
class TableDataOps : public ::testing::TestWithParam<DbEngine> {
protected:
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override
    {
        Connection& c = home.db.connection;
        // Structure 1700001: a version that ended at the start of this year and the
        // current one; a water-course row for each.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        ExecuteStatement(c,
                         "INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, C_ZUVO, N_ZUVO, DATE_ND, DATE_KD) "
                         "VALUES (1700001, :H, 10, '1', '2000-01-01', :D)",
                         {{"H", Variant::fromBytes(kOld)}, {"D", today}});
        ExecuteStatement(c,
                         "INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, C_ZUVO, N_ZUVO, DATE_ND, DATE_KD) "
                         "VALUES (1700001, :H, 10, '1', :D, '9999-12-31')",
                         {{"H", Variant::fromBytes(kNow)}, {"D", today}});
        ExecuteStatement(c,
                         "INSERT INTO IPI0.I_MVOD (I_ZUVO, H_I_ZUVO, UBB, NAL, DATE_ND, DATE_KD) "
                         "VALUES (1700001, :H, 1.5, 0, '2000-01-01', :D)",
                         {{"H", Variant::fromBytes(kOld)}, {"D", today}});
        ExecuteStatement(c,
                         "INSERT INTO IPI0.I_MVOD (I_ZUVO, H_I_ZUVO, UBB, NAL, DATE_ND, DATE_KD) "
                         "VALUES (1700001, :H, 2.5, 1, :D, '9999-12-31')",
                         {{"H", Variant::fromBytes(kNow)}, {"D", today}});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
        // admitted user.
        ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    }

    // The value of a call with out arguments, and its out arguments.
    static QJsonObject outOf(const CallResult& r) { return r.json.toObject().value("out").toObject(); }
    // A call with out arguments answers with an object that holds "result" and "out", so its
    // result has to be taken from there and not from value.
    static Variant resultOf(const CallResult& r) { return variantFromJson(r.json.toObject().value("result")); }
    int scalar(const QString& sql) { return home.scalar(sql); }
};

}  // namespace

TEST_P(TableDataOps, DataRequestGivesTheCurrentRowsAndCaptionsPlainAndCompressed)
{
    const QString name = call(*app, "ProviderRequest").value.toString();
    ASSERT_TRUE(name.startsWith("Provider"));
    // Each request makes a new provider, even for the same session, so the second name must differ
    // from the first.
    EXPECT_NE(call(*app, "ProviderRequest").value.toString(), name);

    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        // The input is the structure id and the table name. Compression is the fourth element,
        // which is why the longer form fills the third with an empty string.
        QJsonArray input{1700001, "I_MVOD"};
        if (compressed)
            input = QJsonArray{1700001, "I_MVOD", "", true};
        const Variant r = call(*app, "AS_DataRequest", {name, input}).value;
        ASSERT_EQ(r.lowBound(), 1);
        ASSERT_EQ(r.highBound(), 2);
        // Both packets carry the BZIP0001 mark exactly when compression was asked for.
        // packetBytesOf takes either form, so the decoding below is the same for both passes.
        EXPECT_EQ(r.at(1).toBytes().startsWith("BZIP0001"), compressed);
        EXPECT_EQ(r.at(2).toBytes().startsWith("BZIP0001"), compressed);
        const DataPacket rows = DataPacket::decode(packetBytesOf(r.at(1)));
        // The table has two rows for this structure, with UBB 1.5 and 2.5. Only the version that
        // is still in force comes back, without the client giving a date.
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0].values[size_t(rows.fieldIndex("UBB"))].toDouble(), 2.5);
        EXPECT_EQ(rows.rows[0].values[size_t(rows.fieldIndex("H_I_ZUVO"))].toBytes(), kNow);
        EXPECT_EQ(rows.fields[size_t(rows.fieldIndex("UBB"))].displayLabel, "УВВ");
        const DataPacket captions = DataPacket::decode(packetBytesOf(r.at(2)));
        EXPECT_GE(captions.rows.size(), 5u);
        bool hiddenListed = false;
        // The column LAT of the captions holds field names. The key H_I_ZUVO travels with the
        // rows, because updates need it, but must not be offered as a caption.
        for (const auto& row : captions.rows)
            hiddenListed |= row.values[size_t(captions.fieldIndex("LAT"))].toString() == "H_I_ZUVO";
        EXPECT_FALSE(hiddenListed);
    }
    // The provider's tag is the structure id of its last request.
    const CallResult data = call(*app, "GetProviderData", {name, "", 0});
    EXPECT_EQ(outOf(data)["ProviderTag"].toInt(), 1700001);
    EXPECT_TRUE(outOf(data)["SQL"].toString().startsWith("SELECT * FROM IPI0.I_MVOD WHERE I_ZUVO=1700001"));
    EXPECT_TRUE(variantFromJson(call(*app, "AS_GetProviderNames").json).elements().size() >= 8u);

    call(*app, "FreeProvider", {name});
    // Once freed, the name is no longer accepted, and the request fails with an error instead of
    // making a provider again.
    EXPECT_TRUE(callError(*app, "AS_DataRequest", {name, QJsonArray{1700001, "I_MVOD"}})
                    .startsWith("Поставщик не экспортирован"));
    call(*app, "FreeProvider", {name});  // unknown now: nothing
    call(*app, "FreeProvider", {""});
}

TEST_P(TableDataOps, ApplyUpdatesChangesTheRowAndLogsItWhenTheChangeLogIsOn)
{
    call(*app, "set_ChangeLogEnabled", {true});
    const QString name = call(*app, "ProviderRequest").value.toString();
    const Variant r = call(*app, "AS_DataRequest", {name, QJsonArray{1700001, "I_MVOD"}}).value;
    const DataPacket rows = DataPacket::decode(packetBytesOf(r.at(1)));
    // The builder takes the field list of the packet just received. A modified record consists of
    // the values the client read plus the new ones, and the row is later found by those old
    // values.
    DeltaBuilder b(rows.fields);
    b.addModified(rows.rows[0].values, {{"UBB", Variant(4.75)}});
    // The login and the setup may have registered events already, so the test compares against
    // this number instead of expecting a fixed total.
    const int eventsBefore = scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS");

    const CallResult applied = call(*app, "AS_ApplyUpdates", {name, json(Variant::fromBytes(b.finish())), 0});
    EXPECT_EQ(outOf(applied)["ErrorCount"].toInt(), 0);
    // A null result means that no record failed. When one does, the result is a packet of errors,
    // as the last part of this test shows.
    EXPECT_TRUE(resultOf(applied).isNull());
    // The row is read over home's connection and not through the server object, so the check does
    // not rest on the code being tested.
    const Variant ubb = SelectValue(home.db.connection,
                                    "SELECT UBB FROM IPI0.I_MVOD WHERE I_ZUVO = 1700001 AND DATE_KD = '9999-12-31'");
    EXPECT_EQ(ubb.toDouble(), 4.75);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS"), eventsBefore + 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG WHERE C_CHANGE = 30"), 1);
    EXPECT_GE(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_DATA"), 1);

    // With the log off the event is still registered, and no change row is written.
    call(*app, "set_ChangeLogEnabled", {false});
    // The rows are fetched again because UBB is 4.75 now. A delta built on the first packet would
    // still carry 2.5 as the old value and would not find the row.
    const DataPacket now = DataPacket::decode(
        packetBytesOf(call(*app, "AS_DataRequest", {name, QJsonArray{1700001, "I_MVOD"}}).value.at(1)));
    DeltaBuilder b2(now.fields);
    b2.addModified(now.rows[0].values, {{"NAL", Variant(0)}});
    EXPECT_EQ(
        outOf(call(*app, "AS_ApplyUpdates", {name, json(Variant::fromBytes(b2.finish())), -1}))["ErrorCount"].toInt(),
        0);
    // Two updates make two events, while the count of change rows stays at 1, because the second
    // update ran with the log off.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS"), eventsBefore + 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG WHERE C_CHANGE = 30"), 1);

    // An empty delta changes nothing; a stale one fails its record and says so.
    const CallResult stale =
        call(*app, "AS_ApplyUpdates", {name, json(Variant::fromBytes(DeltaBuilder(now.fields).finish())), 0});
    EXPECT_EQ(outOf(stale)["ErrorCount"].toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS"), eventsBefore + 2);  // an empty delta is no event
    // The same packet serves a second time to make a conflict. It still holds NAL as 1, but the
    // update before has set it to 0, so the old values match no row.
    DeltaBuilder b3(now.fields);
    b3.addModified(now.rows[0].values, {{"NAL", Variant(1)}});  // NAL is 0 now, the client read 1
    const CallResult failed = call(*app, "AS_ApplyUpdates", {name, json(Variant::fromBytes(b3.finish())), 0});
    EXPECT_EQ(outOf(failed)["ErrorCount"].toInt(), 1);
    // The result is a packet with one row for each failed record, and the message is the third
    // value of that row.
    const DataPacket errors = DataPacket::decode(packetBytesOf(resultOf(failed)));
    ASSERT_EQ(errors.rows.size(), 1u);
    EXPECT_EQ(errors.rows[0].values[2].toString(), "Запись не найдена или изменена другим пользователем");
}

TEST_P(TableDataOps, GetRecordsWithTheClientsCommandText)
{
    // This provider has no table of its own; the statement comes with each AS_GetRecords call, and
    // its parameters as pairs of name and value.
    const QString name = call(*app, "ProviderRequestQuery").value.toString();
    const QJsonArray params{QJsonArray{"Z", 1700001}};
    const CallResult r =
        call(*app, "AS_GetRecords",
             {name, -1, QJsonValue(), 1, "SELECT UBB FROM IPI0.I_MVOD WHERE I_ZUVO = :Z ORDER BY UBB", params});
    EXPECT_EQ(outOf(r)["RecsOut"].toInt(), 2);
    const DataPacket p = DataPacket::decode(packetBytesOf(resultOf(r)));
    // The ORDER BY fixes the order of the two versions, so the row with index 1 is surely the one
    // with 2.5.
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[1].values[0].toDouble(), 2.5);
    EXPECT_EQ(variantFromJson(outOf(r)["Params"]).at(0).at(1).toInt(), 1700001);
    // A named lookup is read-only.
    const QString lookup = call(*app, "ProviderRequest2", {"S_ZUVO"}).value.toString();
    EXPECT_TRUE(lookup.startsWith("Pr_S_ZUVO"));
    // The delta has neither fields nor records, so there is nothing in it to apply. The refusal
    // must come from the provider being read-only.
    const QString ro =
        callError(*app, "AS_ApplyUpdates", {lookup, json(Variant::fromBytes(DeltaBuilder({}).finish())), 0});
    EXPECT_TRUE(ro.contains("только для чтения")) << ro.toStdString();
}

TEST_P(TableDataOps, QueriesValuesMetadataPreferencesAndBuffers)
{
    // Here the parameters are a flat list of type and value in turn, matched to the names in the
    // order they appear: :Z is 1700001 and :U is 2.0. Of the values 1.5 and 2.5 only the second is
    // greater.
    const Variant packet = call(*app, "QueryExecute",
                                {"SELECT I_ZUVO, UBB FROM IPI0.I_MVOD WHERE I_ZUVO = :Z AND UBB > :U",
                                 QJsonArray{int(ftInteger), 1700001, int(ftFloat), 2.0}})
                               .value;
    const DataPacket p = DataPacket::decode(packetBytesOf(packet));
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].values[1].toDouble(), 2.5);
    EXPECT_TRUE(call(*app, "QueryExecute", {"SELECT * FROM IPI0.S_ZUVO", true}).value.toBytes().startsWith("BZIP0001"));
    // The client does not pass :CURR_DATE; the server fills it in. The version that ends today is
    // not counted, which leaves one.
    EXPECT_EQ(call(*app, "GetSQLValue", {"SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE DATE_KD > :CURR_DATE"}).value.toInt(),
              1);
    // A query without rows gives null and is no error.
    EXPECT_TRUE(call(*app, "GetSQLValue", {"SELECT N_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = -5"}).value.isNull());
    // The arguments are the table, the key value, the key column and the column to return.
    EXPECT_EQ(call(*app, "GetNSIValue", {"IPI0.S_ZUVO", 110, "C_ZUVO", "N_ZUVO"}).value.toString(),
              "Железобетонная труба");
    // The operation drops tables by name, so it must refuse anything that is not the session's own
    // temporary table. The count after it confirms that both rows are still there.
    EXPECT_TRUE(callError(*app, "DeleteTempTable", {"IPI0.I_ZUVO"}).startsWith("Удалить можно только свою"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_ZUVO"), 2);

    const Variant notNull = call(*app, "GetColumnDetails", {"I_MVOD", 0}).value;
    ASSERT_TRUE(notNull.isArray());
    EXPECT_EQ(notNull.at(1).toString(), "I_ZUVO");
    EXPECT_FALSE(call(*app, "FieldsCompatible", {"I_MVOD", "NAL", "I_MVOD", "UBB"}).value.toBool());
    EXPECT_TRUE(call(*app, "ValidExpression", {"I_ZUVO", "N_ZUVO", "=", "'12'"}).value.toBool());
    EXPECT_FALSE(call(*app, "ValidAgregateFunction", {"I_ZUVO", "DATE_ND", "СРЕДНЕЕ"}).value.toBool());

    // Preferences written and read back: a number of the user, a common one (the
    // administrator has status 30), a text of the profile.
    call(*app, "SetUserPref", {100, 2.5});
    EXPECT_EQ(call(*app, "GetUserPref", {100, 0.0}).value.toDouble(), 2.5);
    // A personal number is stored under the id of the user.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_PREF_OTHER WHERE USER_ID = 1 AND PREF_ID = 100"), 1);
    call(*app, "SetUserPref", {2216, 0.0});
    // A common number goes under user id 0, so one row serves everybody.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_PREF_OTHER WHERE USER_ID = 0 AND PREF_ID = 2216"), 1);
    call(*app, "SetUserPrefString", {"UXML_TREE_ORDER", "3;1;2"});
    EXPECT_EQ(call(*app, "GetUserPrefString", {"UXML_TREE_ORDER", ""}).value.toString(), "3;1;2");
    // Nothing was written under this name, so the default given in the call comes back.
    EXPECT_EQ(call(*app, "GetUserPrefString", {"UXML_BOOK_PERIOD", "12"}).value.toString(), "12");
    EXPECT_TRUE(callError(*app, "SetUserPreferences", {QJsonValue(), 2, "I_PREF_OTHER"}).contains("Нет прав"));

    EXPECT_EQ(call(*app, "VersionNumber").value.toDouble(), 3.451);
    // The inner array is wrapped in a QJsonValue so that it remains one argument. Braces around a
    // bare QJsonArray can be taken as a copy of it, which would make three arguments.
    const CallResult buf = call(*app, "CreateZuvoBuffer", {QJsonValue(QJsonArray{5, 3, 9})});
    EXPECT_EQ(resultOf(buf).toInt(), 0);
    // The buffer keeps its ids in ascending order, whatever order the client sent: 5, 3, 9 become
    // 3, 5, 9. The number returned, 0, is its place in the list.
    EXPECT_EQ(app->module<TableDataSession>().zuvoBuffers().at(0)->ids, (std::vector<int32_t>{3, 5, 9}));
    call(*app, "FreeZuvoBuffer", {0});
    // Freeing the same number again does nothing and raises no error.
    call(*app, "FreeZuvoBuffer", {0});
    EXPECT_EQ(app->module<TableDataSession>().zuvoBuffers().count(), 0);
}

TEST_P(TableDataOps, NothingBeforeAnAdmittedLogin)
{
    // The fixture's own object stays logged in on the same database meanwhile, so the refusals
    // show that admission belongs to one object.
    auto fresh = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.8");
    for (const char* op : {"ProviderRequest", "AS_GetProviderNames", "GetSQLValue", "GetUserPref"}) {
        // Operations that take arguments get fitting ones, so that the missing login is the reason
        // for the refusal and not a wrong number of arguments.
        QJsonArray params;
        if (QString(op) == "GetSQLValue")
            params = {"SELECT 1 FROM SYSCAT.SYSDUMMY1"};
        if (QString(op) == "GetUserPref")
            params = {1, 0.0};
        EXPECT_TRUE(callError(*fresh, op, params).contains("не вошел в систему")) << op;
    }
    EXPECT_EQ(call(*fresh, "VersionNumber").value.toDouble(), 3.451);
}

INSTANTIATE_TEST_SUITE_P(Engines, TableDataOps, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
