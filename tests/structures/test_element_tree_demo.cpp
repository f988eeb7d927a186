// The element trees of the demo structures against their element records, and the
// saved tree of a fixed small pipe against its golden bytes.
#include "structure_db.h"
#include "structure_rows.h"
#include "structures/checks.h"
#include "structures/element_tree.h"

#include "core/schema/demo_data.h"
#include "core/schema/demo_elements.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using zuvo_test::PlacedStructure;
using zuvo_test::versionKey;

struct Version {
    int id = 0;
    Variant key;
};

class ElementTreeDemoTest : public StructureDbTest {
protected:
    // The demo data of that many structures on one railway; its options.
    DemoDataOptions generateDemo(int structures)
    {
        DemoDataOptions o;
        o.structures = structures;
        o.railways = 1;
        o.adminPassword = QStringLiteral("демо");
        GenerateDemoData(conn(), o);
        return o;
    }
    Variant tree(int id, const Variant& key)
    {
        return BuildDefectTree(*session, id, true, key, [this](const std::exception& e, const QString& method) {
            reports << method + QStringLiteral(": ") + QString::fromUtf8(e.what());
        });
    }
    // The live version of the first structure of a kind.
    Version firstOfKind(int kind)
    {
        Query q(conn());
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE C_ZUVO = :K AND "
                                "DATE_KD = '9999-12-31' ORDER BY I_ZUVO"));
        q.paramByName(QStringLiteral("K")).setValue(Variant(kind));
        q.open();
        return q.eof() ? Version{} : Version{q.field(0).value().toInt(), q.field(1).value()};
    }
    // The first structure version with rows in a table.
    Version firstWith(const QString& table)
    {
        Query q(conn());
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.%1 ORDER BY I_ZUVO").arg(table));
        q.open();
        return q.eof() ? Version{} : Version{q.field(0).value().toInt(), q.field(1).value()};
    }
    // (number, ID_PUT) of a table's rows of the version, sorted. The number is N_DET,
    // an inspection device's own number N.
    std::vector<std::pair<int, int>> records(const QString& table, const Version& v, bool tracks)
    {
        Query q(conn());
        q.setSql(QStringLiteral("SELECT %1, %2 FROM IPI0.%3 WHERE I_ZUVO = :I AND H_I_ZUVO = :H")
                     .arg(table == QLatin1String("I_LOOK") ? QStringLiteral("N") : QStringLiteral("N_DET"),
                          tracks ? QStringLiteral("ID_PUT") : QStringLiteral("0"), table));
        q.paramByName(QStringLiteral("I")).setValue(Variant(v.id));
        q.paramByName(QStringLiteral("H")).setValue(v.key);
        std::vector<std::pair<int, int>> out;
        for (q.open(); !q.eof(); q.next())
            out.emplace_back(q.field(0).value().toInt(), q.field(1).value().toInt());
        std::sort(out.begin(), out.end());
        return out;
    }
    static int tabs(const QString& s)
    {
        int n = 0;
        while (n < s.size() && s.at(n) == u'\t')
            ++n;
        return n;
    }
    // The nodes repeated per record under the element of `code`: those of its code one
    // level deeper than the element's own node, as (N_DET, ID_PUT), sorted.
    static std::vector<std::pair<int, int>> repeated(const Variant& t, const QString& code)
    {
        int level = -1;
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i <= t.highBound(2); ++i) {
            if (t.at(1, i).toString() != code)
                continue;
            const int n = tabs(t.at(0, i).toString());
            if (level < 0)
                level = n;
            else if (n == level + 1)
                out.emplace_back(t.at(2, i).toInt(), t.at(3, i).toInt());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static QStringList names(const Variant& t)
    {
        QStringList out;
        for (int i = 0; i <= t.highBound(2); ++i)
            out << t.at(0, i).toString();
        return out;
    }
    QStringList reports;
};

// Every element whose records live in a table of its own shows one node per record of
// the structure, carrying the record's number and track (kind 0: the first structure
// with records in the table).
TEST_P(ElementTreeDemoTest, DemoTreesRepeatTheirRecords)
{
    generateDemo(40);
    const struct {
        int kind;
        const char* table;
        const char* code;
        bool tracks;
    } cases[] = {
        {10, "I_OCH", "101040000000000", false},     {10, "I_PODXOD", "101110000000000", false},
        {10, "I_GDP_SX", "101130000000000", false},  {10, "I_LOOK", "101090000000000", false},
        {110, "I_YCHTR", "103010000000000", false},  {165, "I_YCHTR", "108010000000000", false},
        {170, "I_YCHTR", "112010000000000", false},  {270, "I_MP_B", "111010000000000", true},
        {210, "I_KONTR", "106010100000000", true},   {240, "I_KONTR", "115010100000000", true},
        {240, "I_YCHTON", "115040100000000", false}, {0, "I_MP_AD", "101020000000000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " of kind " + std::to_string(c.kind));
        const Version v = c.kind ? firstOfKind(c.kind) : firstWith(QString::fromLatin1(c.table));
        ASSERT_NE(v.id, 0);
        const std::vector<std::pair<int, int>> rows = records(QString::fromLatin1(c.table), v, c.tracks);
        ASSERT_FALSE(rows.empty());
        const Variant t = tree(v.id, v.key);
        ASSERT_TRUE(t.isArray());
        std::vector<std::pair<int, int>> nodes = repeated(t, QString::fromLatin1(c.code));
        if (!c.tracks)
            for (auto& n : nodes)
                n.second = 0;
        EXPECT_EQ(nodes, rows) << names(t).join(u'|').toStdString();
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// Every demo defect sits on an element its structure's tree shows.
TEST_P(ElementTreeDemoTest, DemoDefectsSitOnTheirTrees)
{
    generateDemo(60);
    Query q(conn());
    q.setSql(QStringLiteral("SELECT D.I_ZUVO, D.H_I_ZUVO, D.C_ELEM, Z.C_ZUVO FROM IPI0.I_DEF D, IPI0.I_ZUVO Z "
                            "WHERE Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO AND Z.DATE_KD = '9999-12-31' "
                            "ORDER BY D.I_ZUVO, D.I_DEF"));
    QSet<int> kinds;
    int defects = 0;
    for (q.open(); !q.eof(); q.next(), ++defects) {
        const int id = q.field(0).value().toInt();
        const QString code = QString::number(qint64(std::llround(q.field(2).value().toDouble())));
        kinds.insert(q.field(3).value().toInt());
        const Variant t = tree(id, q.field(1).value());
        ASSERT_TRUE(t.isArray()) << id;
        QStringList codes;
        for (int i = 0; i <= t.highBound(2); ++i)
            codes << t.at(1, i).toString();
        EXPECT_TRUE(codes.contains(code))
            << "structure " << id << " of kind " << q.field(3).value().toInt() << ": element " << code.toStdString();
    }
    EXPECT_GT(defects, 5);
    EXPECT_GT(kinds.size(), 3);
}

// The demo element records pass the data checks of their tables, but on the structures
// where the demo data plant records that break the rules (the live structure of the
// lowest id of each family of kinds, off sidings), whose passport rows (a pipe's or a
// tunnel's length) the element records may then exceed. The records are the element
// extension's own: the tables emptied of the other extensions' rows and written again
// from the register's versions.
TEST_P(ElementTreeDemoTest, DemoRecordsPassTheirChecks)
{
    const DemoDataOptions o = generateDemo(150);
    const char* const tables[] = {"I_AD",    "I_BVOD", "I_GD",     "I_KONTR", "I_LOOK", "I_MP_AD",
                                  "I_MP_B",  "I_OCH",  "I_PODXOD", "I_REG",   "I_TR",   "I_YCHTON",
                                  "I_YCHTR", "I_YKR",  "I_GDP_SX", "I_MINVOD"};
    for (const char* table : tables)
        conn().execute(QStringLiteral("DELETE FROM IPI0.%1").arg(QLatin1String(table)));
    DemoDataContext context;
    context.seed = o.seed;
    {
        Query q(conn());
        q.setSql(
            QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, C_ZUVO, GODR, G_OTS, UP_ID, DATE_ND, DATE_KD FROM IPI0.I_ZUVO "
                           "ORDER BY I_ZUVO, DATE_ND"));
        for (q.open(); !q.eof(); q.next()) {
            DemoStructureVersion v;
            v.id = q.field(0).asInteger();
            v.key = q.field(1).value().toBytes();
            v.kind = q.field(2).asInteger();
            v.built = q.field(3).asInteger();
            v.tracks = int(q.field(4).value().toDouble());
            v.upId = q.field(5).asInteger();
            v.dateNd = q.field(6).value().toDate();
            v.dateKd = q.field(7).value().toDate();
            v.current = v.dateKd >= EncodeDate(9999, 12, 31);
            context.versions.push_back(v);
        }
    }
    AddDemoElementRows(conn(), context);
    QSet<int> planted;
    for (const char* kinds : {"10, 20, 30, 40, 50, 55, 90, 100", "60", "85", "110, 120, 130, 140, 150, 160", "190",
                              "210, 240", "230", "270"})
        planted.insert(scalar(QStringLiteral("SELECT MIN(I_ZUVO) FROM IPI0.I_ZUVO WHERE C_ZUVO IN (%1) AND "
                                             "SPCSTANP_KOD IS NULL AND DATE_KD = '9999-12-31'")
                                  .arg(QLatin1String(kinds)))
                           .toInt());
    CheckRequest request;
    request.date = EncodeDate(2030, 1, 1);
    request.dateText = QStringLiteral("01.01.2030");
    request.stopAtFirst = false;
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        Query q(conn());
        q.setSql(QStringLiteral("SELECT * FROM IPI0.%1 ORDER BY I_ZUVO").arg(QLatin1String(table)));
        int rows = 0;
        for (q.open(); !q.eof(); q.next()) {
            const int id = q.fieldByName(QStringLiteral("I_ZUVO")).asInteger();
            if (planted.contains(id))
                continue;
            ++rows;
            const QString message = CheckTableRecord(QString::fromLatin1(table), q, conn(), request);
            EXPECT_TRUE(message.isEmpty()) << "structure " << id << ": " << message.toStdString();
        }
        EXPECT_GT(rows, 0);
    }
}

// The bridge: its approaches by name, the bearings under the bearings' node, and the
// obstacle, reinforcement and regulation nodes exactly where their records exist.
TEST_P(ElementTreeDemoTest, DemoBridgeShowsItsRecords)
{
    generateDemo(12);
    const Version v = firstOfKind(10);
    const Variant t = tree(v.id, v.key);
    const QStringList n = names(t);
    EXPECT_TRUE(n.contains(QStringLiteral("\t\tПодход 1")) && n.contains(QStringLiteral("\t\tПодход 2")))
        << n.join(u'|').toStdString();
    const struct {
        const char* table;
        const char* node;
    } single[] = {{"I_BVOD", "\t\tБольшой водоток"},
                  {"I_MINVOD", "\t\tПериодический водоток"},
                  {"I_REG", "\tРегуляционные сооружения"},
                  {"I_YKR", "\tУкрепления"}};
    for (const auto& s : single) {
        const int rows =
            count(QStringLiteral("SELECT count(*) FROM IPI0.%1 WHERE I_ZUVO = :I").arg(s.table), {Variant(v.id)});
        EXPECT_EQ(n.contains(QString::fromUtf8(s.node)), rows > 0) << s.table;
    }
    EXPECT_GT(count("SELECT count(*) FROM IPI0.I_BVOD WHERE I_ZUVO = :I", {Variant(v.id)}), 0)
        << "the first bridge shows every optional record";
}

// The golden saved tree: a pipe of two sections (reinforced concrete and steel) over a
// small watercourse, with a reinforcement. Its tree, saved, gives exactly the bytes of
// tests/structures/data/element_tree_pipe.tdh, and the golden bytes read back give the
// tree answered.
TEST_P(ElementTreeDemoTest, SavedPipeTreeIsTheGoldenDocument)
{
    const int id = 1701001;
    zuvo_test::addPlacedStructure(conn(), PlacedStructure{.id = id, .kind = 110, .number = "5"});
    const Variant key = Variant::fromBytes(versionKey(id));
    auto exec = [&](const char* sql) {
        Query q(conn());
        q.setSql(QString::fromUtf8(sql));
        q.paramByName(QStringLiteral("I")).setValue(Variant(id));
        q.paramByName(QStringLiteral("H")).setValue(key);
        q.execSql();
    };
    exec("INSERT INTO IPI0.I_YCHTR (I_ZUVO, H_I_ZUVO, N_DET, NAME_DET, L_TR, C_MAT, DATE_ND, DATE_KD) "
         "VALUES (:I, :H, 1, 'Участок 1', 12, 30, '2000-01-01', '9999-12-31')");
    exec("INSERT INTO IPI0.I_YCHTR (I_ZUVO, H_I_ZUVO, N_DET, NAME_DET, L_TR, C_MAT, DATE_ND, DATE_KD) "
         "VALUES (:I, :H, 2, 'Участок 2', 8.5, 10, '2000-01-01', '9999-12-31')");
    exec("INSERT INTO IPI0.I_MVOD (I_ZUVO, H_I_ZUVO, DATE_ND, DATE_KD) VALUES (:I, :H, '2000-01-01', '9999-12-31')");
    exec("INSERT INTO IPI0.I_YKR (I_ZUVO, H_I_ZUVO, N, W_YKR, C_YKR, QUANT, C_UNIT, DATE_ND, DATE_KD) "
         "VALUES (:I, :H, 1, 'Русло', 10, 12.5, 20, '2000-01-01', '9999-12-31')");
    const Variant t = tree(id, key);
    ASSERT_TRUE(t.isArray());
    const QByteArray saved =
        scalar("SELECT DOCUMENT FROM IPI0.I_FILE WHERE I_ZUVO = :I AND C_DOC_KIND = 60", {Variant(id)}).toBytes();

    const QString path =
        qEnvironmentVariable("ZUVO_SOURCE_DIR") + QStringLiteral("/tests/structures/data/element_tree_pipe.tdh");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray golden = file.readAll();
    EXPECT_EQ(saved.toHex(), golden.toHex());

    std::vector<ElementTreeNode> nodes;
    ASSERT_TRUE(DecodeElementTree(golden, nodes, 3001));
    ASSERT_EQ(int(nodes.size()), t.highBound(2) + 1);
    for (int i = 0; i < int(nodes.size()); ++i) {
        EXPECT_EQ(nodes[size_t(i)].name, t.at(0, i).toString()) << i;
        EXPECT_EQ(nodes[size_t(i)].code, t.at(1, i).toString()) << i;
        EXPECT_EQ(nodes[size_t(i)].nDet, t.at(2, i).toInt()) << i;
        EXPECT_EQ(nodes[size_t(i)].idPut, t.at(3, i).toInt()) << i;
    }
    // The steel section shows the metal element, the concrete one the concrete element.
    EXPECT_EQ(names(t), (QStringList{"5 " + scalar("SELECT N_ZUVO FROM IPI0.S_ZUVO WHERE C_ZUVO = 110").toString(),
                                     "\tТело трубы", "\t\tУчасток 1", "\t\t\tУчасток железобетонной трубы",
                                     "\t\tУчасток 2", "\t\t\tУчасток металлической трубы", "\tОголовок", "\tРусло",
                                     "\tПересекаемое препятствие", "\t\tМалый водоток", "\tУкрепления"}));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// Every tree of every version of 300 demo structures, freshly built, read back from its
// saved copy and cut after 7 nodes, folded into one digest, the one the builder gave
// before its queries were kept by the session and its names shared: a tree that changes in any name, code, number or
// track changes the digest. (A change of the demo data changes it too: the digest is
// then recorded anew from the builder of the commit before.)
TEST_P(ElementTreeDemoTest, DemoTreesKeepTheirDigest)
{
    generateDemo(300);
    std::vector<Version> versions;
    {
        Query q(conn());
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO ORDER BY I_ZUVO, DATE_ND"));
        for (q.open(); !q.eof(); q.next())
            versions.push_back({q.field(0).value().toInt(), q.field(1).value()});
    }
    QCryptographicHash digest(QCryptographicHash::Sha1);
    auto fold = [&digest](const Variant& t) {
        if (!t.isArray()) {
            digest.addData(QByteArrayView("-"));
            return;
        }
        for (int i = 0; i <= t.highBound(2); ++i)
            for (int c = 0; c <= 3; ++c) {
                digest.addData(t.at(c, i).toString().toUtf8());
                digest.addData(QByteArrayView("|"));
            }
        digest.addData(QByteArrayView("\n"));
    };
    int trees = 0, nodes = 0;
    ElementTreeOptions cut;
    cut.maxNodes = 7;
    auto report = [this](const std::exception& e, const QString& method) {
        reports << method + QStringLiteral(": ") + QString::fromUtf8(e.what());
    };
    for (const Version& v : versions) {
        const Variant built = tree(v.id, v.key);
        fold(built);
        fold(BuildDefectTree(*session, v.id, false, v.key, report));
        fold(BuildDefectTree(*session, v.id, true, v.key, report, cut));
        if (built.isArray()) {
            ++trees;
            nodes += built.highBound(2) + 1;
        }
    }
    std::printf("%d versions, %d trees, %d nodes, digest %s\n", int(versions.size()), trees, nodes,
                digest.result().toHex().constData());
    // The engines order the decks of one span and track (the same N_DET and ID_PUT) each
    // in its own way: each has its digest.
    EXPECT_EQ(digest.result().toHex(),
              QByteArray(GetParam() == DbEngine::PostgreSQL ? "ee084708407a70ccee6c16955ace576f40d9e1b4"
                                                            : "8625e53dacae6f082ff31c9bcad3fcc1ea5fc505"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

ZUVO_STRUCTURE_DB_TEST_P(ElementTreeDemoTest);

}  // namespace
