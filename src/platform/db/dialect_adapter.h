#pragma once
// The engine adapter inside: the token helpers and the Adapter class that walks a DB2
// text statement by statement. Its rewrites live in one file per concern:
//   dialect.cpp                  the statements and the public entry points (dialect.h)
//   dialect_tokens.cpp           token helpers
//   dialect_table_functions.cpp  TABLE(f(...)) of registered table functions
//   dialect_ddl.cpp              names, session tables, CREATE TABLE and CREATE INDEX
//   dialect_types.cpp            CAST and DDL column types
//   dialect_decimal.cpp          DECIMAL columns made text on SQLite
//   dialect_durations.cpp        labelled durations
//   dialect_words.cpp            function names, CURRENT DATE, SESSION, SYSCAT, FETCH FIRST
//   dialect_dates.cpp            the clock's current values and DB2 date literals
//   dialect_order.cpp            DB2's order of nulls on SQLite
// Only those files include it.
#include "platform/db/dialect.h"
#include "platform/db/sqllexer.h"

#include <QSet>
#include <QStringList>

namespace dialect_detail {

constexpr size_t npos = size_t(-1);

// dialect_tokens.cpp
size_t nextSig(const SqlTokens& t, size_t i);
size_t prevSig(const SqlTokens& t, size_t i);
size_t firstSig(const SqlTokens& t);
size_t matchParen(const SqlTokens& t, size_t open);
bool wordAt(const SqlTokens& t, size_t i, QStringView kw);
bool opAt(const SqlTokens& t, size_t i, QStringView op);
void blank(SqlTokens& t, size_t from, size_t to);
void setText(SqlToken& tok, const QString& text, SqlTok kind = SqlTok::Word);
const QSet<QString>& expressionKeywords();

// dialect_words.cpp
QString renamedFunction(const QString& upper);

// dialect_types.cpp
struct Db2Type {
    QString base;     // upper case: CHAR, VARCHAR, DECIMAL, INTEGER, BLOB, ...
    int length = -1;  // -1: not given
    int scale = -1;
    bool forBitData = false;
    size_t end = 0;  // index after the type's last token
};
int parseLobLength(const QString& text);
Db2Type parseType(const SqlTokens& t, size_t i);

class Adapter {
public:
    explicit Adapter(const DialectContext& ctx) : ctx_(ctx), pg_(ctx.engine == DbEngine::PostgreSQL) { }
    std::vector<EngineStep> run(const QString& text);
    // The result holds the clock's value: it depends on more than its inputs.
    bool readClock() const { return usedClock_; }
    // The DECIMAL columns the adapter asked the catalogue for ("SCHEMA.TABLE" -> the
    // answer): the result holds for as long as the catalogue gives the same answers.
    const QHash<QString, QHash<QString, int>>& decimalLookups() const { return decimalColumns_; }

private:
    enum class Mode { Dml, Ddl };
    struct QName {
        QString schema;  // upper case; empty when not given
        QString name;    // as written (quoted names keep their quotes)
        size_t end = 0;  // index after the name
    };
    struct TableRef {
        QString alias;   // upper case: the correlation name, or the table's own name
        QString schema;  // upper case
        QString table;   // upper case
    };

    // dialect.cpp
    void prepass(SqlTokens& t);
    void statement(SqlTokens& t);
    void statementBody(SqlTokens& t);
    void addSql(const QString& sql);
    QString transform(const SqlTokens& src, size_t from, size_t to, Mode mode, bool* readsCatalog);
    static std::vector<int> textColumnsOf(const SqlTokens& t);

    // dialect_table_functions.cpp
    QString expandTableFunctions(const QString& text);
    const TableFunction* findTableFunction(const QString& upperName) const;

    // dialect_ddl.cpp
    static bool isName(const SqlTokens& t, size_t i);
    QName readName(const SqlTokens& t, size_t i) const;
    QString quoteIdentForEngine(const QString& name) const;
    static QString pgQuoted(const QString& quoted);
    void declareTemp(SqlTokens& t, size_t nameAt);
    void createTable(SqlTokens& t, size_t nameAt);
    void createIndex(SqlTokens& t, size_t nameAt);
    QString sessionSchema() const { return pg_ ? QStringLiteral("pg_temp") : QStringLiteral("SESSION"); }

    // dialect_types.cpp
    void castsAndTypes(SqlTokens& t, Mode mode);
    QString ddlType(const Db2Type& ty);
    void rewriteCast(SqlTokens& t, size_t castAt);

    // dialect_decimal.cpp
    void collectTableRefs(const SqlTokens& t);
    int decimalScale(const QString& qualifier, const QString& column);
    int expressionScale(const SqlTokens& t, size_t from, size_t to);
    void wrapDecimal(SqlTokens& t, size_t from, size_t to, int scale);
    void decimalTexts(SqlTokens& t);

    // dialect_durations.cpp
    void labelledDurations(SqlTokens& t);

    // dialect_words.cpp
    bool functionPosition(const SqlTokens& t, size_t i, Mode mode) const;
    void words(SqlTokens& t, Mode mode, bool* readsCatalog);
    void charFormatArgument(SqlTokens& t, size_t open);

    // dialect_dates.cpp
    QString literalNow(bool date, bool time) const;

    // dialect_order.cpp
    void nullOrdering(SqlTokens& t);

    const DialectContext& ctx_;
    bool pg_;
    std::vector<EngineStep> steps_;
    QStringList domains_;
    std::vector<TableRef> tableRefs_;
    QHash<QString, QHash<QString, int>> decimalColumns_;
    mutable bool usedClock_ = false;
};

}  // namespace dialect_detail
