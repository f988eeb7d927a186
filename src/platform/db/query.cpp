#include "platform/db/query.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/sqllexer.h"
#include "platform/texts.h"

#include <QRegularExpression>

// -- lines -------------------------------------------------------------------------

void SqlLines::changed()
{
    q_.textChanged();
}

const QStringList& SqlLines::lines() const
{
    if (whole_ && !split_) {
        lines_ = text_.split(QStringLiteral("\r\n"));
        lines_.removeLast();  // the text ends with a line end
        split_ = true;
    }
    return lines_;
}

void SqlLines::toLines()
{
    if (!whole_)
        return;
    lines();
    whole_ = split_ = false;
    text_.clear();
}

void SqlLines::clear()
{
    whole_ = split_ = false;
    text_.clear();
    lines_.clear();
    changed();
}

void SqlLines::add(const QString& line)
{
    toLines();
    // A text with line breaks adds several lines, as a string list did.
    if (line.contains(u'\n') || line.contains(u'\r')) {
        static const QRegularExpression br(QStringLiteral("\r\n|\r|\n"));
        QStringList parts = line.split(br);
        if (parts.size() > 1 && parts.last().isEmpty())
            parts.removeLast();
        lines_ << parts;
    } else {
        lines_ << line;
    }
    changed();
}

void SqlLines::set(int i, const QString& line)
{
    if (i < 0 || i >= count())
        throw EDatabaseError(textOf(PlatformText::RowIndexOutOfRange).arg(i));
    toLines();
    lines_[i] = line;
    changed();
}

void SqlLines::insert(int i, const QString& line)
{
    if (i < 0 || i > count())
        throw EDatabaseError(textOf(PlatformText::RowIndexOutOfRange).arg(i));
    toLines();
    lines_.insert(i, line);
    changed();
}

void SqlLines::removeAt(int i)
{
    if (i < 0 || i >= count())
        throw EDatabaseError(textOf(PlatformText::RowIndexOutOfRange).arg(i));
    toLines();
    lines_.removeAt(i);
    changed();
}

void SqlLines::setLines(const QStringList& lines)
{
    whole_ = split_ = false;
    text_.clear();
    lines_ = lines;
    changed();
}

QString SqlLines::text() const
{
    if (whole_)
        return text_;
    QString out;
    for (const QString& l : lines_) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return out;
}

void SqlLines::setText(const QString& text)
{
    // The text as its lines would give it: each line ended by CR LF.
    QString whole;
    if (text.isEmpty()) {
    } else if (!text.contains(u'\n') && !text.contains(u'\r')) {
        whole.reserve(text.size() + 2);
        whole += text;
        whole += QStringLiteral("\r\n");
    } else {
        static const QRegularExpression br(QStringLiteral("\r\n|\r|\n"));
        QStringList parts = text.split(br);
        if (parts.last().isEmpty())
            parts.removeLast();
        for (const QString& l : parts) {
            whole += l;
            whole += QStringLiteral("\r\n");
        }
    }
    text_ = sharedSqlText(whole);
    whole_ = true;
    split_ = false;
    lines_.clear();
    changed();
}

// -- query -------------------------------------------------------------------------

Query::Query(Connection& connection) : DataSet(connection), sql_(*this)
{
}

Query::~Query() = default;

void Query::textChanged()
{
    close();
    dirty_ = true;
    if (onSqlChanged_)
        onSqlChanged_(*this);
}

void Query::setParamCheck(bool v)
{
    paramCheck_ = v;
    dirty_ = true;
}

void Query::ensureParsed()
{
    if (!dirty_)
        return;
    const QString text = sql_.text();
    Params fresh;
    if (paramCheck_) {
        parsed_ = parseSqlParams(text);
        for (const QString& n : parsed_.names)
            fresh.add(Param(n));
    } else {
        parsed_.sql = text;
        parsed_.names.clear();
    }
    fresh.assignValues(params_);
    params_ = std::move(fresh);
    dirty_ = false;
}

Params& Query::params()
{
    ensureParsed();
    return params_;
}

std::vector<BoundParam> Query::bindings() const
{
    std::vector<BoundParam> out;
    out.reserve(size_t(params_.count()));
    for (const Param& p : params_)
        out.push_back(BoundParam{p.dataType(), p.value()});
    return out;
}

void Query::doOpen(Fetched& out)
{
    ensureParsed();
    const std::vector<BoundParam> binds = bindings();
    runQuery(parsed_.sql, sql_.text(), &binds, out);
}

bool Query::openingRead(Connection::ExecRequest& req, std::vector<BoundParam>& params)
{
    ensureParsed();
    params = bindings();
    req = readRequest(parsed_.sql, sql_.text(), &params);
    return true;
}

int Query::execSql()
{
    std::lock_guard g(connection().lock());
    close();
    ensureParsed();
    const std::vector<BoundParam> binds = bindings();
    Connection::ExecRequest req;
    req.sql = parsed_.sql;
    req.originalSql = sql_.text();
    req.params = &binds;
    req.enableBCD = enableBCD();
    // A query's text is one statement (scripts go through Connection::execute).
    req.singleStatement = true;
    req.clientText = clientText();
    return connection().run(req).rowsAffected;
}

QString Query::detectUpdateTable() const
{
    return singleTableOfSelect(sql_.text());
}

QString singleTableOfSelect(const QString& sql)
{
    const SqlTokens all = tokenizeSql(sql);
    std::vector<const SqlToken*> t;
    for (const SqlToken& tok : all)
        if (!tok.isSpace())
            t.push_back(&tok);
    if (t.empty() || !t[0]->isWord(u"SELECT"))
        return {};
    int depth = 0;
    size_t from = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const SqlToken& x = *t[i];
        if (x.isOp(u"("))
            ++depth;
        else if (x.isOp(u")"))
            --depth;
        else if (depth == 0) {
            if (x.isWord(u"UNION") || x.isWord(u"INTERSECT") || x.isWord(u"EXCEPT") || x.isWord(u"GROUP") ||
                x.isWord(u"DISTINCT") || x.isWord(u"HAVING"))
                return {};
            if (x.isWord(u"FROM") && !from)
                from = i;
        }
    }
    if (!from || from + 1 >= t.size())
        return {};
    size_t i = from + 1;
    if (t[i]->kind != SqlTok::Word)
        return {};
    QString name = t[i]->text.toUpper();
    ++i;
    if (i + 1 < t.size() && t[i]->isOp(u".") && t[i + 1]->kind == SqlTok::Word) {
        name += u'.' + t[i + 1]->text.toUpper();
        i += 2;
    }
    if (name.startsWith(QStringLiteral("SESS.")))
        name = QStringLiteral("SESSION.") + name.mid(5);
    // An alias, then the end of the FROM clause.
    if (i < t.size() && t[i]->isWord(u"AS"))
        ++i;
    static const QStringList ends = {"WHERE", "ORDER", "FETCH", "FOR", "OPTIMIZE", "WITH", "LIMIT"};
    if (i < t.size() && t[i]->kind == SqlTok::Word && !ends.contains(t[i]->upper()))
        ++i;
    if (i < t.size() && !(t[i]->kind == SqlTok::Word && ends.contains(t[i]->upper())) && !t[i]->isOp(u";"))
        return {};
    return name;
}
