// The schema scripts and their installation on both engines.
#include "core/schema/schema_install.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "support/test_schema_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Pins down which semicolons end a statement. The script holds eight of them and only three count:
// the other five sit in a line comment, a block comment, two string literals and a quoted
// identifier. The expected texts also show that comments and the closing semicolon are dropped,
// surrounding whitespace is trimmed, and the newline after the last semicolon gives no empty
// fourth statement.
TEST(SplitSqlScript, StatementsOutsideQuotesAndComments)
{
    const QString script = "-- a comment; with a semicolon\n"
                           "CREATE TABLE A.T (X INTEGER); /* block; */ INSERT INTO A.T VALUES (';'), ('it''s;');\n"
                           "INSERT INTO A.T (\"WEIRD;NAME\") VALUES (1)\n";
    const QStringList s = SplitSqlScript(script);
    // A fatal check, because the lines below index the list and would read past its end if fewer
    // statements came back.
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], "CREATE TABLE A.T (X INTEGER)");
    EXPECT_EQ(s[1], "INSERT INTO A.T VALUES (';'), ('it''s;')");
    EXPECT_EQ(s[2], "INSERT INTO A.T (\"WEIRD;NAME\") VALUES (1)");
}

// The parser starts a group at each CREATE TABLE and puts the statements that follow into it.
// Schema and table names come back in upper case whatever the script uses, so "ipi0.a" is reported
// as IPI0 and A.
TEST(ParseSchemaScript, GroupsStatementsUnderTheirTable)
{
    const auto groups = ParseSchemaScript("create table ipi0.a (x integer); create index ipi0.xa on ipi0.a (x);"
                                          "CREATE TABLE IPI0.B (Y INTEGER); INSERT INTO IPI0.B VALUES (1);");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].schema, "IPI0");
    EXPECT_EQ(groups[0].table, "A");
    // The CREATE TABLE counts as a statement of its own group, so A has its table and its index,
    // and B its table and its seed row.
    EXPECT_EQ(groups[0].statements.size(), 2);
    EXPECT_EQ(groups[1].table, "B");
    EXPECT_EQ(groups[1].statements.size(), 2);
    // A statement that comes before any CREATE TABLE has no group to join, so the order of a
    // script matters. The next check refuses a table without a schema, because a group must always
    // have both names.
    EXPECT_THROW(ParseSchemaScript("INSERT INTO IPI0.B VALUES (1); CREATE TABLE IPI0.B (Y INTEGER);"), Exception);
    EXPECT_THROW(ParseSchemaScript("CREATE TABLE B (Y INTEGER);"), Exception);
}

TEST(SchemaIndexName, TheQualifiedNameOfAnIndexStatementOnly)
{
    // The second case has lower case, UNIQUE and blanks around the dot, and still gives the
    // upper-case name without blanks. The insert case has CREATE INDEX only inside a literal, so
    // the words must count at the start of the statement alone. An index without a schema gives an
    // empty name, just as a statement of another kind does.
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE INDEX IPI0.XI_A ON IPI0.A (X)", "IPI0.XI_A"},
        {"create unique index ic00 . xh_b on ic00.b (y, z)", "IC00.XH_B"},
        {"CREATE\n  INDEX IPI0.XI_C\nON IPI0.C (X)", "IPI0.XI_C"},
        {"CREATE TABLE IPI0.XI_D (X INTEGER)", ""},
        {"INSERT INTO IPI0.S_NAMES (TABLE_NAME) VALUES ('CREATE INDEX IPI0.X')", ""},
        {"CREATE INDEX XI_E ON IPI0.E (X)", ""},
    };
    for (const auto& [statement, name] : cases)
        EXPECT_EQ(SchemaIndexName(statement), name) << statement;
}

// Ties each script to its schema: a script may create tables only in the schema it is named after.
// The comparison is exact, so the listed names have to be in upper case like the parser's output.
TEST(SchemaScripts, EveryScriptIsCompiledInAndParses)
{
    for (const QString& name : SchemaScriptNames()) {
        const auto groups = ParseSchemaScript(SchemaScriptText(name));
        for (const auto& g : groups)
            EXPECT_EQ(g.schema, name) << g.table.toStdString();
    }
    // An unknown schema name must raise an error and not come back as an empty script, which would
    // install nothing without a word.
    EXPECT_THROW(SchemaScriptText("NOPE"), Exception);
}

// A file that is neither a schema's script nor one of its parts would never be read.
TEST(SchemaScripts, EveryCompiledFileBelongsToASchema)
{
    const QStringList schemas = SchemaScriptNames();
    const QStringList files = QDir(QStringLiteral(":/schema")).entryList(QDir::Files);
    // With an empty listing the loop below would check nothing and the test would pass, so a wrong
    // resource path has to stop it here.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        // The text before the first dot is the schema, so "IPI0.sql" and a part such as
        // "IPI0.extra.sql" both belong to IPI0. A new part needs only that prefix and the .sql
        // ending to satisfy the next check.
        const QString schema = file.section(u'.', 0, 0);
        EXPECT_TRUE(schemas.contains(schema) && file.endsWith(QLatin1String(".sql"))) << file.toStdString();
        QFile f(QStringLiteral(":/schema/") + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        // Having the right name is not enough. The schema's text must contain the whole file
        // unchanged, which catches a part that is compiled in but not joined to its schema's
        // script.
        EXPECT_TRUE(SchemaScriptText(schema).contains(QString::fromUtf8(f.readAll()))) << file.toStdString();
    }
}

TEST(SchemaTableColumns, ColumnsInOrderWithoutTheTableConstraints)
{
    // Commas and parentheses appear here where they do not separate columns: in DECIMAL(8, 2), in
    // the literal 'a,(b)' and in the key lists. The three table constraints at the end must not be
    // taken for columns, which leaves five.
    const auto columns = SchemaTableColumns(
        "CREATE TABLE IPI0.T (\n    ID INTEGER NOT NULL,\n    \"PASSWORD\" VARCHAR(40),\n    S DECIMAL(8, 2) "
        "DEFAULT 0 NOT NULL,\n    K CHAR(13) FOR BIT DATA,\n    N VARCHAR(10) DEFAULT 'a,(b)',\n    PRIMARY KEY (ID),"
        "\n    CONSTRAINT FK_T FOREIGN KEY (ID) REFERENCES IPI0.U (ID) ON DELETE CASCADE,\n    UNIQUE (N)\n)");
    ASSERT_EQ(columns.size(), 5u);
    // The name comes without its quotes, so "PASSWORD" is listed as PASSWORD. The definition keeps
    // them, as the ADD COLUMN statement for that column further down shows.
    const char* names[] = {"ID", "PASSWORD", "S", "K", "N"};
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(columns[i].name, names[i]);
    EXPECT_EQ(columns[2].definition, "S DECIMAL(8, 2) DEFAULT 0 NOT NULL");
    EXPECT_EQ(columns[4].definition, "N VARCHAR(10) DEFAULT 'a,(b)'");
    // Anything other than a CREATE TABLE has no columns to add. The result is an empty list and
    // not an error, so a caller may pass every statement of a group.
    EXPECT_TRUE(SchemaTableColumns("CREATE VIEW IPI0.V AS SELECT 1 AS X FROM IPI0.T").empty());
    EXPECT_TRUE(SchemaTableColumns("INSERT INTO IPI0.T (ID) VALUES (1)").empty());
    // A doubled quote stays inside its text, and the comma and parenthesis after it too.
    const auto quotedDefault =
        SchemaTableColumns("CREATE TABLE IPI0.T (N VARCHAR(10) DEFAULT 'it''s, (x)', M INTEGER)");
    ASSERT_EQ(quotedDefault.size(), 2u);
    EXPECT_EQ(quotedDefault[0].definition, "N VARCHAR(10) DEFAULT 'it''s, (x)'");
    // Finding M shows that the literal before it ended at the right quote. Had it ended early or
    // late, the comma after it would have been misread and M lost or split.
    EXPECT_EQ(quotedDefault[1].name, "M");

    // A NOT NULL column without a default comes to the rows there empty.
    EXPECT_EQ(AddColumnStatement("IPI0", "T", columns[0]), "ALTER TABLE IPI0.T ADD COLUMN ID INTEGER");
    // This column keeps its NOT NULL because DEFAULT 0 gives the existing rows a value. Without a
    // default the engine would have nothing to put in them, which is why the ID column above loses
    // it.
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

// Each TEST_P below runs once for every engine in testenv::engines(), so its SQL and expected
// results must hold on all of them.
class SchemaInstallTest : public ::testing::TestWithParam<DbEngine> { };

// Reads the first column of the first row without checking for the end, so the SQL must always
// return a row, as SELECT COUNT(*) does. A statement the engine refuses leaves as an
// EDatabaseError, which one test uses to show that a column is not there yet.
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
    EXPECT_TRUE(first.addedIndexes.isEmpty());
    const QStringList existing = ExistingTables(db.connection, SchemaScriptNames());
    for (const char* t : kRequiredTables)
        EXPECT_TRUE(existing.contains(t)) << t;
    // Equal sizes mean that every table now in these schemas was created and reported by this run,
    // so none is left out of the result or listed twice.
    EXPECT_EQ(first.createdTables.size(), existing.size());

    // Installing again creates nothing and keeps the rows.
    const int kinds = count(db.connection, "SELECT COUNT(*) FROM IPI0.S_ZUVO");
    // The count is compared again after the second installation. It has to start above zero, or
    // "unchanged" would prove nothing about the rows.
    EXPECT_GT(kinds, 0);
    const SchemaInstallResult again = InstallSchema(db.connection);
    EXPECT_TRUE(again.createdTables.isEmpty());
    EXPECT_TRUE(again.addedIndexes.isEmpty());
    // wasEmpty tells of the database as the run found it, not of whether the run changed anything.
    // Here nothing is created, yet it is false.
    EXPECT_FALSE(again.wasEmpty());
    EXPECT_EQ(again.existingTables, first.createdTables.size());
    // The seed rows belong to their table's group, and that table exists already. Running them
    // again would raise this count or break a key.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.S_ZUVO"), kinds);

    // A later version's script adds its table, its captions and its change-log entry.
    const QString later = SchemaScriptText("IPI0") +
                          "\nCREATE TABLE IPI0.I_LATER (I_ZUVO INTEGER NOT NULL, N INTEGER NOT NULL, "
                          "PRIMARY KEY (I_ZUVO, N));\n"
                          "INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, DATE_ND, "
                          "DATE_KD) VALUES (999, 'I_LATER', 'Позже', 1, 'N', '1900-01-01', '9999-12-31');\n";
    // Only the IPI0 script is passed, with its old tables and the added one. The caption row goes
    // into S_NAMES, an existing table, yet it must run, because it follows the CREATE TABLE of
    // I_LATER and so belongs to the new table's group.
    const SchemaInstallResult grown = InstallSchemaScripts(db.connection, {{"IPI0", later}});
    EXPECT_EQ(grown.createdTables, QStringList{"IPI0.I_LATER"});
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_NAME = 'I_LATER'"), 1);
    // The added text writes nothing to I_TABLES or I_FIELDS, so these rows must come from the
    // installation itself. PK is set only for key columns, and I_LATER has two of them, I_ZUVO and
    // N.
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
    // These lists are compared whole with what the installation reports, so their order counts
    // too: IC00 comes before IPI0. An entry added here must go where the scripts would place it.
    const QStringList missing = {"IC00.H_STANKM", "IPI0.I_GALLERY_PARTS"};
    // Indexes of tables it had, in the order of the scripts (a table that lacks a column
    // too among them).
    const QStringList droppedIndexes = {"IC00.XH_PUTGL_UP", "IPI0.XI_ZUVO_PRED", "IPI0.XI_V_MAT_ELEMENTS"};
    QStringList indexStatements;  // their statements
    std::vector<std::pair<QString, QString>> earlier;
    for (const QString& schema : SchemaScriptNames()) {
        QString text;
        for (const SchemaTableScript& g : ParseSchemaScript(SchemaScriptText(schema))) {
            const QString table = g.schema + u'.' + g.table;
            if (missing.contains(table))
                continue;
            QStringList statements;
            for (const QString& stmt : g.statements) {
                // SchemaIndexName gives an empty name for any statement that does not create an
                // index. The list holds no empty entry, so tables and seed rows always go to the
                // other branch.
                if (droppedIndexes.contains(SchemaIndexName(stmt)))
                    indexStatements << stmt;
                else
                    statements << stmt;
            }
            for (const QString& column : dropped) {
                // An entry has three parts. For "IC00.H_UP.UP_KOD", sections 0 to 1 give the table
                // IC00.H_UP, and section 2 gives the column UP_KOD.
                if (column.section(u'.', 0, 1) != table)
                    continue;
                // Matches the line break, the indentation, the column name and the rest of the
                // line up to its last comma. Removing that takes out the whole column and leaves
                // valid SQL. It needs the column on a line of its own with a comma after it, so a
                // column that ends the table's list cannot be dropped this way.
                const QRegularExpression line(QStringLiteral("\\n\\s*%1\\s[^\\n]*,").arg(column.section(u'.', 2)));
                // If the layout of a script changes and the pattern no longer matches, the column
                // would stay in the earlier database and there would be nothing to add. Statement
                // 0 is the table's CREATE TABLE, since that is what opens a group.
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
    // Shows that the earlier database really lacks the column: the engine refuses the query. The
    // same column is read without an error after the schema step.
    EXPECT_THROW(count(db.connection, "SELECT COUNT(*) FROM IC00.H_PUTGL WHERE KOL_SHIR_ID = 1"), EDatabaseError);

    // Each listed index must have been found in the scripts. A renamed or removed one would
    // otherwise never have been taken out, and the later checks would not be about it.
    ASSERT_EQ(indexStatements.size(), droppedIndexes.size());
    const SchemaInstallResult r = InstallSchema(db.connection);
    // The three lists must match exactly and in order. An extra entry would mean that the step
    // changed something the earlier database already had.
    EXPECT_EQ(r.createdTables, missing);
    EXPECT_EQ(r.addedColumns, dropped);
    EXPECT_EQ(r.addedIndexes, droppedIndexes);
    // The engine has them: made again, each is refused.
    for (const QString& stmt : indexStatements)
        EXPECT_THROW(db.connection.execute(stmt), EDatabaseError) << stmt.toStdString();
    EXPECT_FALSE(r.wasEmpty());
    for (const QString& t : missing)
        EXPECT_TRUE(ExistingTables(db.connection, SchemaScriptNames()).contains(t)) << t.toStdString();
    // The rows are there, their new columns empty, and the statements that read them run.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IC00.H_UP WHERE UP_ID = 1703 AND NAME = 'Вега - Гора' AND "
                                   "UP_KOD IS NULL"),
              1);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IC00.H_PUTGL WHERE KOL_SHIR_ID IS NULL"), 1);
    // Writes to an added column and then joins on it. The row entered before the step has to take
    // the new value and still find its parent through UP_ID.
    db.connection.execute("UPDATE IC00.H_PUTGL SET KOL_SHIR_ID = 1 WHERE PUTGL_ID = 17031");
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IC00.H_PUTGL GL, IC00.H_UP U WHERE GL.KOL_SHIR_ID = 1 AND "
                                   "U.UP_ID = GL.UP_ID"),
              1);
    // No rows are expected. The point is that a statement naming two added columns of H_PUTST is
    // accepted by the engine.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM ICP0.H_PUTST WHERE PUTGL_ID = 1 OR ID_KOL = 3701"), 0);
    // I_OP_M has a foreign key to I_ZUVO over I_ZUVO and H_I_ZUVO, so the parent row goes in first
    // and both rows carry the same number and the same 13 bytes of 0x05.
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
    // Counts without the PK condition, so a second entry for the column under any key position
    // would show up here as 2.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_FIELDS F, IPI0.I_TABLES T WHERE F.TAB_ID = T.TAB_ID "
                                   "AND T.TAB_NAME = 'I_BEAM' AND F.FIELD_NAME = 'S_B1'"),
              1);

    // Once grown, the schema step adds nothing more.
    const SchemaInstallResult again = InstallSchema(db.connection);
    EXPECT_TRUE(again.createdTables.isEmpty());
    EXPECT_TRUE(again.addedColumns.isEmpty());
    EXPECT_TRUE(again.addedIndexes.isEmpty());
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
    // The rest of the test is about a table that already exists. If this first run did not create
    // it, the second would create it in full and add no columns.
    ASSERT_EQ(first.createdTables, QStringList{"IPI0.I_EARLIER"});
    const QString later = "CREATE TABLE IPI0.I_EARLIER (ID INTEGER NOT NULL, A VARCHAR(10), \"ORDER\" INTEGER, "
                          "S DECIMAL(8, 2) DEFAULT 0 NOT NULL, D DATE DEFAULT '1900-01-01' NOT NULL, F DATE NOT NULL, "
                          "K CHAR(13) FOR BIT DATA, B BIGINT, PRIMARY KEY (ID));"
                          "INSERT INTO IPI0.I_EARLIER (ID, A) VALUES (2, 'два');";
    const SchemaInstallResult grown = InstallSchemaScripts(db.connection, {{"IPI0", later}});
    EXPECT_TRUE(grown.createdTables.isEmpty());
    // Columns are reported in the order of the new definition, and the quoted "ORDER" appears
    // without its quotes. Only the six new ones are listed, not ID and A.
    EXPECT_EQ(grown.addedColumns, (QStringList{"IPI0.I_EARLIER.ORDER", "IPI0.I_EARLIER.S", "IPI0.I_EARLIER.D",
                                               "IPI0.I_EARLIER.F", "IPI0.I_EARLIER.K", "IPI0.I_EARLIER.B"}));
    // The row kept: the defaults where given, NULL elsewhere; the seed row of the table
    // that existed not run again.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_EARLIER"), 1);
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_EARLIER WHERE ID = 1 AND A = 'один' AND \"ORDER\" IS "
                                   "NULL AND S = 0 AND D = '1900-01-01' AND F IS NULL AND K IS NULL AND B IS NULL"),
              1);
    // Leaves out D, so the query below can see that its default also applies to rows inserted
    // later. 8589934592 is 2 to the power 33, which does not fit in 32 bits, and 12.5 needs the
    // decimal places of S.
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
    // The failure comes last on purpose. Both tables have been created by then, and the insert
    // belongs to the group of I_NEW2, while the group of I_NEW1 is already complete. Undoing only
    // the failing group would leave I_NEW1 behind.
    const QString broken = "CREATE TABLE IPI0.I_NEW1 (A INTEGER);\n"
                           "CREATE TABLE IPI0.I_NEW2 (A INTEGER);\n"
                           "INSERT INTO IPI0.NO_SUCH_TABLE VALUES (1);\n";
    try {
        InstallSchemaScripts(db.connection, {{"IPI0", broken}});
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The error has to carry the statement that failed, so that a broken script can be traced
        // to its line and not just to its schema.
        EXPECT_TRUE(e.sql().contains("NO_SUCH_TABLE")) << e.sql().toStdString();
    }
    // The connection must come back with no transaction open, or the next work on it would run
    // inside the failed one.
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
    // Lists the tables whose foreign keys point at the given parent. A delete rule of C selects
    // the cascading ones, and the two % patterns accept any update rule and any key column.
    // Sorting by the second column, TABNAME, is what lets the result be compared with a fixed
    // list.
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
        // The first slot covers characters 0 to 19 and the second 20 to 39. Each read skips the
        // slot's first character and takes the other 19, so the names must start at 1 and 21. The
        // order of the key matters as well: I_ZUVO, then H_I_ZUVO.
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
    // I_DEF refers to the I_ZUVO row, so rows go in from parent to child, all with the same key
    // bytes.
    db.connection.execute("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) VALUES (100001, ?, 1)",
                          {Variant::fromBytes(key)});
    db.connection.execute("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N) VALUES (100001, ?, 1, 1)",
                          {Variant::fromBytes(key)});
    db.connection.execute("DELETE FROM IPI0.I_ZUVO WHERE I_ZUVO = 100001");
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_DEF"), 0);
    // I_QUAL is not among the direct children listed above, so its row can be gone only if the
    // cascade carries on past the first level.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_QUAL"), 0);
}

TEST_P(SchemaInstallTest, ChangeLogKnowsTheTablesAndTheirKeys)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    Query q(db.connection);
    // PK holds a column's position in the key, so sorting by it gives the key in its own order,
    // which differs from the alphabetical one. The subquery is compared with =, so a table may
    // have only one entry in I_TABLES.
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
    // The counterpart to the zeros above: a logged table is there exactly once, so the zeros do
    // not come from an empty I_TABLES.
    EXPECT_EQ(count(db.connection, "SELECT COUNT(*) FROM IPI0.I_TABLES WHERE TAB_NAME = 'I_ZUVO'"), 1);
}

TEST_P(SchemaInstallTest, CaptionsDescribeTheListedTables)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    // Every field that S_NAMES lists for an IPI0 table exists in that table.
    Query q(db.connection);
    // Picks the captions for which the catalogue has no matching column. TABLE_NAME may be stored
    // with or without the "IPI0." prefix, so both forms are tried. Names starting with "SESS." are
    // left out, as they are not IPI0 tables.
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

// The weak-defect table comes with the reference classification: every (group, code)
// of it, 48 codes of group 2, 154 of group 3 and 14 of group 9, typed here from the
// classification; the lowest counting category 2 for the codes its reference statements
// give 2, else 3; besides them only the two codes of group 9 those statements hold
// (3320, 3900); and a name with double quotes kept.
TEST_P(SchemaInstallTest, WeakDefectsComeWithTheSchema)
{
    testenv::TestDatabase db(GetParam());
    InstallSchema(db.connection);
    // Keyed by group and code together, because a code can appear in more than one group: 2525,
    // 4135 and 4155 are in both 2 and 3.
    const std::map<int, std::vector<int>> codes = {
        {2, {795,  1115, 1130, 1465, 1650, 1685, 1690, 1695, 1810, 1815, 1880, 1885, 1895, 1900, 2500, 2505,
             2510, 2520, 2525, 2645, 2925, 3025, 3035, 3100, 3400, 3695, 3950, 3955, 3960, 3965, 4060, 4100,
             4120, 4135, 4155, 4160, 4165, 4170, 4210, 4220, 4565, 4570, 4600, 4850, 5050, 5060, 5665, 5735}},
        {3, {1055, 1060, 1065, 1075, 1210, 1215, 1220, 1255, 1260, 1265, 1270, 1275, 1280, 1335, 1340, 1350, 1355, 1365,
             1440, 1445, 1450, 1460, 1470, 1520, 1575, 1700, 1705, 1710, 1715, 1720, 1725, 1730, 1740, 1745, 1760, 1765,
             1780, 1805, 1820, 1830, 1835, 1840, 1855, 1860, 1865, 1870, 1875, 1890, 1905, 1910, 1915, 1920, 1925, 1930,
             1940, 1955, 1960, 1965, 1970, 2060, 2100, 2110, 2115, 2120, 2125, 2130, 2135, 2140, 2145, 2150, 2155, 2160,
             2205, 2220, 2240, 2265, 2300, 2305, 2310, 2340, 2525, 2550, 2555, 2560, 2565, 2570, 2575, 2580, 2590, 2630,
             2635, 2640, 2650, 2655, 2660, 2665, 2670, 2680, 2685, 2695, 2725, 2730, 2760, 2770, 2785, 2830, 2840, 2880,
             2885, 2890, 2895, 2900, 2905, 2910, 2915, 2920, 2930, 2955, 2960, 2965, 2970, 2990, 3020, 3030, 3040, 3045,
             3050, 3060, 3105, 3110, 3115, 3120, 3245, 3250, 3265, 3930, 4000, 4010, 4065, 4110, 4125, 4135, 4155, 4420,
             4450, 4530, 4540, 4550, 4555, 4610, 4630, 4660, 5105, 5110}},
        {9, {3305, 3310, 3405, 3455, 3475, 3560, 3580, 3610, 3870, 3905, 4380, 5015, 5435, 5470}},
    };
    // The 19 pairs whose lowest category is 2. A pair of the lists above that is not here must
    // have 3.
    const std::set<std::pair<int, int>> second = {
        {2, 795},  {2, 1690}, {3, 1065}, {3, 1275}, {3, 1820}, {3, 2650}, {3, 2830}, {3, 2900}, {3, 3115}, {3, 3120},
        {3, 3930}, {9, 3310}, {9, 3405}, {9, 3475}, {9, 3580}, {9, 3610}, {9, 3905}, {9, 5015}, {9, 5470}};
    // Guard the typed lists themselves, so a code lost or added while editing is reported here and
    // not as a fault of the schema.
    ASSERT_EQ(codes.at(2).size(), 48u);
    ASSERT_EQ(codes.at(3).size(), 154u);
    ASSERT_EQ(codes.at(9).size(), 14u);
    std::map<std::pair<int, int>, int> rows;  // (group, code): KAT
    Query q(db.connection);
    q.setSql("SELECT N_GROUP, C_DEF, KAT FROM IPI0.I_DEFWEAK");
    // A NULL category is stored as 0, which equals neither 2 nor 3, so a missing value fails the
    // comparison below.
    for (q.open(); !q.eof(); q.next())
        rows[{q.field(0).asInteger(), q.field(1).asInteger()}] = q.field(2).isNull() ? 0 : q.field(2).asInteger();
    q.close();
    for (const auto& [group, list] : codes)
        for (int code : list) {
            SCOPED_TRACE(std::to_string(group) + "/" + std::to_string(code));
            // Fatal, because rows.at() below would throw for a missing pair. The trace above adds
            // the group and code to the message.
            ASSERT_EQ(rows.count({group, code}), 1u);
            EXPECT_EQ(rows.at({group, code}), second.count({group, code}) ? 2 : 3);
            // Each pair found is taken out, so what remains after the loops is exactly what the
            // lists do not mention. The check after them compares that remainder with the two
            // extra codes.
            rows.erase({group, code});
        }
    EXPECT_EQ(rows, (std::map<std::pair<int, int>, int>{{{9, 3320}, 3}, {{9, 3900}, 3}}));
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
    // Each row is a case: 1055 has two versions, of which the one from 2010 must win; 2525 is in
    // two groups; 3305 has a version without a name; 7 is not in the weak-defect table at all.
    c.execute(QString::fromUtf8("INSERT INTO IPI0.S_DEF (C_DEF, N_DEF, DATE_ND, DATE_KD) VALUES "
                                "(1055, 'Трещины в балках', '1990-01-01', '2010-01-01'), "
                                "(1055, 'Трещины в главных балках', '2010-01-01', '9999-12-31'), "
                                "(795, 'Смещение тротуарных блоков', '1990-01-01', '9999-12-31'), "
                                "(2525, 'Выпучивание стенки', '1990-01-01', '9999-12-31'), "
                                "(3305, NULL, '1990-01-01', '9999-12-31'), "
                                "(1115, 'Прогиб главных балок', '1990-01-01', '9999-12-31'), "
                                "(7, 'Код не из таблицы', '1990-01-01', '9999-12-31')"));
    // Returns "<null>" for a NULL name, so that a missing name and an empty one stay apart in the
    // comparisons.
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
    EXPECT_EQ(name(2, 1115), QString::fromUtf8("Прогиб главных балок"));
    EXPECT_EQ(name(3, 2140), QString::fromUtf8("Коррозия \"рыбки\""));
    // One name each for 1055, 795 and 1115, two for 2525 in groups 2 and 3, and the one 2140 came
    // with make six. A higher count would mean that names were copied to codes the dictionary does
    // not hold.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE N_DEF IS NOT NULL"), 6);
    // Copying only updates names. A dictionary code without a row in I_DEFWEAK must not create
    // one.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK WHERE C_DEF = 7"), 0);
    // A renamed code is renamed at the next installation.
    c.execute(QString::fromUtf8("UPDATE IPI0.S_DEF SET N_DEF = 'Трещины главных балок' WHERE C_DEF = 1055 AND "
                                "DATE_ND = '2010-01-01'"));
    InstallSchema(c);
    EXPECT_EQ(name(3, 1055), QString::fromUtf8("Трещины главных балок"));
    // 48, 154 and 14 codes and the two extra ones of group 9 make 218. Three installations have
    // run by now, so this also shows that none of them added rows again.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM IPI0.I_DEFWEAK"), 218);
}

// Without this the TEST_P bodies would not run. An engine added to testenv::engines() gets all of
// them, and engineLabel supplies the suffix that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaInstallTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
