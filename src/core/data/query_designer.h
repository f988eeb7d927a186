#pragma once
// The query designer of a session (`TQueriesInterface`): the catalogue of the tables
// and fields a user may query (IPI0.S_NAMES), the help in building a query project
// field by field (joins found along the declared foreign keys and the shared key
// columns), the values a field can take, and the running of designer SQL enriched
// with the shown values of referenced dictionaries (query_text.h writes the texts).
//
// What a designer query may do, on both engines:
// - it runs on the session's own connection, with the rights of the session's
//   database login, never on a connection of the server's;
// - it is exactly one statement, and only reads: the connection opens every query in a
//   read-only transaction (PostgreSQL BEGIN READ ONLY; SQLite refuses a statement that
//   sqlite3_stmt_readonly says would write), and a text that is not a SELECT is
//   refused before it goes to the engine;
// - it runs under the connection's statement time-out ([Limits] StatementTimeout), and
//   the engine stops after [Limits] MaxQueryRows rows: a longer result is refused with
//   a message rather than cut;
// - names a client sends (tables, fields) are bound as values in catalogue queries, or
//   checked to be names before they go into SQL text; names read from IPI0.S_NAMES are
//   checked too.
// The designer keeps no project between calls: the client holds it.
#include "core/data/query_text.h"
#include "platform/variant.h"

#include <QString>

#include <memory>

class TableDataHost;
class TableDataSession;
class Query;

class TQueriesInterface {
public:
    explicit TQueriesInterface(TableDataHost& host);
    ~TQueriesInterface();
    TQueriesInterface(const TQueriesInterface&) = delete;
    TQueriesInterface& operator=(const TQueriesInterface&) = delete;

    // The most rows a designer query may answer ([Limits] MaxQueryRows).
    void setMaxRows(int rows) { maxRows_ = rows; }
    int maxRows() const { return maxRows_; }

    // The catalogue: an array [0..n-1, 0..1] of (line, name) — "\t" + a table's caption
    // and its name, and with `full` "\t\t" + a field's caption and its name; Null when
    // nothing is described.
    Variant QueryTreeRequest(bool full);
    // The rows a new field adds to the project (see the .cpp): [0..n+m, 0..2].
    Variant AddFieldToQueryProject(const QString& field, const QString& table, const Variant& fieldList,
                                   const Variant& tableList, const Variant& linksList);
    // A data packet (VALUE, REMARK) of the values the field can take: all those of its
    // reference, or (useQueryConditions) those in the project's result.
    Variant AvailableValuesRequest(const QString& field, const QString& table, const Variant& project,
                                   bool useQueryConditions = false);
    // The enriched text, without running it; empty when it was not enriched, Null when
    // the text has no SELECT or FROM.
    Variant TranslateSQL(const QString& sql);
    // Runs the enriched text (once per row of the parameter packet, when one is given)
    // and returns the compressed packet of all rows; Null when the text has no SELECT
    // or FROM.
    Variant ExecuteQuery(const QString& sql, const Variant& paramsData);

    // The catalogue the enrichment reads, over the session's connection.
    DesignerCatalogue catalogue();

private:
    // The caption form of a field: its short caption, the name marker and its name.
    QString captionForm(const QString& table, const QString& field);
    QStringList keyColumns(const QString& table);
    // Opens q, refuses a result longer than the row limit, and labels its columns.
    void openCapped(Query& q, const QStringList& labels);

    TableDataHost& host_;
    std::unique_ptr<Query> query_;     // the user's SQL
    std::unique_ptr<Query> metaData_;  // QueryMetaData
    std::unique_ptr<Query> metaAll_;   // QueryMetaAll
    std::unique_ptr<Query> pk_;        // QueryPK
    std::unique_ptr<Query> col_;       // QueryCOL
    std::unique_ptr<Query> values_;    // ValuesQuery
    int maxRows_;
};

// SetProviderSQL: a new text for a query provider that the session handed to its
// client; an empty or unknown name, and providers of the session's own modules, are
// left alone without an error.
void SetProviderSQL(TableDataSession& s, const QString& providerName, const QString& sql);
