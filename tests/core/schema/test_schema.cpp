// The schema scripts and their installation on both engines.
#include "core/schema/schema_install.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "support/test_schema_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(SplitSqlScript, StatementsOutsideQuotesAndComments)
{
    const QString script = "-- a comment; with a semicolon\n"
                           "CREATE TABLE A.T (X INTEGER); /* block; */ INSERT INTO A.T VALUES (';'), ('it''s;');\n"
                           "INSERT INTO A.T (\"WEIRD;NAME\") VALUES (1)\n";
    const QStringList s = SplitSqlScript(script);
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], "CREATE TABLE A.T (X INTEGER)");
    EXPECT_EQ(s[1], "INSERT INTO A.T VALUES (';'), ('it''s;')");
    EXPECT_EQ(s[2], "INSERT INTO A.T (\"WEIRD;NAME\") VALUES (1)");
}

TEST(ParseSchemaScript, GroupsStatementsUnderTheirTable)
{
    const auto groups = ParseSchemaScript("create table ipi0.a (x integer); create index ipi0.xa on ipi0.a (x);"
                                          "CREATE TABLE IPI0.B (Y INTEGER); INSERT INTO IPI0.B VALUES (1);");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].schema, "IPI0");
    EXPECT_EQ(groups[0].table, "A");
    EXPECT_EQ(groups[0].statements.size(), 2);
    EXPECT_EQ(groups[1].table, "B");
    EXPECT_EQ(groups[1].statements.size(), 2);
    EXPECT_THROW(ParseSchemaScript("INSERT INTO IPI0.B VALUES (1); CREATE TABLE IPI0.B (Y INTEGER);"), Exception);
    EXPECT_THROW(ParseSchemaScript("CREATE TABLE B (Y INTEGER);"), Exception);
}

TEST(SchemaScripts, EveryScriptIsCompiledInAndParses)
{
    for (const QString& name : SchemaScriptNames()) {
        const auto groups = ParseSchemaScript(SchemaScriptText(name));
        for (const auto& g : groups)
            EXPECT_EQ(g.schema, name) << g.table.toStdString();
    }
    EXPECT_THROW(SchemaScriptText("NOPE"), Exception);
}

// A file that is neither a schema's script nor one of its parts would never be read.
TEST(SchemaScripts, EveryCompiledFileBelongsToASchema)
{
    const QStringList schemas = SchemaScriptNames();
    const QStringList files = QDir(QStringLiteral(":/schema")).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString schema = file.section(u'.', 0, 0);
        EXPECT_TRUE(schemas.contains(schema) && file.endsWith(QLatin1String(".sql"))) << file.toStdString();
        QFile f(QStringLiteral(":/schema/") + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_TRUE(SchemaScriptText(schema).contains(QString::fromUtf8(f.readAll()))) << file.toStdString();
    }
}

TEST(SchemaTableColumns, ColumnsInOrderWithoutTheTableConstraints)
{
    const auto columns = SchemaTableColumns(
        "CREATE TABLE IPI0.T (\n    ID INTEGER NOT NULL,\n    \"PASSWORD\" VARCHAR(40),\n    S DECIMAL(8, 2) "
        "DEFAULT 0 NOT NULL,\n    K CHAR(13) FOR BIT DATA,\n    N VARCHAR(10) DEFAULT 'a,(b)',\n    PRIMARY KEY (ID),"
        "\n    CONSTRAINT FK_T FOREIGN KEY (ID) REFERENCES IPI0.U (ID) ON DELETE CASCADE,\n    UNIQUE (N)\n)");
    ASSERT_EQ(columns.size(), 5u);
    const char* names[] = {"ID", "PASSWORD", "S", "K", "N"};
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(columns[i].name, names[i]);
    EXPECT_EQ(columns[2].definition, "S DECIMAL(8, 2) DEFAULT 0 NOT NULL");
    EXPECT_EQ(columns[4].definition, "N VARCHAR(10) DEFAULT 'a,(b)'");
    EXPECT_TRUE(SchemaTableColumns("CREATE VIEW IPI0.V AS SELECT 1 AS X FROM IPI0.T").empty());
    EXPECT_TRUE(SchemaTableColumns("INSERT INTO IPI0.T (ID) VALUES (1)").empty());
    // A doubled quote stays inside its text, and the comma and parenthesis after it too.
    const auto quotedDefault =
        SchemaTableColumns("CREATE TABLE IPI0.T (N VARCHAR(10) DEFAULT 'it''s, (x)', M INTEGER)");
    ASSERT_EQ(quotedDefault.size(), 2u);
    EXPECT_EQ(quotedDefault[0].definition, "N VARCHAR(10) DEFAULT 'it''s, (x)'");
    EXPECT_EQ(quotedDefault[1].name, "M");

    // A NOT NULL column without a default comes to the rows there empty.
    EXPECT_EQ(AddColumnStatement("IPI0", "T", columns[0]), "ALTER TABLE IPI0.T ADD COLUMN ID INTEGER");
    EXPECT_EQ(AddColumnStatement("IPI0", "T", columns[2]),
              "ALTER TABLE IPI0.T ADD COLUMN S DECIMAL(8, 2) DEFAULT 0 NOT NULL");
    EXPECT_EQ(AddColumnStatement("IPI0", "T", columns[1]), "ALTER TABLE IPI0.T ADD COLUMN \"PASSWORD\" VARCHAR(40)");
}

// Every table the login, users, sessions, change log, preferences, selections and
// data requests read.
const char* const kRequiredTables[] = {
    "IPI0.S_NAMES",      "IPI0.I_ZUVO",        "IPI0.S_ZUVO",        "IPI0.I_USERS",    "IPI0.S_LEVEL",
    "IPI0.S_STATUS",     "IPI0.I_DESKTOP",     "IPI0.I_USER_EXT",    "IPI0.I_SESSIONS", "IPI0.I_EVENTS",
    "IPI0.I_CHANGE_LOG", "IPI0.I_CHANGE_DATA", "IPI0.I_TABLES",      "IPI0.I_FIELDS",   "IPI0.I_PREF_OTHER",
    "IPI0.I_DEF",        "IPI0.I_STEPR",       "IPI0.S_STEPR",       "IPI0.I_QUAL",     "IPI0.S_QUAL",
    "IPI0.I_MOSTTR",     "IPI0.I_PUT_ZUVO",    "IPI0.I_MVOD",        "IPI0.I_ZUVO_BAL", "IC00.DOR",
    "IC00.H_PRED",       "IC00.H_VERTSV_MPS",  "IC00.H_DIC_OBJECTS", "IC01.PH_PRED",    "TEMPO.IL_JULY",
};

class SchemaInstallTest : public ::testing::TestWithParam<DbEngine> { };

int count(Connection& c, const QString& sql)
{
    Query q(c);
    q.setSql(sql);
    q.open();
    const int n = q.field(0).asInteger();
    q.close();
    return n;
}

TEST_P(SchemaInstallTest, CreatesEveryTableOnceAndGrows)
{
    testenv::TestDatabase db(GetParam());
    const SchemaInstallResult first = InstallSchema(db.connection);
    EXPECT_TRUE(first.wasEmpty());
    const QStringList existing = ExistingTables(db.connection, SchemaScriptNames());
    for (const char* t : kRequiredTables)
        EXPECT_TRUE(existing.contains(t)) << t;
    EXPECT_EQ(first.createdTables.size(), existing.size());

    // Installing again creates nothing and keeps the rows.
    const int kinds = count(db.connection, "SELECT COUNT(*) FROM IPI0.S_ZUVO");
    EXPECT_GT(kinds, 0);
    const SchemaInstallResult again = InstallSchema(db.connection);
    EXPECT_TRUE(again.createdTables.isEmpty());
    EXPECT_FALSE(again.wasEmpty());
    EXPECT_EQ(again.existingTables, first.createdTables.size());
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.S_ZUVO"), kinds);

    // A later version's script adds its table, its captions and its change-log entry.
    const QString later = SchemaScriptText("IPI0") +
                          "\nCREATE TABLE IPI0.I_LATER (I_ZUVO INTEGER NOT NULL, N INTEGER NOT NULL, "
                          "PRIMARY KEY (I_ZUVO, N));\n"
                          "INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, DATE_ND, "
                          "DATE_KD) VALUES (999, 'I_LATER', 'Позже', 1, 'N', '1900-01-01', '9999-12-31');\n";
    const SchemaInstallResult grown = InstallSchemaScripts(db.connection, {{"IPI0", later}});
    EXPECT_EQ(grown.createdTables, QStringList{"IPI0.I_LATER"});
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_NAME = 'I_LATER'"), 1);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_FIELDS F, IPI0.I_TABLES T WHERE F.TAB_ID = T.TAB_ID "
                                   "AND T.TAB_NAME = 'I_LATER' AND F.PK IS NOT NULL"),
              2);
}

// A database an earlier version of the server made: the tables of a later version lack
// columns, and some tables are missing. The schema step of this version adds them, keeps
// every row, and the statements that read the new columns run.
TEST_P(SchemaInstallTest, AnEarlierVersionsDatabaseGetsTheTablesAndColumnsItLacks)
{
    testenv::TestDatabase db(GetParam());
    // The earlier scripts: this version's without some of its columns and tables.
    // In the order of the scripts.
    const QStringList dropped = {"IC00.H_UP.UP_KOD",    "IC00.H_PUTGL.KOL_SHIR_ID", "ICP0.H_PUTST.PUTGL_ID",
                                 "ICP0.H_PUTST.ID_KOL", "IPI0.I_GDP.UKLON",         "IPI0.I_OP_M.H_N_DET",
                                 "IPI0.I_BEAM.S_B1",    "IPI0.I_WATER.QEL_DOC_ID"};
    const QStringList missing = {"IC00.H_STANKM", "IPI0.I_GALLERY_PARTS"};
    std::vector<std::pair<QString, QString>> earlier;
    for (const QString& schema : SchemaScriptNames()) {
        QString text;
        for (const SchemaTableScript& g : ParseSchemaScript(SchemaScriptText(schema))) {
            const QString table = g.schema + u'.' + g.table;
            if (missing.contains(table))
                continue;
            QStringList statements = g.statements;
            for (const QString& column : dropped) {
                if (column.section(u'.', 0, 1) != table)
                    continue;
                const QRegularExpression line(QStringLiteral("\\n\\s*%1\\s[^\\n]*,").arg(column.section(u'.', 2)));
                ASSERT_TRUE(line.match(statements[0]).hasMatch()) << column.toStdString();
                statements[0].remove(line);
            }
            text += statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
        }
        earlier.emplace_back(schema, text);
    }
    InstallSchemaScripts(db.connection, earlier);
    db.connection.execute("INSERT INTO IC00.H_UP (UP_ID, NAME, DOR_KOD, COR_TIP, DATE_ND, DATE_KD) VALUES (1703, "
                          "'Вега - Гора', 17, 'I', '2000-01-01', '9999-12-31')");
    db.connection.execute("INSERT INTO IC00.H_PUTGL (PUTGL_ID, UP_ID, NOM, COR_TIP, DATE_ND, DATE_KD) VALUES (17031, "
                          "1703, '1', 'I', '2000-01-01', '9999-12-31')");
    EXPECT_THROW(count(db.connection, "SELECT COUNT(*) FROM IC00.H_PUTGL WHERE KOL_SHIR_ID = 1"), EDatabaseError);

    const SchemaInstallResult r = InstallSchema(db.connection);
    EXPECT_EQ(r.createdTables, missing);
    EXPECT_EQ(r.addedColumns, dropped);
    EXPECT_FALSE(r.wasEmpty());
    for (const QString& t : missing)
        EXPECT_TRUE(ExistingTables(db.connection, SchemaScriptNames()).contains(t)) << t.toStdString();
    // The rows are there, their new columns empty, and the statements that read them run.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IC00.H_UP WHERE UP_ID = 1703 AND NAME = 'Вега - Гора' AND "
                                   "UP_KOD IS NULL"),
              1);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IC00.H_PUTGL WHERE KOL_SHIR_ID IS NULL"), 1);
    db.connection.execute("UPDATE IC00.H_PUTGL SET KOL_SHIR_ID = 1 WHERE PUTGL_ID = 17031");
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IC00.H_PUTGL GL, IC00.H_UP U WHERE GL.KOL_SHIR_ID = 1 AND "
                                   "U.UP_ID = GL.UP_ID"),
              1);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM ICP0.H_PUTST WHERE PUTGL_ID = 1 OR ID_KOL = 3701"), 0);
    db.connection.execute("INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, C_ZUVO, DATE_ND, DATE_KD) VALUES (5, ?, 10, "
                          "'2000-01-01', '9999-12-31')",
                          {Variant::fromBytes(QByteArray(13, '\x05'))});
    db.connection.execute(
        "INSERT INTO IPI0.I_OP_M (I_ZUVO, H_I_ZUVO, N_DET, H_N_DET, DATE_ND, DATE_KD) VALUES (5, ?, 1, ?, "
        "'2000-01-01', '9999-12-31')",
        {Variant::fromBytes(QByteArray(13, '\x05')), Variant::fromBytes(QByteArray(13, '\x06'))});
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_OP_M WHERE H_N_DET IS NOT NULL"), 1);
    // The change log knows the added columns of its tables.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_FIELDS F, IPI0.I_TABLES T WHERE F.TAB_ID = T.TAB_ID "
                                   "AND ((T.TAB_NAME = 'I_BEAM' AND F.FIELD_NAME = 'S_B1') OR (T.TAB_NAME = 'I_OP_M' "
                                   "AND F.FIELD_NAME = 'H_N_DET')) AND F.PK IS NULL"),
              2);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_FIELDS F, IPI0.I_TABLES T WHERE F.TAB_ID = T.TAB_ID "
                                   "AND T.TAB_NAME = 'I_BEAM' AND F.FIELD_NAME = 'S_B1'"),
              1);

    // Once grown, the schema step adds nothing more.
    const SchemaInstallResult again = InstallSchema(db.connection);
    EXPECT_TRUE(again.createdTables.isEmpty());
    EXPECT_TRUE(again.addedColumns.isEmpty());
}

// The rules of an added column on the engine: a NOT NULL column with a default fills the
// rows there with it, one without comes empty; a quoted name and every kind of type.
TEST_P(SchemaInstallTest, AddedColumnsFollowTheirDefinitionsAndKeepTheRows)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    const SchemaInstallResult first = InstallSchemaScripts(
        db.connection, {{"IPI0", "CREATE TABLE IPI0.I_EARLIER (ID INTEGER NOT NULL, A VARCHAR(10), PRIMARY KEY (ID));"
                                 "INSERT INTO IPI0.I_EARLIER (ID, A) VALUES (1, 'один');"}});
    ASSERT_EQ(first.createdTables, QStringList{"IPI0.I_EARLIER"});
    const QString later = "CREATE TABLE IPI0.I_EARLIER (ID INTEGER NOT NULL, A VARCHAR(10), \"ORDER\" INTEGER, "
                          "S DECIMAL(8, 2) DEFAULT 0 NOT NULL, D DATE DEFAULT '1900-01-01' NOT NULL, F DATE NOT NULL, "
                          "K CHAR(13) FOR BIT DATA, B BIGINT, PRIMARY KEY (ID));"
                          "INSERT INTO IPI0.I_EARLIER (ID, A) VALUES (2, 'два');";
    const SchemaInstallResult grown = InstallSchemaScripts(db.connection, {{"IPI0", later}});
    EXPECT_TRUE(grown.createdTables.isEmpty());
    EXPECT_EQ(grown.addedColumns, (QStringList{"IPI0.I_EARLIER.ORDER", "IPI0.I_EARLIER.S", "IPI0.I_EARLIER.D",
                                               "IPI0.I_EARLIER.F", "IPI0.I_EARLIER.K", "IPI0.I_EARLIER.B"}));
    // The row kept: the defaults where given, NULL elsewhere; the seed row of the table
    // that existed not run again.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_EARLIER"), 1);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_EARLIER WHERE ID = 1 AND A = 'один' AND \"ORDER\" IS "
                                   "NULL AND S = 0 AND D = '1900-01-01' AND F IS NULL AND K IS NULL AND B IS NULL"),
              1);
    db.connection.execute("INSERT INTO IPI0.I_EARLIER (ID, A, \"ORDER\", S, F, K, B) VALUES (3, 'три', 7, 12.5, "
                          "'2027-01-01', ?, 8589934592)",
                          {Variant::fromBytes(QByteArray(13, '\x07'))});
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_EARLIER WHERE S = 12.5 AND B = 8589934592 AND D = "
                                   "'1900-01-01'"),
              1);
}

TEST_P(SchemaInstallTest, AFailingStatementLeavesNothingBehind)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    const QString broken = "CREATE TABLE IPI0.I_NEW1 (A INTEGER);\n"
                           "CREATE TABLE IPI0.I_NEW2 (A INTEGER);\n"
                           "INSERT INTO IPI0.NO_SUCH_TABLE VALUES (1);\n";
    try {
        InstallSchemaScripts(db.connection, {{"IPI0", broken}});
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.sql().contains("NO_SUCH_TABLE")) << e.sql().toStdString();
    }
    EXPECT_FALSE(db.connection.inTransaction());
    const QStringList existing = ExistingTables(db.connection, {"IPI0"});
    EXPECT_FALSE(existing.contains("IPI0.I_NEW1"));
    EXPECT_FALSE(existing.contains("IPI0.I_NEW2"));
}

TEST_P(SchemaInstallTest, CascadingKeysAreInTheCatalogue)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    // What the change log reads to follow a delete (fixed 20-character name slots).
    Query q(db.connection);
    q.setSql("SELECT REF.TABSCHEMA, REF.TABNAME, REF.FK_COLNAMES, REF.PK_COLNAMES FROM SYSCAT.REFERENCES REF "
             "WHERE REF.REFTABSCHEMA = :TAB_SCHEMA AND REF.REFTABNAME = :TAB_NAME AND REF.DELETERULE LIKE :DELETE_RULE "
             "AND REF.UPDATERULE LIKE :UPDATE_RULE AND REF.PK_COLNAMES LIKE :UPDATED_FIELD ORDER BY 2");
    q.paramByName("TAB_SCHEMA").setAsString("IPI0");
    q.paramByName("TAB_NAME").setAsString("I_ZUVO");
    q.paramByName("DELETE_RULE").setAsString("C");
    q.paramByName("UPDATE_RULE").setAsString("%");
    q.paramByName("UPDATED_FIELD").setAsString("%");
    q.open();
    QStringList children;
    for (; !q.eof(); q.next()) {
        children << q.field(1).asString().trimmed();
        const QString fk = q.field(2).asString();
        EXPECT_EQ(fk.mid(1, 19).trimmed(), "I_ZUVO");
        EXPECT_EQ(fk.mid(21, 19).trimmed(), "H_I_ZUVO");
    }
    // clang-format off
    EXPECT_EQ(children,
              (QStringList{"I_AD",       "I_ADOP",     "I_ADP",      "I_ADPS",       "I_AQUED",     "I_AQUEDOP",
                           "I_AQUEDPS",  "I_AQUEDRUS", "I_BEAM",     "I_BL",         "I_BVOD",      "I_CXEMA",
                           "I_DEF",      "I_DETAILS",  "I_DST",      "I_FILE",       "I_GALLERY_PARTS", "I_GD", "I_GDP",
                           "I_GDP_SX",   "I_INV_ZUVO", "I_KONTR",    "I_LOOK",       "I_MINVOD",    "I_MOSTTR",
                           "I_MP_AD",    "I_MP_B",     "I_MP_GBP",   "I_MP_MB",      "I_MVOD",      "I_NASTIL",
                           "I_OCH",      "I_OGR",      "I_OGRA",     "I_OKR",        "I_OP",        "I_OP_M",
                           "I_OP_S",     "I_OXR",      "I_PEM",      "I_PEOP",       "I_PEPS",      "I_PESXK",
                           "I_PETSXK",   "I_PODXOD",   "I_POD_ST",   "I_PS",         "I_PTT",       "I_PUT_ZUVO",
                           "I_REG",      "I_RPWORK",   "I_RVWORK",   "I_RWORK",      "I_SELESPUSK", "I_SUPERSTRUCTURES",
                           "I_SUPPORTS", "I_SU_DIS",   "I_TONEL",    "I_TONEL_PART", "I_TONW",      "I_TR",
                           "I_TRUBA",    "I_V_MAT",    "I_WATER",    "I_YCHTON",     "I_YCHTR",     "I_YKR",
                           "I_ZUVO_ABS", "I_ZUVO_BAL", "I_ZUVO_PRI", "I_ZUVO_PUTGL", "I_ZUVO_QEL",  "PEM_L_SXOD"}));
    // clang-format on

    // Deleting a structure takes its dependent rows with it.
    const QByteArray key(13, '\x11');
    db.connection.execute("INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, C_ZUVO, DATE_ND, DATE_KD) "
                          "VALUES (100001, ?, 10, '2000-01-01', '9999-12-31')",
                          {Variant::fromBytes(key)});
    db.connection.execute("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) VALUES (100001, ?, 1)",
                          {Variant::fromBytes(key)});
    db.connection.execute("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N) VALUES (100001, ?, 1, 1)",
                          {Variant::fromBytes(key)});
    db.connection.execute("DELETE FROM IPI0.I_ZUVO WHERE I_ZUVO = 100001");
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_DEF"), 0);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_QUAL"), 0);
}

TEST_P(SchemaInstallTest, ChangeLogKnowsTheTablesAndTheirKeys)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    Query q(db.connection);
    q.setSql("SELECT FLD.FIELD_NAME, FLD.PK FROM IPI0.I_FIELDS FLD WHERE FLD.TAB_ID = (SELECT TAB.TAB_ID FROM "
             "IPI0.I_TABLES TAB WHERE UPPER(TAB.TAB_NAME) = :TAB_NAME) AND FLD.PK IS NOT NULL ORDER BY 2");
    q.paramByName("TAB_NAME").setAsString("I_DEF");
    q.open();
    QStringList key;
    for (; !q.eof(); q.next())
        key << q.field(0).asString();
    EXPECT_EQ(key, (QStringList{"I_ZUVO", "H_I_ZUVO", "I_DEF"}));
    // The log's own tables and the working rows of users are not logged.
    for (const char* t : {"I_EVENTS", "I_CHANGE_LOG", "I_USER_EXT", "I_DESKTOP", "I_SESSIONS"})
        EXPECT_EQ(count(db.connection, QString("SELECT COUNT(*) FROM IPI0.I_TABLES WHERE TAB_NAME = '%1'").arg(t)), 0)
            << t;
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_TABLES WHERE TAB_NAME = 'I_ZUVO'"), 1);
}

TEST_P(SchemaInstallTest, CaptionsDescribeTheListedTables)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    // Every field that S_NAMES lists for an IPI0 table exists in that table.
    Query q(db.connection);
    q.setSql("SELECT S.TABLE_NAME, S.FIELD_NAME FROM IPI0.S_NAMES S WHERE S.TABLE_NAME NOT LIKE 'SESS.%' AND "
             "(SELECT COUNT(*) FROM SYSCAT.COLUMNS C WHERE C.TABSCHEMA = 'IPI0' AND C.COLNAME = S.FIELD_NAME AND "
             "(C.TABNAME = S.TABLE_NAME OR 'IPI0.' || C.TABNAME = S.TABLE_NAME)) = 0");
    q.open();
    QStringList missing;
    for (; !q.eof(); q.next())
        missing << q.field(0).asString() + "." + q.field(1).asString();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_ID = 15 AND "
                                   "TABLE_NAME = 'IPI0.I_ZUVO_BAL'"),
              7);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE COLNAME = 'KAT_1991' AND "
                                   "TABNAME = 'S_STEPR'"),
              1);
}

// The weak-defect table comes with its reference rows: per group the number of codes,
// those whose lowest counting category is 2, and a name with double quotes kept.
TEST_P(SchemaInstallTest, WeakDefectsComeWithTheSchema)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    const struct {
        int group, rows, second;
    } groups[] = {{2, 36, 2}, {3, 149, 9}, {9, 12, 8}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.group);
        EXPECT_EQ(count(db.connection, QString("SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE N_GROUP = %1").arg(g.group)),
                  g.rows);
        EXPECT_EQ(count(db.connection,
                        QString("SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE N_GROUP = %1 AND KAT = 2").arg(g.group)),
                  g.second);
    }
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK"), 197);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE KAT NOT IN (2, 3)"), 0);
    // Codes left out of a group and codes of two groups.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE C_DEF IN (1115, 1060, 3455)"), 0);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE C_DEF = 2525"), 2);
    Query q(db.connection);
    q.setSql("SELECT N_DEF, KAT FROM IPI0.I_DEFWEAK WHERE N_GROUP = 3 AND C_DEF = 2140");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asString(), QString::fromUtf8("Коррозия \"рыбки\""));
    EXPECT_EQ(q.field(1).asInteger(), 3);
}

// The weak-defect names are the dictionary's: every installation copies the name of a
// code's latest dictionary version, in every group that holds the code; a code the
// dictionary does not name keeps its own name (or none).
TEST_P(SchemaInstallTest, WeakDefectNamesFollowTheDictionary)
{
    testenv::TestDatabase db(GetParam());
    Connection& c = db.connection;
    InstallSchema(c);
    c.execute(QString::fromUtf8("INSERT INTO IPI0.S_DEF (C_DEF, N_DEF, DATE_ND, DATE_KD) VALUES "
                                "(1055, 'Трещины в балках', '1990-01-01', '2010-01-01'), "
                                "(1055, 'Трещины в главных балках', '2010-01-01', '9999-12-31'), "
                                "(795, 'Смещение тротуарных блоков', '1990-01-01', '9999-12-31'), "
                                "(2525, 'Выпучивание стенки', '1990-01-01', '9999-12-31'), "
                                "(3305, NULL, '1990-01-01', '9999-12-31'), "
                                "(7, 'Код не из таблицы', '1990-01-01', '9999-12-31')"));
    auto name = [&](int group, int code) {
        Query q(c);
        q.setSql(QString("SELECT N_DEF FROM IPI0.I_DEFWEAK WHERE N_GROUP = %1 AND C_DEF = %2").arg(group).arg(code));
        q.open();
        EXPECT_FALSE(q.eof()) << group << "/" << code;
        return q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString();
    };
    EXPECT_EQ(name(3, 1055), "<null>");  // nothing copied before an installation
    InstallSchema(c);
    EXPECT_EQ(name(3, 1055), QString::fromUtf8("Трещины в главных балках"));
    EXPECT_EQ(name(2, 795), QString::fromUtf8("Смещение тротуарных блоков"));
    EXPECT_EQ(name(2, 2525), QString::fromUtf8("Выпучивание стенки"));
    EXPECT_EQ(name(3, 2525), QString::fromUtf8("Выпучивание стенки"));
    EXPECT_EQ(name(9, 3305), "<null>");
    EXPECT_EQ(name(3, 2140), QString::fromUtf8("Коррозия \"рыбки\""));
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE N_DEF IS NOT NULL"), 5);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE C_DEF = 7"), 0);
    // A renamed code is renamed at the next installation.
    c.execute(QString::fromUtf8("UPDATE IPI0.S_DEF SET N_DEF = 'Трещины главных балок' WHERE C_DEF = 1055 AND "
                                "DATE_ND = '2010-01-01'"));
    InstallSchema(c);
    EXPECT_EQ(name(3, 1055), QString::fromUtf8("Трещины главных балок"));
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK"), 197);
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaInstallTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
