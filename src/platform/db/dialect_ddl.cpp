// Names, session tables and DDL: DECLARE GLOBAL TEMPORARY TABLE, CREATE TABLE and CREATE INDEX in the
// engine's terms.
#include "platform/db/dialect_adapter.h"
#include "platform/texts.h"

namespace dialect_detail {

// A statement cut short ("CREATE TABLE", "CREATE TABLE IPI0.") names nothing:
// refused here, so that no caller walks a range that ends before it starts.
bool Adapter::isName(const SqlTokens& t, size_t i)
{
    // The bounds test comes first, so a caller may pass an index at or past the end of the tokens
    // and simply get false.
    return i < t.size() && (t[i].kind == SqlTok::Word || t[i].kind == SqlTok::QuotedIdent);
}

// Reads a one- or two-part name starting exactly at i, and raises when i, or the place after a
// dot, holds no name. SESSION.T1 gives schema SESSION and name T1; plain T1 leaves the schema
// empty.
Adapter::QName Adapter::readName(const SqlTokens& t, size_t i) const
{
    QName q;
    if (!isName(t, i))
        throw EDatabaseError(textOf(PlatformText::IncompleteStatement));
    const size_t dot = nextSig(t, i);
    if (opAt(t, dot, u".")) {
        // The schema loses its quotes and is upper-cased even when quoted, because callers compare
        // it with SESSION or with another schema. The name below keeps its spelling and quotes for
        // the output.
        q.schema = t[i].kind == SqlTok::QuotedIdent ? t[i].text.mid(1, t[i].text.size() - 2).toUpper() : t[i].upper();
        const size_t n = nextSig(t, dot);
        if (!isName(t, n))
            throw EDatabaseError(textOf(PlatformText::IncompleteStatement));
        q.name = t[n].text;
        q.end = n + 1;
    } else {
        q.name = t[i].text;
        // The end is the very next token, which may already be significant, as the parenthesis in
        // "T1(" is. Callers therefore step on with nextSig(t, end - 1); nextSig(t, end) would skip
        // that parenthesis.
        q.end = i + 1;
    }
    return q;
}

QString Adapter::quoteIdentForEngine(const QString& name) const
{
    if (name.startsWith(u'"'))
        return pg_ ? pgQuoted(name) : name;
    return name;
}

// PostgreSQL folds unquoted names to lower case, so "ORDERS" becomes "orders" to match the same
// table written without quotes. A name holding lower-case letters, such as "Orders", keeps its
// exact case. The argument must include its quotes.
QString Adapter::pgQuoted(const QString& quoted)
{
    const QString inner = quoted.mid(1, quoted.size() - 2);
    if (inner == inner.toUpper())
        return u'"' + inner.toLower() + u'"';
    return quoted;
}

// Appends the steps in the order they must run: the drop for WITH REPLACE, the creation from a
// column list, a select or a LIKE table, then on SQLite the emptying at commit.
void Adapter::declareTemp(SqlTokens& t, size_t nameAt)
{
    QName q = readName(t, nameAt);
    // A name without a schema is accepted and still lands in the session schema.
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
    // The scan starts after the table's definition, so words inside the column list or the select
    // are not taken for options. PRESERVE counts only right after COMMIT, which leaves ON ROLLBACK
    // PRESERVE ROWS without effect here.
    for (size_t i = k; i < t.size(); i = nextSig(t, i)) {
        if (t[i].isWord(u"REPLACE"))
            replace = true;
        if (t[i].isWord(u"PRESERVE") && wordAt(t, prevSig(t, i), u"COMMIT"))
            deleteOnCommit = false;
    }
    // IF EXISTS lets a first declaration pass, and the session schema in the name keeps a
    // permanent table of the same name from being dropped.
    if (replace)
        addSql(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    const QString onCommit =
        deleteOnCommit ? QStringLiteral(" ON COMMIT DELETE ROWS") : QStringLiteral(" ON COMMIT PRESERVE ROWS");
    // On PostgreSQL the new table's name goes without a schema, since TEMP itself places it in the
    // temporary schema. SQLite gets the plain CREATE TABLE with the SESSION prefix.
    if (colsOpen != npos) {
        const QString cols = transform(t, colsOpen, colsClose + 1, Mode::Ddl, nullptr);
        if (pg_)
            addSql(QStringLiteral("CREATE TEMP TABLE ") + quoteIdentForEngine(q.name) + u' ' + cols + onCommit);
        else
            addSql(QStringLiteral("CREATE TABLE ") + table + u' ' + cols);
    } else if (selOpen != npos) {
        bool cat = false;
        // The range leaves out the outer parentheses, and the catalogue flag travels with the step
        // so that SQLite can refresh its views before the select is read.
        const QString sel = transform(t, selOpen + 1, selClose, Mode::Dml, &cat);
        if (pg_) {
            EngineStep s;
            // PostgreSQL takes ON COMMIT before AS, and WITH NO DATA keeps the definition without
            // running the rows in.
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
    // PostgreSQL already has this rule in its ON COMMIT clause. For SQLite it is a step of its
    // own, placed after the creation because it names the new table.
    if (deleteOnCommit && !pg_) {
        EngineStep s;
        s.kind = EngineStep::Kind::OnCommitDelete;
        s.table = table;
        steps_.push_back(s);
    }
}

// The AS and LIKE forms build their own step and return early; a column list falls through to the
// end, where the statement is transformed as a whole.
void Adapter::createTable(SqlTokens& t, size_t nameAt)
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
            // PostgreSQL's LIKE leaves column defaults out unless INCLUDING DEFAULTS asks for
            // them.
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
            // A qualified reference from a table named without a schema is refused too, as the
            // empty schema differs from the given one.
            if (ref.schema != q.schema)
                throw EDatabaseError(textOf(PlatformText::CrossSchemaForeignKey).arg(q.schema, ref.schema));
            // Blanks the schema and the dot but not the table name: within IPI0.A, REFERENCES
            // IPI0.B (ID) is left as REFERENCES B (ID). This must precede the final transform,
            // which reads the same tokens.
            blank(t, n, ref.end - 1);
        }
    }
    // DB2 table options after the column list have no counterpart.
    size_t open = nextSig(t, q.end - 1);
    size_t end = t.size();
    if (opAt(t, open, u"(")) {
        const size_t close = matchParen(t, open);
        for (size_t i = nextSig(t, close); i < t.size(); i = nextSig(t, i)) {
            // The search begins behind the closing parenthesis, so the NOT of a column's NOT NULL
            // cannot end the statement. From the first of these words on, the text is dropped: "(X
            // INT) IN TS1" keeps only "(X INT)".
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

// The engines differ in where the schema goes: SQLite wants it on the index and a bare table name,
// PostgreSQL on the table and a bare index name.
void Adapter::createIndex(SqlTokens& t, size_t nameAt)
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
        // PostgreSQL creates an index in its table's schema and accepts no schema on the index
        // name, so one given there is left out.
        out = head + ix.name + QStringLiteral(" ON ") + transform(t, tn, tab.end, Mode::Dml, nullptr) + rest;
    } else {
        // The index's own schema wins, else the table's is used: CREATE INDEX IX1 ON IPI0.A (X)
        // becomes CREATE INDEX IPI0.IX1 ON A (X).
        const QString schema = !ix.schema.isEmpty() ? ix.schema : tab.schema;
        out =
            head + (schema.isEmpty() ? QString() : schema + u'.') + ix.name + QStringLiteral(" ON ") + tab.name + rest;
    }
    addSql(out);
}

}  // namespace dialect_detail
