// The element tree of a structure: its nodes from the template and the structure's
// records, and the saved tree "TDH 1" with its reuse.
#include "structure_db.h"
#include "structure_rows.h"
#include "structures/element_tree.h"

#include "core/data/table_data_host.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

namespace {

using zuvo_test::PlacedStructure;
using zuvo_test::versionKey;

// Two nodes, as the saved document holds them: the signature, the count, the names
// (length byte and 64 bytes, Windows-1251), the codes (length byte and 15 bytes), the
// numbers and the tracks, every integer 32-bit little-endian.
const char kGoldenTwoNodes[] =
    "5444482031020000008200000007313220cceef1f2000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000d09ceefeef0fb20eceef1f2eee200000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000020"
    "0000000f3130313030303030303030303030300f31303130353030303030303030303008000000000000000300000008"
    "00000000000000ffffffff";

std::vector<ElementTreeNode> twoNodes()
{
    return {{QStringLiteral("12 Мост"), QStringLiteral("101000000000000"), 0, 0},
            {QStringLiteral("\tОпоры мостов"), QStringLiteral("101050000000000"), 3, -1}};
}

TEST(ElementTreeDocument, TwoNodesGiveTheGoldenBytes)
{
    EXPECT_EQ(EncodeElementTree(twoNodes()).toHex(), QByteArray(kGoldenTwoNodes));
}

TEST(ElementTreeDocument, GoldenBytesReadBack)
{
    std::vector<ElementTreeNode> nodes;
    ASSERT_TRUE(DecodeElementTree(QByteArray::fromHex(kGoldenTwoNodes), nodes, 3001));
    ASSERT_EQ(nodes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(nodes[i].name, twoNodes()[i].name);
        EXPECT_EQ(nodes[i].code, twoNodes()[i].code);
        EXPECT_EQ(nodes[i].nDet, twoNodes()[i].nDet);
        EXPECT_EQ(nodes[i].idPut, twoNodes()[i].idPut);
    }
}

TEST(ElementTreeDocument, LongNamesAreCutTo64Bytes)
{
    std::vector<ElementTreeNode> in{{QString(80, u'Ж'), QStringLiteral("101000000000000"), 0, 0}};
    std::vector<ElementTreeNode> out;
    ASSERT_TRUE(DecodeElementTree(EncodeElementTree(in), out, 10));
    EXPECT_EQ(out[0].name, QString(64, u'Ж'));
}

TEST(ElementTreeDocument, WhatIsNoTreeIsRefused)
{
    const QByteArray good = QByteArray::fromHex(kGoldenTwoNodes);
    QByteArray otherSignature = good;
    otherSignature[4] = '2';
    QByteArray moreNodes = good;
    moreNodes[5] = 3;  // three nodes declared, arrays of two
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"eight bytes", good.left(8)},
        {"other signature", otherSignature},
        {"cut short", good.left(good.size() - 1)},
        {"count beyond the arrays", moreNodes},
    };
    for (const auto& [what, document] : cases) {
        std::vector<ElementTreeNode> nodes;
        EXPECT_FALSE(DecodeElementTree(document, nodes, 3001)) << what;
        EXPECT_TRUE(nodes.empty()) << what;
    }
    std::vector<ElementTreeNode> nodes;
    EXPECT_FALSE(DecodeElementTree(good, nodes, 1)) << "more nodes than the store holds";
}

// The saved time keeps the leading zeros of the day's fraction.
TEST(ElementTreeDocument, SaveTimeKeepsLeadingZeros)
{
    for (double f : {0.0, 0.0123, 0.000456, 0.5, 0.999999}) {
        EXPECT_NEAR(ElementTreeSaveFraction(ElementTreeSaveTime(f)), f, 1e-9) << f;
        EXPECT_GE(ElementTreeSaveTime(f), 0);
    }
    EXPECT_LT(ElementTreeSaveFraction(ElementTreeSaveTime(0.0123)), 0.1);
}

class ElementTreeTest : public StructureDbTest {
protected:
    void exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params)
    {
        Query q(conn());
        q.setSql(sql);
        for (const auto& [name, value] : params)
            q.paramByName(name).setValue(value);
        q.execSql();
    }
    void addPier(int id, int n, int type)
    {
        exec("INSERT INTO IPI0.I_OP (I_ZUVO, H_I_ZUVO, N_DET, C_TIP_OP, DATE_ND, DATE_KD) "
             "VALUES (:I, :H, :N, :T, '2000-01-01', '9999-12-31')",
             {{"I", id}, {"H", Variant::fromBytes(versionKey(id))}, {"N", n}, {"T", type}});
    }
    void addSpan(int id, int n, int material, int nesk)
    {
        exec("INSERT INTO IPI0.I_PS (I_ZUVO, H_I_ZUVO, N_DET, C_MT_PS, C_NESK, DATE_ND, DATE_KD) "
             "VALUES (:I, :H, :N, :M, :K, '2000-01-01', '9999-12-31')",
             {{"I", id}, {"H", Variant::fromBytes(versionKey(id))}, {"N", n}, {"M", material}, {"K", nesk}});
    }
    void setChanged(int id, double when)
    {
        exec("UPDATE IPI0.I_ZUVO SET BAL_OTS = :B WHERE I_ZUVO = :I", {{"B", when}, {"I", id}});
    }
    Variant tree(int id, bool rebuild = false)
    {
        return BuildDefectTree(*session, id, rebuild, Variant::fromBytes(versionKey(id)),
                               [this](const std::exception& e, const QString& method) {
                                   reports << method + QStringLiteral(": ") + QString::fromUtf8(e.what());
                               });
    }
    static QStringList names(const Variant& t)
    {
        QStringList out;
        for (int i = 0; i <= t.highBound(2); ++i)
            out << t.at(0, i).toString();
        return out;
    }
    static int rowOf(const Variant& t, const QString& name, int from = 0)
    {
        for (int i = from; i <= t.highBound(2); ++i)
            if (t.at(0, i).toString() == name)
                return i;
        return -1;
    }
    QByteArray savedDocument(int id)
    {
        return value("SELECT DOCUMENT FROM IPI0.I_FILE WHERE I_ZUVO = :I AND C_DOC_KIND = 60 AND C_PART = 120", id)
            .toBytes();
    }
    Variant value(const QString& sql, int id)
    {
        Query q(conn());
        q.setSql(sql);
        q.paramByName(QStringLiteral("I")).setValue(Variant(id));
        q.open();
        return q.eof() ? Variant() : q.field(0).value();
    }
    int savedRows(int id) { return value("SELECT count(*) FROM IPI0.I_FILE WHERE I_ZUVO = :I", id).toInt(); }
    QStringList reports;
};

// Three piers: the piers' node, one node per pier with its number, and under each the
// pier's elements that pass their filters against that pier.
TEST_P(ElementTreeTest, BridgePiersRepeatWithTheirElements)
{
    zuvo_test::addPlacedStructure(conn(), PlacedStructure{.id = 1700001, .kind = 10, .number = "12"});
    addPier(1700001, 1, 20);
    addPier(1700001, 2, 1);
    addPier(1700001, 3, 30);
    const Variant t = tree(1700001);
    ASSERT_TRUE(t.isArray());
    EXPECT_EQ(t.at(0, 0).toString(), QStringLiteral("12 Железобетонный мост"));
    EXPECT_EQ(t.at(1, 0).toString(), QStringLiteral("101000000000000"));
    const int piers = rowOf(t, QStringLiteral("\tОпоры мостов"));
    ASSERT_GE(piers, 0) << names(t).join(u'|').toStdString();
    EXPECT_EQ(t.at(1, piers).toString(), QStringLiteral("101050000000000"));
    int at = piers;
    for (int n = 1; n <= 3; ++n) {
        const int pier = rowOf(t, QStringLiteral("\t\t%1").arg(n), at + 1);
        ASSERT_GT(pier, at) << n;
        EXPECT_EQ(t.at(1, pier).toString(), QStringLiteral("101050000000000"));
        EXPECT_EQ(t.at(2, pier).toInt(), n);
        // Its body and head carry the pier's number; the abutment's elements only
        // where the pier is an abutment.
        EXPECT_EQ(t.at(0, pier + 1).toString(), QStringLiteral("\t\t\tТело  опоры"));
        EXPECT_EQ(t.at(2, pier + 1).toInt(), n);
        EXPECT_EQ(t.at(0, pier + 2).toString(), QStringLiteral("\t\t\t\tОголовок опоры"));
        const int next = n < 3 ? rowOf(t, QStringLiteral("\t\t%1").arg(n + 1), pier + 1) : t.highBound(2) + 1;
        const int abutment = rowOf(t, QStringLiteral("\t\t\t\tЭлементы устоев"), pier + 1);
        EXPECT_EQ(abutment >= 0 && abutment < next, n != 2) << n;
        // Stone piers: the material column the piers lack reads 0, which no "IN" list
        // of materials holds and every "NOT IN" list does.
        const int stone = rowOf(t, QStringLiteral("\t\t\t\tКаменная, бетонная опора"), pier + 1);
        EXPECT_TRUE(stone >= 0 && stone < next) << n;
        const int concrete = rowOf(t, QStringLiteral("\t\t\t\tЖ.б. опора"), pier + 1);
        EXPECT_FALSE(concrete >= 0 && concrete < next) << n;
        at = pier;
    }
    // Elements without records of their own are left out, "Тип не определен" always.
    EXPECT_EQ(rowOf(t, QStringLiteral("\tОпорные части")), -1);
    EXPECT_FALSE(names(t).join(u'|').contains(QStringLiteral("Тип не определен")));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// The spans come from their own records: each span shows the elements its material
// and main girders allow; a value outside 0 to 255 passes a "NOT IN" list only.
TEST_P(ElementTreeTest, SpansShowWhatTheirMaterialAllows)
{
    zuvo_test::addPlacedStructure(conn(), PlacedStructure{.id = 1700002, .kind = 20});
    addSpan(1700002, 1, 30, 0);
    addSpan(1700002, 2, 10, 300);
    const Variant t = tree(1700002);
    const int spans = rowOf(t, QStringLiteral("\tПролетные строения"));
    ASSERT_GE(spans, 0) << names(t).join(u'|').toStdString();
    const int first = rowOf(t, QStringLiteral("\t\t1"), spans);
    const int second = rowOf(t, QStringLiteral("\t\t2"), spans);
    ASSERT_GT(first, spans);
    ASSERT_GT(second, first);
    EXPECT_EQ(t.at(0, first + 1).toString(), QStringLiteral("\t\t\tЖелезобетонные пролетные строения"));
    EXPECT_EQ(rowOf(t, QStringLiteral("\t\t\t\t\tОбычный железобетон"), first), first + 4);
    EXPECT_EQ(t.at(2, first + 4).toInt(), 1);
    const int steel = rowOf(t, QStringLiteral("\t\t\tМеталлические пролетные строения"), second);
    ASSERT_GT(steel, second);
    EXPECT_EQ(rowOf(t, QStringLiteral("\t\t\t\tГлавные фермы"), second), -1);
    EXPECT_GT(rowOf(t, QStringLiteral("\t\t\t\tГлавные балки"), second), steel);
    EXPECT_EQ(t.at(2, steel).toInt(), 2);
}

TEST_P(ElementTreeTest, KindsWithoutTreeOrWithRootOnly)
{
    zuvo_test::addPlacedStructure(conn(), PlacedStructure{.id = 1700003, .kind = 250, .number = "7"});
    zuvo_test::addPlacedStructure(conn(), PlacedStructure{.id = 1700004, .kind = 57});
    const Variant root = tree(1700003);
    ASSERT_TRUE(root.isArray());
    EXPECT_EQ(root.highBound(2), 0);
    EXPECT_EQ(root.at(1, 0).toString(), QStringLiteral("114000000000000"));
    EXPECT_TRUE(tree(1700004).isClear());
    EXPECT_TRUE(tree(1709999).isClear());
}

// A saved tree is reused until the structure's data change after it was saved;
// Rebuild neither reads nor trusts it; a damaged one is rebuilt without an error.
TEST_P(ElementTreeTest, SavedTreeIsReusedUntilTheDataChange)
{
    const int id = 1700005;
    zuvo_test::addPlacedStructure(conn(), PlacedStructure{.id = id, .kind = 10});
    addPier(id, 1, 1);
    const Variant first = tree(id);
    const QByteArray saved = savedDocument(id);
    ASSERT_TRUE(saved.startsWith("TDH 1"));
    std::vector<ElementTreeNode> nodes;
    ASSERT_TRUE(DecodeElementTree(saved, nodes, 3001));
    EXPECT_EQ(int(nodes.size()), first.highBound(2) + 1);
    EXPECT_EQ(savedRows(id), 1);

    // A second pier without a newer change stamp: the saved tree answers.
    addPier(id, 2, 1);
    EXPECT_EQ(rowOf(tree(id), QStringLiteral("\t\t2")), -1);
    // A change stamp after the save: rebuilt and saved again in the same row.
    setChanged(id, host->sql().currentDate() + 2);
    EXPECT_GE(rowOf(tree(id), QStringLiteral("\t\t2")), 0);
    EXPECT_EQ(savedRows(id), 1);
    setChanged(id, 0);

    addPier(id, 3, 1);
    EXPECT_EQ(rowOf(tree(id), QStringLiteral("\t\t3")), -1);
    EXPECT_GE(rowOf(tree(id, true), QStringLiteral("\t\t3")), 0);
    EXPECT_GE(rowOf(tree(id), QStringLiteral("\t\t3")), 0) << "the rebuilt tree replaced the saved one";

    exec("UPDATE IPI0.I_FILE SET DOCUMENT = :D WHERE I_ZUVO = :I",
         {{"D", Variant::fromBytes("TDH 2xxxxxxx")}, {"I", id}});
    addPier(id, 4, 1);
    EXPECT_GE(rowOf(tree(id), QStringLiteral("\t\t4")), 0);
    EXPECT_TRUE(savedDocument(id).startsWith("TDH 1"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// Records repeated under an element: an empty number or track reads as 0, an empty
// name shows "Нет имени".
TEST_P(ElementTreeTest, EmptyNumbersTracksAndNamesOfRecords)
{
    const int id = 1700006;
    zuvo_test::addPlacedStructure(conn(), PlacedStructure{.id = id, .kind = 210});
    exec("INSERT INTO IPI0.I_KONTR (I_ZUVO, H_I_ZUVO, N, N_DET, NAME_DET, ID_PUT, DATE_ND, DATE_KD) "
         "VALUES (:I, :H, 1, NULL, 'Путь без номера', NULL, '2000-01-01', '9999-12-31')",
         {{"I", id}, {"H", Variant::fromBytes(versionKey(id))}});
    exec("INSERT INTO IPI0.I_KONTR (I_ZUVO, H_I_ZUVO, N, N_DET, NAME_DET, ID_PUT, DATE_ND, DATE_KD) "
         "VALUES (:I, :H, 2, 2, NULL, 77, '2000-01-01', '9999-12-31')",
         {{"I", id}, {"H", Variant::fromBytes(versionKey(id))}});
    const Variant t = tree(id);
    const int rails = rowOf(t, QStringLiteral("\t\tКонтрприспособления"));
    ASSERT_GE(rails, 0) << names(t).join(u'|').toStdString();
    const int unnumbered = rowOf(t, QStringLiteral("\t\t\tПуть без номера"), rails);
    const int unnamed = rowOf(t, QStringLiteral("\t\t\tНет имени"), rails);
    ASSERT_GT(unnumbered, rails);
    ASSERT_GT(unnamed, rails);
    EXPECT_EQ(t.at(1, unnumbered).toString(), QStringLiteral("106010100000000"));
    EXPECT_EQ(t.at(2, unnumbered).toInt(), 0);
    EXPECT_EQ(t.at(3, unnumbered).toInt(), 0);
    EXPECT_EQ(t.at(2, unnamed).toInt(), 2);
    EXPECT_EQ(t.at(3, unnamed).toInt(), 77);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// The decks of a railway bridge come from the three deck tables, one node per span and
// track, each with the deck elements of its kind: on ballast, on a reinforced-concrete
// slab, on (timber) sleepers.
TEST_P(ElementTreeTest, DecksOfEachKindShowTheirElements)
{
    const int id = 1700007;
    zuvo_test::addPlacedStructure(conn(), PlacedStructure{.id = id, .kind = 10});
    const std::vector<std::pair<QString, Variant>> key = {{"I", id}, {"H", Variant::fromBytes(versionKey(id))}};
    exec("INSERT INTO IPI0.I_MP_B (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND, DATE_KD) "
         "VALUES (:I, :H, 20, 1, 5, '2000-01-01', '9999-12-31')",
         key);
    exec("INSERT INTO IPI0.I_MP_GBP (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, K_YP, DATE_ND, DATE_KD) "
         "VALUES (:I, :H, 20, 2, 5, 0, '2000-01-01', '9999-12-31')",
         key);
    exec("INSERT INTO IPI0.I_MP_MB (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, K_YP, DATE_ND, DATE_KD) "
         "VALUES (:I, :H, 20, 3, 5, 2, '2000-01-01', '9999-12-31')",
         key);
    const Variant t = tree(id);
    const int decks = rowOf(t, QStringLiteral("\tМостовое полотно ж.д. моста"));
    ASSERT_GE(decks, 0) << names(t).join(u'|').toStdString();
    const struct {
        int span;
        const char* element;
    } cases[] = {{1, "Мостовое полотно на балласте"},
                 {2, "Мостовое полотно на железобетонной плите"},
                 {3, "Мостовое полотно на деревянных поперечинах"}};
    int at = decks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        const int deck = rowOf(t, QStringLiteral("\t\tПС %1, путь не задан (снят)").arg(c.span), at + 1);
        ASSERT_GT(deck, at);
        EXPECT_EQ(t.at(2, deck).toInt(), c.span);
        EXPECT_EQ(t.at(3, deck).toInt(), 5);
        const int next = rowOf(t, QStringLiteral("\t\tПС %1, путь не задан (снят)").arg(c.span + 1), deck + 1);
        const int element = rowOf(t, QStringLiteral("\t\t\t") + QString::fromUtf8(c.element), deck + 1);
        EXPECT_TRUE(element > deck && (next < 0 || element < next));
        EXPECT_EQ(t.at(2, element).toInt(), c.span);
        // Equalizers only where the deck has some.
        const int equalizers = rowOf(t, QStringLiteral("\t\t\tУравнительные приборы"), deck + 1);
        EXPECT_EQ(equalizers > deck && (next < 0 || equalizers < next), c.span == 3);
        at = deck;
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

ZUVO_STRUCTURE_DB_TEST_P(ElementTreeTest);

}  // namespace
