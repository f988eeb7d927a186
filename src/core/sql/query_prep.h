#pragma once
// Query preparation: the hook that runs before every query of a server object or
// document module opens (or, called by hand, before a statement executes). It
// rewrites the text for SQL Server when that is the database, fills every CURR_DATE
// parameter with the owner's current date, types date and decimal parameters the way
// the database layer expects them, and keeps the last query for error reports and
// the debug log. Also: the three small formatting
// operations of the interface, and the DB2 client string check.
//
// The hook's context is passed in explicitly (SqlContext), never looked up.
#include "core/sql/sql_context.h"
#include "platform/variant.h"

#include <QString>

#include <functional>
#include <vector>

class Connection;
class DataSet;
class Param;
class Query;

// How the OLE DB layer was told to send a parameter; the hooks choose these types.
enum AdoParamType : int {
    adDouble = 5,
    adBinary = 128,
    adDBDate = 133,
};

// Binds the parameter as that database type: adDBDate sends the date without its
// time of day, adDouble the value as a double (a BCD parameter then travels as a
// floating-point number); adBinary keeps the value as it is. Null and Empty values
// stay as they are.
void SetAdoParamType(Param& param, AdoParamType type);

// The hook (QueryBeforeOpen of the server object, QueriesBeforeOpen of document
// modules): for a query, (1) on SQL Server, TranslateSqlDialect; (2) every parameter
// whose upper-cased name contains "CURR_DATE" gets the context's current date (a
// date variant sent as adDBDate; on SQL Server a string in the engine's date
// format), then every date or date-time parameter is sent as adDBDate and every BCD
// parameter as adDouble; (3) the context's LastSqlInfo; (4) the context's trace.
// Datasets other than queries pass untouched. Raises nothing of its own.
void QueryBeforeOpen(SqlContext& context, DataSet& dataSet);

// The document modules' name of the same hook (their context has their own date and
// last-query text, and traces only when the module belongs to a server object).
inline void QueriesBeforeOpen(SqlContext& context, DataSet& dataSet)
{
    QueryBeforeOpen(context, dataSet);
}

// Run once when a server object is made: every query without a BeforeOpen hook of
// its own gets QueryBeforeOpen with the context; every dataset reads decimals as
// floating-point numbers (no BCD).
void SetBeforeOpen(SqlContext& context, const std::vector<DataSet*>& dataSets);

// Steps 1 and 2 only, with the given date and engine (the change log's and the users
// module's own hooks, which keep their own date and trace nothing).
void PrepareQueryForDatabase(Query& query, TDateTime currentDate, const SqlEngine& engine);
// Step 2 alone, on a text already prepared for the engine.
void SetCurrentDateParams(Query& query, TDateTime currentDate, const SqlEngine& engine);

// " Имя: " + the query's component name + " Текст: \r\n" + its SQL text.
QString LastSqlInfoText(const Query& query);
QString LastSqlInfoText(const QString& name, const QString& sqlText);

// Makes QueryBeforeOpen with the context the query's BeforeOpen hook. The context
// must outlive the query's use of the hook.
void AttachQueryHook(Query& query, SqlContext& context);

// Interface operations.
// The server process's decimal separator (the regional setting), one character.
QString GetDecimalSeparator();
// The server process's short date format text.
QString GetShortDateFormat();
// Always true; the arguments are not looked at.
bool ChangesOK(const Variant& actionPanel, const QString& changes, const QString& tableName);

// The DB2 client check run right after a connection opens: with the scratch query
// (its hook detached meanwhile and attached again after), reads N_STEPR of
// IPI0.S_STEPR where C_STEPR = 10; raises EDatabaseError with the opening's own
// message when that fails, or with the system's configuration message when the
// text column arrives as a wide-string field.
void CheckDb2StringMode(Query& scratch, SqlContext& context);
