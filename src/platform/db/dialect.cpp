#include "platform/db/dialect.h"

#include "platform/db/dbdate.h"
#include "platform/db/sqllexer.h"
#include "platform/texts.h"

#include <QRegularExpression>
#include <QSet>

namespace {

constexpr size_t npos = size_t(-1);

// ---------------------------------------------------------------------------
// Token helpers

size_t nextSig(const SqlTokens& t, size_t i)
{
    for (size_t k = i + 1; k < t.size(); ++k)
        if (!t[k].isSpace())
            return k;
    return t.size();
}

size_t prevSig(const SqlTokens& t, size_t i)
{
    for (size_t k = i; k-- > 0;)
        if (!t[k].isSpace())
            return k;
    return npos;
}

size_t firstSig(const SqlTokens& t)
{
    return t.empty() || !t[0].isSpace() ? 0 : nextSig(t, 0);
}

// The index of the ")" that closes the "(" at `open`; t.size() when unbalanced.
size_t matchParen(const SqlTokens& t, size_t open)
{
    int depth = 0;
    for (size_t k = open; k < t.size(); ++k) {
        if (t[k].isOp(u"("))
            ++depth;
        else if (t[k].isOp(u")") && --depth == 0)
            return k;
    }
    return t.size();
}

bool wordAt(const SqlTokens& t, size_t i, QStringView kw)
{
    return i < t.size() && t[i].isWord(kw);
}
bool opAt(const SqlTokens& t, size_t i, QStringView op)
{
    return i < t.size() && t[i].isOp(op);
}

void blank(SqlTokens& t, size_t from, size_t to)
{
    for (size_t k = from; k < to && k < t.size(); ++k) {
        t[k].kind = SqlTok::Space;
        t[k].text.clear();
    }
}

void setText(SqlToken& tok, const QString& text, SqlTok kind = SqlTok::Word)
{
    tok.kind = kind;
    tok.text = text;
}

// Words before which an expression may start (so that a type name followed by "("
// there is a function call, not a column's type).
const QSet<QString>& expressionKeywords()
{
    static const QSet<QString> k = {"SELECT",   "WHERE",   "AND",    "OR",     "NOT",  "ON",     "WHEN",    "THEN",
                                    "ELSE",     "BETWEEN", "LIKE",   "HAVING", "BY",   "RETURN", "RETURNS", "VALUES",
                                    "DISTINCT", "ALL",     "ANY",    "SOME",   "CASE", "IS",     "ESCAPE",  "DEFAULT",
                                    "USING",    "IN",      "EXISTS", "CHECK",  "SET",  "END"};
    return k;
}

// DB2 functions whose names are type names or that the engines call otherwise.
QString renamedFunction(const QString& upper)
{
    static const QHash<QString, QString> map = {
        {"INT", "db2_int"},
        {"INTEGER", "db2_int"},
        {"SMALLINT", "db2_smallint"},
        {"BIGINT", "db2_bigint"},
        {"DECIMAL", "db2_decimal"},
        {"DEC", "db2_decimal"},
        {"NUMERIC", "db2_decimal"},
        {"DOUBLE", "db2_double"},
        {"FLOAT", "db2_double"},
        {"DOUBLE_PRECISION", "db2_double"},
        {"REAL", "db2_double"},
        {"CHAR", "db2_char"},
        {"CHARACTER", "db2_char"},
        {"VARCHAR", "db2_varchar"},
        {"DATE", "db2_date"},
        {"TIMESTAMP", "db2_timestamp"},
        {"TIME", "db2_time"},
        {"VALUE", "COALESCE"},
        {"UCASE", "db2_upper"},
        {"LCASE", "db2_lower"},
        {"UPPER", "db2_upper"},
        {"LOWER", "db2_lower"},
        {"YEAR", "db2_year"},
        {"MONTH", "db2_month"},
        {"DAY", "db2_day"},
        {"DAYS", "db2_days"},
        {"LEFT", "db2_left"},
        {"RIGHT", "db2_right"},
        {"POSSTR", "db2_posstr"},
        {"LOCATE", "db2_locate"},
        {"DIGITS", "db2_digits"},
        {"HEX", "db2_hex"},
        {"TIMESTAMP_FORMAT", "db2_timestamp_format"},
        {"TO_DATE", "db2_timestamp_format"},
        {"ROUND", "db2_round"},
        {"TRUNCATE", "db2_truncate"},
        {"TRUNC", "db2_truncate"},
        {"MOD", "db2_mod"},
        {"CONCAT", "db2_concat"},
    };
    return map.value(upper);
}

// ---------------------------------------------------------------------------
// Types

struct Db2Type {
    QString base;     // upper case: CHAR, VARCHAR, DECIMAL, INTEGER, BLOB, ...
    int length = -1;  // -1: not given
    int scale = -1;
    bool forBitData = false;
    size_t end = 0;  // index after the type's last token
};

int parseLobLength(const QString& text)
{
    // 1M, 512K, 2G, 1048576
    QString s = text.trimmed().toUpper();
    qint64 mult = 1;
    if (s.endsWith(u'K'))
        mult = 1024;
    else if (s.endsWith(u'M'))
        mult = 1024 * 1024;
    else if (s.endsWith(u'G'))
        mult = 1024LL * 1024 * 1024;
    if (mult != 1)
        s.chop(1);
    bool ok = false;
    const qint64 v = s.toLongLong(&ok) * mult;
    return ok ? int(std::min<qint64>(v, 2147483647)) : -1;
}

// Reads a DB2 type that starts at token i (a word); end == 0 when it is none.
Db2Type parseType(const SqlTokens& t, size_t i)
{
    static const QSet<QString> known = {"CHAR",    "CHARACTER", "VARCHAR",    "DECIMAL",   "DEC",    "NUMERIC",
                                        "INTEGER", "INT",       "SMALLINT",   "BIGINT",    "DOUBLE", "FLOAT",
                                        "REAL",    "DATE",      "TIME",       "TIMESTAMP", "BLOB",   "CLOB",
                                        "DBCLOB",  "GRAPHIC",   "VARGRAPHIC", "LONG"};
    Db2Type ty;
    if (i >= t.size() || t[i].kind != SqlTok::Word)
        return ty;
    QString base = t[i].upper();
    if (!known.contains(base))
        return ty;
    size_t k = i;
    if (base == u"CHARACTER" || base == u"CHAR") {
        const size_t n = nextSig(t, k);
        if (wordAt(t, n, u"VARYING")) {
            base = QStringLiteral("VARCHAR");
            k = n;
        } else if (base == u"CHARACTER")
            base = QStringLiteral("CHAR");
    } else if (base == u"DOUBLE") {
        const size_t n = nextSig(t, k);
        if (wordAt(t, n, u"PRECISION"))
            k = n;
    } else if (base == u"LONG") {
        const size_t n = nextSig(t, k);
        if (!wordAt(t, n, u"VARCHAR"))
            return ty;
        base = QStringLiteral("CLOB");
        k = n;
    } else if (base == u"DEC" || base == u"NUMERIC") {
        base = QStringLiteral("DECIMAL");
    } else if (base == u"INT") {
        base = QStringLiteral("INTEGER");
    } else if (base == u"FLOAT" || base == u"REAL") {
        base = QStringLiteral("DOUBLE");
    }
    ty.base = base;
    size_t n = nextSig(t, k);
    if (opAt(t, n, u"(")) {
        const size_t close = matchParen(t, n);
        QString inner = joinTokens(t, n + 1, close);
        const QStringList parts = inner.split(u',');
        if (base == u"BLOB" || base == u"CLOB" || base == u"DBCLOB")
            ty.length = parseLobLength(parts.value(0));
        else {
            ty.length = parts.value(0).trimmed().toInt();
            if (parts.size() > 1)
                ty.scale = parts.value(1).trimmed().toInt();
        }
        k = close;
        n = nextSig(t, k);
    }
    if (wordAt(t, n, u"FOR")) {
        const size_t b = nextSig(t, n);
        const size_t d = nextSig(t, b);
        if (wordAt(t, b, u"BIT") && wordAt(t, d, u"DATA")) {
            ty.forBitData = true;
            k = d;
        }
    }
    ty.end = k + 1;
    return ty;
}

// ---------------------------------------------------------------------------

class Adapter {
public:
    explicit Adapter(const DialectContext& ctx) : ctx_(ctx), pg_(ctx.engine == DbEngine::PostgreSQL) { }

    std::vector<EngineStep> run(const QString& text)
    {
        const QString expanded = expandTableFunctions(text);
        const SqlTokens all = tokenizeSql(expanded);
        std::vector<SqlTokens> statements = splitStatements(all);
        if (ctx_.singleStatement && statements.size() > 1)
            throw EDatabaseError(severalStatementsMessage());
        for (SqlTokens& st : statements) {
            prepass(st);
            statement(st);
        }
        return std::move(steps_);
    }

private:
    enum class Mode { Dml, Ddl };

    // -- TABLE(f(...)) with registered bodies, expanded on the DB2 text ----------
    QString expandTableFunctions(const QString& text)
    {
        if (!ctx_.tableFunctions || ctx_.tableFunctions->empty())
            return text;
        QString cur = text;
        for (int round = 0; round < 16; ++round) {
            SqlTokens t = tokenizeSql(cur);
            bool changed = false;
            for (size_t i = 0; i < t.size(); ++i) {
                if (!t[i].isWord(u"TABLE"))
                    continue;
                const size_t open = nextSig(t, i);
                if (!opAt(t, open, u"("))
                    continue;
                const size_t close = matchParen(t, open);
                // The function's name: words joined by dots, then "(".
                size_t k = nextSig(t, open);
                QString fname;
                while (k < close && t[k].kind == SqlTok::Word) {
                    fname += t[k].upper();
                    const size_t d = nextSig(t, k);
                    if (opAt(t, d, u".")) {
                        fname += u'.';
                        k = nextSig(t, d);
                    } else {
                        k = d;
                        break;
                    }
                }
                if (!opAt(t, k, u"("))
                    continue;
                const TableFunction* f = findTableFunction(fname);
                if (!f)
                    continue;
                const size_t argClose = matchParen(t, k);
                QStringList args;
                int depth = 0;
                QString arg;
                for (size_t a = k + 1; a < argClose; ++a) {
                    if (t[a].isOp(u"("))
                        ++depth;
                    else if (t[a].isOp(u")"))
                        --depth;
                    if (depth == 0 && t[a].isOp(u",")) {
                        args << arg;
                        arg.clear();
                        continue;
                    }
                    arg += t[a].text;
                }
                if (!arg.trimmed().isEmpty() || !args.isEmpty())
                    args << arg;
                if (args.size() != f->arguments.size())
                    throw EDatabaseError(textOf(PlatformText::TableFunctionArgCount).arg(fname));
                SqlTokens body = tokenizeSql(f->body);
                for (SqlToken& b : body) {
                    if (b.kind != SqlTok::Param)
                        continue;
                    const QString pname = b.text.mid(1);
                    for (int a = 0; a < f->arguments.size(); ++a)
                        if (f->arguments[a].compare(pname, Qt::CaseInsensitive) == 0)
                            b.text = u'(' + args[a].trimmed() + u')';
                }
                t[i].text = u'(' + joinTokens(body) + u')';
                blank(t, i + 1, close + 1);
                changed = true;
            }
            if (!changed)
                return cur;
            cur = joinTokens(t);
        }
        throw EDatabaseError(textOf(PlatformText::TableFunctionsTooDeep));
    }

    const TableFunction* findTableFunction(const QString& upperName) const
    {
        for (const TableFunction& f : *ctx_.tableFunctions) {
            const QString n = f.name.toUpper();
            if (n == upperName || (!upperName.contains(u'.') && n.section(u'.', -1) == upperName))
                return &f;
        }
        return nullptr;
    }

    // -- rewrites that hold for every statement --------------------------------
    void prepass(SqlTokens& t)
    {
        for (size_t i = 0; i < t.size(); ++i) {
            SqlToken& tok = t[i];
            if (tok.kind == SqlTok::String) {
                if (tok.text.size() >= 10 && tok.text.size() <= 40) {
                    const QString iso = isoDateFromDb2Literal(tok.text.mid(1, tok.text.size() - 2));
                    if (!iso.isEmpty())
                        tok.text = u'\'' + iso + u'\'';
                }
            } else if (pg_ && tok.kind == SqlTok::Word && (tok.text == u"X" || tok.text == u"x") && i + 1 < t.size() &&
                       t[i + 1].kind == SqlTok::String) {
                // DB2's binary string literal X'0A1B' is a bytea literal on PostgreSQL.
                const QString hex = t[i + 1].text.mid(1, t[i + 1].text.size() - 2);
                tok.text.clear();
                tok.kind = SqlTok::Space;
                t[i + 1].text = QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
            } else if (tok.kind == SqlTok::Word && tok.isWord(u"SESS") && opAt(t, i + 1, u".") &&
                       !opAt(t, prevSig(t, i), u".")) {
                tok.text = QStringLiteral("SESSION");
            }
        }
    }

    // -- one statement -----------------------------------------------------------
    void statement(SqlTokens& t)
    {
        const size_t before = steps_.size();
        domains_.clear();
        tableRefs_.clear();
        if (!pg_ && ctx_.decimalColumns)
            collectTableRefs(t);
        statementBody(t);
        // PostgreSQL keeps CHAR(n) FOR BIT DATA as a domain over bytea per length, so
        // that the catalogue can tell the declared type; made on first use.
        std::vector<EngineStep> pre;
        for (const QString& d : domains_) {
            EngineStep s;
            s.sql = QStringLiteral("DO $zuvo$ BEGIN CREATE DOMAIN public.%1 AS bytea; "
                                   "EXCEPTION WHEN duplicate_object THEN NULL; END $zuvo$")
                        .arg(d);
            pre.push_back(s);
        }
        steps_.insert(steps_.begin() + ptrdiff_t(before), pre.begin(), pre.end());
    }

    void statementBody(SqlTokens& t)
    {
        const size_t s0 = firstSig(t);
        if (s0 >= t.size())
            return;
        const size_t s1 = nextSig(t, s0);
        const size_t s2 = nextSig(t, s1);
        const size_t s3 = nextSig(t, s2);
        if (t[s0].isWord(u"DECLARE") && wordAt(t, s1, u"GLOBAL") && wordAt(t, s2, u"TEMPORARY") &&
            wordAt(t, s3, u"TABLE")) {
            declareTemp(t, nextSig(t, s3));
            return;
        }
        if (t[s0].isWord(u"CREATE") && wordAt(t, s1, u"TABLE")) {
            createTable(t, s2);
            return;
        }
        if (!pg_ && t[s0].isWord(u"CREATE") && wordAt(t, s1, u"VIEW")) {
            // SQLite keeps a view's text with the file of its schema: the tables it reads
            // are named without that schema (any reader of the file finds them then).
            const QName view = readName(t, s2);
            for (size_t i = view.end; !view.schema.isEmpty() && i < t.size(); ++i) {
                if (t[i].kind == SqlTok::Word && t[i].upper() == view.schema && opAt(t, nextSig(t, i), u".") &&
                    !opAt(t, prevSig(t, i), u"."))
                    blank(t, i, nextSig(t, i) + 1);
            }
            EngineStep step;
            step.sql = transform(t, 0, t.size(), Mode::Dml, &step.readsCatalog);
            steps_.push_back(std::move(step));
            return;
        }
        if (t[s0].isWord(u"CREATE") &&
            (wordAt(t, s1, u"INDEX") || (wordAt(t, s1, u"UNIQUE") && wordAt(t, s2, u"INDEX")))) {
            createIndex(t, wordAt(t, s1, u"INDEX") ? s2 : s3);
            return;
        }
        const bool ddl = t[s0].isWord(u"ALTER") || t[s0].isWord(u"DROP");
        EngineStep step;
        step.sql = transform(t, 0, t.size(), ddl ? Mode::Ddl : Mode::Dml, &step.readsCatalog);
        if (!ddl)
            step.textColumns = textColumnsOf(tokenizeSql(step.sql));
        steps_.push_back(std::move(step));
    }

    struct QName {
        QString schema;  // upper case; empty when not given
        QString name;    // as written (quoted names keep their quotes)
        size_t end = 0;  // index after the name
    };

    // A statement cut short ("CREATE TABLE", "CREATE TABLE IPI0.") names nothing:
    // refused here, so that no caller walks a range that ends before it starts.
    static bool isName(const SqlTokens& t, size_t i)
    {
        return i < t.size() && (t[i].kind == SqlTok::Word || t[i].kind == SqlTok::QuotedIdent);
    }

    QName readName(const SqlTokens& t, size_t i) const
    {
        QName q;
        if (!isName(t, i))
            throw EDatabaseError(textOf(PlatformText::IncompleteStatement));
        const size_t dot = nextSig(t, i);
        if (opAt(t, dot, u".")) {
            q.schema =
                t[i].kind == SqlTok::QuotedIdent ? t[i].text.mid(1, t[i].text.size() - 2).toUpper() : t[i].upper();
            const size_t n = nextSig(t, dot);
            if (!isName(t, n))
                throw EDatabaseError(textOf(PlatformText::IncompleteStatement));
            q.name = t[n].text;
            q.end = n + 1;
        } else {
            q.name = t[i].text;
            q.end = i + 1;
        }
        return q;
    }

    QString sessionSchema() const { return pg_ ? QStringLiteral("pg_temp") : QStringLiteral("SESSION"); }

    QString quoteIdentForEngine(const QString& name) const
    {
        if (name.startsWith(u'"'))
            return pg_ ? pgQuoted(name) : name;
        return name;
    }

    static QString pgQuoted(const QString& quoted)
    {
        const QString inner = quoted.mid(1, quoted.size() - 2);
        if (inner == inner.toUpper())
            return u'"' + inner.toLower() + u'"';
        return quoted;
    }

    void declareTemp(SqlTokens& t, size_t nameAt)
    {
        QName q = readName(t, nameAt);
        if (!q.schema.isEmpty() && q.schema != u"SESSION")
            throw EDatabaseError(textOf(PlatformText::TempTableOutsideSession));
        const QString table = sessionSchema() + u'.' + quoteIdentForEngine(q.name);
        size_t k = nextSig(t, q.end - 1);
        size_t colsOpen = npos, colsClose = npos, selOpen = npos, selClose = npos;
        QString likeTable;
        if (opAt(t, k, u"(")) {
            colsOpen = k;
            colsClose = matchParen(t, k);
            k = nextSig(t, colsClose);
        } else if (wordAt(t, k, u"AS")) {
            selOpen = nextSig(t, k);
            if (!opAt(t, selOpen, u"("))
                throw EDatabaseError(textOf(PlatformText::ExpectedParenAfterAs));
            selClose = matchParen(t, selOpen);
            k = nextSig(t, selClose);
        } else if (wordAt(t, k, u"LIKE")) {
            const QName like = readName(t, nextSig(t, k));
            likeTable = transform(t, nextSig(t, k), like.end, Mode::Dml, nullptr);
            k = nextSig(t, like.end - 1);
        }
        bool replace = false;
        bool deleteOnCommit = true;  // DB2's default
        for (size_t i = k; i < t.size(); i = nextSig(t, i)) {
            if (t[i].isWord(u"REPLACE"))
                replace = true;
            if (t[i].isWord(u"PRESERVE") && wordAt(t, prevSig(t, i), u"COMMIT"))
                deleteOnCommit = false;
        }
        if (replace)
            addSql(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        const QString onCommit =
            deleteOnCommit ? QStringLiteral(" ON COMMIT DELETE ROWS") : QStringLiteral(" ON COMMIT PRESERVE ROWS");
        if (colsOpen != npos) {
            const QString cols = transform(t, colsOpen, colsClose + 1, Mode::Ddl, nullptr);
            if (pg_)
                addSql(QStringLiteral("CREATE TEMP TABLE ") + quoteIdentForEngine(q.name) + u' ' + cols + onCommit);
            else
                addSql(QStringLiteral("CREATE TABLE ") + table + u' ' + cols);
        } else if (selOpen != npos) {
            bool cat = false;
            const QString sel = transform(t, selOpen + 1, selClose, Mode::Dml, &cat);
            if (pg_) {
                EngineStep s;
                s.sql = QStringLiteral("CREATE TEMP TABLE ") + quoteIdentForEngine(q.name) + onCommit +
                        QStringLiteral(" AS ") + sel + QStringLiteral(" WITH NO DATA");
                s.readsCatalog = cat;
                steps_.push_back(s);
            } else {
                EngineStep s;
                s.kind = EngineStep::Kind::CreateTableAs;
                s.table = table;
                s.sql = sel;
                s.readsCatalog = cat;
                steps_.push_back(s);
            }
        } else if (!likeTable.isEmpty()) {
            if (pg_) {
                addSql(QStringLiteral("CREATE TEMP TABLE ") + quoteIdentForEngine(q.name) + QStringLiteral(" (LIKE ") +
                       likeTable + QStringLiteral(" INCLUDING DEFAULTS)") + onCommit);
            } else {
                EngineStep s;
                s.kind = EngineStep::Kind::CreateTableAs;
                s.table = table;
                s.sql = QStringLiteral("SELECT * FROM ") + likeTable;
                steps_.push_back(s);
            }
        } else {
            throw EDatabaseError(textOf(PlatformText::BadTempTableDeclaration));
        }
        if (deleteOnCommit && !pg_) {
            EngineStep s;
            s.kind = EngineStep::Kind::OnCommitDelete;
            s.table = table;
            steps_.push_back(s);
        }
    }

    void createTable(SqlTokens& t, size_t nameAt)
    {
        const QName q = readName(t, nameAt);
        const size_t k = nextSig(t, q.end - 1);
        const QString table = transform(t, nameAt, q.end, Mode::Dml, nullptr);
        if (wordAt(t, k, u"AS") && opAt(t, nextSig(t, k), u"(")) {
            const size_t open = nextSig(t, k);
            const size_t close = matchParen(t, open);
            bool cat = false;
            const QString sel = transform(t, open + 1, close, Mode::Dml, &cat);
            EngineStep s;
            s.readsCatalog = cat;
            if (pg_) {
                s.sql = QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" AS ") + sel +
                        QStringLiteral(" WITH NO DATA");
            } else {
                s.kind = EngineStep::Kind::CreateTableAs;
                s.table = table;
                s.sql = sel;
            }
            steps_.push_back(s);
            return;
        }
        if (wordAt(t, k, u"LIKE")) {
            const size_t n = nextSig(t, k);
            const QName like = readName(t, n);
            const QString other = transform(t, n, like.end, Mode::Dml, nullptr);
            if (pg_) {
                addSql(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (LIKE ") + other +
                       QStringLiteral(" INCLUDING DEFAULTS)"));
            } else {
                EngineStep s;
                s.kind = EngineStep::Kind::CreateTableAs;
                s.table = table;
                s.sql = QStringLiteral("SELECT * FROM ") + other;
                steps_.push_back(s);
            }
            return;
        }
        // Foreign keys: SQLite keeps them inside one database file, so the referenced
        // table must be in the table's own schema and is named without it.
        if (!pg_) {
            for (size_t i = q.end; i < t.size(); ++i) {
                if (!t[i].isWord(u"REFERENCES"))
                    continue;
                const size_t n = nextSig(t, i);
                const QName ref = readName(t, n);
                if (ref.schema.isEmpty())
                    continue;
                if (ref.schema != q.schema)
                    throw EDatabaseError(textOf(PlatformText::CrossSchemaForeignKey).arg(q.schema, ref.schema));
                blank(t, n, ref.end - 1);
            }
        }
        // DB2 table options after the column list have no counterpart.
        size_t open = nextSig(t, q.end - 1);
        size_t end = t.size();
        if (opAt(t, open, u"(")) {
            const size_t close = matchParen(t, open);
            for (size_t i = nextSig(t, close); i < t.size(); i = nextSig(t, i)) {
                if (t[i].isWord(u"IN") || t[i].isWord(u"NOT") || t[i].isWord(u"DATA") || t[i].isWord(u"COMPRESS") ||
                    t[i].isWord(u"ORGANIZE")) {
                    end = i;
                    break;
                }
            }
        }
        EngineStep s;
        s.sql = transform(t, 0, end, Mode::Ddl, nullptr);
        steps_.push_back(s);
    }

    void createIndex(SqlTokens& t, size_t nameAt)
    {
        const QName ix = readName(t, nameAt);
        size_t on = nextSig(t, ix.end - 1);
        if (!wordAt(t, on, u"ON")) {
            EngineStep s;
            s.sql = transform(t, 0, t.size(), Mode::Ddl, nullptr);
            steps_.push_back(s);
            return;
        }
        const size_t tn = nextSig(t, on);
        const QName tab = readName(t, tn);
        QString head = joinTokens(t, 0, nameAt);
        QString rest = transform(t, tab.end, t.size(), Mode::Ddl, nullptr);
        QString out;
        if (pg_) {
            out = head + ix.name + QStringLiteral(" ON ") + transform(t, tn, tab.end, Mode::Dml, nullptr) + rest;
        } else {
            const QString schema = !ix.schema.isEmpty() ? ix.schema : tab.schema;
            out = head + (schema.isEmpty() ? QString() : schema + u'.') + ix.name + QStringLiteral(" ON ") + tab.name +
                  rest;
        }
        addSql(out);
    }

    void addSql(const QString& sql)
    {
        EngineStep s;
        s.sql = sql;
        steps_.push_back(s);
    }

    // -- the token rewrite of a statement's range ----------------------------------
    QString transform(const SqlTokens& src, size_t from, size_t to, Mode mode, bool* readsCatalog)
    {
        SqlTokens t(src.begin() + ptrdiff_t(from), src.begin() + ptrdiff_t(std::min(to, src.size())));
        castsAndTypes(t, mode);
        words(t, mode, readsCatalog);
        if (mode == Mode::Dml)
            labelledDurations(t);
        if (mode == Mode::Dml && !tableRefs_.empty())
            decimalTexts(t);
        if (!pg_)
            nullOrdering(t);
        return joinTokens(t);
    }

    // The items of the first select list whose outermost expression is a call that
    // makes text (the engine cannot tell their type).
    static std::vector<int> textColumnsOf(const SqlTokens& t)
    {
        std::vector<int> out;
        size_t k = firstSig(t);
        while (k < t.size() && t[k].isOp(u"("))
            k = nextSig(t, k);
        if (!wordAt(t, k, u"SELECT"))
            return out;
        k = nextSig(t, k);
        if (wordAt(t, k, u"DISTINCT") || wordAt(t, k, u"ALL"))
            k = nextSig(t, k);
        int item = 0;
        size_t itemStart = k;
        auto finish = [&](size_t end) {
            const size_t f = itemStart;
            if (f < end && t[f].kind == SqlTok::Word &&
                (t[f].text == u"db2_char" || t[f].text == u"db2_varchar" || t[f].text == u"db2_dec_text") &&
                opAt(t, nextSig(t, f), u"(")) {
                // Only the call, then an optional alias.
                size_t after = nextSig(t, matchParen(t, nextSig(t, f)));
                if (wordAt(t, after, u"AS"))
                    after = nextSig(t, after);
                if (after < end && (t[after].kind == SqlTok::Word || t[after].kind == SqlTok::QuotedIdent))
                    after = nextSig(t, after);
                if (after >= end)
                    out.push_back(item);
            }
        };
        int depth = 0;
        for (; k < t.size(); ++k) {
            if (t[k].isOp(u"("))
                ++depth;
            else if (t[k].isOp(u")"))
                --depth;
            else if (depth == 0 && t[k].isOp(u",")) {
                finish(k);
                ++item;
                itemStart = nextSig(t, k);
            } else if (depth == 0 && t[k].isWord(u"FROM")) {
                break;
            }
            if (depth < 0)
                break;
        }
        finish(k);
        return out;
    }

    // -- DECIMAL columns made text (SQLite) -----------------------------------------
    struct TableRef {
        QString alias;   // upper case: the correlation name, or the table's own name
        QString schema;  // upper case
        QString table;   // upper case
    };

    // The schema-qualified tables a statement names, with their correlation names.
    void collectTableRefs(const SqlTokens& t)
    {
        static const QSet<QString> schemas = {"IPI0", "IC00", "IC01", "ICP0", "TEMPO", "SESSION", "SESS"};
        static const QSet<QString> notAlias = {"WHERE", "ON",     "LEFT",   "RIGHT",  "INNER",     "OUTER",
                                               "JOIN",  "FULL",   "CROSS",  "GROUP",  "ORDER",     "UNION",
                                               "SET",   "VALUES", "HAVING", "EXCEPT", "INTERSECT", "FETCH",
                                               "WITH",  "FOR",    "USING",  "LIMIT",  "OPTIMIZE",  "SELECT"};
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind != SqlTok::Word || !schemas.contains(t[i].upper()) || opAt(t, prevSig(t, i), u"."))
                continue;
            const size_t dot = nextSig(t, i);
            const size_t name = nextSig(t, dot);
            if (!opAt(t, dot, u".") || name >= t.size() || t[name].kind != SqlTok::Word)
                continue;
            if (opAt(t, nextSig(t, name), u".") || opAt(t, nextSig(t, name), u"("))
                continue;  // a column of the table, or a function
            QString schema = t[i].upper();
            if (schema == u"SESS")
                schema = QStringLiteral("SESSION");
            const QString table = t[name].upper();
            tableRefs_.push_back({table, schema, table});
            size_t a = nextSig(t, name);
            if (wordAt(t, a, u"AS"))
                a = nextSig(t, a);
            if (a < t.size() && t[a].kind == SqlTok::Word && !notAlias.contains(t[a].upper()))
                tableRefs_.push_back({t[a].upper(), schema, table});
        }
    }

    // The scale of a DECIMAL column named by `qualifier.column` (or by the column alone
    // when one table of the statement has it); -1 when it is no DECIMAL column.
    int decimalScale(const QString& qualifier, const QString& column)
    {
        int found = -1;
        for (const TableRef& r : tableRefs_) {
            if (!qualifier.isEmpty() && r.alias != qualifier)
                continue;
            const QString key = r.schema + u'.' + r.table;
            auto it = decimalColumns_.find(key);
            if (it == decimalColumns_.end())
                it = decimalColumns_.insert(key, ctx_.decimalColumns(r.schema, r.table));
            const auto c = it->find(column);
            if (c == it->end()) {
                if (!qualifier.isEmpty())
                    return -1;
                continue;
            }
            if (found >= 0 && found != *c)
                return -1;  // two tables with the column: ambiguous
            found = *c;
            if (!qualifier.isEmpty())
                break;
        }
        return found;
    }

    // The DECIMAL scale of the expression t[from..to) when it is a column reference or a
    // db2_decimal call with its scale; -1 otherwise.
    int expressionScale(const SqlTokens& t, size_t from, size_t to)
    {
        std::vector<size_t> sig;
        for (size_t k = from; k < to; ++k)
            if (!t[k].isSpace())
                sig.push_back(k);
        if (sig.size() == 1 && t[sig[0]].kind == SqlTok::Word)
            return decimalScale({}, t[sig[0]].upper());
        if (sig.size() == 3 && t[sig[0]].kind == SqlTok::Word && t[sig[1]].isOp(u".") && t[sig[2]].kind == SqlTok::Word)
            return decimalScale(t[sig[0]].upper(), t[sig[2]].upper());
        if (sig.size() >= 4 && t[sig[0]].text == u"db2_decimal" && t[sig[1]].isOp(u"(") && t[sig.back()].isOp(u")") &&
            matchParen(t, sig[1]) == sig.back()) {
            // db2_decimal(x, p, s) (also a CAST's ", p, s"): its scale when it is a number.
            static const QRegularExpression scale(QStringLiteral(",\\s*\\d+\\s*,\\s*(\\d+)\\s*$"));
            const auto m = scale.match(joinTokens(t, sig[1] + 1, sig.back()));
            if (m.hasMatch())
                return m.captured(1).toInt();
        }
        return -1;
    }

    void wrapDecimal(SqlTokens& t, size_t from, size_t to, int scale)
    {
        size_t first = from;
        while (first < to && t[first].isSpace())
            ++first;
        size_t last = to;
        while (last > first && t[last - 1].isSpace())
            --last;
        if (first >= last)
            return;
        setText(t[first], QStringLiteral("db2_dec_text(") + joinTokens(t, first, last) + QStringLiteral(", ") +
                              QString::number(scale) + u')');
        blank(t, first + 1, last);
    }

    // CHAR(x), VARCHAR(x), CAST(x AS CHAR(n)) (already db2_char/db2_varchar calls) and
    // the operands of || whose x is a DECIMAL column: its text with the column's scale.
    void decimalTexts(SqlTokens& t)
    {
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind == SqlTok::Word && (t[i].text == u"db2_char" || t[i].text == u"db2_varchar") &&
                opAt(t, nextSig(t, i), u"(")) {
                const size_t open = nextSig(t, i);
                const size_t close = matchParen(t, open);
                if (close >= t.size())
                    continue;
                size_t end = close;  // the first argument ends at a top-level ","
                int depth = 0;
                for (size_t k = open + 1; k < close; ++k) {
                    if (t[k].isOp(u"("))
                        ++depth;
                    else if (t[k].isOp(u")"))
                        --depth;
                    else if (depth == 0 && t[k].kind == SqlTok::Op && t[k].text.startsWith(u',')) {
                        end = k;  // (a CAST's type became an Op token ", n")
                        break;
                    }
                }
                // CHAR(date, ISO) and the like have a text as their second argument.
                if (end != close && t[nextSig(t, end)].kind == SqlTok::String)
                    continue;
                const int scale = expressionScale(t, open + 1, end);
                if (scale >= 0)
                    wrapDecimal(t, open + 1, end, scale);
                continue;
            }
            if (t[i].isOp(u"||")) {
                // The operand on each side: a column (qualified or not).
                auto operand = [&](bool left) -> std::pair<size_t, size_t> {
                    size_t a = left ? prevSig(t, i) : nextSig(t, i);
                    if (a == npos || a >= t.size() || t[a].kind != SqlTok::Word)
                        return {npos, npos};
                    size_t b = a;
                    if (left) {
                        const size_t d = prevSig(t, a);
                        if (opAt(t, d, u".") && prevSig(t, d) != npos && t[prevSig(t, d)].kind == SqlTok::Word)
                            a = prevSig(t, d);
                        if (opAt(t, prevSig(t, a), u"."))
                            return {npos, npos};
                    } else {
                        const size_t d = nextSig(t, b);
                        if (opAt(t, d, u".") && nextSig(t, d) < t.size() && t[nextSig(t, d)].kind == SqlTok::Word)
                            b = nextSig(t, d);
                        if (opAt(t, nextSig(t, b), u"(") || opAt(t, nextSig(t, b), u"."))
                            return {npos, npos};
                    }
                    return {a, b + 1};
                };
                for (bool left : {true, false}) {
                    const auto [a, b] = operand(left);
                    if (a == npos)
                        continue;
                    const int scale = expressionScale(t, a, b);
                    if (scale >= 0)
                        wrapDecimal(t, a, b, scale);
                }
            }
        }
    }

    // DB2's labelled durations, "expr + n MONTHS", "expr - 1 DAY", ...: calls of the
    // adapter's db2_add_* functions, which count months and years as DB2 does (the
    // last day of a shorter month when the day is not there) on both engines.
    void labelledDurations(SqlTokens& t)
    {
        struct Unit {
            const char16_t* name;
            const char16_t* function;
            const char16_t* factor;  // the amount's factor, for the units counted in seconds
        };
        static const Unit units[] = {
            {u"YEAR", u"db2_add_years", nullptr},
            {u"YEARS", u"db2_add_years", nullptr},
            {u"MONTH", u"db2_add_months", nullptr},
            {u"MONTHS", u"db2_add_months", nullptr},
            {u"DAY", u"db2_add_days", nullptr},
            {u"DAYS", u"db2_add_days", nullptr},
            {u"HOUR", u"db2_add_seconds", u" * 3600"},
            {u"HOURS", u"db2_add_seconds", u" * 3600"},
            {u"MINUTE", u"db2_add_seconds", u" * 60"},
            {u"MINUTES", u"db2_add_seconds", u" * 60"},
            {u"SECOND", u"db2_add_seconds", u""},
            {u"SECONDS", u"db2_add_seconds", u""},
            {u"MICROSECOND", u"db2_add_seconds", u" / 1000000.0"},
            {u"MICROSECONDS", u"db2_add_seconds", u" / 1000000.0"},
        };
        for (size_t i = 0; i < t.size(); ++i) {
            if (!t[i].isOp(u"+") && !t[i].isOp(u"-"))
                continue;
            // The amount: a number, a parameter, a column or a parenthesised expression.
            const size_t v = nextSig(t, i);
            if (v >= t.size())
                continue;
            size_t vLast = v;
            if (t[v].isOp(u"(")) {
                vLast = matchParen(t, v);
            } else if (t[v].kind == SqlTok::Word) {
                while (opAt(t, nextSig(t, vLast), u".") && nextSig(t, nextSig(t, vLast)) < t.size())
                    vLast = nextSig(t, nextSig(t, vLast));
            } else if (t[v].kind != SqlTok::Number && t[v].kind != SqlTok::Placeholder && t[v].kind != SqlTok::Param) {
                continue;
            }
            if (vLast >= t.size())
                continue;
            const size_t u = nextSig(t, vLast);
            if (u >= t.size() || t[u].kind != SqlTok::Word || opAt(t, nextSig(t, u), u"("))
                continue;
            const QString unitName = t[u].upper();
            const Unit* unit = nullptr;
            for (const Unit& x : units)
                if (unitName == QStringView(x.name))
                    unit = &x;
            if (unit == nullptr)
                continue;
            // The operand on the left: a primary (a column, literal, parameter, or a call
            // or parenthesised expression).
            const size_t p = prevSig(t, i);
            if (p == npos)
                continue;
            size_t start = p;
            if (t[p].isOp(u")")) {
                int depth = 0;
                size_t k = p + 1;
                while (k-- > 0) {
                    if (t[k].isOp(u")"))
                        ++depth;
                    else if (t[k].isOp(u"(") && --depth == 0)
                        break;
                }
                if (k == size_t(-1) || depth != 0)
                    continue;
                start = k;
                const size_t f = prevSig(t, start);
                if (f != npos && t[f].kind == SqlTok::Word && !expressionKeywords().contains(t[f].upper()))
                    start = f;
            } else if (t[p].kind == SqlTok::Word || t[p].kind == SqlTok::QuotedIdent) {
                if (expressionKeywords().contains(t[p].upper()))
                    continue;  // END of a CASE, ...: left as written
                while (start >= 2 && opAt(t, prevSig(t, start), u".") && prevSig(t, prevSig(t, start)) != npos)
                    start = prevSig(t, prevSig(t, start));
            } else if (t[p].kind != SqlTok::String && t[p].kind != SqlTok::Number && t[p].kind != SqlTok::Placeholder &&
                       t[p].kind != SqlTok::Param) {
                continue;
            }
            QString amount = joinTokens(t, v, vLast + 1).trimmed();
            amount = u'(' + amount + u')' + (unit->factor ? QString::fromUtf16(unit->factor) : QString());
            if (t[i].isOp(u"-"))
                amount = QStringLiteral("-(") + amount + u')';
            const QString call = QString::fromUtf16(unit->function) + u'(' + joinTokens(t, start, p + 1).trimmed() +
                                 QStringLiteral(", ") + amount + u')';
            setText(t[start], call);
            blank(t, start + 1, u + 1);
            i = start;
        }
    }

    bool functionPosition(const SqlTokens& t, size_t i, Mode mode) const
    {
        if (!opAt(t, nextSig(t, i), u"("))
            return false;
        const size_t p = prevSig(t, i);
        if (p == npos)
            return true;
        const SqlToken& pt = t[p];
        if (pt.isOp(u"."))
            return false;
        if (pt.kind == SqlTok::Word) {
            if (pt.isWord(u"AS"))
                return false;
            if (mode == Mode::Dml)
                return true;
            return expressionKeywords().contains(pt.upper());
        }
        if (pt.kind == SqlTok::QuotedIdent)
            return mode == Mode::Dml;
        return true;
    }

    // CAST(x AS type) and, in DDL, column types.
    void castsAndTypes(SqlTokens& t, Mode mode)
    {
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind != SqlTok::Word)
                continue;
            if (t[i].isWord(u"CAST") && opAt(t, nextSig(t, i), u"(")) {
                rewriteCast(t, i);
                continue;
            }
            if (mode == Mode::Ddl && !functionPosition(t, i, mode)) {
                const Db2Type ty = parseType(t, i);
                if (ty.end == 0)
                    continue;
                const QString r = ddlType(ty);
                if (r.isNull())
                    continue;
                t[i].text = r;
                blank(t, i + 1, ty.end);
                i = ty.end - 1;
            }
        }
    }

    // The engine's column type for a DB2 type; a null text keeps it as written.
    QString ddlType(const Db2Type& ty)
    {
        if (ty.forBitData) {
            const int n = ty.length > 0 ? ty.length : 1;
            const bool var = ty.base == u"VARCHAR";
            if (pg_) {
                const QString d =
                    QStringLiteral("db2_%1char_bit_%2").arg(var ? QStringLiteral("var") : QString()).arg(n);
                if (!domains_.contains(d))
                    domains_ << d;
                return QStringLiteral("public.") + d;
            }
            return QStringLiteral("%1CHAR_FOR_BIT_DATA(%2)").arg(var ? QStringLiteral("VAR") : QString()).arg(n);
        }
        if (ty.base == u"BLOB")
            return pg_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        if (ty.base == u"CLOB" || ty.base == u"DBCLOB")
            return pg_ ? QStringLiteral("TEXT") : QStringLiteral("CLOB");
        if (ty.base == u"DOUBLE")
            return pg_ ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE");
        if (ty.base == u"GRAPHIC")
            return QStringLiteral("CHAR(%1)").arg(ty.length > 0 ? ty.length : 1);
        if (ty.base == u"VARGRAPHIC")
            return QStringLiteral("VARCHAR(%1)").arg(ty.length > 0 ? ty.length : 1);
        return QString();
    }

    void rewriteCast(SqlTokens& t, size_t castAt)
    {
        const size_t open = nextSig(t, castAt);
        const size_t close = matchParen(t, open);
        if (close >= t.size())
            return;
        // The last AS at the cast's own depth.
        size_t as = npos;
        int depth = 0;
        for (size_t k = open + 1; k < close; ++k) {
            if (t[k].isOp(u"("))
                ++depth;
            else if (t[k].isOp(u")"))
                --depth;
            else if (depth == 0 && t[k].isWord(u"AS"))
                as = k;
        }
        if (as == npos)
            return;
        const size_t tyAt = nextSig(t, as);
        const Db2Type ty = parseType(t, tyAt);
        if (ty.end == 0)
            return;
        auto toFunction = [&](const QString& fname, const QString& extra) {
            t[castAt].text = fname;
            if (extra.isEmpty())
                blank(t, as, close);
            else {
                for (size_t k = as; k-- > open && t[k].isSpace();)
                    blank(t, k, k + 1);
                setText(t[as], extra, SqlTok::Op);
                blank(t, as + 1, close);
            }
        };
        auto toType = [&](const QString& type) {
            t[tyAt].text = type;
            blank(t, tyAt + 1, ty.end);
        };
        if (ty.forBitData) {
            toType(pg_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
            return;
        }
        const QString& b = ty.base;
        if (b == u"DATE")
            toFunction(QStringLiteral("db2_date"), {});
        else if (b == u"TIMESTAMP")
            toFunction(QStringLiteral("db2_timestamp"), {});
        else if (b == u"TIME")
            toFunction(QStringLiteral("db2_time"), {});
        else if (b == u"INTEGER")
            toFunction(QStringLiteral("db2_int"), {});
        else if (b == u"SMALLINT")
            toFunction(QStringLiteral("db2_smallint"), {});
        else if (b == u"BIGINT")
            toFunction(QStringLiteral("db2_bigint"), {});
        else if (b == u"DOUBLE")
            toFunction(QStringLiteral("db2_double"), {});
        else if (b == u"DECIMAL")
            toFunction(QStringLiteral("db2_decimal"),
                       QStringLiteral(", %1, %2").arg(ty.length > 0 ? ty.length : 5).arg(ty.scale > 0 ? ty.scale : 0));
        else if (b == u"CHAR")
            toFunction(QStringLiteral("db2_char"), QStringLiteral(", %1").arg(ty.length > 0 ? ty.length : 1));
        else if (b == u"VARCHAR")
            toFunction(QStringLiteral("db2_varchar"),
                       ty.length > 0 ? QStringLiteral(", %1").arg(ty.length) : QString());
        else if (b == u"BLOB")
            toType(pg_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
        else if (b == u"CLOB" || b == u"DBCLOB")
            toType(pg_ ? QStringLiteral("TEXT") : QStringLiteral("TEXT"));
    }

    QString literalNow(bool date, bool time) const
    {
        const QString v = date && time ? dbdate::toIsoDateTime(ctx_.now, true)
                          : date       ? dbdate::toIsoDate(ctx_.now)
                                       : dbdate::toIsoTime(ctx_.now);
        if (!pg_)
            return u'\'' + v + u'\'';
        return (date && time ? QStringLiteral("TIMESTAMP '")
                : date       ? QStringLiteral("DATE '")
                             : QStringLiteral("TIME '")) +
               v + u'\'';
    }

    void words(SqlTokens& t, Mode mode, bool* readsCatalog)
    {
        for (size_t i = 0; i < t.size(); ++i) {
            SqlToken& tok = t[i];
            if (tok.kind == SqlTok::Placeholder) {
                if (pg_ && tok.text.startsWith(u'?'))
                    tok.text = u'$' + tok.text.mid(1);
                // A parameter only tested for null has no type the server could infer.
                if (pg_ && wordAt(t, nextSig(t, i), u"IS"))
                    tok.text += QStringLiteral("::text");
                continue;
            }
            if (tok.kind == SqlTok::QuotedIdent) {
                if (pg_)
                    tok.text = pgQuoted(tok.text);
                continue;
            }
            if (tok.kind != SqlTok::Word)
                continue;
            const QString u = tok.upper();
            const size_t n = nextSig(t, i);

            // CURRENT DATE / CURRENT TIMESTAMP / CURRENT TIME and the underscore forms.
            int current = 0;  // 1 date, 2 timestamp, 3 time
            size_t currentEnd = i;
            if (u == u"CURRENT" && n < t.size()) {
                if (t[n].isWord(u"DATE"))
                    current = 1;
                else if (t[n].isWord(u"TIMESTAMP"))
                    current = 2;
                else if (t[n].isWord(u"TIME"))
                    current = 3;
                currentEnd = n;
            } else if (u == u"CURRENT_DATE") {
                current = 1;
            } else if (u == u"CURRENT_TIMESTAMP") {
                current = 2;
            } else if (u == u"CURRENT_TIME") {
                current = 3;
            }
            if (current) {
                QString r;
                if (mode == Mode::Ddl)
                    r = current == 1   ? QStringLiteral("CURRENT_DATE")
                        : current == 2 ? QStringLiteral("CURRENT_TIMESTAMP")
                                       : QStringLiteral("CURRENT_TIME");
                else
                    r = literalNow(current != 3, current == 2);
                tok.text = r;
                blank(t, i + 1, currentEnd + 1);
                i = currentEnd;
                continue;
            }

            if (u == u"SESSION" && opAt(t, n, u".") && !opAt(t, prevSig(t, i), u".")) {
                tok.text = sessionSchema();
                continue;
            }
            if (u == u"SYSCAT" && opAt(t, n, u".")) {
                if (readsCatalog)
                    *readsCatalog = true;
                const size_t v = nextSig(t, n);
                if (wordAt(t, v, u"REFERENCES"))
                    setText(t[v], pg_ ? QStringLiteral("\"references\"") : QStringLiteral("\"REFERENCES\""),
                            SqlTok::QuotedIdent);
                continue;
            }
            if (u == u"SYSIBM" && opAt(t, n, u".") && wordAt(t, nextSig(t, n), u"SYSDUMMY1")) {
                if (!pg_)
                    tok.text = QStringLiteral("SYSCAT");
                if (readsCatalog)
                    *readsCatalog = true;
                continue;
            }
            if (u == u"FETCH" && (wordAt(t, n, u"FIRST") || wordAt(t, n, u"NEXT"))) {
                size_t k = nextSig(t, n);
                QString count = QStringLiteral("1");
                if (k < t.size() && (t[k].kind == SqlTok::Number || t[k].kind == SqlTok::Placeholder)) {
                    count = t[k].kind == SqlTok::Placeholder && pg_ && t[k].text.startsWith(u'?')
                                ? u'$' + t[k].text.mid(1)
                                : t[k].text;
                    k = nextSig(t, k);
                }
                if (wordAt(t, k, u"ROW") || wordAt(t, k, u"ROWS")) {
                    const size_t only = nextSig(t, k);
                    if (wordAt(t, only, u"ONLY")) {
                        tok.text = QStringLiteral("LIMIT ") + count;
                        blank(t, i + 1, only + 1);
                        i = only;
                    }
                }
                continue;
            }
            if (u == u"OPTIMIZE" && wordAt(t, n, u"FOR")) {
                size_t k = nextSig(t, nextSig(t, n));
                if (wordAt(t, k, u"ROW") || wordAt(t, k, u"ROWS")) {
                    blank(t, i, k + 1);
                    i = k;
                }
                continue;
            }
            if (u == u"WITH" && n < t.size() &&
                (t[n].isWord(u"UR") || t[n].isWord(u"CS") || t[n].isWord(u"RS") || t[n].isWord(u"RR")) &&
                nextSig(t, n) >= t.size()) {
                blank(t, i, n + 1);
                continue;
            }
            if (u == u"FOR" && (wordAt(t, n, u"READ") || wordAt(t, n, u"FETCH")) && wordAt(t, nextSig(t, n), u"ONLY")) {
                blank(t, i, nextSig(t, n) + 1);
                continue;
            }
            if (u == u"FOR" && wordAt(t, n, u"UPDATE") && !pg_) {
                blank(t, i, t.size());
                break;
            }
            if (u == u"TABLE" && opAt(t, n, u"(") && mode == Mode::Dml) {
                const size_t close = matchParen(t, n);
                // TABLE(name) around a plain table: the table itself.
                const size_t inner = nextSig(t, n);
                size_t k = inner;
                bool isCall = false;
                while (k < close) {
                    if (t[k].kind == SqlTok::Word) {
                        k = nextSig(t, k);
                        if (opAt(t, k, u".")) {
                            k = nextSig(t, k);
                            continue;
                        }
                        isCall = opAt(t, k, u"(");
                        break;
                    }
                    break;
                }
                if (isCall && !pg_) {
                    QString name = joinTokens(t, inner, k).trimmed();
                    throw EDatabaseError(textOf(PlatformText::TableFunctionUndefined).arg(name));
                }
                blank(t, i, n + 1);
                if (close < t.size())
                    blank(t, close, close + 1);
                continue;
            }
            if (functionPosition(t, i, mode)) {
                const QString r = renamedFunction(u);
                if (!r.isEmpty()) {
                    tok.text = r;
                    if (r == u"db2_char")
                        charFormatArgument(t, n);
                }
            }
        }
    }

    // CHAR(date, ISO|EUR|USA|JIS|LOCAL): the format keyword becomes a text.
    void charFormatArgument(SqlTokens& t, size_t open)
    {
        const size_t close = matchParen(t, open);
        if (close >= t.size())
            return;
        const size_t last = prevSig(t, close);
        if (last == npos || t[last].kind != SqlTok::Word)
            return;
        const QString u = t[last].upper();
        if ((u == u"ISO" || u == u"EUR" || u == u"USA" || u == u"JIS" || u == u"LOCAL") &&
            opAt(t, prevSig(t, last), u","))
            setText(t[last], u'\'' + u + u'\'', SqlTok::String);
    }

    // DB2 sorts nulls as the highest value; SQLite as the lowest.
    void nullOrdering(SqlTokens& t)
    {
        for (size_t i = 0; i < t.size(); ++i) {
            if (!t[i].isWord(u"ORDER") || !wordAt(t, nextSig(t, i), u"BY"))
                continue;
            size_t k = nextSig(t, nextSig(t, i));
            int depth = 0;
            size_t itemLast = npos;
            bool desc = false, hasNulls = false;
            auto finish = [&]() {
                if (itemLast != npos && !hasNulls)
                    t[itemLast].text += desc ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
                itemLast = npos;
                desc = hasNulls = false;
            };
            for (; k < t.size(); ++k) {
                const SqlToken& x = t[k];
                if (x.isSpace())
                    continue;
                if (x.isOp(u"(")) {
                    ++depth;
                } else if (x.isOp(u")")) {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (depth == 0) {
                    if (x.isOp(u",")) {
                        finish();
                        continue;
                    }
                    if (x.isOp(u";"))
                        break;
                    if (x.kind == SqlTok::Word) {
                        const QString u = x.upper();
                        if (u == u"LIMIT" || u == u"FETCH" || u == u"OPTIMIZE" || u == u"FOR" || u == u"UNION" ||
                            u == u"EXCEPT" || u == u"INTERSECT" || u == u"OFFSET" || u == u"WITH" || u == u"ROWS" ||
                            u == u"RANGE")
                            break;
                        if (x.text.startsWith(QStringLiteral("LIMIT ")))
                            break;
                        if (u == u"DESC")
                            desc = true;
                        if (u == u"NULLS")
                            hasNulls = true;
                    }
                }
                itemLast = k;
            }
            finish();
            i = k == 0 ? 0 : k - 1;
        }
    }

    const DialectContext& ctx_;
    bool pg_;
    std::vector<EngineStep> steps_;
    QStringList domains_;
    std::vector<TableRef> tableRefs_;
    QHash<QString, QHash<QString, int>> decimalColumns_;
};

}  // namespace

namespace {
// DB2's own timestamp form 'yyyy-mm-dd-hh.mm.ss[.nnnnnn]' (the dashes and dots that
// neither engine reads) as 'yyyy-mm-dd hh:mm:ss[.nnnnnn]'; empty when it is not one.
QString db2TimestampLiteral(const QString& content)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})-(\\d{2})\\.(\\d{2})(?:\\.(\\d{2})(?:\\.(\\d{1,6}))?)?$"));
    const auto m = re.match(content);
    if (!m.hasMatch())
        return {};
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt();
    const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // DB2 takes 24.00.00 as the end of the day; the engines do not, and nothing writes it.
    if (!dbdate::validDate(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return {};
    QString out =
        content.left(10) +
        QStringLiteral(" %1:%2:%3").arg(h, 2, 10, QChar(u'0')).arg(mi, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    if (!m.captured(7).isEmpty())
        out += u'.' + m.captured(7);
    return out;
}
}  // namespace

QString isoDateFromDb2Literal(const QString& content)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:[ -](\\d{1,2})[:.](\\d{2})(?:[:.](\\d{2})(?:\\.(\\d{1,6}))?)?)?$"));
    const auto m = re.match(content);
    if (!m.hasMatch())
        return db2TimestampLiteral(content);
    const int d = m.captured(1).toInt(), mo = m.captured(2).toInt(), y = m.captured(3).toInt();
    if (!dbdate::validDate(y, mo, d))
        return {};
    QString out =
        QStringLiteral("%1-%2-%3").arg(y, 4, 10, QChar(u'0')).arg(mo, 2, 10, QChar(u'0')).arg(d, 2, 10, QChar(u'0'));
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt();
        const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59)
            return {};
        out += QStringLiteral(" %1:%2:%3")
                   .arg(h, 2, 10, QChar(u'0'))
                   .arg(mi, 2, 10, QChar(u'0'))
                   .arg(s, 2, 10, QChar(u'0'));
        if (!m.captured(7).isEmpty())
            out += u'.' + m.captured(7);
    }
    return out;
}

QString severalStatementsMessage()
{
    return textOf(PlatformText::SeveralStatements);
}

std::vector<EngineStep> adaptDb2Sql(const QString& db2Sql, const DialectContext& ctx)
{
    Adapter a(ctx);
    return a.run(db2Sql);
}
