/*
 * Tests the provider that serves a dataset's rows as packets and writes client changes back, and
 * the registry that keeps providers by name. The fixture fills a five-row table and points a
 * provider at a query over it. A typical test decodes a packet, builds a delta from its fields and
 * original values, passes the delta to applyUpdates, and then checks both the reported errors and
 * the table itself with a separate SELECT. Provider, query and connection are shared by all steps
 * of a test, so options, update mode and read position carry over from one step to the next.
 */
#include "core/data/client_dataset.h"
#include "core/data/delta.h"
#include "core/data/provider.h"
#include "core/data/provider_registry.h"
#include "data_db_test.h"
#include "platform/db/field.h"
#include "platform/compress.h"
#include "platform/db/table.h"

#include <functional>

namespace {

// Googletest constructs a new fixture object for each test, so options, update mode and event
// handlers set in one test do not reach another.
class ProviderTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("CREATE TABLE IPI0.T_WATER (I_ZUVO INTEGER NOT NULL, N INTEGER NOT NULL, "
                            "NAME VARCHAR(20), V DOUBLE, D DATE, PRIMARY KEY (I_ZUVO, N))"));
        // Row i gets N = i, V = i + 0.5 and day i of January 2020; i = 3 gives (10, 3, 'р3', 3.5,
        // '2020-01-03'). Tests compare against these values. The date pattern has room for one
        // digit, so more than nine rows would need another pattern.
        for (int i = 1; i <= 5; ++i)
            exec(QStringLiteral("INSERT INTO IPI0.T_WATER VALUES (10, %1, 'р%1', %1.5, '2020-01-0%1')").arg(i));
        query = std::make_unique<Query>(conn);
        // The ORDER BY ties packet positions to the data: rows[i] is the row with N = i + 1, which
        // the index-based checks below depend on.
        query->setSql(QStringLiteral("SELECT * FROM IPI0.T_WATER ORDER BY N"));
        provider.setName(QStringLiteral("P1"));
        provider.setDataSet(query.get());
        // poAllowCommandText lets a request bring its own SQL. CommandTextAndParameters needs it
        // at first, then takes it away and expects a refusal.
        provider.setOptions({poIncFieldProps, poAllowCommandText});
    }

    // getRecords uses its params argument for output as well, so a local is passed and its
    // returned content dropped. recs starts at -2, which no test expects, so a count the provider
    // failed to set would show up in lastRecs.
    QByteArray records(int count, unsigned options, const QString& command = QString())
    {
        Variant params;
        int recs = -2;
        QByteArray packet = provider.getRecords(count, recs, options, command, params);
        lastRecs = recs;
        return packet;
    }

    // The delta of a client that changed one row of T_WATER.
    QByteArray modifyDelta(int n, const QHash<QString, Variant>& changes, const Variant& v = Variant(double(0)))
    {
        // Reading anew with a reset makes the originals match the table at this moment, whatever
        // slice was read before. Tests of concurrent changes rely on that: what they alter after
        // this call makes the delta stale.
        DataPacket current = DataPacket::decode(records(-1, grMetaData | grReset));
        DeltaBuilder b(current.fields);
        // Column 1 is N. If no row matches, the delta is finished without any record.
        for (const auto& row : current.rows)
            if (row.values[1] == Variant(n)) {
                std::vector<Variant> original = row.values;
                // A clear v or 0.0 counts as "not given" and keeps the V that was read; any other
                // value replaces column 3, so the delta claims an original that the table may not
                // hold.
                if (!v.isClear() && v != Variant(double(0)))
                    original[3] = v;
                b.addModified(original, changes);
            }
        return b.finish();
    }

    // The provider gets only a raw pointer to this query. Members are destroyed in reverse order,
    // so the provider declared below goes before the query it points to.
    std::unique_ptr<Query> query;
    TDataSetProvider provider;
    int lastRecs = 0;
};

}  // namespace

// Moves one query through successive reads: all 5 rows, then after a reset 2, 2 and the remaining
// 1, and last a request for 0 rows that still brings the field list.
TEST_P(ProviderTest, GetRecordsAllOrInSlices)
{
    DataPacket all = DataPacket::decode(records(-1, grMetaData | grReset));
    EXPECT_EQ(lastRecs, 5);
    ASSERT_EQ(all.rows.size(), 5u);
    EXPECT_TRUE(all.flags & dpFieldProps);
    ASSERT_EQ(all.fields.size(), 5u);
    EXPECT_EQ(all.fields[0].name, QStringLiteral("I_ZUVO"));
    // I_ZUVO is declared NOT NULL, and that reaches the client as the required flag.
    EXPECT_TRUE(all.fields[0].flags & pfRequired);
    EXPECT_EQ(all.rows[2].values[2], Variant(QStringLiteral("р3")));
    EXPECT_EQ(all.rows[2].values[3].toDouble(), 3.5);

    // Slices continue where the last one stopped; a reset starts again.
    DataPacket first = DataPacket::decode(records(2, grReset));
    EXPECT_EQ(lastRecs, 2);
    // This request left out grMetaData, so the packet does not carry the field properties although
    // the provider's options still include them.
    EXPECT_FALSE(first.flags & dpFieldProps);
    DataPacket next = DataPacket::decode(records(2, 0));
    ASSERT_EQ(next.rows.size(), 2u);
    // The first slice took N = 1 and 2, so without a reset this one begins at N = 3.
    EXPECT_EQ(next.rows[0].values[1], Variant(3));
    // Four rows have been handed out by now. Asking for 10 is no error and yields just the last
    // one, N = 5.
    DataPacket rest = DataPacket::decode(records(10, 0));
    EXPECT_EQ(rest.rows.size(), 1u);
    DataPacket none = DataPacket::decode(records(0, grMetaData | grReset));
    EXPECT_EQ(lastRecs, 0);
    EXPECT_EQ(none.fields.size(), 5u);
    EXPECT_TRUE(none.rows.empty());
}

TEST_P(ProviderTest, CommandTextAndParameters)
{
    // Parameters are an array of entries, each itself an array of name and value;
    // ExecuteRunsTheCommandWithParameters adds a type as third element.
    Variant params = Variant::arrayOf({Variant::arrayOf({Variant(QStringLiteral("N")), Variant(4)})});
    int recs = 0;
    DataPacket p = DataPacket::decode(provider.getRecords(
        -1, recs, grMetaData, QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N >= :N ORDER BY N"), params));
    // Of N = 1 to 5 the condition N >= 4 leaves rows 4 and 5.
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].values[0], Variant(QStringLiteral("р4")));
    // The dataset's parameters come back, also inside the packet with metadata.
    ASSERT_TRUE(params.isArray());
    EXPECT_EQ(params.at(0).at(0), Variant(QStringLiteral("N")));
    EXPECT_EQ(params.at(0).at(1), Variant(4));
    ASSERT_EQ(p.params.size(), 1u);
    EXPECT_EQ(p.params[0].name, QStringLiteral("N"));
    // The value is still there after the call, held on the provider's side and not only in the
    // caller's variable.
    EXPECT_EQ(provider.getParams().at(0).at(1), Variant(4));

    // setOptions replaces the whole set. Leaving poAllowCommandText out is therefore enough to
    // have the next command text refused.
    provider.setOptions({poIncFieldProps});
    Variant none;
    EXPECT_THROW(provider.getRecords(-1, recs, 0, QStringLiteral("SELECT 1 FROM SYSCAT.SYSDUMMY1"), none),
                 EProviderError);
}

TEST_P(ProviderTest, ExecuteRunsTheCommandWithParameters)
{
    // NAME goes without a type, while N states ftInteger explicitly; both forms are accepted
    // within one array.
    Variant params =
        Variant::arrayOf({Variant::arrayOf({Variant(QStringLiteral("NAME")), Variant(QStringLiteral("новое"))}),
                          Variant::arrayOf({Variant(QStringLiteral("N")), Variant(2), Variant(int(ftInteger))})});
    provider.execute(QStringLiteral("UPDATE IPI0.T_WATER SET NAME = :NAME WHERE N = :N"), params);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 2")), Variant(QStringLiteral("новое")));
}

TEST_P(ProviderTest, ApplyUpdatesWritesAModifiedRow)
{
    // Starting at -1 makes the later comparison with 0 prove that applyUpdates has set the
    // counter.
    int errors = -1;
    const Variant result = provider.applyUpdates(
        Variant::fromBytes(modifyDelta(
            2, {{QStringLiteral("NAME"), Variant(QStringLiteral("мост"))}, {QStringLiteral("V"), Variant::null()}})),
        0, errors);
    EXPECT_EQ(errors, 0);
    // With no failed record there is no error packet to return, so the result is Null.
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 2")), Variant(QStringLiteral("мост")));
    // A Null among the changes is a value to write. It differs from a field missing from the
    // changes, which keeps its content.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT V FROM IPI0.T_WATER WHERE N = 2")).isNull());
    // A neighbouring row is checked as well, to show that the UPDATE was limited to the row of the
    // delta.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 3")), Variant(QStringLiteral("р3")));
}

TEST_P(ProviderTest, UpdateModesFindTheRowByWhatTheyCompare)
{
    // Another user changed V of row 2 after the client read it: where-all no longer
    // finds the row, where-changed and key-only do (the client changes NAME only).
    struct Case {
        TUpdateMode mode;
        bool applied;
    };
    for (const Case c : {Case{upWhereAll, false}, Case{upWhereChanged, true}, Case{upWhereKeyOnly, true}}) {
        SCOPED_TRACE(int(c.mode));
        // Puts row 2 back first, because a case that was applied leaves NAME = 'новое' and V = 99
        // behind.
        exec(QStringLiteral("UPDATE IPI0.T_WATER SET NAME = 'р2', V = 2.5 WHERE N = 2"));
        // This must come before the next UPDATE. The delta records V = 2.5 as the original, the
        // table then gets 99, and only that difference separates the three modes.
        const QByteArray delta = modifyDelta(2, {{QStringLiteral("NAME"), Variant(QStringLiteral("новое"))}});
        exec(QStringLiteral("UPDATE IPI0.T_WATER SET V = 99 WHERE N = 2"));
        provider.setUpdateMode(c.mode);
        int errors = 0;
        const Variant result = provider.applyUpdates(Variant::fromBytes(delta), -1, errors);
        // With -1 as the limit a missed row is counted and reported instead of raising an
        // exception.
        EXPECT_EQ(errors, c.applied ? 0 : 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 2")),
                  Variant(c.applied ? QStringLiteral("новое") : QStringLiteral("р2")));
        if (!c.applied) {
            // The returned packet has one row for each failed record. Column 0 is the record's
            // number in the delta and column 2 the message. A modification takes two records, the
            // original and then the new values, so the number is 2 and not 1.
            const DataPacket failed = DataPacket::decode(packetBytesOf(result));
            ASSERT_EQ(failed.rows.size(), 1u);
            EXPECT_EQ(failed.rows[0].values[0], Variant(2));  // the modified record
            EXPECT_EQ(failed.rows[0].values[2],
                      Variant(QStringLiteral("Запись не найдена или изменена другим пользователем")));
        }
    }
}

TEST_P(ProviderTest, InsertAndDeleteAndTheErrorLimit)
{
    DataPacket current = DataPacket::decode(records(-1, grMetaData | grReset));
    DeltaBuilder b(current.fields);
    // The three records are numbered from 1 in the order they are added: insert N = 6, delete N =
    // 1, insert N = 2. The last collides with the existing key (10, 2), and coming last it shows
    // what happens to work already done.
    b.addInserted({Variant(10), Variant(6), Variant(QStringLiteral("новый")), Variant(6.5), Variant::null()});
    b.addDeleted(current.rows[0].values);
    b.addInserted({Variant(10), Variant(2), Variant(QStringLiteral("дубль")), Variant::null(), Variant::null()});
    const QByteArray delta = b.finish();

    // The third record duplicates a key: with no error allowed nothing stays.
    int errors = 0;
    Variant result = provider.applyUpdates(Variant::fromBytes(delta), 0, errors);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_WATER")).toInt(), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_WATER WHERE N = 6")).toInt(), 0);

    // With errors allowed the good records stay and the bad one comes back.
    errors = 0;
    // The same bytes can be sent again only because the first call left no trace. Had the row N =
    // 6 stayed, its insert would now fail on the key too and errors would exceed 1.
    result = provider.applyUpdates(Variant::fromBytes(delta), -1, errors);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_WATER WHERE N = 6")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_WATER WHERE N = 1")).toInt(), 0);
    const DataPacket failed = DataPacket::decode(packetBytesOf(result));
    ASSERT_EQ(failed.rows.size(), 1u);
    EXPECT_EQ(failed.rows[0].values[0], Variant(3));
    // Column 1 of the error row tells which kind of change failed, here the insert of the
    // duplicate.
    EXPECT_EQ(failed.rows[0].values[1], Variant(int(usInserted)));
}

// A delta that would write a value into a field the table does not have is refused as
// a whole, with the field named, and none of its records is applied; a field the
// table lacks that carries nothing to write (or the server's calculated one) is no
// reason to refuse.
TEST_P(ProviderTest, DeltaWritingAFieldTheTableLacksIsRefusedWhole)
{
    // The packet's own five fields form the base; COLOUR and SHOWN are appended below as columns 5
    // and 6, and neither exists in the table.
    DataPacket current = DataPacket::decode(records(-1, grMetaData | grReset));
    std::vector<PacketField> fields = current.fields;
    fields.push_back(makePacketField(QStringLiteral("COLOUR"), ftString, 20));
    fields.push_back(makePacketField(QStringLiteral("SHOWN"), ftString, 20, pfCalculated));
    // Takes the vector by value, so the rows in current stay unchanged for later cases. The order
    // of the two pushes has to match the order in which the fields were appended.
    auto withExtra = [](std::vector<Variant> v, const Variant& colour, const Variant& shown) {
        v.push_back(colour);
        v.push_back(shown);
        return v;
    };
    const Variant red(QStringLiteral("красный"));
    const Variant calc(QStringLiteral("вычислено"));
    // The build functions capture current, red and calc by reference and run in the loop below,
    // while those locals are still alive.
    struct Case {
        const char* what;
        std::function<void(DeltaBuilder&)> build;
        bool refused;
    } cases[] = {
        {"modified, value into the missing field",
         [&](DeltaBuilder& b) {
             // A valid insert goes first. If the refusal came only when the bad record was
             // reached, without undoing this one, the row count would be 6 instead of 5.
             b.addInserted(withExtra(
                 {Variant(10), Variant(7), Variant(QStringLiteral("новый")), Variant::null(), Variant::null()},
                 Variant::null(), Variant::null()));
             // COLOUR is Null as read and gets a value among the changes, which makes it a value
             // to write.
             b.addModified(
                 withExtra(current.rows[1].values, Variant::null(), calc),
                 {{QStringLiteral("NAME"), Variant(QStringLiteral("мост"))}, {QStringLiteral("COLOUR"), red}});
         },
         true},
        {"inserted, value into the missing field",
         [&](DeltaBuilder& b) {
             // The deleted row carries a COLOUR merely as data once read. The insert that follows
             // is the record that would write one.
             b.addDeleted(withExtra(current.rows[0].values, red, calc));
             b.addInserted(withExtra(
                 {Variant(10), Variant(8), Variant(QStringLiteral("новый")), Variant::null(), Variant::null()}, red,
                 Variant::null()));
         },
         true},
        {"missing field only read, calculated field written",
         [&](DeltaBuilder& b) {
             // COLOUR has an original value but is not among the changes, and SHOWN is changed but
             // calculated. The row must still be found and updated, so neither field may get into
             // the statement.
             b.addModified(withExtra(current.rows[1].values, red, calc),
                           {{QStringLiteral("NAME"), Variant(QStringLiteral("мост"))},
                            {QStringLiteral("SHOWN"), Variant(QStringLiteral("иное"))}});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores rows that a wrongly applied case might have left, so that one failing case does
        // not make the next one fail as well.
        exec(QStringLiteral("DELETE FROM IPI0.T_WATER WHERE N > 5"));
        exec(QStringLiteral("UPDATE IPI0.T_WATER SET NAME = 'р2' WHERE N = 2"));
        DeltaBuilder b(fields);
        c.build(b);
        int errors = -1;
        if (c.refused) {
            try {
                // The limit of -1 tolerates failed records, yet an exception is still expected:
                // refusing a delta is not counted as a record error.
                provider.applyUpdates(Variant::fromBytes(b.finish()), -1, errors);
                ADD_FAILURE() << "applied";
            } catch (const EProviderError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Поле COLOUR отсутствует в таблице IPI0.T_WATER: "
                                                      "изменения не сохранены"));
            }
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_WATER")).toInt(), 5);
            EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 2")),
                      Variant(QStringLiteral("р2")));
        } else {
            provider.applyUpdates(Variant::fromBytes(b.finish()), -1, errors);
            EXPECT_EQ(errors, 0);
            EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 2")),
                      Variant(QStringLiteral("мост")));
        }
    }
}

// A compressed delta is unpacked only up to the delta's own limit, far below that of
// other values: a small bomb is refused before it takes memory, a real delta passes.
TEST_P(ProviderTest, CompressedDeltaIsUnpackedOnlyUpToItsLimit)
{
    // The limit is set through free functions and outlives this test, so the old value is kept
    // here and put back at the end.
    const qint64 saved = maxDeltaSize();
    EXPECT_EQ(saved, kDefaultMaxDeltaSize);
    EXPECT_LT(kDefaultMaxDeltaSize, defaultMaxDecompressedSize());
    // 64 * 1024 = 65536, the number expected in the message below.
    setMaxDeltaSize(64 * 1024);
    int errors = -1;
    try {
        // One MiB of a single repeated byte packs into very little, so the input itself is far
        // below the limit. What is refused is the unpacked size, 1048576 against 65536.
        provider.applyUpdates(Variant::fromBytes(bzipPack(QByteArray(1024 * 1024, 'Z'))), -1, errors);
        ADD_FAILURE() << "unpacked";
    } catch (const EDecompressionError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("(65536 байт)"))) << e.what();
    }
    const QByteArray delta = modifyDelta(3, {{QStringLiteral("NAME"), Variant(QStringLiteral("сжато"))}});
    // A packed delta goes through the same call as a plain one. This one unpacks to well under the
    // lowered limit and is applied normally.
    provider.applyUpdates(Variant::fromBytes(bzipPack(delta)), -1, errors);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 3")), Variant(QStringLiteral("сжато")));
    setMaxDeltaSize(saved);
}

TEST_P(ProviderTest, RefusalsOfOptions)
{
    // Built while the options from SetUp are still in force, so that the refusals below concern
    // applying and not reading.
    const QByteArray delta = modifyDelta(1, {{QStringLiteral("NAME"), Variant(QStringLiteral("x"))}});
    int errors = 0;
    provider.setOptions({poReadOnly});
    // The two options refuse in different ways: read-only raises for the whole call, while
    // disabled edits let the call finish and count the modified record as failed.
    EXPECT_THROW(provider.applyUpdates(Variant::fromBytes(delta), -1, errors), EProviderError);
    provider.setOptions({poDisableEdits});
    provider.applyUpdates(Variant::fromBytes(delta), -1, errors);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 1")), Variant(QStringLiteral("р1")));
    // A plain packet is no delta.
    provider.setOptions({});
    // The options were cleared just before, so this exception can come only from the packet, which
    // holds rows but no changes.
    EXPECT_THROW(provider.applyUpdates(Variant::fromBytes(records(-1, grReset)), -1, errors), EProviderError);
}

TEST_P(ProviderTest, DeltaFieldsThatAreNoColumnsNeverReachTheStatement)
{
    // A client's field named like an injection is not a column: it never reaches the
    // statement. Carrying only what the client read, it is left out and the rest is
    // applied; carrying a new value, it refuses the delta whole.
    const QString evil = QStringLiteral("NAME = 'x'; DROP TABLE IPI0.T_WATER; --");
    // The odd field sits between real ones, so leaving it out must not shift the values of the
    // fields after it: NAME is still taken from position 3.
    std::vector<PacketField> fields = {
        makePacketField(QStringLiteral("I_ZUVO"), ftInteger), makePacketField(QStringLiteral("N"), ftInteger),
        makePacketField(evil, ftString, 10), makePacketField(QStringLiteral("NAME"), ftString, 20)};
    // Only the key values I_ZUVO and N are used to find the row, which keeps the outcome dependent
    // on the written fields alone.
    provider.setUpdateMode(upWhereKeyOnly);
    for (bool evilWritten : {false, true}) {
        SCOPED_TRACE(evilWritten);
        DeltaBuilder b(fields);
        QHash<QString, Variant> changes{{QStringLiteral("NAME"), Variant(QStringLiteral("ok"))}};
        if (evilWritten)
            changes.insert(evil, Variant(QStringLiteral("b")));
        // The first pass changes NAME to 'ok', while each delta claims 'р3' as the original, so
        // the row is put back before each pass.
        exec(QStringLiteral("UPDATE IPI0.T_WATER SET NAME = 'р3' WHERE N = 3"));
        b.addModified({Variant(10), Variant(3), Variant(QStringLiteral("a")), Variant(QStringLiteral("р3"))}, changes);
        int errors = 0;
        if (evilWritten)
            EXPECT_THROW(provider.applyUpdates(Variant::fromBytes(b.finish()), 0, errors), EProviderError);
        else
            provider.applyUpdates(Variant::fromBytes(b.finish()), 0, errors);
        // Holds for both passes: one succeeds, and the other raises without counting a record.
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM IPI0.T_WATER WHERE N = 3")),
                  Variant(evilWritten ? QStringLiteral("р3") : QStringLiteral("ok")));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_WATER")).toInt(), 5);
    }
}

TEST_P(ProviderTest, TableWithoutKeyChangesOneRowAtMost)
{
    // Without a key a row can be found only by its values, and the two equal rows (1, 'x') cannot
    // be told apart.
    exec(QStringLiteral("CREATE TABLE IPI0.T_NOKEY (A INTEGER, B VARCHAR(5))"));
    exec(QStringLiteral("INSERT INTO IPI0.T_NOKEY VALUES (1, 'x'); INSERT INTO IPI0.T_NOKEY VALUES (1, 'x'); "
                        "INSERT INTO IPI0.T_NOKEY VALUES (2, 'y')"));
    Query q(conn);
    q.setSql(QStringLiteral("SELECT * FROM IPI0.T_NOKEY"));
    TDataSetProvider p(QStringLiteral("NOKEY"));
    p.setDataSet(&q);
    std::vector<PacketField> fields = {makePacketField(QStringLiteral("A"), ftInteger),
                                       makePacketField(QStringLiteral("B"), ftString, 5)};
    DeltaBuilder b(fields);
    // This record matches two rows and must fail without changing either of them. The next one
    // matches a single row and is applied, giving one error in total.
    b.addModified({Variant(1), Variant(QStringLiteral("x"))}, {{QStringLiteral("B"), Variant(QStringLiteral("z"))}});
    b.addModified({Variant(2), Variant(QStringLiteral("y"))}, {{QStringLiteral("B"), Variant(QStringLiteral("w"))}});
    const QByteArray delta = b.finish();
    int errors = 0;
    p.applyUpdates(Variant::fromBytes(delta), -1, errors);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_NOKEY WHERE B = 'x'")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_NOKEY WHERE B = 'w'")).toInt(), 1);
    // Allowed explicitly, several rows change at once.
    p.setOptions({poAllowMultiRecordUpdates});
    // Now both 'x' rows become 'z'. The second record no longer finds its row, because the first
    // call already turned 'y' into 'w', so the error count is not checked here.
    p.applyUpdates(Variant::fromBytes(delta), -1, errors);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_NOKEY WHERE B = 'z'")).toInt(), 2);
}

TEST_P(ProviderTest, UpdateEventsSeeTheDeltaInsideTheTransaction)
{
    exec(QStringLiteral("CREATE TABLE IPI0.T_LOG (S INTEGER, ZUVO INTEGER)"));
    int after = 0;
    provider.setOnUpdateData([&](TDataSetProvider& p, TClientDataSet& delta) {
        EXPECT_EQ(&p, &provider);
        // The handler sees the delta placed on its first record. For a modification that is the
        // original row, hence the unmodified status.
        EXPECT_EQ(delta.updateStatus(), usUnmodified);
        // Writing over the same connection the provider works on puts this insert into the
        // transaction of the updates, so both stay or go together.
        conn.execute(QStringLiteral("INSERT INTO IPI0.T_LOG VALUES (%1, %2)")
                         .arg(int(delta.updateStatus()))
                         .arg(delta.fieldByName(QStringLiteral("I_ZUVO")).asInteger()));
    });
    provider.setAfterApplyUpdates([&](TDataSetProvider&) { ++after; });
    int errors = 0;
    provider.applyUpdates(Variant::fromBytes(modifyDelta(1, {{QStringLiteral("NAME"), Variant(QStringLiteral("a"))}})),
                          0, errors);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ZUVO FROM IPI0.T_LOG")), Variant(10));

    // A delta that fails as a whole takes the log written for it along.
    exec(QStringLiteral("DELETE FROM IPI0.T_LOG"));
    exec(QStringLiteral("UPDATE IPI0.T_WATER SET NAME = 'other' WHERE N = 1"));
    // The delta takes 'other' as the original NAME, and the next statement changes the row again.
    // No row matches any more, and with a limit of 0 that one error undoes everything.
    const QByteArray stale = modifyDelta(1, {{QStringLiteral("NAME"), Variant(QStringLiteral("b"))}});
    exec(QStringLiteral("UPDATE IPI0.T_WATER SET NAME = 'changed' WHERE N = 1"));
    provider.applyUpdates(Variant::fromBytes(stale), 0, errors);
    EXPECT_EQ(errors, 1);
    // The handler has inserted its row in this call too; the empty log shows that it was rolled
    // back, which is why the log was cleared beforehand.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_LOG")).toInt(), 0);
}

TEST_P(ProviderTest, TableDatasetWithFilter)
{
    Table t(conn);
    // The name is given without a schema; the final count shows that it is resolved to
    // IPI0.T_WATER.
    t.setTableName(QStringLiteral("T_WATER"));
    t.setFilter(QStringLiteral("N > 3"));
    // Setting the filter text and switching it on are separate steps. N > 3 then leaves rows 4 and
    // 5.
    t.setFiltered(true);
    TDataSetProvider p(QStringLiteral("T"));
    p.setDataSet(&t);
    const DataPacket all = DataPacket::decode(p.data());
    EXPECT_EQ(all.rows.size(), 2u);
    // Updates through a table provider go to that table.
    DeltaBuilder b(all.fields);
    b.addDeleted(all.rows[0].values);
    int errors = 0;
    p.applyUpdates(Variant::fromBytes(b.finish()), 0, errors);
    EXPECT_EQ(errors, 0);
    // One of five rows is deleted. The filter narrows what is read but does not keep the update
    // from reaching the table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.T_WATER")).toInt(), 4);
}

// Googletest applies an instantiation to the whole suite, including parameterised tests defined
// after it, so the ProviderTest case at the end of the file runs as well.
ZUVO_DATA_DB_TEST_P(ProviderTest);

TEST(ProviderRegistry, NamesOwnershipAndRelease)
{
    ProviderRegistry reg;
    TDataSetProvider component(QStringLiteral("QueryProvider"));
    // The registry takes a component by reference and the test keeps owning it. addDynamic instead
    // takes over a unique_ptr, which is why release may free only the second kind.
    reg.addComponent(component);
    auto dyn = std::make_unique<TDataSetProvider>(reg.randomName(QStringLiteral("Provider")));
    // Copied before the move below, after which dyn is empty.
    const QString name = dyn->name();
    EXPECT_TRUE(name.startsWith(QStringLiteral("Provider")));
    reg.addDynamic(std::move(dyn));
    // Index 1 because the component was added first; lookup ignores case.
    EXPECT_EQ(reg.indexOf(name.toLower()), 1);
    EXPECT_EQ(&reg.provider(QStringLiteral("queryprovider")), &component);
    EXPECT_THROW(reg.addComponent(component), EProviderError);
    EXPECT_THROW(reg.provider(QStringLiteral("nope")), EProviderError);
    EXPECT_EQ(reg.exportedNames(), (QStringList{QStringLiteral("QueryProvider"), name}));

    // Components are not the client's to free; unknown and empty names do nothing.
    EXPECT_FALSE(reg.release(QStringLiteral("QueryProvider")));
    EXPECT_FALSE(reg.release(QString()));
    EXPECT_FALSE(reg.release(QStringLiteral("nope")));
    EXPECT_TRUE(reg.release(name));
    EXPECT_EQ(reg.indexOf(name), -1);
    // Only the dynamic provider has gone; the refused releases left the component registered.
    EXPECT_EQ(reg.count(), 1);

    // Reports its own destruction through a flag, so the test can see that release destroys the
    // module and does not merely forget its name.
    struct Module : ProviderModule {
        bool* gone;
        explicit Module(bool* g) : gone(g) { }
        ~Module() override { *gone = true; }
    };
    bool gone = false;
    reg.addModule(QStringLiteral("Tree1"), std::make_unique<Module>(&gone));
    // A module shares the release call with providers but is not returned as one.
    EXPECT_EQ(reg.find(QStringLiteral("Tree1")), nullptr);
    EXPECT_TRUE(reg.release(QStringLiteral("tree1")));
    EXPECT_TRUE(gone);
}

TEST(ProviderRegistry, RandomNamesAreNeverTaken)
{
    ProviderRegistry reg;
    // Each new name is drawn while the earlier ones are still registered. A name handed out twice
    // would make addDynamic raise and end the test before the count is reached.
    for (int i = 0; i < 300; ++i) {
        auto p = std::make_unique<TDataSetProvider>(reg.randomName(QStringLiteral("Provider")));
        reg.addDynamic(std::move(p));  // raises on a clash
    }
    EXPECT_EQ(reg.count(), 300);
}

TEST_P(ProviderTest, FixedWidthTextsFindTheirRowAgain)
{
    // CHAR(5) pads 'ab' with blanks to five characters. The text read by the client goes back as
    // an original value to compare, so a padding mismatch would make the unchanged row look
    // changed by someone else.
    exec(QStringLiteral("CREATE TABLE IPI0.T_CHAR (K INTEGER NOT NULL, C CHAR(5), V INTEGER, PRIMARY KEY (K))"));
    exec(QStringLiteral("INSERT INTO IPI0.T_CHAR VALUES (1, 'ab', 1)"));
    Query q(conn);
    q.setSql(QStringLiteral("SELECT * FROM IPI0.T_CHAR"));
    TDataSetProvider p(QStringLiteral("CHAR"));
    p.setDataSet(&q);
    const DataPacket rows = DataPacket::decode(p.data());
    DeltaBuilder b(rows.fields);
    b.addModified(rows.rows[0].values, {{QStringLiteral("V"), Variant(2)}});
    int errors = 0;
    p.applyUpdates(Variant::fromBytes(b.finish()), 0, errors);  // where-all compares C too
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT V FROM IPI0.T_CHAR WHERE K = 1")).toInt(), 2);
}
