#pragma once
// The system's rewrite of DB2-dialect SQL for Microsoft SQL Server, and the literal
// checks that the metadata operations use.
//
// Every SQL text of the system is written once in the DB2 dialect. When the database
// is SQL Server (the session's engine), the query hook rewrites each query's text with
// TranslateSqlDialect before it runs. The rewrite is deliberately blunt: ten
// replacements that ignore letter case, quotes, identifiers and word boundaries, then
// the unwrapping of "TABLE(" and "DATE(" wrappers. Callers rely on exactly this
// behaviour (a column named ...LENGTH... loses "GTH", a quoted 'current date' is
// rewritten too), so it is kept as it is.
//
// On the engines this server runs on (SQLite, PostgreSQL) the SQL Server engine is off and the
// DB2 text goes to the engine adapter unchanged.
#include <QChar>
#include <QString>

class Query;

// The replacements, in the order they are applied (each replaces every occurrence,
// ignoring case).
struct SqlDialectReplacement {
    const char* from;
    const char* to;
};
extern const SqlDialectReplacement kSqlServerReplacements[10];

// The whole text rewrite: the ten replacements, then every "TABLE(" wrapper and
// after them every "DATE(" wrapper unwrapped.
QString TranslateSqlDialectText(const QString& sql);

// Removes every wrapper `opening` (e.g. "TABLE(", matched ignoring case) from the
// text: the opening characters are deleted and the parenthesis that closes the
// wrapper becomes a blank (see BlankClosingParenthesis).
QString UnwrapSqlCalls(QString text, const QString& opening);

// Walks the text from position `from` with a depth counter starting at 0: "(" adds
// one, ")" subtracts one; the first ")" that takes the counter below 0 becomes a
// blank. Returns its position, or -1 when there is none (the text is unchanged).
int BlankClosingParenthesis(QString& text, int from);

// Rewrites a query's SQL text in place for SQL Server: saves the parameters (type
// and value by index), rewrites the text (which re-parses the parameter list) and
// restores, by index, every saved parameter whose type was known. A ":CURR_DATE"
// becomes "CONVERT(DATETIME, :FCURR_DATE)", so the parameter at that index is now
// named FCURR_DATE and carries the saved type and value.
void TranslateSqlDialect(Query& query);

// Literal checks of the metadata operations.
// True for a non-empty text of digits and "-", with "-" only in the first place (a
// lone "-" passes).
bool IsIntegerLiteral(const QString& s);
// True for a non-empty text of digits and the process's decimal separator (the
// regional setting, not the "." of SQL texts); no sign, no exponent; the separator
// may occur more than once.
bool IsDecimalLiteral(const QString& s);
bool IsDecimalLiteral(const QString& s, QChar decimalSeparator);
