// The demo data set: what it holds, its versions and keys, and that the same seed
// gives the same rows on both engines.
#include "core/schema/demo_data.h"
#include "core/users/password_hash.h"
#include "core/schema/schema_install.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

#include <QSet>

#include <map>
#include <set>

namespace {

DemoDataOptions smallOptions()
{
    DemoDataOptions o;
    o.seed = 77;
    o.structures = 400;
    o.railways = 3;
    o.adminPassword = QStringLiteral("Пароль-1");
    return o;
}

// A value as text that does not depend on how an engine reports its type.
QString canonical(const Variant& v)
{
    if (v.isClear())
        return QStringLiteral("NULL");
    if (v.isByteArray())
        return QString::fromLatin1(v.toBytes().toHex());
    switch (v.vtype()) {
    case varDate: return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), v.toDate());
    case varOleStr: return u'\'' + v.toString() + u'\'';
    default: return QString::number(v.toDouble(), 'g', 12);
    }
}

// Every row of a table in key order, each as one text.
QStringList dumpTable(Connection& c, const QString& table, const QString& orderBy, const QStringList& skip = {})
{
    Query q(c);
    q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, orderBy));
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) {
            if (skip.contains(q.field(i).fieldName().toUpper()))
                continue;
            cells << q.field(i).fieldName().toUpper() + u'=' + canonical(q.field(i).value());
        }
        rows << cells.join(u'|');
    }
    return rows;
}

struct TableKey {
    const char* table;
    const char* orderBy;
};
const TableKey kGeneratedTables[] = {
    {"IC00.DOR", "DOR_KOD"},
    {"IC00.H_PRED", "PRED_ID, DATE_ND"},
    {"IC01.PH_PRED", "PRED_ID, DATE_ND"},
    {"IC00.H_VERTSV_MPS", "PRED_V_ID, PRED_N_ID"},
    {"IC00.H_DIC_OBJECTS", "OBJECT_ID"},
    {"IPI0.S_STEPR", "C_STEPR"},
    {"IPI0.S_QUAL", "C_QUAL"},
    {"IPI0.I_USERS", "USER_ID"},
    {"IPI0.I_ZUVO", "I_ZUVO, DATE_ND"},
    {"IPI0.I_PUT_ZUVO", "I_ZUVO, DATE_ND, N"},
    {"IPI0.I_ZUVO_PUTGL", "I_ZUVO, DATE_ND, PUTGL_ID"},
    {"IPI0.I_MOSTTR", "I_ZUVO, DATE_ND"},
    {"IPI0.I_MVOD", "I_ZUVO, DATE_ND"},
    {"IPI0.I_DEF", "I_ZUVO, I_DEF"},
    {"IPI0.I_QUAL", "I_ZUVO, I_DEF, N"},
    {"IPI0.I_STEPR", "I_ZUVO, I_DEF, N"},
    {"IPI0.I_ZUVO_ABS", "I_ZUVO, DATE_ND"},
    {"IPI0.I_TONEL_PART", "I_ZUVO, N_DET"},
    {"IPI0.I_OCH", "I_ZUVO, N_DET, N"},
    {"IPI0.I_KONTR", "I_ZUVO, N"},
    {"IPI0.I_TR", "I_ZUVO, N"},
    {"IPI0.I_MP_AD", "I_ZUVO, N_DET"},
    {"IPI0.I_MP_B", "I_ZUVO, C_DET, N_DET, ID_PUT"},
    {"IPI0.I_MINVOD", "I_ZUVO"},
    {"IPI0.I_BVOD", "I_ZUVO"},
    {"IPI0.I_GD", "I_ZUVO"},
    {"IPI0.I_AD", "I_ZUVO"},
    {"IPI0.I_REG", "I_ZUVO, N"},
    {"IPI0.I_YKR", "I_ZUVO, N"},
    {"IPI0.I_PODXOD", "I_ZUVO, N_DET"},
    {"IPI0.I_GDP_SX", "I_ZUVO, N_DET"},
    {"IPI0.I_LOOK", "I_ZUVO, N"},
    {"IPI0.I_YCHTON", "I_ZUVO, N_DET"},
    {"IPI0.I_YCHTR", "I_ZUVO, N_DET"},
    {"IPI0.I_V_DEF", "I_ZUVO, I_DEF, DATE_ND"},
    {"IPI0.I_FOTODEF", "I_ZUVO, I_DEF, N"},
    {"IPI0.I_RWORK", "I_ZUVO, I_RWORK"},
    {"IPI0.I_RPWORK", "I_ZUVO, I_RWORK"},
    {"IPI0.I_WORKDEF", "I_ZUVO, I_DEF, I_RWORK"},
    {"IC00.H_STAN", "STAN_ID"},
    {"IC00.H_UP", "UP_ID"},
    {"IC00.PUTST", "PUTST_ID"},
    {"IC01.PH_PUTGL", "PUTGL_ID"},
    {"ICP0.HS_PRED", "STAN_ID, PRED_ID"},
    {"ICP0.HG_PRED", "PRED_ID, UP_ID, PUTGL_ID"},
    {"ICP0.H_PODR", "PODR_ID"},
    {"ICP0.H_PUTST", "PUTST_ID"},
    {"ICP0.H_UP_PRED", "UP_ID, PRED_ID"},
    {"IPI0.UP_OTHER", "DOR_KOD, UP_ID"},
    {"IPI0.PRED_UPM", "PRED_ID, MAP_PUTGL_ID"},
    {"IPI0.S_DEF", "C_DEF"},
    {"IPI0.S_ELEM", "C_ELEM"},
    {"IPI0.ELDEF", "N"},
    {"IPI0.S_RWORK", "C_RWORK"},
    {"IPI0.WORKDEF", "C_DEF, C_RWORK, USER_ID"},
    {"IPI0.I_DETAILS", "I_ZUVO, C_DET, N_DET"},
    {"IPI0.I_PS", "I_ZUVO, N_DET"},
    {"IPI0.I_OP", "I_ZUVO, N_DET"},
    {"IPI0.I_PEOP", "I_ZUVO, N_DET"},
    {"IPI0.I_ADPS", "I_ZUVO, N_DET"},
    {"IPI0.I_MP_MB", "I_ZUVO, N_DET, ID_PUT"},
    {"IPI0.I_V_MAT", "I_ZUVO, N"},
    {"IPI0.I_RVWORK", "I_ZUVO, I_RVWORK"},
    {"IPI0.KGPS", "KOD_PS"},
    {"IPI0.S_MPSPH", "KOD"},
    {"IPI0.KATPS", "KOD_PS"},
    {"IPI0.S_TYPPRO", "C_TYPPRO"},
    {"IPI0.S_U_EZD", "C_U_EZD"},
    {"IPI0.S_SISTPS", "C_SISTPS"},
    {"IPI0.S_POKPS", "C_POKPS"},
    {"IPI0.S_TR", "C_TR"},
    {"IPI0.I_GDP", "I_ZUVO, DATE_ND"},
    {"IPI0.I_ADP", "I_ZUVO, DATE_ND"},
    {"IPI0.I_PEM", "I_ZUVO, DATE_ND"},
    {"IPI0.I_TRUBA", "I_ZUVO, DATE_ND"},
    {"IPI0.I_PTT", "I_ZUVO, DATE_ND"},
    {"IPI0.I_TONEL", "I_ZUVO, DATE_ND"},
    {"IPI0.I_POD_ST", "I_ZUVO, DATE_ND"},
    {"IPI0.I_ADOP", "I_ZUVO, N_DET"},
    {"IPI0.I_PEPS", "I_ZUVO, N_DET"},
    {"IPI0.I_PESXK", "I_ZUVO, N_DET"},
    {"IPI0.I_INV_ZUVO", "I_ZUVO"},
    {"IPI0.S_PRI_TRACK", "DOR_KOD, PRI_TRACK"},
    {"IPI0.I_ZUVO_PRI", "I_ZUVO, PRI_TRACK"},
    {"IPI0.S_KONST", "C_KONST"},
    {"IPI0.S_SMOTR", "C_SMOTR"},
    {"IPI0.S_YKR", "C_YKR"},
    {"IPI0.S_TYPOCH", "C_TYPOCH"},
};

int scalar(Connection& c, const QString& sql)
{
    Query q(c);
    q.setSql(sql);
    q.open();
    const int v = q.field(0).asInteger();
    q.close();
    return v;
}

class DemoDataTest : public ::testing::TestWithParam<DbEngine> { };

// The classes of IC00.H_DIC_OBJECTS that the system reads coded columns from, by column
// name, as its passport queries and span catalogues join them (every material column
// C_MAT* of class 1420, the flooring's of 1423; the properties of the timber and metal of
// decks, guard beams and bridge beams of 1434, the events of watercourse observations of
// 1416).
const std::map<QString, int> kColumnClasses = {
    {"C_MT_PS", 1420},       {"C_MAT", 1420},      {"C_MAT_T", 1420},  {"C_MAT_O", 1420},   {"C_MAT_F", 1420},
    {"C_MAT_POD", 1420},     {"C_MKOL", 1420},     {"C_MAT_ST", 1420}, {"C_MAT_PN", 1420},  {"C_MAT_PK", 1420},
    {"C_MAT_PER", 1420},     {"C_MAT_STN", 1420},  {"C_MAT_R", 1420},  {"C_MAT_RIG", 1420}, {"C_MAT_N", 1423},
    {"C_TIP_OP", 1445},      {"C_NESK", 1429},     {"C_R_NAGR", 1436}, {"C_R_RN", 1437},    {"C_TYPKO", 1450},
    {"C_TYPVO", 1452},       {"C_MET", 1426},      {"C_ZS", 1427},     {"C_MS", 1427},      {"C_POES", 1432},
    {"C_UNIT", 1453},        {"C_UNIT_REG", 1453}, {"C_EDIZM", 1453},  {"C_KAT", 1421},     {"C_GAB", 1417},
    {"C_TKOL", 1448},        {"C_DET", 1413},      {"SPC_PUT_ID", 33}, {"C_GRUNT", 1418},   {"C_TIP_S", 1446},
    {"C_TIP_V", 1447},       {"C_TPST", 1449},     {"C_TIP_EL", 1444}, {"C_TGI", 1443},     {"C_SECH", 1439},
    {"C_RASP", 1438},        {"C_NAGR", 1428},     {"C_MATGI", 1425},  {"C_MAT_P", 1420},   {"C_MAT_SUPERS", 1420},
    {"C_MAT_SUPPORT", 1420}, {"C_MAT_PROP", 1434}, {"C_PROP", 1434},   {"C_EVENT", 1416},
};
// Coded columns whose dictionary is a table of another name: the material of a guard
// device, a row of the materials of deck and beam elements.
const std::map<QString, std::pair<QString, QString>> kColumnTables = {
    {"C_MAT_OXR", {"IPI0.S_MAT_ELEM", "C_MAT_ELEM"}},
};
// Columns whose name the rules above give another dictionary than the one their table
// reads it from: the species or steel of deck planks and bridge beams (the books' blank
// 19 joins C_MAT of these tables to IPI0.S_MAT_ELEM), not the materials' class 1420.
const std::map<QString, std::pair<QString, QString>> kTableColumnTables = {
    {"IPI0.I_NASTIL.C_MAT", {"IPI0.S_MAT_ELEM", "C_MAT_ELEM"}},
    {"IPI0.I_BEAM.C_MAT", {"IPI0.S_MAT_ELEM", "C_MAT_ELEM"}},
};
// Columns named C_* that hold no code of a dictionary: the structure's own track, the
// material kinds of a structure that the statements fix (0 to 4), and the parts and
// kinds of its documents that the statements fix.
const std::set<QString> kNotDictionaryCodes = {"C_KP", "C_MAT_ZUVO", "C_PART", "C_DOC_KIND"};
// Columns named like codes that hold none (none now: a repair work's element is a code of
// IPI0.S_ELEM, the element painting works are recorded on).
const std::set<QString> kNotDictionaryColumns = {};

struct CodedColumn {
    QString table, column;
    QString rule;        // where its dictionary comes from
    QString missingSql;  // the values that have no row in it
};

QStringList texts(Connection& c, const QString& sql)
{
    Query q(c);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.field(0).asString().trimmed();
    return out;
}

// Every column of the tables the demo data fills (those that hold more rows after it
// than the schema's own) that holds dictionary codes, with the statement that finds its
// values without a dictionary row: by the description of the field in IPI0.S_NAMES
// (NSI_NAME a table or a class), by the class its name is read from, and by the
// system's naming (C_<X> is keyed in IPI0.S_<X>). A column named C_* that none of these
// gives a dictionary is returned with an empty statement when it holds values.
std::vector<CodedColumn> codedColumnsOfTheDemo(Connection& c, const std::map<QString, int>& rowsBefore)
{
    std::vector<CodedColumn> out;
    const QString tables = QStringLiteral(
        "SELECT RTRIM(TABSCHEMA) || '.' || RTRIM(TABNAME) FROM SYSCAT.TABLES WHERE TYPE = 'T' AND TABSCHEMA IN "
        "('IPI0', 'IC00', 'IC01', 'ICP0') ORDER BY 1");
    std::set<QString> all;
    for (const QString& t : texts(c, tables))
        all.insert(t);
    for (const QString& table : all) {
        if (table == QLatin1String("IC00.H_DIC_OBJECTS") ||
            scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) <= rowsBefore.at(table))
            continue;
        const QString schema = table.section(u'.', 0, 0), name = table.section(u'.', 1);
        const QStringList columns =
            texts(c, QStringLiteral("SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA = '%1' AND TABNAME = '%2'")
                         .arg(schema, name));
        for (const QString& column : columns) {
            if (kNotDictionaryColumns.count(table + u'.' + column))
                continue;
            const QString values =
                QStringLiteral("SELECT DISTINCT T.%1 FROM %2 T WHERE T.%1 IS NOT NULL").arg(column, table);
            auto add = [&](const QString& rule, const QString& dictionaryCondition) {
                out.push_back({table, column, rule,
                               values + QStringLiteral(" AND NOT EXISTS (") + dictionaryCondition +
                                   QStringLiteral(") ORDER BY 1")});
            };
            auto byClass = [&](const QString& rule, int classId, const QString& key) {
                add(rule, QStringLiteral("SELECT 1 FROM IC00.H_DIC_OBJECTS D WHERE D.CLASS_ID = %1 AND D.%2 = T.%3")
                              .arg(classId)
                              .arg(key, column));
            };
            bool coded = false;
            // The field's description.
            Query d(c);
            d.setSql(QStringLiteral("SELECT NSI_NAME, NSI_FIELD FROM IPI0.S_NAMES WHERE TABLE_NAME IN ('%1', '%2') "
                                    "AND FIELD_NAME = '%3' AND NSI_NAME IS NOT NULL AND NSI_FIELD IS NOT NULL AND "
                                    "NSI_NAME <> 'НЕ ИСПОЛЬЗУЕТСЯ'")
                         .arg(name, table, column));
            d.open();
            for (; !d.eof(); d.next()) {
                const QString dictionary = d.field(0).asString().trimmed(), key = d.field(1).asString().trimmed();
                bool number = false;
                const int classId = dictionary.toInt(&number);
                if (number)
                    byClass(QStringLiteral("S_NAMES: class %1").arg(classId), classId, key);
                else
                    add(QStringLiteral("S_NAMES: ") + dictionary,
                        QStringLiteral("SELECT 1 FROM %1 D WHERE D.%2 = T.%3")
                            .arg(dictionary.contains(u'.') ? dictionary : QStringLiteral("IPI0.") + dictionary, key,
                                 column));
                coded = true;
            }
            // The class its name is read from; a catalogue's yes/no flag of class -1.
            if (const auto own = kTableColumnTables.find(table + u'.' + column); own != kTableColumnTables.end()) {
                add(own->second.first, QStringLiteral("SELECT 1 FROM %1 D WHERE D.%2 = T.%3")
                                           .arg(own->second.first, own->second.second, column));
                coded = true;
            } else if (const auto cls = kColumnClasses.find(column); cls != kColumnClasses.end()) {
                byClass(QStringLiteral("class %1").arg(cls->second), cls->second, QStringLiteral("OBJECT_KOD"));
                coded = true;
            } else if (const auto t = kColumnTables.find(column); t != kColumnTables.end()) {
                add(t->second.first, QStringLiteral("SELECT 1 FROM %1 D WHERE D.%2 = T.%3")
                                         .arg(t->second.first, t->second.second, column));
                coded = true;
            } else if (column == QLatin1String("C_PCH")) {
                add(QStringLiteral("class -1"),
                    QStringLiteral("SELECT 1 FROM IC00.H_DIC_OBJECTS D WHERE D.CLASS_ID = -1 "
                                   "AND D.OBJECT_KOD * (-1) + 2 = T.C_PCH"));
                coded = true;
            }
            // The naming: C_<X> keyed in IPI0.S_<X> (not the dictionary's own key).
            if (column.startsWith(QLatin1String("C_"))) {
                const QString dictionary = QStringLiteral("IPI0.S_") + column.mid(2);
                if (dictionary != table && all.count(dictionary) &&
                    texts(c, QStringLiteral("SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'IPI0' AND "
                                            "TABNAME = 'S_%1' AND COLNAME = '%2'")
                                 .arg(column.mid(2), column))
                            .size() == 1) {
                    add(dictionary, QStringLiteral("SELECT 1 FROM %1 D WHERE D.%2 = T.%2").arg(dictionary, column));
                    coded = true;
                }
                if (dictionary == table)
                    coded = true;  // the dictionary's own key
            }
            if (!coded && column.startsWith(QLatin1String("C_")) && !kNotDictionaryCodes.count(column) &&
                !texts(c, values).isEmpty())
                out.push_back({table, column, QString(), QString()});
        }
    }
    return out;
}

std::map<QString, int> rowsOfEveryTable(Connection& c)
{
    std::map<QString, int> rows;
    for (const QString& t : texts(c, QStringLiteral("SELECT RTRIM(TABSCHEMA) || '.' || RTRIM(TABNAME) FROM "
                                                    "SYSCAT.TABLES WHERE TYPE = 'T' AND TABSCHEMA IN ('IPI0', 'IC00', "
                                                    "'IC01', 'ICP0')")))
        rows[t] = scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t));
    return rows;
}

TEST_P(DemoDataTest, FillsEveryKindWithVersionsAndTracks)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    const DemoDataSummary s = GenerateDemoData(db.connection, smallOptions());
    Connection& c = db.connection;

    EXPECT_EQ(s.railways, 3);
    EXPECT_EQ(s.structures, 400);
    EXPECT_EQ(scalar(c, "SELECT COUNT(DISTINCT I_ZUVO) FROM IPI0.I_ZUVO"), 400);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO"), s.versions);
    EXPECT_GT(s.versions, s.structures);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO"), s.trackLinks);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_DEF"), s.defects);
    EXPECT_GT(s.defects, 0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IC00.H_PRED"), s.enterprises);

    // One live version per structure, ending 31.12.9999.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE DATE_KD = '31.12.9999'"), 400);
    // Versions follow each other without gaps: every closed version ends where the
    // next one starts.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO A WHERE A.DATE_KD <> '31.12.9999' AND NOT EXISTS "
                        "(SELECT 1 FROM IPI0.I_ZUVO B WHERE B.I_ZUVO = A.I_ZUVO AND B.DATE_ND = A.DATE_KD)"),
              0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE DATE_ND >= DATE_KD"), 0);
    // Ids are the railway's code times 100000 plus the number.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE I_ZUVO <> DOR_KOD * 100000 + CAST(N_ZUVO AS INTEGER)"),
              0);
    // Every structure kind of every element-tree template is there.
    Query kinds(c);
    kinds.setSql("SELECT DISTINCT C_ZUVO FROM IPI0.I_ZUVO");
    kinds.open();
    std::set<int> present;
    for (; !kinds.eof(); kinds.next())
        present.insert(kinds.field(0).asInteger());
    for (int k : {10, 110, 60, 210, 190, 165, 270, 170, 230, 250, 240})
        EXPECT_TRUE(present.count(k)) << k;
    // Every kind has its name in the dictionary of kinds.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO I WHERE NOT EXISTS (SELECT 1 FROM IPI0.S_ZUVO S WHERE "
                        "S.C_ZUVO = I.C_ZUVO)"),
              0);
    // Every version is on at least one track, and bridge-pipes have their row.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO I WHERE NOT EXISTS (SELECT 1 FROM IPI0.I_PUT_ZUVO P WHERE "
                        "P.I_ZUVO = I.I_ZUVO AND P.H_I_ZUVO = I.H_I_ZUVO AND P.C_DET = 10)"),
              0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO I WHERE I.C_ZUVO = 270 AND NOT EXISTS (SELECT 1 FROM "
                        "IPI0.I_MOSTTR M WHERE M.I_ZUVO = I.I_ZUVO AND M.H_I_ZUVO = I.H_I_ZUVO)"),
              0);
    // Structures belong to current distances of their railway.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO I WHERE NOT EXISTS (SELECT 1 FROM IC01.PH_PRED P WHERE "
                        "P.PRED_ID = I.PRED_ID AND P.DOR_KOD = I.DOR_KOD AND P.DATE_KD = '31.12.9999')"),
              0);
}

TEST_P(DemoDataTest, SpansNameTypesOfTheCatalogues)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    GenerateDemoData(db.connection, smallOptions());
    Connection& c = db.connection;
    EXPECT_GT(scalar(c, "SELECT COUNT(*) FROM IPI0.I_PS WHERE KOD_PS IN (SELECT KOD_PS FROM IPI0.KGPS)"), 0);
    EXPECT_GT(scalar(c, "SELECT COUNT(*) FROM IPI0.I_PS WHERE KOD_PS IN (SELECT KOD_PS FROM IPI0.S_MPSPH)"), 0);
    // Steel spans are of metal types, the others of reinforced-concrete ones.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_PS P WHERE NOT EXISTS (SELECT 1 FROM IPI0.KGPS K WHERE "
                        "K.KOD_PS = P.KOD_PS) AND NOT EXISTS (SELECT 1 FROM IPI0.S_MPSPH M WHERE M.KOD_PS = P.KOD_PS)"),
              0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_PS P WHERE P.C_MT_PS = 10 AND NOT EXISTS (SELECT 1 FROM "
                        "IPI0.S_MPSPH M WHERE M.KOD_PS = P.KOD_PS)"),
              0);
    // Every classifier code of the catalogues has its name.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.KGPS K WHERE K.C_R_RN IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                        "IC00.H_DIC_OBJECTS D WHERE D.CLASS_ID = 1437 AND D.OBJECT_KOD = K.C_R_RN)"),
              0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.S_MPSPH M WHERE NOT EXISTS (SELECT 1 FROM IPI0.S_TYPPRO P WHERE "
                        "P.C_TYPPRO = M.C_TYPPRO) OR NOT EXISTS (SELECT 1 FROM IPI0.S_U_EZD E WHERE E.C_U_EZD = "
                        "M.C_U_EZD) OR NOT EXISTS (SELECT 1 FROM IC00.H_DIC_OBJECTS D WHERE D.CLASS_ID = 1436 AND "
                        "D.OBJECT_KOD = M.C_R_NAGR)"),
              0);
}

TEST_P(DemoDataTest, VersionKeysAreThirteenUniqueBytes)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    GenerateDemoData(db.connection, smallOptions());
    Query q(db.connection);
    q.setSql("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO");
    q.open();
    std::set<QByteArray> keys;
    int rows = 0;
    for (; !q.eof(); q.next(), ++rows) {
        const QByteArray k = q.field(1).asBytes();
        EXPECT_EQ(k.size(), 13);
        keys.insert(k);
    }
    EXPECT_EQ(int(keys.size()), rows);
    EXPECT_EQ(DemoVersionKey(77, 100001, 0).size(), 13);
    EXPECT_NE(DemoVersionKey(77, 100001, 0), DemoVersionKey(77, 100001, 1));
    EXPECT_NE(DemoVersionKey(77, 100001, 0), DemoVersionKey(78, 100001, 0));
}

TEST_P(DemoDataTest, AdministratorKeepsOnlyAHash)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    GenerateDemoData(db.connection, smallOptions());
    Query q(db.connection);
    q.setSql("SELECT \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, BLOCKED FROM IPI0.I_USERS");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    const QString stored = q.field(0).asString();
    EXPECT_FALSE(stored.contains(QStringLiteral("Пароль-1"), Qt::CaseInsensitive));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(CheckPasswordHash(stored, QStringLiteral("Пароль-1")));
    EXPECT_TRUE(CheckPasswordHash(stored, QStringLiteral("пароль-1")));  // letter case never mattered
    EXPECT_FALSE(CheckPasswordHash(stored, QStringLiteral("Пароль-2")));
    EXPECT_EQ(q.field(1).asString(), "admin");
    EXPECT_EQ(q.field(2).asInteger(), 10);
    EXPECT_EQ(q.field(3).asInteger(), 30);
    EXPECT_EQ(q.field(4).asInteger(), 0);
}

TEST_P(DemoDataTest, PrepareFillsOnlyAnEmptyDatabase)
{
    testenv::TestDatabase db(GetParam());
    DemoDataOptions o = smallOptions();
    o.structures = 20;
    EXPECT_TRUE(PrepareDatabase(db.connection, o));
    const int versions = scalar(db.connection, "SELECT COUNT(*) FROM IPI0.I_ZUVO");
    EXPECT_FALSE(PrepareDatabase(db.connection, o));
    EXPECT_EQ(scalar(db.connection, "SELECT COUNT(*) FROM IPI0.I_ZUVO"), versions);
}

TEST_P(DemoDataTest, BadOptionsAreRefusedAndWriteNothing)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    DemoDataOptions o = smallOptions();
    o.adminPassword.clear();
    EXPECT_THROW(GenerateDemoData(db.connection, o), Exception);
    o = smallOptions();
    o.structures = 100001;
    EXPECT_THROW(GenerateDemoData(db.connection, o), Exception);
    o = smallOptions();
    o.railways = 0;
    EXPECT_THROW(GenerateDemoData(db.connection, o), Exception);
    EXPECT_FALSE(DatabaseHasData(db.connection));
}

TEST_P(DemoDataTest, EveryCodeItUsesHasItsDictionaryRow)
{
    testenv::TestDatabase db(GetParam());
    Connection& c = db.connection;
    InstallSchema(c);
    const std::map<QString, int> before = rowsOfEveryTable(c);
    DemoDataOptions o = smallOptions();
    o.railways = 8;  // every railway, every kind of structure
    o.structures = 1600;
    GenerateDemoData(c, o);

    const std::vector<CodedColumn> columns = codedColumnsOfTheDemo(c, before);
    int checked = 0;
    std::set<QString> seen;
    for (const CodedColumn& col : columns) {
        seen.insert(col.table + u'.' + col.column);
        if (col.rule.isEmpty()) {
            ADD_FAILURE() << col.table.toStdString() << "." << col.column.toStdString()
                          << ": a coded column without a dictionary";
            continue;
        }
        const QStringList missing = texts(c, col.missingSql);
        EXPECT_TRUE(missing.isEmpty()) << col.table.toStdString() << "." << col.column.toStdString() << " ("
                                       << col.rule.toStdString() << "): " << missing.join(", ").toStdString();
        ++checked;
    }
    // The columns the register's statements name their codes from are among them.
    for (const char* column : {"IPI0.I_DEF.C_DEF", "IPI0.I_DEF.C_ELEM", "IPI0.I_OP.C_TIP_OP", "IPI0.I_OP.C_KONST",
                               "IPI0.I_PS.C_MT_PS", "IPI0.I_PS.C_SISTPS", "IPI0.I_PS.C_NESK", "IPI0.I_PS.C_R_NAGR",
                               "IPI0.I_YKR.C_YKR", "IPI0.I_LOOK.C_SMOTR", "IPI0.I_ZUVO.C_ZUVO", "IPI0.I_ZUVO.DOR_KOD"})
        EXPECT_TRUE(seen.count(QString::fromLatin1(column))) << column;
    EXPECT_GT(checked, 60);
    // The planks' and beams' species are checked against the elements' materials, and
    // only against them.
    for (const QString& column : {QStringLiteral("IPI0.I_NASTIL.C_MAT"), QStringLiteral("IPI0.I_BEAM.C_MAT")}) {
        int rules = 0;
        for (const CodedColumn& col : columns)
            if (col.table + u'.' + col.column == column) {
                EXPECT_TRUE(col.rule.endsWith(QLatin1String("IPI0.S_MAT_ELEM")))
                    << column.toStdString() << ": " << col.rule.toStdString();
                ++rules;
            }
        EXPECT_GT(rules, 0) << column.toStdString();
    }

    // The weak-defect table names every code the dictionary names as the dictionary does.
    const QString named = QStringLiteral("FROM IPI0.I_DEFWEAK W, IPI0.S_DEF S WHERE S.C_DEF = W.C_DEF AND S.N_DEF IS "
                                         "NOT NULL");
    EXPECT_GT(scalar(c, QStringLiteral("SELECT COUNT(*) ") + named), 2);
    EXPECT_EQ(texts(c, QStringLiteral("SELECT W.C_DEF ") + named +
                           QStringLiteral(" AND (W.N_DEF IS NULL OR W.N_DEF <> S.N_DEF)")),
              QStringList());
}

TEST_P(DemoDataTest, EachRailwayHasItsOwnStationsDistancesAndSections)
{
    testenv::TestDatabase db(GetParam());
    Connection& c = db.connection;
    InstallSchema(c);
    DemoDataOptions o = smallOptions();
    o.railways = 8;
    o.structures = 1600;
    GenerateDemoData(c, o);

    // The railways of the register, under their own names.
    EXPECT_EQ(texts(c, "SELECT NAME FROM IC00.DOR ORDER BY DOR_KOD"),
              (QStringList{"Октябрьская", "Калининградская", "Московская", "Горьковская", "Северная",
                           "Северо-Кавказская", "Куйбышевская", "Свердловская"}));
    // No heading of one railway repeats another's or its own: stations, operating units
    // (the sections of the statements), current distances and sidings of other owners.
    for (const char* sql :
         {"SELECT NAME FROM IC00.H_STAN", "SELECT NAME FROM IC00.H_UP",
          "SELECT NAME FROM IC01.PH_PRED WHERE DATE_KD = '31.12.9999' AND NOM > 0", "SELECT NAME FROM IPI0.UP_OTHER"}) {
        const QStringList names = texts(c, QString::fromLatin1(sql));
        EXPECT_GT(names.size(), 1) << sql;
        EXPECT_EQ(int(QSet<QString>(names.begin(), names.end()).size()), int(names.size())) << sql;
    }
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IC00.H_UP"), 8 * 2 * 5);
    // The corridors' routes run between stations of their railway.
    EXPECT_GT(scalar(c, "SELECT COUNT(*) FROM IPI0.S_PRI_TRACK"), 0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.S_PRI_TRACK P WHERE NOT EXISTS (SELECT 1 FROM IC00.H_STAN S WHERE "
                        "S.DOR_KOD = P.DOR_KOD AND P.ROUTE LIKE '%. ' || S.NAME || ' - %')"),
              0);
    // A structure's place is its operating unit, whose stations are of its railway; a
    // unit runs from its station to the next one of the line.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO Z WHERE NOT EXISTS (SELECT 1 FROM IC00.H_UP U WHERE "
                        "U.UP_ID = Z.UP_ID AND U.NAME = Z.LOCATION AND U.DOR_KOD = Z.DOR_KOD)"),
              0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IC00.H_UP U WHERE NOT EXISTS (SELECT 1 FROM IC00.H_STAN S WHERE "
                        "S.STAN_ID = U.UP_ID AND S.DOR_KOD = U.DOR_KOD AND U.NAME LIKE S.NAME || ' - %')"),
              0);
}

TEST_P(DemoDataTest, BridgesStandOnAbutmentsAtBothEnds)
{
    testenv::TestDatabase db(GetParam());
    Connection& c = db.connection;
    InstallSchema(c);
    GenerateDemoData(c, smallOptions());
    // A pier type is an abutment (20, 30) or an intermediate pier (10): the first and the
    // last pier of a structure's own piers are its abutments, every other one is not.
    for (const char* table : {"IPI0.I_OP", "IPI0.I_PEOP", "IPI0.I_ADOP"}) {
        const QString t = QString::fromLatin1(table);
        EXPECT_GT(scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE C_TIP_OP IN (20, 30)").arg(t)), 0) << table;
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1 O WHERE O.N_DET >= 0 AND CASE WHEN O.C_TIP_OP IN "
                                           "(20, 30) THEN 1 ELSE 0 END <> CASE WHEN O.N_DET = (SELECT MIN(P.N_DET) "
                                           "FROM %1 P WHERE P.I_ZUVO = O.I_ZUVO AND P.H_I_ZUVO = O.H_I_ZUVO AND "
                                           "P.N_DET >= 0) OR O.N_DET = (SELECT MAX(P.N_DET) FROM %1 P WHERE P.I_ZUVO = "
                                           "O.I_ZUVO AND P.H_I_ZUVO = O.H_I_ZUVO) THEN 1 ELSE 0 END")
                                .arg(t)),
                  0)
            << table;
    }
    // So the data checks find no railway bridge without its two abutments.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM IPI0.I_GDP G WHERE EXISTS (SELECT 1 FROM IPI0.I_OP O WHERE O.I_ZUVO = "
                        "G.I_ZUVO AND O.H_I_ZUVO = G.H_I_ZUVO) AND (SELECT COUNT(*) FROM IPI0.I_OP O WHERE O.I_ZUVO = "
                        "G.I_ZUVO AND O.H_I_ZUVO = G.H_I_ZUVO AND O.C_TIP_OP IN (20, 30)) < 2"),
              0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoDataTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

TEST(DemoData, SameSeedSameRowsOnBothEngines)
{
    ZUVO_REQUIRE_PG();
    std::map<QString, QStringList> dumps[2];
    int i = 0;
    for (DbEngine e : {DbEngine::SQLite, DbEngine::PostgreSQL}) {
        testenv::TestDatabase db(e);
        InstallSchema(db.connection);
        GenerateDemoData(db.connection, smallOptions());
        for (const TableKey& t : kGeneratedTables)
            dumps[i][t.table] = dumpTable(db.connection, t.table, t.orderBy, {"PASSWORD"});
        ++i;
    }
    for (const TableKey& t : kGeneratedTables) {
        const QStringList& a = dumps[0][t.table];
        const QStringList& b = dumps[1][t.table];
        EXPECT_FALSE(a.isEmpty()) << t.table;
        ASSERT_EQ(a.size(), b.size()) << t.table;
        for (int r = 0; r < a.size(); ++r)
            ASSERT_EQ(a[r].toStdString(), b[r].toStdString()) << t.table << " row " << r;
    }
}

TEST(DemoData, OtherSeedOtherRows)
{
    std::map<QString, QStringList> dumps[2];
    for (int i = 0; i < 2; ++i) {
        testenv::TestDatabase db(DbEngine::SQLite);
        InstallSchema(db.connection);
        DemoDataOptions o = smallOptions();
        o.seed = 1000 + uint64_t(i);
        GenerateDemoData(db.connection, o);
        dumps[i]["IPI0.I_ZUVO"] = dumpTable(db.connection, "IPI0.I_ZUVO", "I_ZUVO, DATE_ND");
    }
    EXPECT_NE(dumps[0]["IPI0.I_ZUVO"], dumps[1]["IPI0.I_ZUVO"]);
}

}  // namespace
