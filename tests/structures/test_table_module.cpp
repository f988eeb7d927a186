// The generic table module: its own selection, the rows a data request reads for each
// kind of described table, captions, checked table names, and edits written to the
// requested table with one table-edit event.
#include "core/data/delta.h"
#include "core/data/schema_names.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "structure_db.h"
#include "structures/table_module.h"

#include <set>

namespace {

using fixtures::addCaption;
using fixtures::addRow;
using fixtures::Values;

// Keys of 13 bytes, written as 26 hex digits. K1 is the ended version of structure 100001, K2 its
// current one, and K3 the version of 100002.
const QByteArray K1 = QByteArray::fromHex("01010101010101010101010101");
const QByteArray K2 = QByteArray::fromHex("02020202020202020202020202");
const QByteArray K3 = QByteArray::fromHex("03030303030303030303030303");

// A selection of structure versions as clients send it: rows [1..n] of (I_ZUVO, H_I_ZUVO).
Variant selectionOf(const std::vector<std::pair<int, QByteArray>>& rows)
{
    // Both dimensions count from 1, so the vector's element 0 goes to row 1, with the number in
    // column 1 and the key in column 2.
    Variant a = Variant::createArray(varVariant, {{1, int(rows.size())}, {1, 2}});
    for (size_t i = 0; i < rows.size(); ++i) {
        a.set(int(i) + 1, 1, Variant(rows[i].first));
        a.set(int(i) + 1, 2, Variant::fromBytes(rows[i].second));
    }
    return a;
}

// Sets up two structures with four spans, chosen so that filtering by structure, by version or by
// date each gives a different set of rows.
class TableModuleTest : public StructureDbTest {
protected:
    void SetUp() override
    {
        StructureDbTest::SetUp();
        if (IsSkipped())
            return;
        // Structure 100001: a version that ended on the current date (15.03.2024) and
        // the current one; structure 100002: one version.
        fixtures::addStructure(
            conn(), 100001,
            {{K1, "2000-01-01", "2024-03-15", {{"C_ZUVO", 10}}}, {K2, "2024-03-15", "9999-12-31", {{"C_ZUVO", 10}}}});
        fixtures::addStructure(conn(), 100002, {{K3, "2000-01-01", "9999-12-31", {{"C_ZUVO", 10}}}});
        // Spans: the old version's, the current version's current span and a later
        // one, and the other structure's.
        span(100001, K1, 1, "2000-01-01", "2024-03-15");
        // Starts on the very day the K1 span ends. A start date counts as inside the period and an
        // end date as outside, so of these two only this one is current.
        span(100001, K2, 1, "2024-03-15", "9999-12-31");
        // Open-ended but starting in 2025, so a check of the end date alone would wrongly take it
        // as current.
        span(100001, K2, 2, "2025-01-01", "9999-12-31");
        span(100002, K3, 1, "2000-01-01", "9999-12-31");
    }

    // The length is 10 times the span's number, so 10 or 20 here, and the values 33.5 and 44.5
    // written by the edit test cannot be there beforehand.
    void span(int id, const QByteArray& key, int n, const char* from, const char* to)
    {
        addRow(conn(), QStringLiteral("IPI0.I_PS"),
               Values{{"I_ZUVO", id},
                      {"H_I_ZUVO", Variant::fromBytes(key)},
                      {"N_DET", n},
                      {"DLINA_P", 10.0 * n},
                      {"DATE_ND", QString::fromLatin1(from)},
                      {"DATE_KD", QString::fromLatin1(to)}});
    }

    // S_NAMES describes I_PS by exactly these columns.
    void describeSpans(const QStringList& columns)
    {
        // Earlier descriptions of the table are removed first, since leftover columns would change
        // which rows are read. An empty list leaves the table undescribed.
        conn().execute(QStringLiteral("DELETE FROM IPI0.S_NAMES WHERE TABLE_NAME = 'I_PS'"));
        int id = 0;
        for (const QString& c : columns)
            addCaption(conn(), 901, QStringLiteral("I_PS"), ++id, c, c, {{"FIELD_SDESC", c}});
    }

    // Counts the rows of one selection. Selections of user 7 share this table and differ by
    // MODIFIER.
    int selectionRows(int modifier)
    {
        return count(
            QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = 7 AND MODIFIER = %1").arg(modifier));
    }
    // Writes a selection row directly, as if another part of the program had made it, without
    // going through a module.
    void addSelectionRow(int modifier, int id, const QByteArray& key)
    {
        addRow(conn(), QStringLiteral("IPI0.I_USER_EXT"),
               Values{{"USER_ID", 7}, {"I_ZUVO", id}, {"H_I_ZUVO", Variant::fromBytes(key)}, {"MODIFIER", modifier}});
    }

    static DataPacket packet(const Variant& v) { return DataPacket::decode(v.toBytes()); }
    // Reduces a packet to pairs of structure and span number. It is a multiset because the K1 and
    // K2 spans both give (100001, 1), and the count shows whether the old version was read.
    static std::multiset<std::pair<int, int>> spans(const DataPacket& p)
    {
        std::multiset<std::pair<int, int>> out;
        const int z = p.fieldIndex(QStringLiteral("I_ZUVO")), n = p.fieldIndex(QStringLiteral("N_DET"));
        for (const auto& r : p.rows)
            out.insert({r.values[size_t(z)].toInt(), r.values[size_t(n)].toInt()});
        return out;
    }
};

TEST_P(TableModuleTest, MakingAndFreeingAModuleLeavesTheUsersOtherSelections)
{
    // A document job of the user works on selection 0, another module on selection 12.
    addSelectionRow(0, 100002, K3);
    addSelectionRow(12, 100001, K2);
    // A moment whose selection number is 5.
    struct FixedClock {
        // Noon is the day fraction 0.5, whose digits after the point give 5. The destructor resets
        // the clock even when an assertion leaves the test early.
        FixedClock() { Clock::setFixed(EncodeDate(2024, 3, 15) + 0.5); }
        ~FixedClock() { Clock::reset(); }
    } fixed;

    TTableDataModule& m = CreateTableModule(*session);
    EXPECT_TRUE(m.ProviderName().startsWith(QStringLiteral("Drovider")));
    EXPECT_EQ(session->providers().find(m.ProviderName()), m.provider());
    EXPECT_EQ(m.Modifier, 5);
    // Only selection 5 may be filled; rows of 0 and 12 that were replaced or cleared would show in
    // the counts below.
    m.FillUserSelection(selectionOf({{100001, K2}}));
    EXPECT_EQ(selectionRows(0), 1);
    EXPECT_EQ(selectionRows(12), 1);
    EXPECT_EQ(selectionRows(5), 1);

    // A second module at the same moment takes another number; one whose rows exist
    // (a selection at work elsewhere) is passed over too.
    addSelectionRow(6, 100002, K3);
    // The clock stands still, so the fraction gives 5 again, and 5 is in use. The row just added
    // occupies 6.
    TTableDataModule& other = CreateTableModule(*session);
    EXPECT_NE(other.Modifier, 5);
    EXPECT_NE(other.Modifier, 6);
    // 0 is ruled out as well, because the document job's rows are there. The test does not fix
    // which number is chosen instead.
    EXPECT_NE(other.Modifier, 0);
    EXPECT_EQ(selectionRows(5), 1);

    // FreeProvider deletes the module's own rows only.
    const QString name = m.ProviderName();
    // Releasing the provider ends its module too, so m must not be used from here on; that is why
    // its name was copied first.
    EXPECT_TRUE(session->providers().release(name));
    EXPECT_EQ(FindTableModule(*session, name), nullptr);
    EXPECT_EQ(selectionRows(5), 0);
    EXPECT_EQ(selectionRows(0), 1);
    EXPECT_EQ(selectionRows(12), 1);
    EXPECT_EQ(selectionRows(6), 1);
}

TEST_P(TableModuleTest, TwoModulesReadTheirOwnSelections)
{
    TTableDataModule& a = CreateTableModule(*session);
    TTableDataModule& b = CreateTableModule(*session);
    // With equal numbers both modules would share one selection and the checks below would mean
    // nothing, so the test stops here.
    ASSERT_NE(a.Modifier, b.Modifier);
    a.FillUserSelection(selectionOf({{100001, K2}}));
    b.FillUserSelection(selectionOf({{100002, K3}}));
    describeSpans({"I_ZUVO", "H_I_ZUVO", "N_DET", "DATE_ND", "DATE_KD"});
    // A request is an array whose second element names the table.
    const Variant input = Variant::arrayOf({Variant(0), Variant(QStringLiteral("I_PS"))});
    // Element 1 of the answer holds the rows. Span 2 of the same version is missing because it
    // starts in 2025.
    EXPECT_EQ(spans(packet(a.provider()->dataRequest(input).at(1))), (std::multiset<std::pair<int, int>>{{100001, 1}}));
    EXPECT_EQ(spans(packet(b.provider()->dataRequest(input).at(1))), (std::multiset<std::pair<int, int>>{{100002, 1}}));
    EXPECT_EQ(FindTableModule(*session, b.ProviderName()), &b);
}

TEST_P(TableModuleTest, TheDescriptionChoosesWhichRowsAreRead)
{
    TTableDataModule& m = CreateTableModule(*session);
    // Only the current version is selected, so any row of the ended version in a result means that
    // the version key was not used as a filter.
    m.FillUserSelection(selectionOf({{100001, K2}}));
    using Rows = std::multiset<std::pair<int, int>>;
    struct Case {
        const char* what;
        QStringList described;
        Rows rows;
    };
    // The filters follow from the described columns. With I_ZUVO alone, the spans K1/1, K2/1 and
    // K2/2 all match. Adding both dates leaves K2/1, since K1/1 ended on 15.03.2024 and K2/2 has
    // not begun. With the version key but no DATE_KD, K2/1 and K2/2 remain. Without a description
    // the span of 100002 comes too, four rows in all.
    const Case cases[] = {
        {"versioned: the selected version's current rows",
         {"I_ZUVO", "H_I_ZUVO", "N_DET", "DATE_ND", "DATE_KD"},
         {{100001, 1}}},
        {"no DATE_KD described: every period of the selected version",
         {"I_ZUVO", "H_I_ZUVO", "N_DET", "DATE_ND"},
         {{100001, 1}, {100001, 2}}},
        {"the structure only: every row of the structure",
         {"I_ZUVO", "N_DET"},
         {{100001, 1}, {100001, 1}, {100001, 2}}},
        {"dates without the version key: the structure's current rows",
         {"I_ZUVO", "N_DET", "DATE_ND", "DATE_KD"},
         {{100001, 1}}},
        {"not described: the whole table", {}, {{100001, 1}, {100001, 1}, {100001, 2}, {100002, 1}}},
    };
    for (const Case& c : cases) {
        // The description changes between requests to the same module, so it has to be read anew
        // for each request.
        describeSpans(c.described);
        // The name is sent in lower case without a schema, and the module must still resolve it to
        // IPI0.I_PS.
        const Variant r = m.provider()->dataRequest(Variant::arrayOf({Variant(0), Variant(QStringLiteral("i_ps"))}));
        ASSERT_TRUE(r.isArray()) << c.what;
        EXPECT_EQ(r.lowBound(), 1);
        EXPECT_EQ(r.highBound(), 2);
        EXPECT_EQ(spans(packet(r.at(1))), c.rows) << c.what;
        const DataPacket meta = packet(r.at(2));
        // Element 2 describes the columns, one row for each described column, and so has no rows
        // for an undescribed table.
        EXPECT_EQ(int(meta.rows.size()), int(c.described.size())) << c.what;
        EXPECT_EQ(m.RequestedTable(), QStringLiteral("IPI0.I_PS"));
    }
}

TEST_P(TableModuleTest, CaptionsLabelTheColumnsAndWidenThem)
{
    TTableDataModule& m = CreateTableModule(*session);
    m.FillUserSelection(selectionOf({{100001, K2}}));
    // DLINA_P and N_DET are left out here because they get captions of their own below, with
    // numbers 10 and 11 clear of the 1 to 4 used by this call.
    describeSpans({"I_ZUVO", "H_I_ZUVO", "DATE_ND", "DATE_KD"});
    const QString longCaption = QStringLiteral("Полная длина пролетного строения по осям опор, м");
    addCaption(conn(), 901, QStringLiteral("I_PS"), 10, QStringLiteral("DLINA_P"), longCaption,
               {{"FIELD_SDESC", longCaption}});
    addCaption(conn(), 901, QStringLiteral("I_PS"), 11, QStringLiteral("N_DET"), QStringLiteral("№"),
               {{"FIELD_SDESC", QStringLiteral("№")}});
    const Variant r = m.provider()->dataRequest(Variant::arrayOf({Variant(0), Variant(QStringLiteral("I_PS"))}));
    const DataPacket data = packet(r.at(1));
    const PacketField& length = data.fields[size_t(data.fieldIndex(QStringLiteral("DLINA_P")))];
    EXPECT_EQ(length.displayLabel, longCaption);
    // The caption has 48 characters, so the column becomes 49 wide: its length and one more.
    EXPECT_EQ(length.displayWidth, longCaption.size() + 1);
    const PacketField& number = data.fields[size_t(data.fieldIndex(QStringLiteral("N_DET")))];
    EXPECT_EQ(number.displayLabel, QStringLiteral("№"));
    EXPECT_GT(number.displayWidth, 1);  // a short caption keeps the column's own width
    const DataPacket meta = packet(r.at(2));
    QStringList names;
    for (const PacketField& f : meta.fields)
        names << f.name;
    // The order of the description's fields is compared too, so clients that read them by position
    // would notice the same change.
    EXPECT_EQ(names, (QStringList{"CYRR", "FLL", "LAT", "TBL", "FIELD", "LOOK", "FIELD_ID", "SPC_COND"}));
}

TEST_P(TableModuleTest, TheSessionsOwnTableIsReadUnderTheUsersNumber)
{
    TTableDataModule& m = CreateTableModule(*session);
    // A declared temporary table belongs to the connection that declared it, so it has to be made
    // on the connection the module reads through. PRESERVE ROWS keeps its rows over a commit,
    // which would otherwise empty it.
    Query declare(conn());
    declare.setSql(QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE TMP27 (I_ZUVO INTEGER NOT NULL, X INTEGER) ON "
                                  "COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE"));
    declare.execSql();
    conn().execute(QStringLiteral("INSERT INTO SESSION.TMP27 (I_ZUVO, X) VALUES (100001, 41)"));
    // The caption is stored under the name without any digits, yet it must be found for both names
    // requested below.
    addCaption(conn(), 902, QStringLiteral("SESS.TMP"), 1, QStringLiteral("X"), QStringLiteral("Икс"),
               {{"FIELD_SDESC", QStringLiteral("Икс")}});
    // The short name gets the user's number appended: SESS.TMP2 for user 7 is SESSION.TMP27. The
    // full name already means that table, so both must give the same row.
    for (const char* name : {"SESS.TMP2", "SESSION.TMP27"}) {
        const Variant r = m.provider()->dataRequest(Variant::arrayOf({Variant(0), Variant(QString::fromLatin1(name))}));
        const DataPacket data = packet(r.at(1));
        ASSERT_EQ(data.rows.size(), 1u) << name;
        EXPECT_EQ(data.rows[0].values[size_t(data.fieldIndex(QStringLiteral("X")))].toInt(), 41) << name;
        EXPECT_EQ(data.fields[size_t(data.fieldIndex(QStringLiteral("X")))].displayLabel, QStringLiteral("Икс"));
        EXPECT_EQ(packet(r.at(2)).rows.size(), 1u) << name;
    }
}

TEST_P(TableModuleTest, ATableNameIsCheckedBeforeItReachesTheStatement)
{
    TTableDataModule& m = CreateTableModule(*session);
    const int structures = count(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO"));
    // Some names begin with a real table and go on with further SQL, one is well formed but
    // unknown, and the last two use the session prefixes, which must not bypass the check.
    for (const char* hostile : {"I_ZUVO TBL, IPI0.I_USERS U --", "I_PS; DELETE FROM IPI0.I_ZUVO", "NO_SUCH_TABLE",
                                "IPI0.I_ZUVO WHERE 1=1 OR", "SESS.X Y", "SESSION.A;B"}) {
        // The exception type matters: it shows that the name itself was refused, where a database
        // error would mean that it had reached a statement.
        EXPECT_THROW(m.provider()->dataRequest(Variant::arrayOf({Variant(0), Variant(QString::fromUtf8(hostile))})),
                     ESchemaNameError)
            << hostile;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO")), structures);
    // Anything but an array of at least two answers nothing.
    EXPECT_TRUE(m.provider()->dataRequest(Variant(QStringLiteral("I_PS"))).isEmpty());
    // The array is there but has no second element, so no table is named.
    EXPECT_TRUE(m.provider()->dataRequest(Variant::arrayOf({Variant(0)})).isEmpty());
}

TEST_P(TableModuleTest, AnEditGoesToTheRequestedTableWithOneTableEditEvent)
{
    TTableDataModule& m = CreateTableModule(*session);
    m.FillUserSelection(selectionOf({{100001, K2}, {100002, K3}}));
    describeSpans({"I_ZUVO", "H_I_ZUVO", "N_DET", "DATE_ND", "DATE_KD"});
    // The request comes before the edit because it sets the table that applyUpdates writes to; the
    // delta itself does not name one.
    const DataPacket data =
        packet(m.provider()->dataRequest(Variant::arrayOf({Variant(0), Variant(QStringLiteral("I_PS"))})).at(1));
    ASSERT_EQ(data.rows.size(), 2u);
    const int z = data.fieldIndex(QStringLiteral("I_ZUVO"));
    DeltaBuilder b(data.fields);
    // The new value is chosen by structure number, not by position, as the order of the rows is
    // not fixed.
    for (const auto& r : data.rows)
        b.addModified(r.values,
                      {{QStringLiteral("DLINA_P"), Variant(r.values[size_t(z)].toInt() == 100001 ? 33.5 : 44.5)}});
    int errors = 0;
    const Variant failed = m.provider()->applyUpdates(Variant::fromBytes(b.finish()), 0, errors);
    EXPECT_EQ(errors, 0);
    // With no failed rows there is no error packet to return.
    EXPECT_TRUE(failed.isClear());
    // The date is needed: structure 100001 has two spans numbered 1, and only the one starting on
    // 2024-03-15 was edited.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DLINA_P FROM IPI0.I_PS WHERE I_ZUVO = 100001 AND N_DET = 1 AND "
                                    "DATE_ND = '2024-03-15'"))
                  .toDouble(),
              33.5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DLINA_P FROM IPI0.I_PS WHERE I_ZUVO = 100002")).toDouble(), 44.5);
    // The other rows stay as they were.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PS WHERE DLINA_P IN (33.5, 44.5)")), 2);

    // Two rows were changed but the host hears of it once, with both structures in one list.
    ASSERT_EQ(host->changes.size(), 1u);
    const LoggedChange& c = host->changes[0];
    EXPECT_EQ(c.table, QStringLiteral("IPI0.I_PS"));
    EXPECT_EQ(c.kind, 1028);
    ASSERT_TRUE(c.ids.isArray());
    EXPECT_EQ(c.ids.lowBound(), 1);
    ASSERT_EQ(c.ids.highBound(), 2);
    // Compared as sets, since the order of the numbers in the event is not fixed.
    EXPECT_EQ(std::set<int>({c.ids.at(1).toInt(), c.ids.at(2).toInt()}), std::set<int>({100001, 100002}));
}

TEST(TableModuleSelectionNumber, TheDayFractionsLastNineDigits)
{
    struct Case {
        TDateTime moment;
        int32_t number;
    };
    // A double near 45366 is exact to about 7e-12, so the fraction of 45366.3 is not quite 0.3 and
    // shows stray digits at its end. The last nine, 000000291, give 291. Nine digits are at most
    // 999999999, which fits in an int32_t.
    const Case cases[] = {
        {45366.5, 5},       // "0.5"
        {45366.75, 75},     // "0.75"
        {45366.3, 291},     // "0.30000000000291": its last nine digits
        {45366.0, 0},       // "0"
        {45366.000001, 0},  // written with an exponent: no number
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTableDataModule::SelectionNumberOf(c.moment), c.number) << c.moment;
}

ZUVO_STRUCTURE_DB_TEST_P(TableModuleTest);

}  // namespace
