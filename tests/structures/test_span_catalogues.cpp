// The span catalogues: what each provider reads from the catalogue tables and the
// dictionaries, the structures of a span type, and who may change a catalogue.
#include "core/data/delta.h"
#include "core/data/provider.h"
#include "structure_db.h"
#include "structures/span_catalogues.h"
#include "structures/texts.h"

namespace {

using fixtures::addRow;
using fixtures::Values;

// Every test starts from the rows written in SetUp with a live SpanCatalogues on the session. The
// expected lists below are worked out from those rows, so a new row here can change several tests
// at once.
class SpanCataloguesTest : public StructureDbTest {
protected:
    void SetUp() override
    {
        StructureDbTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it has to be
        // checked here before the session and connection are used.
        if (IsSkipped())
            return;
        catalogues = std::make_unique<SpanCatalogues>(*session);

        // Design norms (class 1437; norm 4 was renamed in 1975: two periods of one code),
        // loads (1436), the walkways' yes and no (class -1).
        dictionary(1437, 3, "Нормы 1947 г.");
        // The first period ends on the day the second begins. A join on code 4 without a date
        // condition therefore finds two names, and the lists below count on that.
        dictionary(1437, 4, "СН 200-62", "1962-01-01", "1975-01-01");
        dictionary(1437, 4, "СН 200-62 (1975)", "1975-01-01");
        dictionary(1436, 2, "Н8");
        dictionary(1436, 3, "С14");
        dictionary(-1, 1, "да");
        dictionary(-1, 2, "нет");
        addRow(conn(), "IPI0.S_TYPPRO",
               Values{{"C_TYPPRO", 1},
                      {"N_TYPPRO", "Обычный железобетон"},
                      {"I_TYPPRO", 56},
                      {"AVTOR", "Ленгипротрансмост"},
                      {"G_TYPPRO", 1956},
                      {"DATE_ND", "1900-01-01"},
                      {"DATE_KD", "9999-12-31"}});
        addRow(
            conn(), "IPI0.S_U_EZD",
            Values{{"C_U_EZD", 1}, {"N_U_EZD", "на балласте"}, {"DATE_ND", "1900-01-01"}, {"DATE_KD", "9999-12-31"}});
        addRow(conn(), "IPI0.S_TR",
               Values{{"C_TR", 2}, {"N_TR", "сквозные фермы"}, {"DATE_ND", "1900-01-01"}, {"DATE_KD", "9999-12-31"}});

        // The norm 4 type goes in before the norm 3 type, so a list that starts with ЖБ-9.3 owes
        // its order to the query and not to insertion.
        concrete("ЖБ-16.5", 16.5, 4);
        concrete("ЖБ-9.3", 9.3, 3);
        // Its norm and project exist like those of the other types, so the zero length is the one
        // thing that can keep it out of the list.
        concrete("ЖБ-РЕЗЕРВ", 0, 3);
        metal(1, "М-55.0", 55.0, 3, 3);
        // This type has the lower load code and the norm with two periods. It is expected first in
        // P1 although it was inserted second, and twice.
        metal(2, "М-33.6", 33.6, 2, 4);
        addRow(conn(), "IPI0.KATPS", Values{{"KOD_PS", "М-55.0"}, {"N_KATPS", "Сквозная ферма"}, {"L_P", 56.1}});
        addRow(conn(), "IPI0.KATPS", Values{{"KOD_PS", "М-33.6"}, {"N_KATPS", "Сплошная стенка"}, {"L_P", 34.4}});
    }
    void TearDown() override
    {
        // The catalogues were built on the session and have providers registered in it, so they go
        // before the base class tears its part down.
        catalogues.reset();
        StructureDbTest::TearDown();
    }

    // Takes a fresh object number for each row, so two periods of one code are two objects. The
    // default dates make an entry valid throughout.
    void dictionary(int classId, int code, const char* name, const char* from = "1900-01-01",
                    const char* to = "9999-12-31")
    {
        fixtures::addDictionaryObject(conn(), ++objectId, classId, code, QString::fromUtf8(name),
                                      QString::fromLatin1(from), QString::fromLatin1(to));
    }
    // Only code, length and norm vary. Load 2, project 1 and ride 1 are fixed, which is why P2_2
    // is expected to answer Н8, Ленгипротрансмост and на балласте.
    void concrete(const char* code, double length, int norm)
    {
        addRow(conn(), "IPI0.KGPS",
               Values{{"KOD_PS", QString::fromUtf8(code)},
                      {"L_P", length},
                      {"C_MAT", 30},
                      {"C_TYPPRO", 1},
                      {"C_R_RN", norm},
                      {"C_R_NAGR", 2},
                      {"C_U_EZD", 1}});
    }
    // Unlike the concrete types, these rows carry a numeric KOD beside KOD_PS and a validity
    // period of their own. C_PCH is 1 throughout, which must read as "да".
    void metal(int kod, const char* code, double span, int load, int norm)
    {
        addRow(conn(), "IPI0.S_MPSPH",
               Values{{"KOD", kod},
                      {"KOD_PS", QString::fromUtf8(code)},
                      {"LR", span},
                      {"C_R_NAGR", load},
                      {"C_R_RN", norm},
                      {"C_U_EZD", 1},
                      {"C_TR", 2},
                      {"C_PCH", 1},
                      {"DATE_ND", "1960-01-01"},
                      {"DATE_KD", "9999-12-31"}});
    }

    TDataSetProvider& provider(const char* name) { return session->providers().provider(QString::fromLatin1(name)); }
    // All rows of a provider, with field properties; params: (name, value) pairs.
    DataPacket read(const char* name, const std::vector<std::pair<QString, Variant>>& params = {},
                    const QString& commandText = QString())
    {
        // Each parameter travels as a two-element array of name and value, and the whole list as
        // an array of such pairs.
        std::vector<Variant> items;
        for (const auto& [n, v] : params)
            items.push_back(Variant::arrayOf({Variant(n), v}));
        // No parameters are sent as an empty Variant, not as an array without elements.
        Variant p = items.empty() ? Variant() : Variant::arrayOf(items);
        int recs = 0;
        // A count of -1 asks for all rows. grMetaData puts the field descriptions into the packet,
        // without which column() could not find a field by name, and grReset starts from the first
        // row.
        return DataPacket::decode(provider(name).getRecords(-1, recs, grMetaData | grReset, commandText, p));
    }
    // Returns one field of all rows as text, in packet order. A null becomes the word NULL, so it
    // cannot pass for an empty string in a comparison.
    static QStringList column(const DataPacket& p, const char* name)
    {
        QStringList out;
        const int i = p.fieldIndex(QString::fromLatin1(name));
        EXPECT_GE(i, 0) << name;
        for (const auto& r : p.rows)
            out << (r.values[size_t(i)].isNull() ? QStringLiteral("NULL") : r.values[size_t(i)].toString());
        return out;
    }

    std::unique_ptr<SpanCatalogues> catalogues;
    int objectId = 0;
};

TEST_P(SpanCataloguesTest, EveryProviderIsRegisteredUnderItsName)
{
    // The comparison is ordered: the names of gb come first, then those of met. A new provider has
    // to be added here at its own place.
    const QStringList expected{"P1_1", "P2_2", "P_RNORM", "P_PR", "P_KATPS", "P1",
                               "P2",   "P_NA", "P_YE",    "P_NO", "P_BMP",   "P_Find"};
    EXPECT_EQ(catalogues->gb.providerNames() + catalogues->met.providerNames(), expected);
    for (const QString& name : expected) {
        TDataSetProvider& p = session->providers().provider(name);
        // Two later tests depend on these options: the display labels read from P_Find, and the
        // SELECT a client sends to P1 in place of the provider's own.
        EXPECT_TRUE(p.options().has(poIncFieldProps) && p.options().has(poAllowCommandText)) << name.toStdString();
        // A client cannot free them.
        EXPECT_FALSE(session->providers().release(name));
    }
    // Destroying the catalogues must take their names out of the registry. TearDown resets the
    // pointer again, which does nothing on an empty one.
    catalogues.reset();
    for (const QString& name : expected)
        EXPECT_EQ(session->providers().find(name), nullptr);
}

TEST_P(SpanCataloguesTest, ConcreteSpansListedByNormWithTheirProjects)
{
    const DataPacket list = read("P1_1");
    // A type without a length is never listed.
    EXPECT_EQ(column(list, "KOD_PS"), (QStringList{"ЖБ-9.3", "ЖБ-16.5", "ЖБ-16.5"}));
    // Norm 4 has two periods: its type is listed once for each.
    QStringList norms = column(list, "N_R_RN");
    // The first place is checked before sorting because norm 3 must lead. The order of the two
    // periods of norm 4 is not fixed, so the list is sorted before the full comparison.
    EXPECT_EQ(norms.value(0), QStringLiteral("Нормы 1947 г."));
    norms.sort();
    EXPECT_EQ(norms, (QStringList{"Нормы 1947 г.", "СН 200-62", "СН 200-62 (1975)"}));
    EXPECT_EQ(column(list, "N_TYPPRO"),
              (QStringList{"Обычный железобетон", "Обычный железобетон", "Обычный железобетон"}));

    // This type has norm 3, which has a single period, so the joins give exactly one row. ЖБ-16.5
    // with norm 4 would not suit this check.
    const DataPacket one = read("P2_2", {{"KOD_PS", Variant(QStringLiteral("ЖБ-9.3"))}});
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(column(one, "N_R_NAGR"), QStringList{"Н8"});
    EXPECT_EQ(column(one, "AVTOR"), QStringList{"Ленгипротрансмост"});
    EXPECT_EQ(column(one, "N_U_EZD"), QStringList{"на балласте"});
    EXPECT_EQ(column(one, "C_TYPPRO_1"), QStringList{"1"});
    // An unknown type gives an empty packet, not an error.
    EXPECT_TRUE(read("P2_2", {{"KOD_PS", Variant(QStringLiteral("НЕТ-ТАКОГО"))}}).rows.empty());

    EXPECT_EQ(column(read("P_RNORM"), "N_R_RN"), (QStringList{"Нормы 1947 г.", "СН 200-62", "СН 200-62 (1975)"}));
    EXPECT_EQ(column(read("P_PR"), "G_TYPPRO"), QStringList{"1956"});
}

TEST_P(SpanCataloguesTest, MetalSpansTheirLoadsAndDesignData)
{
    const DataPacket list = read("P1");
    // М-33.6 has norm 4 and doubles for its two periods, while М-55.0 has norm 3 and stays single:
    // two types make three rows.
    EXPECT_EQ(column(list, "KOD_PS"), (QStringList{"М-33.6", "М-33.6", "М-55.0"}));
    EXPECT_EQ(column(list, "N_R_NAGR"), (QStringList{"Н8", "Н8", "С14"}));
    EXPECT_EQ(column(list, "N_U_EZD"), (QStringList{"на балласте", "на балласте", "на балласте"}));

    const DataPacket one = read("P2", {{"KOD_PS", Variant(QStringLiteral("М-55.0"))}});
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(column(one, "N_TR"), QStringList{"сквозные фермы"});
    EXPECT_EQ(column(one, "N_PCH"), QStringList{"да"});  // code 1 is class -1's object 1
    EXPECT_EQ(column(one, "N_R_RN"), QStringList{"Нормы 1947 г."});
    // The span was stored as the number 55.0, and its text form has no decimals.
    EXPECT_EQ(column(one, "LR"), QStringList{"55"});

    EXPECT_EQ(column(read("P_NA"), "N_R_NAGR"), (QStringList{"Н8", "С14"}));
    EXPECT_EQ(column(read("P_YE"), "N_U_EZD"), QStringList{"на балласте"});
    // The norms are listed by period, not by code, so 4 comes twice.
    EXPECT_EQ(column(read("P_NO"), "C_R_RN"), (QStringList{"3", "4", "4"}));
    EXPECT_EQ(column(read("P_BMP", {{"C_R_NAGR", Variant(3)}}), "N_R_NAGR"), QStringList{"С14"});
    EXPECT_EQ(column(read("P_KATPS"), "KOD_PS").size(), 2);
}

TEST_P(SpanCataloguesTest, StructuresOfASpanTypeEachOnce)
{
    const QByteArray k1 = QByteArray(13, '\x01'), k2 = QByteArray(13, '\x02'), k3 = QByteArray(13, '\x03');
    // One structure with two versions that meet on 2020-01-01. Both have the same kind, number and
    // kilometre, so nothing shown in the result tells them apart.
    fixtures::addStructure(conn(), 100001,
                           {{k1, "2000-01-01", "2020-01-01", {{"C_ZUVO", 20}, {"N_ZUVO", "1"}, {"KM", 12}}},
                            {k2, "2020-01-01", "9999-12-31", {{"C_ZUVO", 20}, {"N_ZUVO", "1"}, {"KM", 12}}}});
    fixtures::addStructure(conn(), 100002, {{k3, "2000-01-01", "9999-12-31", {{"C_ZUVO", 10}, {"N_ZUVO", "2"}}}});
    // Ties a span of the given type to one version of a structure; n tells apart several spans of
    // the same version.
    auto span = [&](int id, const QByteArray& key, int n, const char* type) {
        addRow(conn(), "IPI0.I_PS",
               Values{{"I_ZUVO", id},
                      {"H_I_ZUVO", Variant::fromBytes(key)},
                      {"N_DET", n},
                      {"KOD_PS", QString::fromUtf8(type)},
                      {"DATE_ND", "2000-01-01"},
                      {"DATE_KD", "9999-12-31"}});
    };
    // Three spans of one type over two versions of structure 100001. A plain join would return the
    // structure three times, and P_Find must return it once.
    span(100001, k1, 1, "М-55.0");
    span(100001, k2, 1, "М-55.0");
    span(100001, k2, 2, "М-55.0");
    span(100002, k3, 1, "ЖБ-9.3");

    const DataPacket found = read("P_Find", {{"KOD_PS", Variant(QStringLiteral("М-55.0"))}});
    EXPECT_EQ(column(found, "I_ZUVO"), QStringList{"100001"});
    EXPECT_EQ(column(found, "ZUVO"), QStringList{"Металлический мост"});
    QStringList labels;
    for (const PacketField& f : found.fields)
        labels << f.displayLabel;
    // The labels are compared in field order, so moving a column in the query fails here too. The
    // first label ends with a space.
    EXPECT_EQ(labels, (QStringList{"№ ", "Тип сооружения", "КМ", "ПК", "М", "Код ЗУВО"}));
    // М-33.6 is in the catalogue but no structure has such a span, so nothing is found.
    EXPECT_TRUE(read("P_Find", {{"KOD_PS", Variant(QStringLiteral("М-33.6"))}}).rows.empty());
}

TEST_P(SpanCataloguesTest, OnlyAnAdministratorChangesACatalogueAndOnlyItsOwnTables)
{
    // Plays a client's edit: reads the rows, puts a new N_KATPS for the first one into a delta
    // with the same fields, and applies it. A refusal leaves as an exception, so a returned number
    // means the provider took the delta.
    auto renameFirst = [&](const char* providerName, const QString& commandText = QString()) {
        const DataPacket rows = read(providerName, {}, commandText);
        DeltaBuilder b(rows.fields);
        b.addModified(rows.rows.at(0).values, {{QStringLiteral("N_KATPS"), Variant(QStringLiteral("изменено"))}});
        int errors = 0;
        provider(providerName).applyUpdates(Variant::fromBytes(b.finish()), 0, errors);
        return errors;
    };
    const QString changed = QStringLiteral("SELECT COUNT(*) FROM IPI0.KATPS WHERE N_KATPS = 'изменено'");

    // A user who may only look (and one who edits structures) is refused; nothing changes.
    for (int status : {10, 20}) {
        // The status changes after the catalogues were built, so the right to edit has to be
        // looked up when the update arrives.
        host->status = status;
        try {
            renameFirst("P_KATPS");
            ADD_FAILURE() << "status " << status << " changed the catalogue";
        } catch (const EProviderError& e) {
            // The message is compared as well, to be sure that the refusal is about rights and
            // names the provider, and is not some other provider error.
            EXPECT_EQ(e.message(), textOf(StructText::CatalogueEditNotAllowed).arg(QStringLiteral("P_KATPS")));
        }
        EXPECT_EQ(count(changed), 0);
    }

    // The administrator changes it.
    host->status = 30;
    EXPECT_EQ(renameFirst("P_KATPS"), 0);
    EXPECT_EQ(count(changed), 1);

    // A client's own SELECT of another table does not make the provider write there.
    fixtures::addStructure(conn(), 100003, {{QByteArray(13, '\x09'), "2000-01-01", "9999-12-31", {{"C_ZUVO", 10}}}});
    // The packet has the fields of I_ZUVO, so the delta built from it would fit that table.
    const DataPacket other = read("P1", {}, QStringLiteral("SELECT * FROM IPI0.I_ZUVO"));
    DeltaBuilder b(other.fields);
    b.addDeleted(other.rows.at(0).values);
    int errors = 0;
    // The status is still 30 from above, so this refusal comes from the table and not from the
    // user's rights.
    EXPECT_THROW(provider("P1").applyUpdates(Variant::fromBytes(b.finish()), 0, errors), EProviderError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO")), 1);

    // No provider of a catalogue runs a statement.
    Variant none;
    // Refused for the administrator too. The three rows of KGPS are those of SetUp, the type
    // without a length included.
    EXPECT_THROW(provider("P_PR").execute(QStringLiteral("DELETE FROM IPI0.KGPS"), none), EProviderError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IPI0.KGPS")), 3);
}

ZUVO_STRUCTURE_DB_TEST_P(SpanCataloguesTest);

}  // namespace
