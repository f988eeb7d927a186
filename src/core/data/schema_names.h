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
// Raises ESchemaNameError unless the table has the column.
void RequireColumn(Connection& c, const QString& schema, const QString& table, const QString& column);
