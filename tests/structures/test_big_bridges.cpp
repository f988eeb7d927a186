// The division of big bridges into parts: the automatic division by length (cases
// worked by hand from the rules), the texts of the part list, and on both engines the
// list of big bridges, the parts of one bridge, the division written and read back,
// an element put into a part by hand, and a failure that leaves nothing behind.
#include "structure_db.h"
#include "structures/assessment.h"
#include "structures/big_bridges.h"

#include "core/data/data_packet.h"
#include "platform/datetime.h"

#include <QDir>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <map>

namespace {

using fixtures::addRow;
using fixtures::addVersionRow;
using fixtures::Values;
using fixtures::operator+;

// These three builders leave the part unset, so DivideBridge has to work it out from kind, number
// and length alone. A pier has no length to give.
BridgeElement span(int n, double length)
{
    return {.kind = kBridgeSpan, .number = n, .length = length};
}
BridgeElement pier(int n)
{
    return {.kind = kBridgePier, .number = n};
}
BridgeElement approach(int n, double length)
{
    return {.kind = kBridgeApproach, .number = n, .length = length};
}

// One worked division. The parts stand in the same order as the elements, whatever order the
// bridge itself has, and 0 marks an element that gets no part.
struct DivisionCase {
    const char* what;
    std::vector<BridgeElement> elements;
    std::vector<int> parts;
};

TEST(BigBridgeDivision, PartsFollowTheLengthLimits)
{
    // The limits at work: a part holding 100 m or more takes no further span, and a span that
    // would bring a part to 200 m or more opens the next one. With spans 1 to 3 of 90, 120 and 40
    // m, span 2 would make 210 m and opens part 2; that part then holds 120 m, so span 3 opens
    // part 3. A pier follows the span of its own number, while pier 0 and approach 1 belong to the
    // start of the bridge.
    const DivisionCase cases[] = {
        {"four spans of 40 m: the fourth opens part 2 as part 1 holds 120 m",
         {span(1, 40), span(2, 40), span(3, 40), span(4, 40)},
         {1, 1, 1, 2}},
        {"approach 1 of 30 m, spans of 90 m: span 2 opens part 2",
         {approach(1, 30), pier(0), span(1, 90), span(2, 90), pier(1), pier(2)},
         {1, 1, 1, 2, 1, 2}},
        {"a span of 210 m after approach 1 and pier 0 opens part 2",
         {approach(1, 10), pier(0), span(1, 210), pier(1)},
         {1, 1, 2, 2}},
        {"a span of 210 m alone stays in part 1: no part is left empty", {span(1, 210), span(2, 20)}, {1, 2}},
        {"exactly 100 m is full", {span(1, 60), span(2, 40), span(3, 5)}, {1, 1, 2}},
        {"reaching exactly 200 m opens a part", {span(1, 99.5), span(2, 100.5)}, {1, 2}},
        {"just under 200 m joins", {span(1, 99.5), span(2, 100.49)}, {1, 1}},
        {"spans go by number, whatever the order given", {span(3, 40), span(1, 90), span(2, 120)}, {3, 1, 2}},
        {"approach 2 closes the last part; a pier without its span and approach 3 get none",
         {span(1, 150), span(2, 150), approach(2, 40), pier(2), pier(5), approach(3, 1)},
         {1, 2, 2, 2, 0, 0}},
        {"without spans, the approaches and pier 0 form part 1",
         {approach(2, 20), pier(0), approach(1, 20)},
         {1, 1, 1}},
        {"nothing to divide", {}, {}},
    };
    for (const DivisionCase& c : cases)
        EXPECT_EQ(DivideBridge(c.elements), c.parts) << c.what;
}

// The text is part, number and kind, each padded to three digits, followed by the length with no
// padding. Part 1, number 1, kind 20 and 12.5 m give 001 001 020 12.5.
TEST(BigBridgeDivision, PartListTexts)
{
    struct Case {
        Variant part;
        int number, kind;
        Variant length;
        const char* text;
    };
    // The odd inputs: a null part is written 000, a null length or one that is not a number
    // becomes 0, and a part of more than three digits keeps its first three, so 1234 gives 123.
    const Case cases[] = {
        {Variant(1), 1, 20, Variant(12.5), "00100102012.5"},
        {Variant(1), 0, 30, Variant(QStringLiteral("устой")), "0010000300"},
        {Variant::null(), 3, 20, Variant(40.0), "00000302040"},
        {Variant(12), 105, 70, Variant::null(), "0121050700"},
        {Variant(1234), 7, 20, Variant(0.25), "1230070200.25"},
        {Variant(2), 10, 20, Variant(33.33), "00201002033.33"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BridgePartText(c.part, c.number, c.kind, c.length), QString::fromUtf8(c.text)) << c.text;
}

// One element without a part is enough to make the bridge undivided, and a bridge with no elements
// counts as undivided too, not as trivially complete.
TEST(BigBridgeDivision, ABridgeIsDividedWhenEveryElementHasAPart)
{
    auto parted = [](BridgeElement e, int part) {
        e.part = part;
        return e;
    };
    EXPECT_TRUE(BridgeIsDivided({parted(span(1, 10), 1), parted(pier(0), 2)}));
    EXPECT_FALSE(BridgeIsDivided({parted(span(1, 10), 1), pier(0)}));
    EXPECT_FALSE(BridgeIsDivided({}));
}

// ---- on both engines ----------------------------------------------------------------

QByteArray keyOf(int id, int version = 0)
{
    // Builds a 13-byte version key that differs by structure and version: the id fills the first
    // two bytes, high byte first, the version the third, and the rest is constant. Id 1 gives 00
    // 01 00 and then ten bytes of 3C. Ids must fit in 16 bits to stay distinct.
    QByteArray k(13, '\x3C');
    k[0] = char(id >> 8);
    k[1] = char(id);
    k[2] = char(version);
    return k;
}

// A validity period that covers the working date of context(). Rows given earlier end dates in the
// tests stand for past data that must not count as current.
const Values kLive = {{"DATE_ND", "2010-01-01"}, {"DATE_KD", "9999-12-31"}};

// Builds small bridges row by row, so that each test knows every element, length and existing
// division row it starts from. The helpers write the tables directly and not through the module,
// which keeps the starting state independent of the code being tested.
class BigBridgesDb : public StructureDbTest {
protected:
    void SetUp() override
    {
        StructureDbTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // here before the connection is used.
        if (IsSkipped())
            return;
        // Names for the pier types 1 and 2 that spans() and the editor test store in C_TIP_OP; the
        // editor test expects them back as N_KONST.
        fixtures::addDictionaryObject(conn(), 900001, 1445, 1, QStringLiteral("устой"));
        fixtures::addDictionaryObject(conn(), 900002, 1445, 2, QStringLiteral("промежуточная"));
    }
    // The working date is fixed at 2024-05-01 so that the results do not depend on the day of the
    // run. The queries in parts() and the expected DATE_ND of new division rows use the same date
    // and must change with it.
    DocumentContext context(int user = 7)
    {
        DocumentContext c;
        c.database = &conn();
        c.userId = user;
        c.currentDate = EncodeDate(2024, 5, 1);
        return c;
    }
    // A bridge whose general data give it `length` metres (from 2010 on).
    void bridge(int id, double length, const Values& gdp = kLive)
    {
        // The version itself is current whatever period the length row gets, so a test can make
        // just the general data past, as it does for bridge 4 of the list.
        fixtures::addStructure(
            conn(), id,
            {{keyOf(id), "2000-01-01", "9999-12-31", {{"C_ZUVO", 10}, {"N_ZUVO", QString::number(id)}, {"KM", id}}}});
        addVersionRow(conn(), "IPI0.I_GDP", id, keyOf(id), Values{{"DLINA_P", length}} + gdp);
    }
    void spans(int id, const std::vector<double>& lengths)
    {
        // Spans are numbered from 1 in the order given, and there is one more pier than there are
        // spans: two spans get piers 0, 1 and 2. A complete division of that bridge therefore
        // needs five rows before any approaches.
        int n = 0;
        for (double l : lengths)
            addVersionRow(conn(), "IPI0.I_PS", id, keyOf(id), Values{{"N_DET", ++n}, {"DLINA_P", l}} + kLive);
        // Piers 0 to n: abutments at the ends.
        for (int p = 0; p <= n; ++p)
            addVersionRow(conn(), "IPI0.I_OP", id, keyOf(id),
                          Values{{"N_DET", p}, {"C_TIP_OP", p == 0 || p == n ? 1 : 2}} + kLive);
    }
    void approach(int id, int n, double length)
    {
        addVersionRow(conn(), "IPI0.I_PODXOD", id, keyOf(id), Values{{"N_DET", n}, {"L_PODXOD", length}} + kLive);
    }
    // Stores a division row as if it had been made earlier. `n` is the row's own number in the
    // bridge, while `number` is that of the element. The length is 0 on purpose: it tells these
    // rows from the ones the module writes with a real length.
    void division(int id, int n, int kind, int number, int part, const Values& dates = kLive)
    {
        addVersionRow(conn(), "IPI0.I_BL", id, keyOf(id),
                      Values{{"N", n}, {"N_CH", part}, {"C_DET", kind}, {"N_DET", number}, {"DLINA", 0.0}} + dates);
    }
    static Variant selectionOf(const std::vector<int>& ids)
    {
        // The module takes a selection as a two-dimensional array with both bounds from 1: the id
        // in column 1 and the version key as bytes in column 2.
        Variant v = Variant::createArray(varVariant, {{1, int(ids.size())}, {1, 2}});
        for (int i = 0; i < int(ids.size()); ++i) {
            v.set(i + 1, 1, Variant(ids[size_t(i)]));
            v.set(i + 1, 2, Variant::fromBytes(keyOf(ids[size_t(i)])));
        }
        return v;
    }
    // The current division of a bridge as (kind, number) -> part.
    std::map<std::pair<int, int>, int> parts(int id)
    {
        Query q(conn());
        q.setSql(QStringLiteral("SELECT C_DET, N_DET, N_CH FROM IPI0.I_BL WHERE I_ZUVO = :I AND H_I_ZUVO = :H "
                                "AND DATE_ND <= '2024-05-01' AND DATE_KD > '2024-05-01'"));
        // The start date is inclusive and the end date exclusive, so a row ending on the working
        // date is already past. Being a map, the result holds one part per element; tests that
        // care about the number of rows count them by SQL.
        q.paramByName(QStringLiteral("I")).setValue(id);
        q.paramByName(QStringLiteral("H")).setValue(Variant::fromBytes(keyOf(id)));
        q.open();
        std::map<std::pair<int, int>, int> out;
        for (; !q.eof(); q.next())
            out[{q.field(0).asInteger(), q.field(1).asInteger()}] = q.field(2).asInteger();
        return out;
    }
    static std::vector<int> ids(const Variant& packet)
    {
        // Takes the first column of each row in packet order, so comparing the result checks the
        // order of the bridges as well as their choice.
        std::vector<int> out;
        for (const auto& r : DataPacket::decode(packet.toBytes()).rows)
            out.push_back(r.values[0].toInt());
        return out;
    }
    // The engine itself refuses to store a division row of part `part` (a trigger made
    // beside the schema, in the engine's own language).
    void refusePart(int part)
    {
        // The refusal has to come from the engine in the middle of the module's writing, so that
        // the rollback is exercised. The trigger is made over a separate raw connection, because
        // its syntax differs between the engines. In SQLite the schema is a file of its own, hence
        // the table name without a schema.
        if (db->engine() == DbEngine::SQLite) {
            sqlite3* raw = nullptr;
            const QByteArray file = QDir(db->params().dataDir).filePath(QStringLiteral("IPI0.sqlite")).toUtf8();
            ASSERT_EQ(sqlite3_open(file.constData(), &raw), SQLITE_OK);
            const QByteArray sql = QStringLiteral("CREATE TRIGGER REFUSE_PART BEFORE INSERT ON I_BL WHEN NEW.N_CH = %1 "
                                                  "BEGIN SELECT RAISE(ABORT, 'часть занята'); END")
                                       .arg(part)
                                       .toUtf8();
            EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
            sqlite3_close(raw);
        } else {
            PGconn* raw = PQconnectdb(db->params().conninfo.toUtf8().constData());
            ASSERT_EQ(PQstatus(raw), CONNECTION_OK);
            // PostgreSQL triggers need a function, so two statements are sent in one PQexec. It
            // stops at the first error and returns the last result, so checking that one result
            // covers both statements.
            const QByteArray sql =
                QStringLiteral("CREATE FUNCTION ipi0.refuse_part() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "IF NEW.n_ch = %1 THEN RAISE EXCEPTION 'часть занята'; END IF; RETURN NEW; END $$; "
                               "CREATE TRIGGER refuse_part BEFORE INSERT ON ipi0.i_bl FOR EACH ROW "
                               "EXECUTE FUNCTION ipi0.refuse_part()")
                    .arg(part)
                    .toUtf8();
            PGresult* r = PQexec(raw, sql.constData());
            EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(raw);
            PQclear(r);
            PQfinish(raw);
        }
    }
};

TEST_P(BigBridgesDb, ListsTheSelectedBridgesOverOneHundredMetres)
{
    // Bridges 1 and 2 lie on either side of the limit: exactly 100 m is not a big bridge, 100.01 m
    // is.
    bridge(1, 100.0);
    bridge(2, 100.01);
    bridge(3, 250.0);
    bridge(4, 300.0, {{"DATE_ND", "2010-01-01"}, {"DATE_KD", "2020-01-01"}});  // its data are past
    bridge(5, 400.0);                                                          // not selected
    TBigBridgeDataModule module(context());
    const Variant packet = module.GetBigBridgeData(selectionOf({1, 2, 3, 4}));
    EXPECT_EQ(ids(packet), (std::vector<int>{2, 3}));
    const DataPacket p = DataPacket::decode(packet.toBytes());
    QStringList names;
    for (const auto& f : p.fields)
        names << f.name;
    // The field order matters as well as the names: the checks below read the length at position 7
    // and the version key at position 8.
    EXPECT_EQ(names, (QStringList{"I_ZUVO", "N_ZUVO", "N_ZUVO_1", "KM", "PKT", "M", "PUT", "DLINA_P", "H_I_ZUVO"}));
    EXPECT_EQ(p.rows[0].values[8].toBytes(), keyOf(2));
    EXPECT_DOUBLE_EQ(p.rows[1].values[7].toDouble(), 250.0);
    // The call's selection is gone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_USER_EXT"), 0);
    // A selection of nothing current is refused.
    Variant none = Variant::createArray(varVariant, {{1, 1}, {1, 2}});
    // No structure 99 exists and its key is left unset, so nothing in this selection can match a
    // current version.
    none.set(1, 1, Variant(99));
    EXPECT_THROW(module.GetBigBridgeData(none), Exception);
}

TEST_P(BigBridgesDb, ThePartsOfOneBridgeForTheEditor)
{
    bridge(1, 150);
    addVersionRow(conn(), "IPI0.I_PS", 1, keyOf(1), Values{{"N_DET", 1}, {"DLINA_P", 12.5}} + kLive);
    addVersionRow(conn(), "IPI0.I_PS", 1, keyOf(1),
                  {{"N_DET", 2}, {"DLINA_P", 99.0}, {"DATE_ND", "2000-01-01"}, {"DATE_KD", "2010-01-01"}});  // past
    addVersionRow(conn(), "IPI0.I_OP", 1, keyOf(1), Values{{"N_DET", 0}, {"C_TIP_OP", 1}} + kLive);
    addVersionRow(conn(), "IPI0.I_OP", 1, keyOf(1), Values{{"N_DET", 1}, {"C_TIP_OP", 2}} + kLive);
    approach(1, 1, 30);
    division(1, 1, kBridgeSpan, 1, 1);
    division(1, 2, kBridgePier, 0, 1);
    division(1, 3, kBridgePier, 1, 4, {{"DATE_ND", "2000-01-01"}, {"DATE_KD", "2020-01-01"}});  // past
    TBigBridgeDataModule module(context());
    // The result is an array from 1: spans, approaches, piers and then the list of texts. In the
    // three packets column 2 is the element's part, null when no current division row names the
    // element.
    const Variant result = module.GetBridgeParts(1, Variant::fromBytes(keyOf(1)));
    ASSERT_EQ(result.lowBound(), 1);
    ASSERT_EQ(result.highBound(), 4);
    const DataPacket ps = DataPacket::decode(result.at(1).toBytes());
    ASSERT_EQ(ps.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(ps.rows[0].values[1].toDouble(), 12.5);
    EXPECT_EQ(ps.rows[0].values[2].toInt(), 1);
    const DataPacket podxod = DataPacket::decode(result.at(2).toBytes());
    ASSERT_EQ(podxod.rows.size(), 1u);
    // The approach was given no division row at all. Pier 1 below has one, but it ended in 2020,
    // and the part must come out null just the same.
    EXPECT_TRUE(podxod.rows[0].values[2].isNull());
    const DataPacket op = DataPacket::decode(result.at(3).toBytes());
    ASSERT_EQ(op.rows.size(), 2u);
    EXPECT_EQ(op.fields[1].name, "N_KONST");
    EXPECT_EQ(op.rows[0].values[1].toString(), "устой");
    EXPECT_EQ(op.rows[1].values[1].toString(), "промежуточная");
    EXPECT_TRUE(op.rows[1].values[2].isNull());
    // Unlike the outer array, the list starts at 0. It is in text order, so the elements without a
    // part, which begin with 000, come first: pier 1, then approach 1, then the two elements of
    // part 1.
    const Variant list = result.at(4);
    ASSERT_EQ(list.lowBound(), 0);
    QStringList texts;
    for (int i = list.lowBound(); i <= list.highBound(); ++i)
        texts << list.at(i).toString();
    EXPECT_EQ(texts, (QStringList{"0000010300", "00000107030", "0010000300", "00100102012.5"}));

    // A bridge without elements: empty packets and an empty list.
    bridge(2, 150);
    const Variant empty = module.GetBridgeParts(2, Variant::fromBytes(keyOf(2)));
    EXPECT_TRUE(DataPacket::decode(empty.at(1).toBytes()).rows.empty());
    // An upper bound of -1 with a lower bound of 0 is an empty list, so the loop used above would
    // simply not run.
    EXPECT_EQ(empty.at(4).highBound(), -1);
}

TEST_P(BigBridgesDb, AutoSplitDividesTheBridgesNotYetDivided)
{
    // 1: approach 1 of 30 m, spans 90, 90 and approach 2: two parts.
    bridge(1, 230);
    // Approach 1 and span 1 make 120 m, which fills part 1, so span 2 opens part 2 and takes pier
    // 2 and approach 2 with it.
    spans(1, {90, 90});
    approach(1, 1, 30);
    approach(1, 2, 20);
    // A past row of bridge 1 holds number 1: the new rows are numbered above it.
    division(1, 1, kBridgeSpan, 1, 9, {{"DATE_ND", "2000-01-01"}, {"DATE_KD", "2005-01-01"}});
    // 2: divided by hand: left as it is.
    bridge(2, 200);
    spans(2, {100, 100});
    // All five elements need a row here, or the bridge would count as undivided. Everything is in
    // part 1, while the automatic rule would put span 2 in part 2 because span 1 already fills the
    // first with 100 m; an unwanted new division would therefore show.
    division(2, 1, kBridgeSpan, 1, 1);
    division(2, 2, kBridgeSpan, 2, 1);
    for (int p = 0; p <= 2; ++p)
        division(2, 3 + p, kBridgePier, p, 1);
    // 3: one element without a part: divided anew from scratch.
    bridge(3, 160);
    spans(3, {40, 40, 40, 40});
    // Part 5 is a value the rule cannot give to span 1, so finding 1 there afterwards shows that
    // the old row was replaced and not kept beside the new ones.
    division(3, 1, kBridgeSpan, 1, 5);
    // 4: short: not a big bridge.
    bridge(4, 100);
    spans(4, {50, 50});

    TBigBridgeDataModule module(context());
    const Variant packet = module.AutoSplit(selectionOf({1, 2, 3, 4}));
    // Bridge 2 is listed although its division was not touched: the packet holds the selected big
    // bridges, not just those divided by this call.
    EXPECT_EQ(ids(packet), (std::vector<int>{1, 2, 3}));
    using P = std::map<std::pair<int, int>, int>;
    // The keys are kind and number, with 20 for spans, 30 for piers and 70 for approaches.
    EXPECT_EQ(parts(1),
              (P{{{70, 1}, 1}, {{30, 0}, 1}, {{20, 1}, 1}, {{30, 1}, 1}, {{20, 2}, 2}, {{30, 2}, 2}, {{70, 2}, 2}}));
    EXPECT_EQ(parts(2), (P{{{20, 1}, 1}, {{20, 2}, 1}, {{30, 0}, 1}, {{30, 1}, 1}, {{30, 2}, 1}}));
    EXPECT_EQ(parts(3), (P{{{30, 0}, 1},
                           {{20, 1}, 1},
                           {{30, 1}, 1},
                           {{20, 2}, 1},
                           {{30, 2}, 1},
                           {{20, 3}, 1},
                           {{30, 3}, 1},
                           {{20, 4}, 2},
                           {{30, 4}, 2}}));
    EXPECT_TRUE(parts(4).empty());
    // The past row keeps number 1, so the lowest number among the current rows must be 2.
    EXPECT_EQ(count("SELECT MIN(N) FROM IPI0.I_BL WHERE I_ZUVO = 1 AND DATE_KD > '2024-05-01'"), 2);
    // The rows carry their element's length and dates.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_BL WHERE I_ZUVO = 1 AND C_DET = 70 AND N_DET = 1 AND DLINA = 30 "
                    "AND DATE_ND = '2010-01-01' AND DATE_KD = '9999-12-31'"),
              1);
    // The module reads back what it wrote.
    int divided = 0;
    // Seven elements in all: two spans, three piers and two approaches. An element left without a
    // part would lower the count.
    for (const BridgeElement& e : module.Elements(1, Variant::fromBytes(keyOf(1))))
        divided += e.part >= 1;
    EXPECT_EQ(divided, 7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_USER_EXT"), 0);

    // The assessment sees the new parts: a defect of span 2 counts in part 2.
    fixtures::addDefect(
        conn(), 1, keyOf(1), 1,
        {{"KAT", 3}, {"KAT_1991", 3}, {"C_ELEM", 101010000000000.0}, {"N_EL", 2}, {"D_OBNAR", "2015-01-01"}});
    TAssessmentModule assessment(*session, true);
    // The defect was found in 2015 and is open at the date assessed. Position 12 of each part's
    // scores shows where it was counted: 0 in part 1 and 1 in part 2.
    const Variant scored = assessment.AssessParts(1, Variant::fromBytes(keyOf(1)), EncodeDate(2024, 5, 1), 2003);
    ASSERT_EQ(scored.highBound(), 2);
    EXPECT_EQ(scored.at(1).at(12).toInt(), 0);
    EXPECT_EQ(scored.at(2).at(12).toInt(), 1);
}

TEST_P(BigBridgesDb, AnElementPutIntoAPartByHand)
{
    bridge(1, 150);
    spans(1, {75, 75});
    division(1, 4, kBridgeSpan, 1, 1);
    division(1, 7, kBridgeSpan, 9, 6, {{"DATE_ND", "2000-01-01"}, {"DATE_KD", "2005-01-01"}});  // past, N 7
    TBigBridgeDataModule module(context());
    const Variant key = Variant::fromBytes(keyOf(1));
    // Span 1 has a current row, so that row is changed in place. The 55.5 passed in is not stored,
    // and the DLINA = 0 check below confirms that the length from division() survives.
    module.SetSplitData(1, key, kBridgeSpan, 1, 2, 55.5);  // changes the part, keeps the length
    // The largest number is 7, held by a past row, so the new row gets 8. Numbering must look at
    // past rows too, or it could reuse one of their numbers. The new row is valid from the working
    // date on.
    module.SetSplitData(1, key, kBridgeSpan, 2, 3, 75);    // a new row, numbered above the largest
    EXPECT_EQ(parts(1), (std::map<std::pair<int, int>, int>{{{20, 1}, 2}, {{20, 2}, 3}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_BL WHERE I_ZUVO = 1 AND N_DET = 1 AND DLINA = 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_BL WHERE I_ZUVO = 1 AND N = 8 AND DLINA = 75 AND C_DET = 20 "
                    "AND DATE_ND = '2024-05-01' AND DATE_KD = '9999-12-31'"),
              1);
    // The past row of span 9 is not current: a new one is added beside it.
    module.SetSplitData(1, key, kBridgeSpan, 9, 1, 0);
    // Two rows for span 9: the past one still in part 6, and the new one in part 1 with number 9,
    // the next after the 8 given to span 2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_BL WHERE I_ZUVO = 1 AND N_DET = 9"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_BL WHERE I_ZUVO = 1 AND N_DET = 9 AND N_CH = 6"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_BL WHERE I_ZUVO = 1 AND N_DET = 9 AND N_CH = 1 AND N = 9"), 1);
}

TEST_P(BigBridgesDb, AFailedDivisionLeavesTheOldOne)
{
    // Span 1 fills part 1 with 150 m, so span 2 must open part 2, which is the part the trigger
    // refuses. The division thus fails after it has begun and not before.
    bridge(1, 300);
    spans(1, {150, 150});
    division(1, 1, kBridgeSpan, 1, 1);  // pier and span 2 without a part
    refusePart(2);
    TBigBridgeDataModule module(context());
    EXPECT_THROW(module.AutoSplit(selectionOf({1})), Exception);
    // The single old row is back as it was, so removing it and writing the new rows must succeed
    // or fail as one.
    EXPECT_EQ(parts(1), (std::map<std::pair<int, int>, int>{{{20, 1}, 1}}));
    // Inside an outer transaction the failure undoes only the division's own work.
    {
        Transaction outer(conn());
        // This change succeeds and must survive the two failures that follow it in the same
        // transaction.
        module.SetSplitData(1, Variant::fromBytes(keyOf(1)), kBridgePier, 0, 1, 0);
        // PostgreSQL refuses further work in a transaction after an error until it is rolled back
        // to a savepoint. The next call and the final commit can work only if each failing call
        // undoes its own part and leaves the outer transaction usable.
        EXPECT_THROW(module.SetSplitData(1, Variant::fromBytes(keyOf(1)), kBridgeSpan, 2, 2, 150), Exception);
        EXPECT_THROW(module.AutoSplit(selectionOf({1})), Exception);
        outer.commit();
    }
    EXPECT_EQ(parts(1), (std::map<std::pair<int, int>, int>{{{20, 1}, 1}, {{30, 0}, 1}}));
}

ZUVO_STRUCTURE_DB_TEST_P(BigBridgesDb);

}  // namespace
