#pragma once
// The texts of the query designer, without the database: a client's query project
// turned into SQL (CreateSQLText), the word reader of designer SQL, and the
// enrichment of a designer SELECT with the shown values of referenced dictionaries
// and the current-version filter (what ExecuteQuery and TranslateSQL run). The
// catalogue answers the enrichment needs come through DesignerCatalogue, so that the
// same code serves the session (query_designer.h) and the tests.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Between a field's short caption and its name in a field text: eighteen blanks,
// "..\" and one blank.
extern const QString kFieldNameMarker;

// The field's name in a field text: the text after the first name marker, or the
// whole text when it holds none.
QString FieldNameOfText(const QString& fieldText);
// Caption, marker and name; the bare name without a caption.
QString FieldTextOf(const QString& caption, const QString& name, bool captionKnown);

// The project's SQL: lines each ending with CR LF; Null when the project is Null or
// not a two-dimensional array. Row 0 is the header; columns 0 field text, 1 table,
// 2 output mode, 3 sort order, 4 link TABLE\COLUMN, 5 and on conditions.
Variant CreateSQLText(const Variant& project, bool distinct);

// --- The word reader --------------------------------------------------------------

// A word: a run of A-Z, 0-9, "." and "_" (lower-case letters separate words).
bool IsSqlWordChar(QChar ch);
// The next word from pos on; pos is left on the first character after it (at the end
// of the text when there is none, and the word is empty).
QString ReadSqlWord(const QString& text, int& pos);
// "ON", "FROM", "WHERE", "ORDER", "GROUP", "HAVING", "SELECT".
bool IsClauseWord(const QString& word);
// "COUNT", "SUM", "AVG", "MIN", "MAX", "AS", "RIGHT", "LEFT", "OUTER", "INNER", "JOIN".
bool IsFunctionWord(const QString& word);

// A table of a FROM list: its name (upper case, as written) and its alias (the name
// itself when it has none); a parenthesised SELECT is recorded under its alias.
struct FromItem {
    QString table;
    QString alias;
};
// The FROM list of a SELECT (empty when the text has no FROM).
std::vector<FromItem> ReadFromList(const QString& sql);

// --- Enrichment -------------------------------------------------------------------

// A column's description in IPI0.S_NAMES: its short caption and its reference.
struct ColumnDescription {
    QString caption;   // FIELD_SDESC; empty: the column's own name is shown
    QString nsiName;   // a table ("IC00.H_STAN") or a dictionary class number
    QString nsiField;  // the key column of the reference
    QString nsiLook;   // the column of the reference that shows the value
};

// What the enrichment asks of the catalogue.
struct DesignerCatalogue {
    // The description of a column of a table ("SCHEMA.TABLE" or "TABLE"), when there is one.
    std::function<std::optional<ColumnDescription>(const QString& table, const QString& column)> describe;
    // Whether the table ("SCHEMA.TABLE") has a DATE_ND column (it keeps versions).
    std::function<bool(const QString& table)> hasVersions;
};

struct EnrichedSql {
    // The text to run: the enriched text, or the text as given when it was not enriched.
    QString sql;
    // The enriched text; empty when the text's FROM list gave no first table.
    QString resultText;
    // One display label per output column, in order; an empty label leaves the column's own.
    QStringList labels;
};

// Null-like answer: std::nullopt when the text has no SELECT or no FROM.
std::optional<EnrichedSql> EnrichDesignerSql(const QString& sql, const DesignerCatalogue& catalogue);

// The text with the engine told to stop after `rows` rows: "FETCH FIRST n ROWS ONLY"
// after the statement, or around it when it already limits its rows itself.
QString LimitRowsOf(const QString& sql, int rows);
