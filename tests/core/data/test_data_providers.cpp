#include "core/data/client_dataset.h"
#include "core/data/data_providers.h"
#include "core/data/delta.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "data_db_test.h"
#include "fake_host.h"
#include "platform/compress.h"
#include "platform/db/field.h"

namespace {

const QByteArray K1 = QByteArray::fromHex("01010101010101010101010101");
const QByteArray K2 = QByteArray::fromHex("02020202020202020202020202");
const QByteArray K3 = QByteArray::fromHex("03030303030303030303030303");

class DataProvidersTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(
            QStringLiteral("CREATE TABLE IPI0.S_NAMES (TABLE_ID INTEGER NOT NULL, TABLE_NAME VARCHAR(64) NOT NULL, "
                           "TABLE_DESC VARCHAR(254), "
                           "FIELD_ID INTEGER NOT NULL, FIELD_NAME VARCHAR(64) NOT NULL, FIELD_DESC VARCHAR(254), "
                           "FIELD_SDESC VARCHAR(64), "
                           "NSI_NAME VARCHAR(64), NSI_FIELD VARCHAR(64), NSI_LOOK VARCHAR(64), SPC_COND VARCHAR(254), "
                           "DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (TABLE_ID, FIELD_ID, DATE_ND))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.I_ZUVO (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
            "N_ZUVO VARCHAR(7), DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (I_ZUVO, H_I_ZUVO))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.I_MVOD (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
            "UBB DECIMAL(8, 2), NAL SMALLINT, DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, "
            "PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.I_PUT_ZUVO (I_ZUVO INTEGER NOT NULL, N_DET INTEGER NOT NULL, PUT VARCHAR(10), "
            "PRIMARY KEY (I_ZUVO, N_DET))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.T_PLAIN (I_ZUVO INTEGER NOT NULL, X INTEGER NOT NULL, PRIMARY KEY (I_ZUVO, X))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.S_KIND (C_KIND INTEGER NOT NULL, N_KIND VARCHAR(20), PRIMARY KEY (C_KIND))"));
        exec(QStringLiteral("CREATE TABLE IC00.DOR (DOR_KOD INTEGER NOT NULL, NAME VARCHAR(30), I_ZUVO INTEGER, "
                            "PRIMARY KEY (DOR_KOD))"));
        exec(QStringLiteral("CREATE TABLE IC00.H_DIC_OBJECTS (OBJECT_ID INTEGER NOT NULL, CLASS_ID INTEGER NOT NULL, "
                            "OBJECT_KOD INTEGER NOT NULL, OBJECT_NAME VARCHAR(254), OBJECT_SNAME VARCHAR(64), "
                            "DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (OBJECT_ID, DATE_ND))"));

        // Structure 100001: a version that ended today and one that starts today;
        // structure 100002: one version.
        addRow(QStringLiteral("INSERT INTO IPI0.I_ZUVO VALUES (100001, ?, '1', '2000-01-01', '2024-03-15')"), K1);
        addRow(QStringLiteral("INSERT INTO IPI0.I_ZUVO VALUES (100001, ?, '1', '2024-03-15', '9999-12-31')"), K2);
        addRow(QStringLiteral("INSERT INTO IPI0.I_ZUVO VALUES (100002, ?, '2', '2000-01-01', '9999-12-31')"), K3);
        addRow(QStringLiteral("INSERT INTO IPI0.I_MVOD VALUES (100001, ?, 1.5, 0, '2000-01-01', '2024-03-15')"), K1);
        addRow(QStringLiteral("INSERT INTO IPI0.I_MVOD VALUES (100001, ?, 2.5, 1, '2024-03-15', '9999-12-31')"), K2);
        addRow(QStringLiteral("INSERT INTO IPI0.I_MVOD VALUES (100001, ?, 3.5, 1, '2025-01-01', '9999-12-31')"), K2);
        addRow(QStringLiteral("INSERT INTO IPI0.I_MVOD VALUES (100002, ?, 9.0, 0, '2000-01-01', '9999-12-31')"), K3);
        exec(QStringLiteral("INSERT INTO IPI0.T_PLAIN VALUES (100001, 1); INSERT INTO IPI0.T_PLAIN VALUES (100001, 2); "
                            "INSERT INTO IPI0.T_PLAIN VALUES (100002, 3)"));
        exec(QStringLiteral("INSERT INTO IPI0.S_KIND VALUES (1, 'мост'); INSERT INTO IPI0.S_KIND VALUES (2, 'труба'); "
                            "INSERT INTO IPI0.S_KIND VALUES (3, 'тоннель')"));
        exec(QStringLiteral("INSERT INTO IC00.DOR VALUES (1, 'Северная', 100001)"));
        caption(60, QStringLiteral("I_MVOD"), 1, QStringLiteral("I_ZUVO"), QStringLiteral("Код ЗУВО"), QString());
        caption(60, QStringLiteral("I_MVOD"), 2, QStringLiteral("UBB"), QStringLiteral("Уровень высокой воды"),
                QString());
        caption(60, QStringLiteral("I_MVOD"), 3, QStringLiteral("H_I_ZUVO"), QStringLiteral("Версия"),
                QStringLiteral("НЕ ИСПОЛЬЗУЕТСЯ"));
        exec(QStringLiteral(
            "INSERT INTO IPI0.S_NAMES VALUES (60, 'I_MVOD', '', 4, 'NAL', 'Наледь', 'Наледь', NULL, NULL, "
            "NULL, NULL, '1900-01-01', '2020-01-01')"));
        caption(100, QStringLiteral("SESS.I_DEF_H"), 1, QStringLiteral("I_ZUVO"), QStringLiteral("Код"), QString());
        caption(100, QStringLiteral("SESS.I_DEF_H"), 2, QStringLiteral("KAT"), QStringLiteral("Кат."), QString());

        host = std::make_unique<FakeHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
    }
    void TearDown() override
    {
        session.reset();
        DataDbTest::TearDown();
    }

    void addRow(const QString& sql, const QByteArray& key) { conn.execute(sql, {Variant::fromBytes(key)}); }
    void caption(int id, const QString& table, int field, const QString& name, const QString& text, const QString& nsi)
    {
        conn.execute(
            QStringLiteral("INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, FIELD_ID, FIELD_NAME, FIELD_DESC, "
                           "FIELD_SDESC, NSI_NAME, DATE_ND, DATE_KD) VALUES (?, ?, ?, ?, ?, ?, ?, '1900-01-01', "
                           "'9999-12-31')"),
            {Variant(id), Variant(table), Variant(field), Variant(name), Variant(text), Variant(text.left(8)),
             nsi.isEmpty() ? Variant::null() : Variant(nsi)});
    }

    // A data request through a fresh ProviderRequest provider: the two packets.
    std::pair<DataPacket, DataPacket> request(const Variant& input, bool* compressed = nullptr)
    {
        const QString name = ProviderRequest(*session);
        TDataSetProvider& p = session->providers().provider(name);
        const Variant result = p.dataRequest(input);
        EXPECT_EQ(result.lowBound(), 1);
        EXPECT_EQ(result.highBound(), 2);
        const QByteArray data = result.at(1).toBytes();
        if (compressed)
            *compressed = data.startsWith("BZIP0001");
        return {DataPacket::decode(packetBytesOf(result.at(1))), DataPacket::decode(packetBytesOf(result.at(2)))};
    }

    static QList<int> column(const DataPacket& p, const QString& name)
    {
        QList<int> out;
        const int i = p.fieldIndex(name);
        for (const auto& r : p.rows)
            out << (r.values[size_t(i)].isNull() ? -1 : r.values[size_t(i)].toInt());
        return out;
    }

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TableDataSession> session;
};

}  // namespace

TEST_P(DataProvidersTest, ProviderRequestHandsOutFreshNames)
{
    const QString a = ProviderRequest(*session);
    const QString b = ProviderRequest(*session);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("Provider")));
    EXPECT_TRUE(session->providers().exportedNames().contains(a));
    FreeProvider(*session, a);
    FreeProvider(*session, a);  // a second time: nothing
    FreeProvider(*session, QString());
    FreeProvider(*session, QStringLiteral("QueryProvider"));  // a component stays
    EXPECT_FALSE(session->providers().contains(a));
    EXPECT_TRUE(session->providers().contains(b));
    EXPECT_TRUE(session->providers().contains(QStringLiteral("QueryProvider")));
}

TEST_P(DataProvidersTest, VersionedTableGivesTheCurrentVersionAndCaptions)
{
    auto [data, captions] = request(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("I_MVOD"))}));
    // The version that starts today is current; the one that ended today and a future
    // row are not.
    ASSERT_EQ(data.rows.size(), 1u);
    EXPECT_EQ(data.rows[0].values[size_t(data.fieldIndex(QStringLiteral("UBB")))].toDouble(), 2.5);
    EXPECT_EQ(data.rows[0].values[size_t(data.fieldIndex(QStringLiteral("H_I_ZUVO")))].toBytes(), K2);
    // Captions: described and valid columns only, in field order.
    ASSERT_EQ(captions.rows.size(), 2u);
    EXPECT_EQ(captions.fields[0].name, QStringLiteral("CYRR"));
    EXPECT_EQ(captions.rows[0].values[size_t(captions.fieldIndex(QStringLiteral("LAT")))].toString(),
              QStringLiteral("I_ZUVO"));
    EXPECT_EQ(captions.rows[1].values[size_t(captions.fieldIndex(QStringLiteral("FLL")))].toString(),
              QStringLiteral("Уровень высокой воды"));
    // The captions became the fields' labels, widened to fit.
    ASSERT_TRUE(data.flags & dpFieldProps);
    const PacketField& ubb = data.fields[size_t(data.fieldIndex(QStringLiteral("UBB")))];
    EXPECT_EQ(ubb.displayLabel, QStringLiteral("Уровень "));
    EXPECT_GE(ubb.displayWidth, 9);
    EXPECT_TRUE(host->log.last().startsWith(QStringLiteral("Шлем данные: P.DataSize=")));
    EXPECT_TRUE(host->context.lastSqlInfo().contains(
        QStringLiteral("SELECT * FROM IPI0.I_MVOD WHERE I_ZUVO=100001 AND DATE_ND<=")));
}

TEST_P(DataProvidersTest, CompressionSwitchAndVersionKey)
{
    bool compressed = false;
    auto [data, captions] = request(
        Variant::arrayOf({Variant(100001), Variant(QStringLiteral("I_MVOD")), Variant(QString()), Variant(true)}),
        &compressed);
    EXPECT_TRUE(compressed);
    EXPECT_EQ(data.rows.size(), 1u);
    EXPECT_EQ(captions.rows.size(), 2u);

    // A version key selects that version (among the rows valid today); a switch may
    // follow it.
    auto [byKey, c2] = request(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("I_MVOD")), Variant(QString()),
                                                 Variant::fromBytes(K2), Variant(true)}),
                               &compressed);
    EXPECT_TRUE(compressed);
    ASSERT_EQ(byKey.rows.size(), 1u);
    auto [oldKey, c3] = request(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("I_MVOD")),
                                                  Variant(QString()), Variant::fromBytes(K1)}),
                                &compressed);
    EXPECT_FALSE(compressed);
    EXPECT_TRUE(oldKey.rows.empty());  // K1's row is no longer valid today
}

TEST_P(DataProvidersTest, TablesWithoutVersionOrStructureColumns)
{
    struct Case {
        const char* what;
        Variant input;
        QList<int> expect;  // values of the column below
        const char* column;
    };
    const std::vector<Case> cases = {
        {"no dates: every row of the structure",
         Variant::arrayOf({Variant(100001), Variant(QStringLiteral("T_PLAIN"))}),
         {1, 2},
         "X"},
        {"no I_ZUVO: every row, with the condition",
         Variant::arrayOf({Variant(100001), Variant(QStringLiteral("S_KIND")), Variant(QStringLiteral("C_KIND > 1"))}),
         {2, 3},
         "C_KIND"},
        {"negative id: no structure filter",
         Variant::arrayOf({Variant(-1), Variant(QStringLiteral("T_PLAIN"))}),
         {1, 2, 3},
         "X"},
        {"negative id on a versioned table: nothing",
         Variant::arrayOf({Variant(-1), Variant(QStringLiteral("I_MVOD"))}),
         {},
         "UBB"},
        {"condition after the filter",
         Variant::arrayOf({Variant(100001), Variant(QStringLiteral("t_plain")), Variant(QStringLiteral("X <> 1"))}),
         {2},
         "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [data, captions] = request(c.input);
        EXPECT_EQ(column(data, QString::fromLatin1(c.column)), c.expect);
    }
}

TEST_P(DataProvidersTest, SchemasOfTheTableName)
{
    // An explicit schema other than SESSION: rows, but no captions.
    auto [data, captions] = request(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("IPI0.I_MVOD"))}));
    EXPECT_EQ(data.rows.size(), 1u);
    EXPECT_TRUE(captions.rows.empty());
    EXPECT_EQ(captions.fields.size(), 7u);
    auto [dor, dorCaptions] = request(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("ic00.dor"))}));
    EXPECT_EQ(dor.rows.size(), 1u);
    EXPECT_TRUE(dorCaptions.rows.empty());

    // SESS. names the user's session table (user 7), described under its name
    // without the user id.
    exec(QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_DEF_H7 (I_ZUVO INTEGER, KAT SMALLINT) "
                        "ON COMMIT PRESERVE ROWS NOT LOGGED"));
    exec(QStringLiteral(
        "INSERT INTO SESSION.I_DEF_H7 VALUES (100001, 2); INSERT INTO SESSION.I_DEF_H7 VALUES (100002, 3)"));
    auto [sess, sessCaptions] = request(Variant::arrayOf({Variant(100002), Variant(QStringLiteral("SESS.I_DEF_H"))}));
    EXPECT_EQ(column(sess, QStringLiteral("KAT")), QList<int>{3});
    EXPECT_EQ(sessCaptions.rows.size(), 2u);
    auto [sess2, sess2Captions] =
        request(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("SESSION.I_DEF_H7"))}));
    EXPECT_EQ(column(sess2, QStringLiteral("KAT")), QList<int>{2});
    EXPECT_EQ(sess2Captions.rows.size(), 2u);
}

TEST_P(DataProvidersTest, TableNamesMustNameTables)
{
    for (const char* bad :
         {"NO_SUCH_TABLE", "I_MVOD; DELETE FROM IPI0.I_MVOD", "I_MVOD WHERE 1=1 --", "SESS.X Y", "NOSCHEMA.I_MVOD"}) {
        SCOPED_TRACE(bad);
        const QString name = ProviderRequest(*session);
        EXPECT_THROW(session->providers().provider(name).dataRequest(
                         Variant::arrayOf({Variant(100001), Variant(QString::fromLatin1(bad))})),
                     Exception);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_MVOD")).toInt(), 4);
    // Not an array: no answer at all.
    const QString name = ProviderRequest(*session);
    EXPECT_TRUE(session->providers().provider(name).dataRequest(Variant(5)).isEmpty());
}

TEST_P(DataProvidersTest, PrepareDataRequestLeavesTheQueryClosed)
{
    const QString name = ProviderRequest(*session);
    PrepareDataRequest(*session, Variant::arrayOf({Variant(100002), Variant(QStringLiteral("I_MVOD"))}), name);
    TDataSetProvider& p = session->providers().provider(name);
    EXPECT_FALSE(p.dataSet()->isActive());
    EXPECT_EQ(p.tag(), 100002);
    QString sql;
    int tag = 0;
    GetProviderData(*session, name, sql, tag);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT * FROM IPI0.I_MVOD WHERE I_ZUVO=100002")));
    EXPECT_EQ(tag, 100002);
    // The caption provider now reads that table's captions.
    EXPECT_EQ(DataPacket::decode(session->provMetaData().data()).rows.size(), 2u);
    EXPECT_EQ(DataPacket::decode(p.data()).rows.size(), 1u);
    EXPECT_THROW(PrepareDataRequest(*session, Variant::arrayOf({Variant(1), Variant(QStringLiteral("I_MVOD"))}),
                                    QStringLiteral("Unknown")),
                 EProviderError);
    // An unknown name leaves GetProviderData's arguments as they were.
    QString keep = QStringLiteral("x");
    int keepTag = 5;
    GetProviderData(*session, QStringLiteral("Unknown"), keep, keepTag);
    EXPECT_EQ(keep, QStringLiteral("x"));
    EXPECT_EQ(keepTag, 5);
}

TEST_P(DataProvidersTest, PostedChangesGoToTheChangeLogOfProviderRequestProviders)
{
    const QString name = ProviderRequest(*session);
    TDataSetProvider& p = session->providers().provider(name);
    auto [data, captions] = request(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("I_MVOD"))}));
    p.dataRequest(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("I_MVOD"))}));
    DeltaBuilder b(data.fields);
    b.addModified(data.rows[0].values, {{QStringLiteral("UBB"), Variant(7.25)}});
    int errors = 0;
    p.applyUpdates(Variant::fromBytes(b.finish()), 0, errors);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT UBB FROM IPI0.I_MVOD WHERE I_ZUVO = 100001 AND DATE_ND = '2024-03-15'"))
                  .toDouble(),
              7.25);
    ASSERT_EQ(host->changes.size(), 1u);
    EXPECT_EQ(host->changes[0].table, QStringLiteral("IPI0.I_MVOD"));
    EXPECT_EQ(host->changes[0].kind, 1030);  // the tag is the structure id, not an event kind
    EXPECT_EQ(host->changes[0].ids.lowBound(), 1);
    EXPECT_EQ(host->changes[0].ids.at(1), Variant(100001));
    EXPECT_TRUE(DataPacket::decode(host->changes[0].delta).flags & dpDelta);

    // A tag in 1001..1030 is the event kind.
    p.setTag(1005);
    DeltaBuilder b2(data.fields);
    std::vector<Variant> now = data.rows[0].values;
    now[size_t(data.fieldIndex(QStringLiteral("UBB")))] = Variant(7.25);
    b2.addModified(now, {{QStringLiteral("NAL"), Variant(0)}});
    p.applyUpdates(Variant::fromBytes(b2.finish()), 0, errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(host->changes.size(), 2u);
    EXPECT_EQ(host->changes[1].kind, 1005);

    // ProviderRequestQuery providers never log.
    const QString q = ProviderRequestQuery(*session);
    TDataSetProvider& pq = session->providers().provider(q);
    Variant none;
    int recs = 0;
    const DataPacket rows = DataPacket::decode(
        pq.getRecords(-1, recs, grMetaData, QStringLiteral("SELECT * FROM IPI0.T_PLAIN WHERE X = 3"), none));
    DeltaBuilder b3(rows.fields);
    b3.addDeleted(rows.rows[0].values);
    pq.applyUpdates(Variant::fromBytes(b3.finish()), 0, errors);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_PLAIN")).toInt(), 2);
    EXPECT_EQ(host->changes.size(), 2u);
}

TEST_P(DataProvidersTest, TrackChangesRecomputeTheTrackText)
{
    exec(QStringLiteral("INSERT INTO IPI0.I_PUT_ZUVO VALUES (100001, 1, 'I')"));
    const QString name = ProviderRequest(*session);
    TDataSetProvider& p = session->providers().provider(name);
    p.dataRequest(Variant::arrayOf({Variant(100001), Variant(QStringLiteral("I_PUT_ZUVO"))}));
    const DataPacket rows = DataPacket::decode(p.data());
    DeltaBuilder b(rows.fields);
    b.addModified(rows.rows[0].values, {{QStringLiteral("PUT"), Variant(QStringLiteral("II"))}});
    int errors = 0;
    p.applyUpdates(Variant::fromBytes(b.finish()), 0, errors);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(host->tracks, QList<int>{100001});
}

TEST_P(DataProvidersTest, NamedTablesAndLookups)
{
    // A table of IPI0 with a filter: posting works; a name that is no table fails.
    const QString t = ProviderRequest2(*session, QStringLiteral("S_KIND"), Variant(QStringLiteral("C_KIND >= 2")));
    EXPECT_TRUE(t.startsWith(QStringLiteral("Pr_S_KIND")));
    EXPECT_EQ(DataPacket::decode(session->providers().provider(t).data()).rows.size(), 2u);
    EXPECT_THROW(ProviderRequest2(*session, QStringLiteral("S_KIND; DROP TABLE IPI0.S_KIND"), Variant()), Exception);
    EXPECT_THROW(ProviderRequest2(*session, QStringLiteral("NOTHING"), Variant()), ESchemaNameError);

    // A dictionary lookup: read-only, two CURR_DATE parameters.
    exec(QStringLiteral("INSERT INTO IC00.H_DIC_OBJECTS VALUES (1, 1452, 5, 'Пять', 'п', '2000-01-01', '9999-12-31')"));
    const QString l = ProviderRequest3(*session, QStringLiteral("S_TYPVO"), Variant());
    ASSERT_TRUE(l.endsWith(QStringLiteral("!2")));
    TDataSetProvider& lp = session->providers().provider(l.section(u'!', 0, 0));
    EXPECT_TRUE(lp.options().has(poReadOnly));
    const DataPacket lrows = DataPacket::decode(lp.data());
    ASSERT_EQ(lrows.rows.size(), 1u);
    EXPECT_EQ(lrows.fields[0].name, QStringLiteral("C_TYPVO"));
    EXPECT_EQ(ProviderRequest3(*session, QStringLiteral("S_KIND"), Variant()).contains(u'!'), false);

    // ProviderRequest4: filtered and sorted, descending too.
    const QString s4 = ProviderRequest4(*session, QStringLiteral("S_KIND"), QStringLiteral("C_KIND <> 2"),
                                        QStringLiteral("C_KIND DESC"));
    const DataPacket sorted = DataPacket::decode(session->providers().provider(s4).data());
    ASSERT_EQ(sorted.rows.size(), 2u);
    EXPECT_EQ(sorted.rows[0].values[0], Variant(3));
    EXPECT_THROW(ProviderRequest4(*session, QStringLiteral("S_KIND"), QString(), QStringLiteral("C_KIND; DROP")),
                 Exception);
}

TEST_P(DataProvidersTest, ProviderSettingsOperations)
{
    const QString name = ProviderRequest(*session);
    SetProviderOptions(*session, name, 5, true);
    EXPECT_EQ(session->providers().provider(name).options(), ProviderOptions{poReadOnly});
    SetProviderOptions(*session, name, int(poAllowCommandText), false);
    EXPECT_EQ(session->providers().provider(name).options(), (ProviderOptions{poReadOnly, poAllowCommandText}));
    EXPECT_THROW(SetProviderOptions(*session, name, 40, false), EProviderError);
    EXPECT_THROW(SetProviderOptions(*session, QStringLiteral("nope"), 1, false), EProviderError);

    // Parameters from a pair array, types only from InitProviderParams.
    const QString q = ProviderRequestQuery(*session);
    TDataSetProvider& p = session->providers().provider(q);
    auto* query = dynamic_cast<Query*>(p.dataSet());
    query->setSql(QStringLiteral("SELECT * FROM IPI0.T_PLAIN WHERE I_ZUVO = :Z AND X > :X"));
    SetProviderParams(
        *session, q, Variant::arrayOf({Variant(int(ftInteger)), Variant(100001), Variant(int(ftInteger)), Variant(1)}));
    EXPECT_EQ(DataPacket::decode(p.data()).rows.size(), 1u);
    InitProviderParams(*session, q,
                       Variant::arrayOf({Variant(int(ftFloat)), Variant(int(ftSmallint)), Variant(int(ftString))}));
    EXPECT_EQ(query->param(0).dataType(), ftFloat);
    EXPECT_EQ(query->param(1).dataType(), ftSmallint);
    InitProviderParams(*session, QStringLiteral("nope"), Variant::arrayOf({Variant(1)}));  // dropped

    SetQueryProviderSQL(*session, QStringLiteral("SELECT COUNT(*) FROM IPI0.S_KIND"));
    EXPECT_EQ(DataPacket::decode(session->queryProvider().data()).rows[0].values[0].toInt(), 3);
}

TEST_P(DataProvidersTest, TableProvidersReadFilteredRows)
{
    TDataSetProvider& p = session->providers().provider(QStringLiteral("QueryGetZUVOProvider"));
    const Variant result = p.dataRequest(Variant(QStringLiteral("I_ZUVO = 100001")));
    EXPECT_EQ(DataPacket::decode(packetBytesOf(result)).rows.size(), 2u);
}

ZUVO_DATA_DB_TEST_P(DataProvidersTest);
