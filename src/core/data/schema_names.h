#pragma once
// Checks that a client's text names a table or column of the database before the
// text goes into SQL as an identifier. Values never go in this way: they are bound
// as parameters.
#include "platform/exception.h"

#include <QString>
#include <QStringList>

class Connection;

ZUVO_DECLARE_EXCEPTION(ESchemaNameError, Exception)

// A DB2 ordinary identifier: a letter, "_", "$", "#" or "@" followed by letters,
// digits and those signs, at most 128 characters.
bool IsSqlIdentifier(const QString& s);

// Whether the table is in the catalogue (SYSCAT.TABLES); names compare upper-cased.
bool TableExists(Connection& c, const QString& schema, const QString& table);
// The table's columns in their order (SYSCAT.COLUMNS), upper case; empty when the
// table is unknown.
QStringList TableColumns(Connection& c, const QString& schema, const QString& table);

// Raises ESchemaNameError unless schema and table are identifiers and the catalogue
// has the table.
void RequireTable(Connection& c, const QString& schema, const QString& table);
// A table as a client names it in a data request: "NAME" (schema IPI0), "SCHEMA.NAME",
// or "SESS.NAME", the session's own temporary table SESSION.NAME<user id>; upper case.
// `captionKey` is the name IPI0.S_NAMES describes the table by (empty for a table of
// another schema).
struct ClientTable {
    QString schema;
    QString table;
    QString captionKey;
    bool session = false;
};
// Resolves a client's table name and raises ESchemaNameError, with `name` in its text,
// unless it names a table: one of the catalogue, or for a session table (declared per
// session, never in the catalogue) an identifier.
ClientTable RequireClientTable(Connection& c, const QString& name, int userId);
// Raises ESchemaNameError unless the table has the column.
void RequireColumn(Connection& c, const QString& schema, const QString& table, const QString& column);
