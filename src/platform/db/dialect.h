#pragma once
// The engine adapter: turns a statement of the system's DB2 dialect into what the
// engine runs. It rewrites, token by token (never inside quoted literals):
// - quoted 'dd.mm.yyyy' date literals into ISO 'yyyy-mm-dd', and DB2 timestamp
//   literals 'yyyy-mm-dd-hh.mm.ss.nnnnnn' into 'yyyy-mm-dd hh:mm:ss.nnnnnn';
// - CURRENT DATE / CURRENT TIMESTAMP into the connection clock's value (in DDL
//   defaults into the engine's own CURRENT_DATE / CURRENT_TIMESTAMP);
// - DB2 functions whose names are type names (INT, CHAR, DATE, DECIMAL, ...) into
//   the adapter's db2_* functions; VALUE, UCASE, LCASE into COALESCE, UPPER, LOWER;
// - labelled durations (date + 1 MONTH, ts - 3 HOURS) into the db2_add_* functions;
// - on SQLite, a DECIMAL column made text (CHAR, VARCHAR, CAST AS CHAR, ||) into
//   its text with the column's scale;
// - FETCH FIRST n ROWS ONLY into LIMIT n; OPTIMIZE FOR, WITH UR, FOR READ ONLY away;
// - ORDER BY items on SQLite with DB2's null order (nulls sort as the highest value);
// - the SESS. prefix into SESSION., and SESSION. into the engine's temporary schema;
// - TABLE(f(...)) calls: registered table functions are put in place as
//   sub-selects, other calls become the engine's set-returning call (PostgreSQL);
// - DECLARE GLOBAL TEMPORARY TABLE (column list, AS (select) DEFINITION ONLY, LIKE,
//   WITH REPLACE, ON COMMIT PRESERVE/DELETE ROWS, NOT LOGGED) into the engine's
//   temporary tables;
// - DDL types: CHAR(n)/VARCHAR(n) FOR BIT DATA, BLOB(1M), CLOB, DOUBLE;
// - on PostgreSQL, upper-case quoted identifiers into the engine's folded names.
#include "platform/db/connection.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct EngineStep {
    enum class Kind {
        Sql,             // run `sql`
        CreateTableAs,   // SQLite: create `table` with the columns (and declared types) of `sql`
        OnCommitDelete,  // SQLite: empty `table` at every commit (a DB2 session table's default)
    };
    Kind kind = Kind::Sql;
    QString sql;
    QString table;
    bool readsCatalog = false;  // reads SYSCAT views (SQLite refreshes them first)
    // The result columns (from 0) whose expression makes text (CHAR, VARCHAR): their
    // ISO date texts stay texts.
    std::vector<int> textColumns;
};

struct DialectContext {
    DbEngine engine = DbEngine::SQLite;
    TDateTime now = 0;
    // When set, read in place of `now` by the texts that need the clock (most do not).
    std::function<TDateTime()> clock;
    const std::vector<TableFunction>* tableFunctions = nullptr;
    // SQLite: the DECIMAL columns of a table (upper-case name -> scale), so that a
    // DECIMAL column turned into text keeps its scale as on the other engines ("12.50",
    // not "12.5"): SQLite keeps no scale with its values.
    std::function<QHash<QString, int>(const QString& schema, const QString& table)> decimalColumns;
    bool singleStatement = false;  // refuse a text of several statements
    // A digest of *tableFunctions (Connection keeps it), part of the key of the
    // adapted texts' cache.
    size_t tableFunctionsKey = 0;
};

// The refusal of a text of several statements where one is expected.
QString severalStatementsMessage();

// Adapts a DB2 text (one statement or several separated by ";"; with
// ctx.singleStatement exactly one, else EDatabaseError). Positional
// parameters "?N" stay "?N" on SQLite and become "$N" on PostgreSQL. Raises
// EDatabaseError for what cannot run on the engine.
std::vector<EngineStep> adaptDb2Sql(const QString& db2Sql, const DialectContext& ctx);

// The same through the process's cache of adapted texts. The adaptation is a pure
// function of the text, the engine, the table functions and singleStatement, except
// where the text reads the clock (CURRENT DATE, ...), adapted every time and never
// kept, and where, on SQLite, a DECIMAL column is made text: such a text is kept with
// the scales it was adapted with and adapted again when the catalogue (asked through
// ctx.decimalColumns at every use) gives other ones. The
// cache is shared by every connection of the process (under a lock) and keeps the
// texts used last, at most setAdaptedSqlCacheSize() of them. A text that fails to
// adapt is not kept either: it raises every time.
using AdaptedSql = std::shared_ptr<const std::vector<EngineStep>>;
AdaptedSql adaptDb2SqlCached(const QString& db2Sql, const DialectContext& ctx);
// How many adapted texts the process keeps (0: none, every text adapted anew).
void setAdaptedSqlCacheSize(size_t texts);
inline constexpr size_t kDefaultAdaptedSqlCacheSize = 2048;
struct AdaptedSqlCacheStats {
    uint64_t hits = 0;
    uint64_t misses = 0;  // adapted (kept or not)
    size_t kept = 0;
};
AdaptedSqlCacheStats adaptedSqlCacheStats();

// The ISO form of a 'd.m.yyyy' or 'dd.mm.yyyy' (optionally followed by a time)
// literal's content, or of DB2's timestamp form 'yyyy-mm-dd-hh.mm.ss[.nnnnnn]';
// empty when it is neither.
QString isoDateFromDb2Literal(const QString& content);
