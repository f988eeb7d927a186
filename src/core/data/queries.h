#pragma once
// The query operations of the server object: statements without a result, single
// values, and whole result sets returned as data packets (optionally compressed).
// All but QueryExecuteSafe run on the object's scratch query `Query` and its
// provider; QueryExecuteSafe makes its own pair under the object's QueryLock.
//
// Parameters arrive as pair arrays [type 0, value 0, type 1, value 1, ...]. Client
// SQL texts run as given (running them is these operations' job); table and column
// names that the operations themselves put into SQL are checked to be names of the
// schema first.
#include "platform/variant.h"

#include <QString>

class TableDataSession;

// Whose words a text holds. The operations' texts are the client's (and run as
// clients' texts run: Connection::ExecRequest::clientText); the server's own modules
// that call these operations with a text of theirs say so.
enum class SqlFrom { Client, Server };

void ExecuteSQL(TableDataSession& s, const QString& sql, SqlFrom from = SqlFrom::Client);
void ExecuteSQLParams(TableDataSession& s, const QString& sql, const Variant& params, SqlFrom from = SqlFrom::Client);
// The first column of the first row; Null when there is no row.
Variant GetSQLValue(TableDataSession& s, const QString& sql);
Variant GetSQLValueParams(TableDataSession& s, const QString& sql, const Variant& params);
// The text of lookField in the row of table nsiName (or, for an integer literal, of
// that dictionary class) whose keyField is numValue (names the client chose: read as a
// client's text).
QString GetNSIValue(TableDataSession& s, const QString& nsiName, int numValue, const QString& keyField,
                    const QString& lookField);
double GetElementValue(TableDataSession& s, int zuvoId, double cElem, int nEl, int nPut);

// The rows as a data packet with field properties; aParams = True compresses it
// (and applies no parameters).
Variant QueryExecute(TableDataSession& s, const QString& sql, const Variant& aParams, SqlFrom from = SqlFrom::Client);
Variant QueryExecuteZ(TableDataSession& s, const QString& sql, const Variant& aParams, bool zipResult);
Variant QueryExecuteSafe(TableDataSession& s, const QString& sql, const Variant& aParams,
                         SqlFrom from = SqlFrom::Client);
// The text read against the user's selection filled from the structure-id array;
// empty for an empty or Null array.
Variant QueryExecuteUser(TableDataSession& s, const QString& sql, const Variant& zuvo);
// A named lookup, an application table (with a condition in aParams when it is a
// text), or, without a table name, SQLText like QueryExecute.
Variant QueryExecuteLookup(TableDataSession& s, const QString& tableName, const QString& sqlText,
                           const Variant& aParams);
// The text with each occurrence of baseTable read only for the structures listed in
// zuvoTable, run like QueryExecute.
Variant QueryExecuteZuvo(TableDataSession& s, const QString& sql, const Variant& aParams, const QString& zuvoTable,
                         const QString& baseTable);
// The rewriting of QueryExecuteZuvo alone.
QString RewriteForZuvoTable(const QString& sql, const QString& zuvoTable, const QString& baseTable);

// Fills the user's selection 0 from the structure-id array; the result is empty.
QString CreateTempTable(TableDataSession& s, const Variant& zuvo);
// Drops the caller's work table of schema TEMPO of that name (its name ends with the
// user's number); returns whether one was dropped. Any other table, the shared selection
// placeholder and another user's work tables among them, is refused (ESchemaNameError).
bool DeleteTempTable(TableDataSession& s, const QString& tableName);
