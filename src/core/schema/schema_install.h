#pragma once
// Creates the system's schema on a database: the DDL of schema/<NAME>.sql (compiled
// into the server as the Qt resources ":/schema/<NAME>.sql"), run through the
// connection's DB2 adapter on either engine.
//
// A script is a list of groups, each a CREATE TABLE (or a CREATE VIEW) followed by
// the statements that belong to it (indexes, captions in IPI0.S_NAMES, seed rows). A
// group runs only when its table does not exist yet, so installing again adds the tables
// that later versions brought and leaves existing ones and their rows alone; a table that
// exists gets the columns its CREATE TABLE declares and it lacks (ALTER TABLE ... ADD
// COLUMN), so that a database an earlier version of the server made serves this one.
// Nothing is ever dropped or rewritten. Every table
// created in schema IPI0 is registered for the change log (IPI0.I_TABLES and
// IPI0.I_FIELDS, key positions from the catalogue), except the log's own tables and
// the selection and desktop tables.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class Connection;

// A column of a CREATE TABLE: its name (upper case, without quotes) and its definition
// as the script writes it ("UP_KOD INTEGER").
struct SchemaColumn {
    QString name;
    QString definition;
};

// The columns of a CREATE TABLE statement in their order; the table's constraints
// (PRIMARY KEY (...), FOREIGN KEY, UNIQUE, CHECK, CONSTRAINT) are none. Empty for any
// other statement.
std::vector<SchemaColumn> SchemaTableColumns(const QString& createTable);

// The statement that adds a column a table lacks: ALTER TABLE ... ADD COLUMN with its
// definition, without NOT NULL when it gives no DEFAULT (the rows there have no value
// for it).
QString AddColumnStatement(const QString& schema, const QString& table, const SchemaColumn& column);

// A CREATE TABLE (or CREATE VIEW) and the statements that belong to it.
struct SchemaTableScript {
    QString schema;          // upper case, e.g. "IPI0"
    QString table;           // upper case, e.g. "I_ZUVO"
    QStringList statements;  // the CREATE TABLE first
    bool view = false;       // a view: the change log does not record it
};

// Splits a script into statements at ";" outside quotes, double-quoted identifiers
// and comments; comments ("--" to the end of the line, "/* */") are dropped, each
// statement is trimmed, empty ones are skipped.
QStringList SplitSqlScript(const QString& script);

// The groups of a script, in script order. Raises Exception when a statement stands
// before the first CREATE TABLE or a CREATE TABLE names no schema-qualified table.
std::vector<SchemaTableScript> ParseSchemaScript(const QString& script);

// The "SCHEMA.INDEX" name (upper case) of a CREATE [UNIQUE] INDEX statement of a schema
// script; empty for any other statement.
QString SchemaIndexName(const QString& statement);

// The schema scripts in installation order: IC00, IC01, ICP0, IPI0, TEMPO.
QStringList SchemaScriptNames();
// The text of a schema script compiled into the server: schema/<SCHEMA>.sql followed by
// its parts schema/<SCHEMA>.<part>.sql in name order. Raises Exception when missing.
QString SchemaScriptText(const QString& schema);

struct SchemaInstallResult {
    QStringList createdTables;  // "SCHEMA.TABLE", in creation order
    QStringList addedColumns;   // "SCHEMA.TABLE.COLUMN" added to existing tables, in script order
    QStringList addedIndexes;   // "SCHEMA.INDEX" created on existing tables, in script order
    int existingTables = 0;     // groups skipped because their table was there
    // No table of the scripts existed before: the database was empty.
    bool wasEmpty() const { return existingTables == 0 && !createdTables.isEmpty(); }
};

// Installs the compiled-in scripts in one transaction (rolled back on failure, with
// the failing statement in the error), then copies the weak-defect names (below).
SchemaInstallResult InstallSchema(Connection& connection);
// Installs the given scripts (schema name, script text), in order, in one transaction.
SchemaInstallResult InstallSchemaScripts(Connection& connection,
                                         const std::vector<std::pair<QString, QString>>& scripts);

// Makes the names of the weak-defect table (IPI0.I_DEFWEAK.N_DEF) the copy of the
// defect dictionary's (IPI0.S_DEF, its latest version of each code) wherever the
// dictionary names a code; other rows keep their names. InstallSchema runs it, so the
// copy follows the dictionary at every start of the server; the demo data runs it
// after writing its dictionary.
void CopyWeakDefectNames(Connection& connection);

// The "SCHEMA.TABLE" names of the tables of the given schemas that exist.
QStringList ExistingTables(Connection& connection, const QStringList& schemas);

// Registers IPI0 tables (bare names) in IPI0.I_TABLES and their columns in
// IPI0.I_FIELDS (DATA_TYPE the catalogue's type name, PK its key position), with new
// ids MAX + 1. Tables already registered are skipped.
void RegisterChangeLogTables(Connection& connection, const QStringList& tables);
// Registers columns added to a registered IPI0 table (bare name) in IPI0.I_FIELDS;
// columns registered already, and a table that is not, are skipped.
void RegisterChangeLogColumns(Connection& connection, const QString& table, const QStringList& columns);
