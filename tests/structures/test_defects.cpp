// The defects module: what its providers read, how posted changes are written (the
// statements bound to a delta record, unchanged columns assigned to themselves, a delta
// applied whole or not at all, the session's own user), the photos of one defect, the
// economic factors a user starts with, the 1991 variant and the demo rows.
#include "core/data/client_dataset.h"
#include "core/data/delta.h"
#include "core/data/provider.h"
#include "core/schema/demo_data.h"
#include "core/schema/demo_defects.h"
#include "platform/db/query.h"
#include "structure_db.h"
#include "structures/defects.h"

#include <map>
#include <set>

namespace {

using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

// Both keys are 13 bytes long (26 hex digits) and differ in every byte, so a query that takes the
// wrong version of the structure cannot match by accident.
const QByteArray K1 = QByteArray::fromHex("0A0A0A0A0A0A0A0A0A0A0A0A0A");
const QByteArray KOld = QByteArray::fromHex("0B0B0B0B0B0B0B0B0B0B0B0B0B");
constexpr int kZuvo = 100001;

// Packs named values as a provider takes its parameters: an array whose items are two-element
// arrays of name and value, in the order given.
Variant params(const Values& values)
{
    std::vector<Variant> items;
    for (const auto& [name, value] : values)
        items.push_back(Variant::arrayOf({Variant(name), value}));
    return Variant::arrayOf(items);
}

// Fixture for the defects module: SetUp seeds one structure, its dictionaries and one defect, then
// builds the module on the session. The tests go through the registered providers and check the
// tables with SQL, so the expected numbers below follow from the rows seeded here. Where a
// category of the two guides is seeded for a defect or quality, KAT and KAT_1991 differ, which
// shows the column that was used.
class DefectsTest : public StructureDbTest {
protected:
    void SetUp() override
    {
        // The base set-up may skip the test, for which the next lines check: a skip inside it
        // leaves that function alone, and without the return the seeding would go on without a
        // usable connection.
        StructureDbTest::SetUp();
        if (IsSkipped())
            return;
        // A structure whose current version is K1 (since 15.03.2024, the current date).
        fixtures::addStructure(conn(), kZuvo,
                               {{KOld, "2000-01-01", "2024-03-15", {{"C_ZUVO", 10}, {"N_ZUVO", "12"}}},
                                {K1, "2024-03-15", "9999-12-31", {{"C_ZUVO", 10}, {"N_ZUVO", "12"}, {"KM", 105}}}});
        // An open period that covers the current date. It is added to the dictionary rows with
        // operator+, so a row that must be out of date spells out its own dates instead.
        const Values live{{"DATE_ND", "1900-01-01"}, {"DATE_KD", "9999-12-31"}};
        addRow(conn(), "IPI0.S_DEF", Values{{"C_DEF", 205}, {"N_DEF", "трещины в бетоне"}} + live);
        addRow(conn(), "IPI0.S_DEF", Values{{"C_DEF", 3700}, {"N_DEF", "коррозия металла"}} + live);
        // Closed in 2000, while its element link (ELDEF row 3) stays open. A list that checked the
        // dates of the link alone would show it.
        addRow(
            conn(), "IPI0.S_DEF",
            Values{{"C_DEF", 999}, {"N_DEF", "снятый дефект"}, {"DATE_ND", "1900-01-01"}, {"DATE_KD", "2000-01-01"}});
        // Element codes are passed as doubles: 101010000000000 does not fit 32 bits, but is far
        // below 2^53 (about 9.0e15), so a double holds it exactly and comparison for equality
        // works.
        addRow(conn(), "IPI0.ELDEF", Values{{"N", 1}, {"C_ELEM", 101010000000000.0}, {"C_DEF", 205}} + live);
        addRow(conn(), "IPI0.ELDEF", Values{{"N", 2}, {"C_ELEM", 101020000000000.0}, {"C_DEF", 3700}} + live);
        addRow(conn(), "IPI0.ELDEF", Values{{"N", 3}, {"C_ELEM", 101020000000000.0}, {"C_DEF", 999}} + live);
        // The unit is stored with trailing blanks on purpose: the degree descriptions expected
        // below have a single blank after it or a comma right behind it, so it must be trimmed
        // before it is put into the text.
        addRow(conn(), "IPI0.S_RAZ", Values{{"C_RAZ", 9001}, {"N_RAZ", "мм  "}} + live);
        // Category 2 by KAT and 3 by KAT_1991: the same row has to read as "2 категория" through
        // the default module and "3 категория" through the 1991 one.
        addRow(conn(), "IPI0.S_QUAL",
               Values{{"C_QUAL", 10},
                      {"N_QUAL", "единичные трещины"},
                      {"KAT", 2},
                      {"KAT_1991", 3},
                      {"B_OTS", 1},
                      {"D_OTS", 2},
                      {"G_OTS", 1},
                      {"R_OTS", 1},
                      {"C_DEF", 205}} +
                   live);
        // Adds one measured degree of defect 205 in unit 9001. A Null bound means the range is
        // open on that side.
        const auto step = [&](int code, const char* name, Variant lo, Variant hi, int kat, int kat1991) {
            addRow(conn(), "IPI0.S_STEPR",
                   Values{{"C_STEPR", code},
                          {"N_STEPR", QString::fromUtf8(name)},
                          {"C_RAZ", 9001},
                          {"MIN", lo},
                          {"MAX", hi},
                          {"KAT", kat},
                          {"KAT_1991", kat1991},
                          {"B_OTS", 1},
                          {"D_OTS", 1},
                          {"G_OTS", 1},
                          {"R_OTS", 1},
                          {"C_DEF", 205}} +
                       live);
        };
        // The three degrees cover the three forms of range: both bounds, lower only, upper only.
        // They share one name, so a list per name must fold them into a single row.
        step(10, "трещина", 0.3, 1.25, 2, 1);
        step(20, "трещина", 0.5, Variant::null(), 3, 2);
        step(30, "трещина", Variant::null(), 0.3, 1, 1);
        addRow(conn(), "IPI0.S_RWORK",
               Values{{"C_RWORK", 310}, {"N_RWORK", "инъектирование трещин"}, {"TRUD", 2.75}, {"C_RAZ", 9001}} + live);
        addRow(conn(), "IPI0.S_RWORK",
               Values{{"C_RWORK", 320}, {"N_RWORK", "восстановление гидроизоляции"}, {"C_RAZ", 9001}} + live);
        // User 0 stands for everybody, so work 310 is suggested to users 7 and 99 alike, while 320
        // in the next row belongs to user 99.
        addRow(conn(), "IPI0.WORKDEF", Values{{"C_DEF", 205}, {"C_RWORK", 310}, {"USER_ID", 0}});
        addRow(conn(), "IPI0.WORKDEF", Values{{"C_DEF", 205}, {"C_RWORK", 320}, {"USER_ID", 99}});
        // Gives unit code 20 its name; a volume posted with C_UNIT 20 is read back with this text
        // in N_UNIT.
        fixtures::addDictionaryObject(conn(), 1, 1453, 20, QStringLiteral("куб. м"), QStringLiteral("1900-01-01"),
                                      QStringLiteral("9999-12-31"));
        // A defect of the current version, found before the current date.
        defect(1, 2, 1, "2020-05-01");
        // Built last, because it needs the session that the base set-up prepares. Its constructor
        // puts the providers into session->providers(), where prov() looks them up.
        module = std::make_unique<TDefectDataModule>(*session);
    }
    void TearDown() override
    {
        // The module goes before the base tears down the session: its destruction takes its
        // providers out of the session's list, which must still exist then. After a skipped set-up
        // the pointer is null and reset does nothing.
        module.reset();
        StructureDbTest::TearDown();
    }

    // Adds defect n of the structure straight to the table, past the providers, under the current
    // version unless another key is given. The fixed values matter too: tests look for MESTO
    // 'пролет 1' and G_OTS 3 to see that a row was left untouched.
    void defect(int n, int kat, int kat1991, const char* found, const QByteArray& key = K1)
    {
        fixtures::addDefect(conn(), kZuvo, key, n,
                            Values{{"KAT", kat},
                                   {"KAT_1991", kat1991},
                                   {"MESTO", "пролет 1"},
                                   {"D_OBNAR", found},
                                   {"C_DEF", 205},
                                   {"C_ELEM", 101010000000000.0},
                                   {"B_OTS", 1},
                                   {"D_OTS", 2},
                                   {"G_OTS", 3},
                                   {"R_OTS", 4}});
    }

    TDataSetProvider& prov(const char* name)
    {
        TDataSetProvider* p = session->providers().find(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because the ASSERT macros leave with a plain return and so do not
        // compile in a function that returns a reference.
        EXPECT_NE(p, nullptr) << name;
        return *p;
    }
    // Reads a provider's whole answer in one packet. The metadata flag matters even when there are
    // no rows: the tests build their deltas from the packet's fields, for example for ProvI_STEPR
    // before any measurement exists. Without values the provider gets an empty Variant, not an
    // empty array.
    DataPacket read(const char* name, const Values& values = {})
    {
        int recs = 0;
        Variant ps = values.empty() ? Variant() : params(values);
        return DataPacket::decode(prov(name).getRecords(-1, recs, grMetaData | grReset, QString(), ps));
    }
    // The parameters that pick one version of the structure: its number together with the version
    // key.
    Values structure() const { return {{"I_ZUVO", kZuvo}, {"H_I_ZUVO", Variant::fromBytes(K1)}}; }
    // Looks a value up by column name, so tests do not depend on the column order. An unknown
    // column fails the test and gives an empty Variant instead of a bad index; the row is not
    // checked, so its number must be below the packet's row count.
    static Variant cell(const DataPacket& p, size_t row, const char* column)
    {
        const int i = p.fieldIndex(QString::fromLatin1(column));
        EXPECT_GE(i, 0) << column;
        return i < 0 ? Variant() : p.rows[row].values[size_t(i)];
    }
    // A delta of the packet's fields: the given rows.
    static Variant apply(TDataSetProvider& p, const DataPacket& like, const std::function<void(DeltaBuilder&)>& rows)
    {
        // The builder takes over the packet's fields, so the values handed to it must be in that
        // same column order, which row() ensures. The error count is not passed on: a delta that
        // cannot be applied is expected to throw.
        DeltaBuilder b(like.fields);
        rows(b);
        int errors = 0;
        return p.applyUpdates(Variant::fromBytes(b.finish()), -1, errors);
    }
    // A row of the packet's fields from named values (the others Null).
    static std::vector<Variant> row(const DataPacket& like, const Values& values)
    {
        // Starting from Null in each column keeps the row as long as the field list. A name the
        // packet lacks fails the expectation and is left out, so a misspelt column cannot pass
        // unnoticed.
        std::vector<Variant> out(like.fields.size(), Variant::null());
        for (const auto& [name, value] : values) {
            const int i = like.fieldIndex(name);
            EXPECT_GE(i, 0) << name.toStdString();
            if (i >= 0)
                out[size_t(i)] = value;
        }
        return out;
    }

    // Owned by the test so that it can be destroyed or replaced halfway. Both variants register
    // under the same provider names, so reset it before building another.
    std::unique_ptr<TDefectDataModule> module;
};

TEST_P(DefectsTest, EveryProviderIsRegisteredWhileTheModuleLives)
{
    // A copy of the names, since they are still needed after the module itself is gone.
    const QStringList names = module->providerNames();
    EXPECT_EQ(names.size(), TDefectDataModule::kProviderCount);
    for (const QString& n : names)
        EXPECT_EQ(session->providers().find(n), module->provider(n)) << n.toStdString();
    EXPECT_EQ(module->GetElementValue(kZuvo, 101010000000000.0, 1, 1), 0.0);
    // The slot swaps the module: the old one's providers go, the new one's come under
    // the same names.
    module.reset();
    // A name that still resolved here would lead to a provider of a destroyed module.
    for (const QString& n : names)
        EXPECT_EQ(session->providers().find(n), nullptr) << n.toStdString();
    // Without a call to useGuide the slot holds the 2006 module.
    DefectModuleSlot slot(*session);
    EXPECT_EQ(slot.module().guide(), 2006);
    slot.useGuide(1991);
    EXPECT_EQ(slot.module().guide(), 1991);
    // The lookup through the session must reach the provider of the module now in the slot, not
    // one left over from the module it replaced.
    EXPECT_EQ(session->providers().find(QStringLiteral("ProvI_DEF")), slot.module().provider("ProvI_DEF"));
    slot.useGuide(2003);
    // 2003 is no variant of its own: the slot answers it with the 2006 module, so guide() need not
    // return the number that was passed to useGuide.
    EXPECT_EQ(slot.module().guide(), 2006);
}

TEST_P(DefectsTest, DictionariesOfAnElementAndOfADefect)
{
    // Current defects of one element; of every element with ALL_ELEM = 1.
    DataPacket p = read("ProvS_DEF", {{"C_ELEM", 101010000000000.0}, {"ALL_ELEM", 0}});
    // One row, because the element 101010000000000 is linked to defect 205 alone; the other two
    // links belong to 101020000000000.
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(cell(p, 0, "N_DEF").toString(), QStringLiteral("трещины в бетоне"));
    EXPECT_EQ(cell(p, 0, "N_ELEM").toString(), QStringLiteral("Мостовое полотно ж.д. моста"));
    p = read("ProvS_DEF", {{"C_ELEM", 0.0}, {"ALL_ELEM", 1}});
    // Two of the three linked defects: 999 drops out by its own closed period. The element code 0
    // matches no link, so with ALL_ELEM = 1 it plays no part.
    ASSERT_EQ(p.rows.size(), 2u);
    // 205 comes after 3700, so the list is not ordered by code; the order agrees with the names,
    // "коррозия металла" before "трещины в бетоне".
    EXPECT_EQ(cell(p, 1, "C_DEF").toInt(), 205);

    p = read("ProvS_QUAL", {{"C_DEF", 205}});
    ASSERT_EQ(p.rows.size(), 1u);
    // The name is the stored text with the category appended, here KAT = 2. Trimming leaves
    // padding at the ends out of the comparison.
    EXPECT_EQ(cell(p, 0, "N_QUAL").toString().trimmed(), QStringLiteral("единичные трещины, 2 категория"));
    EXPECT_EQ(cell(p, 0, "KAT").toInt(), 2);

    // Measured degrees: described from their bounds, the stored name beside.
    p = read("ProvSTEPR_D", {{"C_DEF", 205}});
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(cell(p, 0, "N_STEPR").toString(), QStringLiteral("От 0.3 мм до 1.25 мм, 2 категория"));
    EXPECT_EQ(cell(p, 1, "N_STEPR").toString(), QStringLiteral("Более 0.5 мм, 3 категория"));
    EXPECT_EQ(cell(p, 2, "N_STEPR").toString(), QStringLiteral("Менее 0.3 мм, 1 категория"));
    EXPECT_EQ(cell(p, 2, "REAL_STEPR").toString(), QStringLiteral("трещина"));

    // Per name: the sum of the lower bounds.
    p = read("ProvSTEPR", {{"C_DEF", 205}});
    // The three degrees named "трещина" become one row: 0.3 + 0.5 = 0.8, the degree without a
    // lower bound adding nothing.
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(cell(p, 0, "VAL").toDouble(), 0.8);
    EXPECT_EQ(cell(p, 0, "DEFAULT_NAME").toString(), QStringLiteral("трещина"));

    // Works suggested for the defect: for everybody, and user 99's only for user 99.
    p = read("ProvS_RWORK", {{"C_DEF", 205}, {"USER_ID", 99}});
    ASSERT_EQ(p.rows.size(), 1u) << "the session's user (7), not the one the client named";
    EXPECT_EQ(cell(p, 0, "C_RWORK").toInt(), 310);
    // The user is changed in the host while the module lives, and the next request already sees
    // it. User 99 gets the common work 310 and the own work 320, although the parameter now names
    // user 7.
    host->user = 99;
    p = read("ProvS_RWORK", {{"C_DEF", 205}, {"USER_ID", 7}});
    EXPECT_EQ(p.rows.size(), 2u);
}

// Checks the text function by itself, without a provider. Numbers are written with up to six
// significant digits, so 1234567 turns into 1.23457e+06 and 2.0 into 2; the unit is trimmed; and
// with neither bound the result is empty, without even the category.
TEST_P(DefectsTest, MeasuredDegreeDescriptions)
{
    struct Case {
        Variant min, max;
        const char* unit;
        int kat;
        const char* want;
    };
    const Case cases[] = {
        {0.5, Variant::null(), "мм", 3, "Более 0.5 мм, 3 категория"},
        {Variant::null(), 2.0, " см ", 1, "Менее 2 см, 1 категория"},
        {0.25, 10.0, "мм", 2, "От 0.25 мм до 10 мм, 2 категория"},
        {1e-5, 1234567.0, "м", 1, "От 1e-05 м до 1.23457e+06 м, 1 категория"},
        {Variant::null(), Variant::null(), "мм", 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeMeasuredDegree(c.min, c.max, QString::fromUtf8(c.unit), Variant(c.kat)),
                  QString::fromUtf8(c.want))
            << c.want;
}

TEST_P(DefectsTest, StatementsBindTheRecordAndAssignUnchangedColumnsToThemselves)
{
    const DataPacket defects = read("ProvI_DEF", structure());
    ASSERT_EQ(defects.rows.size(), 1u);
    // The packet's row serves as the original values and MESTO is the one changed column. That
    // split decides what the binding does with each parameter.
    DeltaBuilder b(defects.fields);
    b.addModified(defects.rows[0].values, {{QStringLiteral("MESTO"), Variant(QStringLiteral("опора 2"))}});
    TClientDataSet delta(conn());
    delta.loadFromBytes(b.finish());
    // A change is stored in a delta as the original record followed by the changed one, so the
    // cursor has to move on to the record marked as modified before a statement can be bound to
    // it.
    while (!delta.eof() && delta.updateStatus() != usModified)
        delta.next();
    // Stops here if no modified record was found, since binding past the end would test nothing.
    ASSERT_FALSE(delta.eof());
    const QString modify = QStringLiteral(
        "UPDATE IPI0.I_DEF SET KAT=:KAT, N_EL=:N_EL, MESTO=:MESTO, KAT_1991=:KAT_1991 WHERE H_I_ZUVO=:OLD_H_I_ZUVO "
        "AND I_ZUVO=:OLD_I_ZUVO AND I_DEF=:OLD_I_DEF");
    // KAT_1991 is no column of the delta: the record cannot be bound.
    EXPECT_THROW(BindDefectStatement(modify, delta, 7), EProviderError);
    // Works on a copy because replace changes the string in place and modify is constant.
    const QString text = QString(modify).replace(QStringLiteral(", KAT_1991=:KAT_1991"), QString());
    const DefectStatementCall call = BindDefectStatement(text, delta, 7);
    // KAT and N_EL were not changed, so their parameters turn into the column itself and the
    // database keeps what it holds. The OLD_ parameters stay, as the WHERE clause needs the
    // original key.
    EXPECT_EQ(call.sql, QStringLiteral("UPDATE IPI0.I_DEF SET KAT=KAT, N_EL=N_EL, MESTO=:MESTO WHERE "
                                       "H_I_ZUVO=:OLD_H_I_ZUVO AND I_ZUVO=:OLD_I_ZUVO AND I_DEF=:OLD_I_DEF"));
    // Names and values stand in params, the field types in a separate list with the same index.
    // Joining them by name keeps the checks free of the parameter order.
    std::map<QString, std::pair<Variant, FieldType>> bound;
    for (size_t i = 0; i < call.params.size(); ++i)
        bound[call.params[i].first] = {call.params[i].second, call.types[i]};
    // MESTO and the three OLD_ keys; the two columns assigned to themselves must not leave
    // parameters behind.
    ASSERT_EQ(bound.size(), 4u);
    EXPECT_EQ(bound["MESTO"].first.toString(), QStringLiteral("опора 2"));
    EXPECT_EQ(bound["OLD_H_I_ZUVO"].first.toBytes(), K1);
    // The version key has to keep a binary type besides its bytes, so that it is bound as bytes
    // and not as text.
    EXPECT_TRUE(isBinaryFieldType(bound["OLD_H_I_ZUVO"].second));
    EXPECT_EQ(bound["OLD_I_ZUVO"].first.toInt(), kZuvo);
    EXPECT_EQ(bound["OLD_I_DEF"].first.toInt(), 1);

    // An inserted volume: the version key as bytes, the dates as dates, the volume as a
    // floating-point number; the user parameter is the session's.
    const DataPacket volumes = read("ProvV_DEF", structure());
    DeltaBuilder vb(volumes.fields);
    // 45366.75 is 15.03.2024 at 18:00, counted in days from 30.12.1899, and 2958465 is 31.12.9999.
    // The fraction is there to show that the binding cuts it off.
    vb.addInserted(row(volumes, {{"I_ZUVO", kZuvo},
                                 {"I_DEF", 1},
                                 {"C_UNIT", 20},
                                 {"V_DEF", 2.5},
                                 {"DATE_ND", Variant::fromDate(45366.75)},
                                 {"DATE_KD", Variant::fromDate(2958465)},
                                 {"H_I_ZUVO", Variant::fromBytes(K1)}}));
    TClientDataSet vdelta(conn());
    vdelta.loadFromBytes(vb.finish());
    // The statement is bound but not run, so nothing reaches the table. The delta has one inserted
    // record, so no search for the right one is needed as with the change above.
    const DefectStatementCall insert = BindDefectStatement(
        QStringLiteral("INSERT INTO IPI0.I_V_DEF VALUES (:I_ZUVO, :I_DEF, :C_UNIT, :V_DEF, :DATE_ND, :DATE_KD, "
                       ":H_I_ZUVO) -- :USER_ID"),
        vdelta, 7);
    std::map<QString, std::pair<Variant, FieldType>> vbound;
    for (size_t i = 0; i < insert.params.size(); ++i)
        vbound[insert.params[i].first] = {insert.params[i].second, insert.types[i]};
    EXPECT_EQ(vbound["H_I_ZUVO"].first.toBytes(), K1);
    EXPECT_TRUE(isBinaryFieldType(vbound["H_I_ZUVO"].second));
    EXPECT_EQ(vbound["DATE_ND"].second, ftDate);
    EXPECT_DOUBLE_EQ(vbound["DATE_ND"].first.toDate(), 45366.0) << "a date, without the time of day";
    EXPECT_EQ(vbound["DATE_KD"].second, ftDate);
    EXPECT_DOUBLE_EQ(vbound["V_DEF"].first.toDouble(), 2.5);
}

TEST_P(DefectsTest, ADefectWithItsHistoriesVolumeAndWorkIsWrittenAndLogged)
{
    const DataPacket defects = read("ProvI_DEF", structure());
    ASSERT_EQ(defects.rows.size(), 1u);
    EXPECT_EQ(cell(defects, 0, "N_DEF").toString(), QStringLiteral("трещины в бетоне"));
    EXPECT_EQ(cell(defects, 0, "KAT").toInt(), 2);
    // 15.03.2024 as a day number, the same day as the current date, so a defect found today still
    // counts as listed.
    const TDateTime today = 45366;

    // A new defect, and the old one's note changed.
    apply(prov("ProvI_DEF"), defects, [&](DeltaBuilder& b) {
        // Columns not named here, G_OTS for example, go in as Null. KAT_1991 is no field of this
        // packet at all, and the count below expects it to stay Null.
        b.addInserted(row(defects, {{"I_ZUVO", kZuvo},
                                    {"H_I_ZUVO", Variant::fromBytes(K1)},
                                    {"I_DEF", 2},
                                    {"KAT", 3},
                                    {"MESTO", "опора 1"},
                                    {"D_OBNAR", Variant::fromDate(today)},
                                    {"C_DEF", 205},
                                    {"C_ELEM", 101010000000000.0},
                                    {"B_OTS", 2}}));
        b.addModified(defects.rows[0].values, {{QStringLiteral("MESTO"), Variant(QStringLiteral("пролет 2"))}});
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO = 100001 AND I_DEF = 2 AND KAT = 3 AND "
                    "MESTO = 'опора 1' AND KAT_1991 IS NULL"),
              1);
    // KAT 2, KAT_1991 1 and G_OTS 3 are the values SetUp gave defect 1. An update that wrote the
    // blanks of the delta's changed record would have cleared them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_DEF = 1 AND MESTO = 'пролет 2' AND KAT = 2 AND "
                    "KAT_1991 = 1 AND G_OTS = 3"),
              1)
        << "the columns the record left alone keep their values";

    // Its measurement, characteristic, volume and a work that removes it.
    const DataPacket stepr = read("ProvI_STEPR", structure());
    apply(prov("ProvI_STEPR"), stepr, [&](DeltaBuilder& b) {
        // Degree 20 carries category 3 and unit 9001 in the dictionary. Neither is posted with the
        // measurement, yet both are expected when it is read back.
        b.addInserted(row(stepr, {{"I_ZUVO", kZuvo},
                                  {"H_I_ZUVO", Variant::fromBytes(K1)},
                                  {"I_DEF", 2},
                                  {"N", 1},
                                  {"C_STEPR", 20},
                                  {"VAL", 0.75},
                                  {"DATA", Variant::fromDate(today)}}));
    });
    const DataPacket qual = read("ProvI_QUAL", structure());
    apply(prov("ProvI_QUAL"), qual, [&](DeltaBuilder& b) {
        b.addInserted(row(qual, {{"I_ZUVO", kZuvo},
                                 {"H_I_ZUVO", Variant::fromBytes(K1)},
                                 {"I_DEF", 2},
                                 {"N", 1},
                                 {"C_QUAL", 10},
                                 {"DATA", Variant::fromDate(today)}}));
    });
    const DataPacket volumes = read("ProvV_DEF", structure());
    apply(prov("ProvV_DEF"), volumes, [&](DeltaBuilder& b) {
        b.addInserted(row(volumes, {{"I_ZUVO", kZuvo},
                                    {"I_DEF", 2},
                                    {"C_UNIT", 20},
                                    {"V_DEF", 1.5},
                                    {"DATE_ND", Variant::fromDate(today)},
                                    {"DATE_KD", Variant::fromDate(2958465)},
                                    {"H_I_ZUVO", Variant::fromBytes(K1)}}));
    });
    const DataPacket works = read("ProvI_RWORK", structure());
    apply(prov("ProvI_RWORK"), works, [&](DeltaBuilder& b) {
        // Planned 30 days after the current date and posted before the link, which names this work
        // by its number 1.
        b.addInserted(row(works, {{"I_ZUVO", kZuvo},
                                  {"H_I_ZUVO", Variant::fromBytes(K1)},
                                  {"I_RWORK", 1},
                                  {"VAL", 3.0},
                                  {"C_RWORK", 310},
                                  {"D_PL", Variant::fromDate(today + 30)},
                                  {"DATE_ND", Variant::fromDate(today)},
                                  {"DATE_KD", Variant::fromDate(2958465)}}));
    });
    // The link goes to its table as it is.
    const DataPacket links = read("ProvWORKDEF", structure());
    // Unlike the deltas above, this one leaves no entry in the change log, as the list of tables
    // further down shows.
    apply(prov("ProvWORKDEF"), links, [&](DeltaBuilder& b) {
        b.addInserted(row(links, {{"I_ZUVO", kZuvo},
                                  {"H_I_ZUVO", Variant::fromBytes(K1)},
                                  {"I_DEF", 2},
                                  {"I_RWORK", 1},
                                  {"DATE_ND", Variant::fromDate(today)},
                                  {"DATE_KD", Variant::fromDate(2958465)}}));
    });

    // Read back through the providers.
    const DataPacket s = read("ProvI_STEPR", structure());
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(cell(s, 0, "VAL").toDouble(), 0.75);
    // Taken from the dictionary row of degree 20 (KAT 3), not from the posted record.
    EXPECT_EQ(cell(s, 0, "KAT").toInt(), 3);
    EXPECT_EQ(cell(s, 0, "N_RAZ").toString().trimmed(), QStringLiteral("мм"));
    const DataPacket v = read("ProvV_DEF", structure());
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(cell(v, 0, "N_UNIT").toString(), QStringLiteral("куб. м"));
    const DataPacket w = read("ProvI_RWORK", structure());
    ASSERT_EQ(w.rows.size(), 1u);
    EXPECT_EQ(cell(w, 0, "N_RWORK").toString(), QStringLiteral("инъектирование трещин"));
    // Read without parameters, so the provider goes over the structures by itself; the one row is
    // the link of defect 2 to work 1.
    const DataPacket listed = read("ProvZUVO_WORK");
    ASSERT_EQ(listed.rows.size(), 1u);
    EXPECT_EQ(cell(listed, 0, "I_DEF").toInt(), 2);
    // A composed title: number 12 and KM 105 come from the current version's row. The comparison
    // ends at "ПК", so what follows it is left open.
    EXPECT_TRUE(cell(listed, 0, "THE_ZUVO").toString().startsWith(QStringLiteral("12 Железобетонный мост 105 км, ПК")));
    const DataPacket max = read("ProvMAX_", structure());
    ASSERT_EQ(max.rows.size(), 1u);
    EXPECT_EQ(cell(max, 0, "I_DEF").toInt(), 2);
    EXPECT_EQ(cell(max, 0, "N_STEPR").toInt(), 1);
    EXPECT_EQ(cell(max, 0, "I_RWORK").toInt(), 1);
    // With no regular plan work the highest number is Null and not 0, so whoever derives the next
    // number from it has to handle Null.
    EXPECT_TRUE(cell(max, 0, "I_RPWORK").isNull());

    // One change-log entry per delta of the statements, for the structure and the table.
    std::vector<QString> tables;
    for (const LoggedChange& ch : host->changes) {
        tables.push_back(ch.table);
        EXPECT_EQ(ch.kind, 1030);
        // The second id of an entry is the structure's number.
        EXPECT_EQ(ch.ids.at(1).toInt(), kZuvo);
    }
    // In the order of posting. I_DEF stands once although its delta held an insert and a change:
    // entries go by delta, not by record.
    EXPECT_EQ(tables,
              (std::vector<QString>{"IPI0.I_DEF", "IPI0.I_STEPR", "IPI0.I_QUAL", "IPI0.I_V_DEF", "IPI0.I_RWORK"}));

    // Deleting the defect takes its histories, volume and link with it.
    const DataPacket now = read("ProvI_DEF", structure());
    ASSERT_EQ(now.rows.size(), 2u);
    apply(prov("ProvI_DEF"), now, [&](DeltaBuilder& b) { b.addDeleted(now.rows[1].values); });
    // I_RWORK is not in this list: the check covers the rows that carry the defect's number, and
    // the work has none.
    for (const char* t : {"I_DEF", "I_STEPR", "I_QUAL", "I_V_DEF", "I_WORKDEF"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IPI0.%1 WHERE I_DEF = 2").arg(t)), 0) << t;
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_DEF"), 1);
}

// Each case puts good records ahead of the bad one, so part of the delta has been carried out when
// the failure comes and there is something to undo. The cases share one database, so the second
// also relies on the first having been undone completely.
TEST_P(DefectsTest, AFailingRecordLeavesNothingOfItsDeltaApplied)
{
    const DataPacket defects = read("ProvI_DEF", structure());
    const auto added = [&](int n) {
        return row(defects, {{"I_ZUVO", kZuvo}, {"H_I_ZUVO", Variant::fromBytes(K1)}, {"I_DEF", n}, {"KAT", 1}});
    };
    struct Case {
        const char* what;
        std::function<void(DeltaBuilder&)> rows;
    };
    const Case cases[] = {
        {"a new defect under a number taken",
         [&](DeltaBuilder& b) {
             b.addModified(defects.rows[0].values, {{QStringLiteral("MESTO"), Variant(QStringLiteral("X"))}});
             b.addInserted(added(5));
             // Number 1 is the defect seeded in SetUp, so this insert is the one that collides,
             // after a change and an insert that are fine by themselves.
             b.addInserted(added(1));
         }},
        {"a defect of a structure that does not exist",
         [&](DeltaBuilder& b) {
             b.addInserted(added(6));
             std::vector<Variant> r = added(7);
             // Just the structure number is swapped; the rest of the row stays valid, so the
             // failure can come from nothing else.
             r[size_t(defects.fieldIndex(QStringLiteral("I_ZUVO")))] = Variant(424242);
             b.addInserted(r);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_ANY_THROW(apply(prov("ProvI_DEF"), defects, c.rows)) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_DEF"), 1) << c.what;
        // The seeded text must be back: in the first case it had been changed to 'X' within the
        // same delta.
        EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_DEF WHERE MESTO = 'пролет 1'"), 1) << c.what;
        EXPECT_TRUE(host->changes.empty()) << c.what;
        // A transaction left open would keep the connection from starting the next one, which the
        // delta after the loop needs.
        EXPECT_FALSE(conn().inTransaction()) << c.what;
    }
    // The next delta goes through.
    apply(prov("ProvI_DEF"), defects, [&](DeltaBuilder& b) { b.addInserted(added(5)); });
    // Number 5 also stood in the first failing delta. That it is accepted now shows that nothing
    // of that attempt was kept; with the seeded defect it makes two.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_DEF"), 2);
}

TEST_P(DefectsTest, RegularWorksAndEconomicFactorsAreTheSessionUsersOwn)
{
    // Another user's regular work, which this user can neither see nor take.
    conn().execute(QStringLiteral("INSERT INTO IPI0.I_PREF_REGWORKS VALUES (99, 320)"));
    DataPacket p = read("ProvUserRegularWorks", {{"USER_ID", 99}});
    // The request names user 99, who has a work, but it is answered for the session's user 7, who
    // has none yet.
    EXPECT_TRUE(p.rows.empty());
    // Both records claim user 99. The insert is stored for user 7 instead, and the delete looks
    // for work 320 of user 7, finds no row and still does not fail the delta, so the row of user
    // 99 survives.
    apply(prov("ProvUserRegularWorks"), p, [&](DeltaBuilder& b) {
        b.addInserted(row(p, {{"USER_ID", 99}, {"C_RWORK", 310}}));
        b.addDeleted(row(p, {{"USER_ID", 99}, {"C_RWORK", 320}}));
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_PREF_REGWORKS WHERE USER_ID = 7 AND C_RWORK = 310"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_PREF_REGWORKS WHERE USER_ID = 99"), 1);
    // No parameter is needed, as the user comes from the session; name and labour figure are
    // looked up in the works dictionary.
    p = read("ProvUserRegularWorks");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(cell(p, 0, "N_RWORK").toString(), QStringLiteral("инъектирование трещин"));
    EXPECT_DOUBLE_EQ(cell(p, 0, "TRUD").toDouble(), 2.75);
    EXPECT_TRUE(host->changes.empty()) << "the user's own tables are no structure data";

    // The factors a user starts with, kept; a change of one keeps the others.
    for (int i = 0; i < 2; ++i) {
        p = read("ProvEcomony", {{"USER_ID", 99}});
        ASSERT_EQ(p.rows.size(), 1u);
    }
    EXPECT_EQ(cell(p, 0, "USER_ID").toInt(), 7);
    // Runs parallel to names: the value at an index is the starting value of the column at the
    // same index.
    const double want[] = {10, 17, 10, 1, 26};
    const char* names[] = {"UNFORESEEN_COSTS", "OVERHEAD_CHARGES", "PLAN_STOCK", "TERRITORIAL_FACTOR", "SCALE_FACTOR"};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(cell(p, 0, names[i]).toDouble(), want[i]) << names[i];
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_PREF_ECONOMICS"), 1);
    apply(prov("ProvEcomony"), p, [&](DeltaBuilder& b) {
        b.addModified(p.rows[0].values, {{QStringLiteral("OVERHEAD_CHARGES"), Variant(18.5)}});
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_PREF_ECONOMICS WHERE USER_ID = 7 AND OVERHEAD_CHARGES = 18.5 AND "
                    "UNFORESEEN_COSTS = 10 AND SCALE_FACTOR = 26"),
              1);
    // Still one row: the change updated the stored factors and did not add a second set.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_PREF_ECONOMICS"), 1);
}

TEST_P(DefectsTest, PhotosOfOneDefect)
{
    // A second defect with a photo of its own, so that a request for defect 1 has something to
    // leave out.
    defect(2, 1, 1, "2021-01-01");
    const QByteArray jpeg = DemoDefectPhoto(1);
    // A JPEG picture starts with the bytes FF D8 and ends with FF D9.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8") && jpeg.endsWith("\xFF\xD9"));
    for (int d : {1, 1, 2}) {
        // Static, so the numbers run on from 1 to 3 across the loop and go further when the test
        // runs again for another engine in the same process. For this reason no expectation below
        // names a photo number.
        static int n = 0;
        fixtures::addVersionRow(conn(), "IPI0.I_FOTODEF", kZuvo, K1,
                                Values{{"I_DEF", d},
                                       {"N", ++n},
                                       {"FOTO", Variant::fromBytes(jpeg)},
                                       {"DATE_ND", "2024-03-15"},
                                       {"DATE_KD", "9999-12-31"}});
    }
    TDataSetProvider& p = prov("ProvI_FOTODEF");
    // The request takes the structure and the defect number without a version key and answers with
    // a packet as bytes.
    const Variant answer = p.dataRequest(Variant::arrayOf({Variant(kZuvo), Variant(1)}));
    const DataPacket photos = DataPacket::decode(answer.toBytes());
    // Two of the three photos; the third belongs to defect 2.
    ASSERT_EQ(photos.rows.size(), 2u);
    EXPECT_EQ(cell(photos, 0, "FOTO").toBytes(), jpeg);
    EXPECT_EQ(cell(photos, 1, "I_DEF").toInt(), 1);
    // Anything but an array of the two numbers: nothing.
    for (const Variant& input : {Variant(kZuvo), Variant::fromBytes("12"), Variant()})
        EXPECT_TRUE(p.dataRequest(input).isClear());
    const DataPacket with = read("ProvFOTO", structure());
    // Three photos but two rows: the list has one row per defect that has photos, not one per
    // photo.
    ASSERT_EQ(with.rows.size(), 2u);
    EXPECT_EQ(cell(with, 1, "I_DEF").toInt(), 2);
}

TEST_P(DefectsTest, The1991VariantReadsAndWritesTheCategoryOfThe1991Guide)
{
    // Done as a step of its own: in a single assignment the new module would be built while the
    // old one still held the same provider names.
    module.reset();
    module = std::make_unique<TDefectDataModule1991>(*session);
    const DataPacket defects = read("ProvI_DEF", structure());
    ASSERT_EQ(defects.rows.size(), 1u);
    // The column is still called KAT, but the value is the 1 seeded as KAT_1991, so clients can
    // use either variant without knowing the difference.
    EXPECT_EQ(cell(defects, 0, "KAT").toInt(), 1);
    EXPECT_EQ(read("ProvS_QUAL", {{"C_DEF", 205}}).rows[0].values.size(), 8u);
    const DataPacket q = read("ProvS_QUAL", {{"C_DEF", 205}});
    // The quality row holds KAT 2 and KAT_1991 3, and the description in the next check is built
    // from the same 3.
    EXPECT_EQ(cell(q, 0, "KAT").toInt(), 3);
    EXPECT_EQ(cell(q, 0, "N_QUAL").toString().trimmed(), QStringLiteral("единичные трещины, 3 категория"));
    const DataPacket d = read("ProvSTEPR_D", {{"C_DEF", 205}});
    EXPECT_EQ(cell(d, 0, "N_STEPR").toString(), QStringLiteral("От 0.3 мм до 1.25 мм, 1 категория"));
    // A category posted through it is the 1991 guide's: KAT stays as it was.
    apply(prov("ProvI_DEF"), defects, [&](DeltaBuilder& b) {
        // Posted under the name KAT, as the packet has it; the module has to direct it to KAT_1991
        // when writing.
        b.addModified(defects.rows[0].values, {{QStringLiteral("KAT"), Variant(3)}});
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_DEF = 1 AND KAT = 2 AND KAT_1991 = 3"), 1);
    // And the change log is told so.
    ASSERT_EQ(host->changes.size(), 1u);
    // The logged delta has the field under its table name. If it still said KAT, a reader of the
    // log would take the value for the category of the other guide.
    const DataPacket logged = DataPacket::decode(host->changes[0].delta);
    ASSERT_GE(logged.fieldIndex(QStringLiteral("KAT_1991")), 0);
    EXPECT_LT(logged.fieldIndex(QStringLiteral("KAT")), 0);
    // The last row is the changed record, since the original values stand before it in a delta.
    EXPECT_EQ(logged.rows.back().values[size_t(logged.fieldIndex(QStringLiteral("KAT_1991")))].toInt(), 3);
}

TEST_P(DefectsTest, DefectsOfOtherVersionsAndLaterFindingsAreNotListed)
{
    // The same number 1 under the old key: numbers are unique within a version, so a list that
    // matched the structure alone would return defect 1 twice.
    defect(1, 1, 1, "2010-01-01", KOld);
    // Found in 2030, after the current date 15.03.2024, though it belongs to the current version.
    defect(2, 1, 1, "2030-01-01");
    const DataPacket now = read("ProvI_DEF", structure());
    ASSERT_EQ(now.rows.size(), 1u);
    EXPECT_EQ(cell(now, 0, "I_DEF").toInt(), 1);
    // The old version is not current: none of its defects.
    EXPECT_TRUE(read("ProvI_DEF", {{"I_ZUVO", kZuvo}, {"H_I_ZUVO", Variant::fromBytes(KOld)}}).rows.empty());
}

TEST_P(DefectsTest, WorkListsTracksAndTheElementRange)
{
    const Values live{{"DATE_ND", "2024-03-15"}, {"DATE_KD", "9999-12-31"}};
    // Adds a work with number n and dictionary code to the given table; done is its completion
    // date, Null when there is none. I_RWORK and I_RPWORK take the same columns here.
    const auto work = [&](const char* table, int n, int code, Variant done) {
        fixtures::addVersionRow(conn(), QString::fromLatin1(table), kZuvo, K1,
                                Values{{"I_RWORK", n}, {"C_RWORK", code}, {"VAL", 2.0}, {"D_VP", done}} + live);
    };
    // Work 1 removes defect 1 and is planned, done after the current date; work 2 is a
    // regular plan work, done before it; a closed link does not count.
    work("IPI0.I_RWORK", 1, 310, Variant::null());
    work("IPI0.I_RPWORK", 1, 310, Variant("2024-06-01"));
    work("IPI0.I_RPWORK", 2, 320, Variant("2024-01-10"));
    fixtures::addVersionRow(conn(), "IPI0.I_WORKDEF", kZuvo, K1, Values{{"I_DEF", 1}, {"I_RWORK", 1}} + live);
    // Ended on 2024-01-01, before the current date, so work 2 must appear as a plan work without a
    // defect.
    fixtures::addVersionRow(conn(), "IPI0.I_WORKDEF", kZuvo, K1,
                            Values{{"I_DEF", 1}, {"I_RWORK", 2}, {"DATE_ND", "2000-01-01"}, {"DATE_KD", "2024-01-01"}});

    DataPacket p = read("ProvI_RPWORK");
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(cell(p, 0, "I_RWORK").toInt(), 1);
    EXPECT_EQ(cell(p, 0, "I_DEF").toInt(), 1);
    EXPECT_EQ(cell(p, 0, "N_DEF").toString(), QStringLiteral("трещины в бетоне"));
    EXPECT_EQ(cell(p, 0, "KAT").toInt(), 2);
    // The row stays in the list although its one link is closed; a plain join with the links would
    // have lost it.
    EXPECT_TRUE(cell(p, 1, "I_DEF").isNull());
    p = read("ProvWORK_UNDONE");
    // Work 1 has a completion date, but 2024-06-01 lies after the current date and so still counts
    // as undone. Work 2, done on 2024-01-10, is left out.
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(cell(p, 0, "I_RWORK").toInt(), 1);
    // The regular work, and the structure once more without one.
    p = read("ProvRegularWorks");
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(cell(p, 0, "I_RWORK").toInt(), 2);
    EXPECT_EQ(cell(p, 0, "N_RWORK").toString(), QStringLiteral("восстановление гидроизоляции"));
    EXPECT_TRUE(cell(p, 1, "I_RWORK").isNull());
    EXPECT_EQ(cell(p, 1, "I_ZUVO").toInt(), kZuvo);
    p = read("ProvS_WORK");
    ASSERT_EQ(p.rows.size(), 2u);
    // Ordered by name: code 320 comes before 310 because "восстановление" sorts ahead of
    // "инъектирование".
    EXPECT_EQ(cell(p, 0, "N_RWORK").toString(), QStringLiteral("восстановление гидроизоляции"));

    // Tracks: a main track, and a station track named by its ends and purpose.
    addRow(conn(), "IC01.PH_PUTGL",
           Values{{"PUTGL_ID", 501}, {"UP_ID", 1}, {"NOM", "2"}, {"DATE_ND", "1900-01-01"}, {"DATE_KD", "9999-12-31"}});
    // N and K are the ends of the track and become "3-7" in its title; ID_TRA 2 leads to the
    // purpose, the dictionary text added below.
    addRow(conn(), "ICP0.H_PUTST",
           Values{{"PUTST_ID", 601},
                  {"STAN_ID", 1},
                  {"N", "3"},
                  {"K", "7"},
                  {"ID_TRA", 2},
                  {"DATE_ND", "1900-01-01"},
                  {"DATE_KD", "9999-12-31"}});
    fixtures::addDictionaryObject(conn(), 2, 33, 2, QStringLiteral("приемо-отправочный"), QStringLiteral("1900-01-01"));
    // Each link row fills one of the two track numbers, PUTGL_ID here and PUTST_ID in the next,
    // and that decides how the title is formed.
    fixtures::addVersionRow(conn(), "IPI0.I_PUT_ZUVO", kZuvo, K1,
                            Values{{"N", 1}, {"C_DET", 10}, {"PUTGL_ID", 501}} + live);
    fixtures::addVersionRow(conn(), "IPI0.I_PUT_ZUVO", kZuvo, K1,
                            Values{{"N", 2}, {"C_DET", 10}, {"PUTST_ID", 601}} + live);
    p = read("ProvN_PUT", structure());
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(cell(p, 0, "ID_PUT").toInt(), 501);
    EXPECT_EQ(cell(p, 0, "NOM").toString(), QStringLiteral("2 (главный)"));
    EXPECT_EQ(cell(p, 1, "NOM").toString(), QStringLiteral("3-7 приемо-отправочный"));

    p = read("ProvTree", {{"ELEM1", 101000000000000.0}, {"ELEM2", 101020000000000.0}});
    ASSERT_GE(p.rows.size(), 2u);
    // Starts below every code, so the first row passes the check for ascending order as well.
    double last = 0;
    for (size_t i = 0; i < p.rows.size(); ++i) {
        const double code = cell(p, i, "C_ELEM").toDouble();
        EXPECT_TRUE(code >= 101000000000000.0 && code <= 101020000000000.0 && code >= last) << code;
        last = code;
    }
    // The last code equals ELEM2, so the upper end of the range belongs to it.
    EXPECT_DOUBLE_EQ(last, 101020000000000.0);
}

ZUVO_STRUCTURE_DB_TEST_P(DefectsTest);

// The demo data: every structure kind has a defect with a volume, photos, a work that
// removes it and the plan of that work; some structures have regular works.
class DemoDefectsTest : public ::testing::TestWithParam<DbEngine> { };

TEST_P(DemoDefectsTest, EveryKindHasDefectsWithVolumesPhotosAndWorks)
{
    // This suite has no fixture that would check for a server, so the test does it before it
    // creates a database.
    if (GetParam() == DbEngine::PostgreSQL && !testenv::havePg())
        GTEST_SKIP() << "ZUVO_TEST_PG is not set";
    // Starts with the schema alone, so the rows examined below are those of the generator.
    testenv::TestDatabase db(GetParam(), testenv::Start::Schema);
    DemoDataOptions o;
    o.structures = 300;
    o.railways = 2;
    o.adminPassword = QStringLiteral("demo");
    GenerateDemoData(db.connection, o);
    // Runs a query and gathers its first column as a set of numbers, which makes the comparison
    // below independent of order and repeats.
    const auto kinds = [&](const QString& sql) {
        Query q(db.connection);
        q.setSql(sql);
        q.open();
        std::set<int> out;
        for (; !q.eof(); q.next())
            out.insert(q.field(0).asInteger());
        return out;
    };
    const QString current = QStringLiteral("Z.DATE_KD = '31.12.9999'");
    // The kinds that really occur among the generated structures are the measure, so no fixed list
    // of kinds has to be kept in step with the generator.
    const std::set<int> all = kinds(QStringLiteral("SELECT DISTINCT C_ZUVO FROM IPI0.I_ZUVO Z WHERE ") + current);
    const auto of = [&](const QString& table) {
        // Joined by number and version key: a row that hangs on an earlier version of a structure
        // does not count for its kind.
        return kinds(QStringLiteral("SELECT DISTINCT Z.C_ZUVO FROM IPI0.I_ZUVO Z, IPI0.%1 T WHERE T.I_ZUVO = Z.I_ZUVO "
                                    "AND T.H_I_ZUVO = Z.H_I_ZUVO AND ")
                         .arg(table) +
                     current);
    };
    // Equal sets mean that no kind lacks a row in the table; a single structure of the kind is
    // enough.
    for (const char* t : {"I_DEF", "I_V_DEF", "I_FOTODEF", "I_RWORK", "I_WORKDEF", "I_RPWORK"})
        EXPECT_EQ(of(QString::fromLatin1(t)), all) << t;
    // Every photo is a JPEG picture; every link names a defect and a work of its version.
    Query photos(db.connection);
    photos.setSql(QStringLiteral("SELECT FOTO FROM IPI0.I_FOTODEF"));
    photos.open();
    for (; !photos.eof(); photos.next()) {
        const QByteArray b = photos.field(0).asBytes();
        EXPECT_TRUE(b.startsWith("\xFF\xD8\xFF") && b.endsWith("\xFF\xD9"));
    }
    Query links(db.connection);
    // Counts the links whose work is missing within the same structure and version; the defect
    // side is not looked at by this query.
    links.setSql(QStringLiteral(
        "SELECT COUNT(*) FROM IPI0.I_WORKDEF L WHERE NOT EXISTS (SELECT 1 FROM IPI0.I_RWORK W WHERE W.I_ZUVO = "
        "L.I_ZUVO AND W.H_I_ZUVO = L.H_I_ZUVO AND W.I_RWORK = L.I_RWORK)"));
    links.open();
    EXPECT_EQ(links.field(0).asInteger(), 0);
    Query regular(db.connection);
    // Plan works whose number has no link in their version are the regular ones. At least one must
    // exist, but not for every kind.
    regular.setSql(QStringLiteral(
        "SELECT COUNT(*) FROM IPI0.I_RPWORK P WHERE NOT EXISTS (SELECT 1 FROM IPI0.I_WORKDEF L WHERE L.I_ZUVO = "
        "P.I_ZUVO AND L.H_I_ZUVO = P.H_I_ZUVO AND L.I_RWORK = P.I_RWORK)"));
    regular.open();
    EXPECT_GT(regular.field(0).asInteger(), 0);
}

// Both engines are listed regardless of the environment; without a PostgreSQL server that run is
// reported as skipped, not as failed.
INSTANTIATE_TEST_SUITE_P(Engines, DemoDefectsTest, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL),
                         testenv::engineLabel);

}  // namespace
