#pragma once
// Query preparation: the hook that runs before every query of a server object or
// document module opens (or, called by hand, before a statement executes). It
// rewrites the text for SQL Server when that is the database, fills every CURR_DATE
// parameter with the owner's current date, types date and decimal parameters the way
// the database layer expects them, and keeps the last query for error reports and
// the debug log. Also: the session's current date, the three small formatting
// operations of the interface, and the DB2 client string check.
//
// The hook's owner is passed in explicitly (QueryHookHost), never looked up.
#include "platform/variant.h"

#include <QString>

#include <functional>
#include <vector>

class Connection;
class DataSet;
class Param;
class Query;

// What the query hook needs of its owner. The server object implements it with its
// CurrentDate property (which fills in today when it is 0), its LastSqlInfo, and a
// trace that writes the query with its parameter values to the debug log and wakes
// its monitor thread; a document module with its own CurrentDate field as it
// stands, its own LastSqlInfo, and a trace only when its owner is a server object.
class QueryHookHost {
public:
    virtual ~QueryHookHost() = default;
    // The date at which current rows are read ("DATE_ND <= :CURR_DATE AND DATE_KD >
    // :CURR_DATE").
    virtual TDateTime queryDate() = 0;
    // Keeps the text quoted by error reports (see LastSqlInfoText).
    virtual void setLastSqlInfo(const QString& info) = 0;
    // The debug-log trace and monitor notification of a prepared query; failures of
    // the notification are the host's to log and swallow.
    virtual void traceQuery(Query& query) { (void)query; }
};

// The session context that the server object's SQL helpers work with: its
// connection besides the hook's needs.
class SqlSessionContext : public QueryHookHost {
public:
    virtual Connection& connection() = 0;
};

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
// modules): for a query, (1) when UseMsSql, TranslateSqlDialect; (2) every parameter
// whose upper-cased name contains "CURR_DATE" gets the host's queryDate() (a date
// variant sent as adDBDate; on SQL Server a string in SqlDateFormat), then every
// date or date-time parameter is sent as adDBDate and every BCD parameter as
// adDouble; (3) the host's LastSqlInfo; (4) the host's trace. Datasets other than
// queries pass untouched. Raises nothing of its own.
void QueryBeforeOpen(QueryHookHost& host, DataSet& dataSet);

// The document modules' name of the same hook (their host supplies their own date and
// last-query text, and traces only when the module belongs to a server object).
inline void QueriesBeforeOpen(QueryHookHost& host, DataSet& dataSet)
{
    QueryBeforeOpen(host, dataSet);
}

// Run once when a server object is made: every query without a BeforeOpen hook of
// its own gets QueryBeforeOpen with the host; every dataset reads decimals as
// floating-point numbers (no BCD).
void SetBeforeOpen(QueryHookHost& host, const std::vector<DataSet*>& dataSets);

// Steps 1 and 2 only, with the given date (the change log's and the users module's
// own hooks, which keep their own date and trace nothing).
void PrepareQueryForDatabase(Query& query, TDateTime currentDate);

// " Имя: " + the query's component name + " Текст: \r\n" + its SQL text.
QString LastSqlInfoText(const Query& query);

// Makes QueryBeforeOpen with the host the query's BeforeOpen hook. The host must
// outlive the query's use of the hook.
void AttachQueryHook(Query& query, QueryHookHost& host);

// The session's current date: the date at which a server object reads current rows.
// Starts at the date of the day the object is made; a stored 0 reads as today (set
// through set()). set() stores the value and hands it to the listener (the server
// object passes it on to its per-object modules that keep a date of their own).
class CurrentDateProperty {
public:
    explicit CurrentDateProperty(TDateTime initial);
    TDateTime get();
    void set(TDateTime value);
    void setOnChange(std::function<void(TDateTime)> listener) { onChange_ = std::move(listener); }

private:
    TDateTime value_;
    std::function<void(TDateTime)> onChange_;
};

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
void CheckDb2StringMode(Query& scratch, QueryHookHost& host);

// The failure text of CheckDb2StringMode for a wide-string column.
extern const char* const kDb2StringModeMessage;
