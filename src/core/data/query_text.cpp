#include "core/data/query_text.h"

#include "core/data/lookups.h"
#include "core/data/schema_names.h"
#include "core/sql/names.h"
#include "core/sql/sql_utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <utility>

const QString kFieldNameMarker = QString(18, u' ') + QStringLiteral("..\\ ");

QString FieldNameOfText(const QString& fieldText)
{
    const qsizetype at = fieldText.indexOf(kFieldNameMarker);
    return at < 0 ? fieldText : fieldText.mid(at + kFieldNameMarker.size());
}

QString FieldTextOf(const QString& caption, const QString& name, bool captionKnown)
{
    return captionKnown ? caption + kFieldNameMarker + name : name;
}

// --- CreateSQLText ------------------------------------------------------------------

namespace {

const QString kShow = QStringLiteral("Показать");

// The SQL function of an aggregating output mode; empty for the others.
QString aggregateOf(const QString& mode)
{
    static const std::pair<QString, QString> modes[] = {
        {QStringLiteral("Максимум"), QStringLiteral(" max(")},
        {QStringLiteral("Минимум"), QStringLiteral(" min(")},
        {QStringLiteral("Сумма"), QStringLiteral(" sum(")},
        {QStringLiteral("Среднее"), QStringLiteral(" avg(")},
        {QStringLiteral("Кол. записей"), QStringLiteral(" count(")},
    };
    for (const auto& [name, function] : modes)
        if (mode == name)
            return function;
    return {};
}

struct ProjectRow {
    QString name;    // the field's name (empty: the row is skipped)
    QString quoted;  // the name as SELECT and GROUP BY write it
    QString table;   // the table name, the alias of its FROM item
    QString schema;  // "IPI0." when the row's table has no schema
    QString mode;
    QString sort;
    QString link;
    QStringList conditions;
};

std::vector<ProjectRow> readProject(const Variant& project)
{
    const int r0 = project.lowBound(1), r1 = project.highBound(1);
    const int c0 = project.lowBound(2), c1 = project.highBound(2);
    auto cell = [&](int row, int column) {
        if (c0 + column > c1)
            return QString();
        const Variant v = project.at(row, c0 + column);
        return v.isClear() ? QString() : v.toString();
    };
    std::vector<ProjectRow> rows;
    for (int r = r0 + 1; r <= r1; ++r) {
        ProjectRow row;
        row.name = FieldNameOfText(cell(r, 0));
        const QString table = cell(r, 1);
        row.schema = SchemaPrefixOf(table);
        if (row.schema.isEmpty())
            row.schema = QStringLiteral("IPI0.");
        row.table = TableNameOf(table);
        row.mode = cell(r, 2);
        row.sort = cell(r, 3);
        row.link = cell(r, 4);
        for (int c = 5; c0 + c <= c1; ++c)
            row.conditions << cell(r, c);
        const QString upper = row.name.toUpper();
        row.quoted = upper == u"INDEX" || upper == u"YEAR" ? u'"' + row.name + u'"' : row.name;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

Variant CreateSQLText(const Variant& project, bool distinct)
{
    if (!project.isArray() || project.dimCount() != 2)
        return Variant::null();
    const std::vector<ProjectRow> rows = readProject(project);
    TQueryRecord q(distinct);

    bool aggregates = false;
    for (const ProjectRow& row : rows)
        aggregates = aggregates || (!row.mode.isEmpty() && row.mode != kShow);

    int outputBefore = 0;
    for (const ProjectRow& row : rows) {
        if (row.name.isEmpty())
            continue;
        const QString column = row.table + u'.' + row.quoted;
        const QString function = aggregateOf(row.mode);
        if (!function.isEmpty()) {
            TQueryRecord::AddUnique(q.Select, function + column + QStringLiteral(") AS ") + row.quoted + u',');
        } else if (row.mode == kShow) {
            TQueryRecord::AddUnique(q.Select, u' ' + column + u',');
            if (aggregates)
                TQueryRecord::AddUnique(q.GroupBy, u' ' + column + u',');
        }
        TQueryRecord::AddUnique(q.From, u' ' + row.schema + row.table + u' ' + row.table + u',');
        const qsizetype slash = row.link.indexOf(u'\\');
        if (slash > 0 && slash + 1 < row.link.size())
            q.Where << u' ' + row.table + u'.' + row.name + u'=' + TableNameOf(row.link.left(slash)) + u'.' +
                           row.link.mid(slash + 1) + QStringLiteral(" AND");
        // Sorting is by output column number: a row that is not output sorts by the next one.
        const QString k = QString::number(outputBefore + 1);
        if (row.sort == u"Прямая")
            q.OrderBy << u' ' + k + u',';
        else if (row.sort == u"Обратная")
            q.OrderBy << u' ' + k + QStringLiteral(" desc,");
        if (!row.mode.trimmed().isEmpty())
            ++outputBefore;
    }
    q.Finish();

    // Conditions: the alternatives of one field are joined by OR, the fields by AND;
    // conditions on aggregated fields go to HAVING, on their aggregate expression.
    const bool group = q.Where.size() > 1;
    if (group)
        q.Where << QStringLiteral(" AND (");
    for (const ProjectRow& row : rows) {
        if (row.name.isEmpty())
            continue;
        q.Where << QStringLiteral(" (");
        q.Having << QStringLiteral(" (");
        int inWhere = 0;
        int inHaving = 0;
        const QString column = row.table + u'.' + row.name;
        const QString mode = row.mode.trimmed();
        for (const QString& c : row.conditions) {
            if (c.isEmpty())
                continue;
            if (mode.isEmpty() || mode == kShow) {
                q.Where << (inWhere++ ? QStringLiteral("   OR (") : QStringLiteral("    (")) + column + u' ' + c + u')';
                continue;
            }
            const QString inner = u'(' + column + u')';
            for (const QString& line : std::as_const(q.Select)) {
                if (!line.contains(inner))
                    continue;
                const qsizetype as = line.indexOf(QStringLiteral(" AS "));
                const QString expression = (as < 0 ? line : line.left(as)).trimmed();
                q.Having << (inHaving++ ? QStringLiteral(" OR (") : QStringLiteral("    (")) + expression + u' ' + c +
                                u')';
            }
        }
        if (inWhere)
            q.Where << QStringLiteral(" ) AND");
        else
            q.Where.removeLast();
        if (inHaving)
            q.Having << QStringLiteral(" ) AND");
        else
            q.Having.removeLast();
    }
    if (q.Where.last() == u" AND (") {
        q.Where.removeLast();
    } else {
        q.Where.last().chop(3);
        if (group)
            q.Where << QStringLiteral(" )");
    }
    if (q.Where.first() == u"WH")
        q.Where.removeFirst();
    q.Having.last().chop(3);
    if (q.Having.first() == u"HAV")
        q.Having.removeFirst();

    QStringList lines;
    if (q.Select.size() > 1)
        lines << q.Select << q.From;
    for (const QStringList* part : {&q.Where, &q.GroupBy, &q.Having, &q.OrderBy})
        if (part->size() > 1)
            lines << *part;
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return Variant(text);
}

// --- The word reader ----------------------------------------------------------------

bool IsSqlWordChar(QChar ch)
{
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'_';
}

QString ReadSqlWord(const QString& text, int& pos)
{
    const int n = int(text.size());
    while (pos < n && !IsSqlWordChar(text.at(pos)))
        ++pos;
    const int start = pos;
    while (pos < n && IsSqlWordChar(text.at(pos)))
        ++pos;
    return text.mid(start, pos - start);
}

bool IsClauseWord(const QString& word)
{
    static const QStringList words = {"ON", "FROM", "WHERE", "ORDER", "GROUP", "HAVING", "SELECT"};
    return words.contains(word);
}

bool IsFunctionWord(const QString& word)
{
    static const QStringList words = {"COUNT", "SUM",  "AVG",   "MIN",   "MAX", "AS",
                                      "RIGHT", "LEFT", "OUTER", "INNER", "JOIN"};
    return words.contains(word);
}

namespace {

// A word of the text with what stands before it: the parenthesis depth it is at
// (relative to where the scan began), whether a comma at that depth or lower came
// before it, and whether only blanks separate it from the word before. Quoted texts
// are passed over whole, so that nothing inside them counts.
struct Token {
    QString word;
    int start = -1;
    int end = -1;
    int depth = 0;
    bool commaBefore = false;
    bool blanksBefore = true;
};

class Scanner {
public:
    Scanner(const QString& text, int pos) : s_(text), pos_(pos) { }

    Token next()
    {
        Token t;
        const int n = int(s_.size());
        while (pos_ < n && !IsSqlWordChar(s_.at(pos_))) {
            const QChar ch = s_.at(pos_);
            if (ch == u'\'' || ch == u'"') {
                const qsizetype close = s_.indexOf(ch, pos_ + 1);
                pos_ = close < 0 ? n : int(close) + 1;
                t.blanksBefore = false;
                continue;
            }
            if (ch == u'(')
                ++depth_;
            else if (ch == u')')
                --depth_;
            else if (ch == u',')
                t.commaBefore = true;
            if (!ch.isSpace())
                t.blanksBefore = false;
            ++pos_;
        }
        t.start = pos_;
        while (pos_ < n && IsSqlWordChar(s_.at(pos_)))
            ++pos_;
        t.end = pos_;
        t.word = s_.mid(t.start, t.end - t.start);
        t.depth = depth_;
        return t;
    }

private:
    const QString& s_;
    int pos_;
    int depth_ = 0;
};

// The first word (or the two words "GROUP BY", "ORDER BY") at parenthesis depth 0
// from `from` on; -1 when there is none.
int findTop(const QString& text, const QString& word, int from = 0, const QString& second = QString())
{
    Scanner sc(text, from);
    for (Token t = sc.next(); !t.word.isEmpty(); t = sc.next()) {
        if (t.depth != 0 || t.word != word)
            continue;
        if (second.isEmpty())
            return t.start;
        Scanner after(text, t.end);
        const Token b = after.next();
        if (b.word == second && b.depth == 0)
            return t.start;
    }
    return -1;
}

struct Clauses {
    int select = -1;     // the word SELECT
    int listStart = -1;  // after SELECT, or after DISTINCT right after it
    int from = -1;       // the word FROM that ends the list
    int where = -1;
    int groupBy = -1;
    int having = -1;
    int orderBy = -1;
    int tail = -1;  // the first clause after WHERE: GROUP BY, HAVING, ORDER BY, FETCH, a set operator
};

Clauses findClauses(const QString& text)
{
    Clauses c;
    c.select = findTop(text, QStringLiteral("SELECT"));
    if (c.select < 0)
        return c;
    c.listStart = c.select + 6;
    {
        Scanner sc(text, c.listStart);
        const Token t = sc.next();
        if (t.word == u"DISTINCT" && t.depth == 0)
            c.listStart = t.end;
    }
    c.from = findTop(text, QStringLiteral("FROM"), c.listStart);
    if (c.from < 0)
        return c;
    c.where = findTop(text, QStringLiteral("WHERE"), c.from);
    c.groupBy = findTop(text, QStringLiteral("GROUP"), c.from, QStringLiteral("BY"));
    c.having = findTop(text, QStringLiteral("HAVING"), c.from);
    c.orderBy = findTop(text, QStringLiteral("ORDER"), c.from, QStringLiteral("BY"));
    for (int p : {c.groupBy, c.having, c.orderBy, findTop(text, QStringLiteral("FETCH"), c.from),
                  findTop(text, QStringLiteral("UNION"), c.from), findTop(text, QStringLiteral("EXCEPT"), c.from),
                  findTop(text, QStringLiteral("INTERSECT"), c.from)})
        if (p >= 0 && (c.tail < 0 || p < c.tail))
            c.tail = p;
    return c;
}

std::vector<FromItem> readFromListAt(const QString& s, int pos)
{
    std::vector<FromItem> items;
    static const QStringList joinWords = {"JOIN", "LEFT", "RIGHT", "INNER"};
    Scanner sc(s, pos);
    Token t = sc.next();
    while (!t.word.isEmpty() && t.depth >= 0) {
        if (t.word == u"SELECT") {
            // A parenthesised SELECT: passed over to its closing parenthesis, recorded
            // under its alias.
            const int inside = t.depth;
            do
                t = sc.next();
            while (!t.word.isEmpty() && t.depth >= inside);
            if (t.word == u"AS")
                t = sc.next();
            if (t.word.isEmpty() || IsClauseWord(t.word))
                break;
            items.push_back({t.word, t.word});
            t = sc.next();
            continue;
        }
        if (IsFunctionWord(t.word)) {
            t = sc.next();
            continue;
        }
        if (t.word == u"ON") {
            // The join condition, up to the next join, comma or clause word at its depth.
            const int depth = t.depth;
            do
                t = sc.next();
            while (!t.word.isEmpty() && !(t.depth <= depth && (t.commaBefore || joinWords.contains(t.word) ||
                                                               (IsClauseWord(t.word) && t.word != u"ON"))));
            continue;
        }
        if (IsClauseWord(t.word))
            break;
        const Token table = t;
        Token a = sc.next();
        if (a.word == u"AS" && !a.commaBefore)
            a = sc.next();
        if (!a.word.isEmpty() && !a.commaBefore && a.blanksBefore && a.depth == table.depth && !IsClauseWord(a.word) &&
            !IsFunctionWord(a.word)) {
            items.push_back({table.word, a.word});
            t = sc.next();
            continue;
        }
        items.push_back({table.word, table.word});
        t = a;
    }
    return items;
}

}  // namespace

std::vector<FromItem> ReadFromList(const QString& sql)
{
    const Clauses c = findClauses(sql);
    if (c.from < 0)
        return {};
    return readFromListAt(sql, c.from + 4);
}

// --- Enrichment ---------------------------------------------------------------------

namespace {

// One output column of the SELECT list.
struct SelectItem {
    int start = 0;  // the item's text in the SQL (trimmed)
    int end = 0;
    QString alias;  // tracked columns: the FROM alias and table, and the column
    QString table;
    QString column;
    QString label;
};

// The items of the SELECT list between `from` and `to`: split at the commas at depth 0
// outside quotes that are followed by a blank, a line break or an upper-case letter.
std::vector<SelectItem> readSelectList(const QString& s, int from, int to)
{
    std::vector<SelectItem> items;
    auto add = [&](int a, int b) {
        while (a < b && s.at(a).isSpace())
            ++a;
        while (b > a && s.at(b - 1).isSpace())
            --b;
        if (b > a)
            items.push_back(SelectItem{a, b, {}, {}, {}, {}});
    };
    int depth = 0;
    int start = from;
    for (int i = from; i < to; ++i) {
        const QChar ch = s.at(i);
        if (ch == u'\'' || ch == u'"') {
            const qsizetype close = s.indexOf(ch, i + 1);
            i = close < 0 || close >= to ? to : int(close);
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        } else if (ch == u',' && depth == 0 && i + 1 < to) {
            const QChar next = s.at(i + 1);
            if (next.isSpace() || (next >= u'A' && next <= u'Z')) {
                add(start, i);
                start = i + 1;
            }
        }
    }
    add(start, to);
    return items;
}

bool isQualifiedName(const QString& s)
{
    const QStringList parts = s.split(u'.');
    if (parts.size() > 2)
        return false;
    for (const QString& p : parts)
        if (!IsSqlIdentifier(p))
            return false;
    return true;
}

// The reference of a described column as the enrichment joins it.
struct Reference {
    QString source;  // a table, or the dictionary subquery of a class
    QString alias;
    QString key;
    QString look;
    bool dictionaryClass = false;
};

std::optional<Reference> referenceOf(const ColumnDescription& d)
{
    Reference r;
    const QString name = d.nsiName.trimmed().toUpper();
    r.key = d.nsiField.trimmed().toUpper();
    r.look = d.nsiLook.trimmed().toUpper();
    if (name.isEmpty() || r.look.isEmpty() || !IsSqlIdentifier(r.key) || !IsSqlIdentifier(r.look))
        return std::nullopt;
    if (IsIntegerStr(name)) {
        bool ok = false;
        const int cls = name.toInt(&ok);
        if (!ok)
            return std::nullopt;
        r.dictionaryClass = true;
        r.source = DictionarySubquery(cls, false);
        r.alias = QStringLiteral("H") + QString::number(std::abs(qint64(cls)));
        return r;
    }
    // Names from the catalogue go into the text as names: they must be names.
    if (!isQualifiedName(name))
        return std::nullopt;
    r.source = SchemaPrefixOf(name).isEmpty() ? QStringLiteral("IPI0.") + name : name;
    r.alias = TableNameOf(name);
    return r;
}

QString joinText(const Reference& r, const QString& alias, const QString& column)
{
    QString join = QStringLiteral("   LEFT OUTER JOIN ") + r.source + u' ' + r.alias + QStringLiteral(" ON (") + alias +
                   u'.' + column + u'=' + r.alias + u'.' + r.key;
    const QString schema = SchemaPrefixOf(r.source);
    if (!r.dictionaryClass && (schema == u"IC00." || schema == u"ICP0.") && !r.source.contains(u"IC00.DOR")) {
        join += QStringLiteral(" AND ") + r.alias + QStringLiteral(".DATE_ND <= :CURR_DATE AND ") + r.alias +
                QStringLiteral(".DATE_KD > :CURR_DATE");
        if (schema == u"IC00.")
            join += QStringLiteral(" AND ") + r.alias + QStringLiteral(".COR_TIP <> 'D'");
    }
    return join + u')';
}

// Joins the FROM item of (table, alias) to the reference: wraps the item in
// parentheses with the join, or, when the item is already joined (LEFT follows its
// alias), puts the join right after the alias.
void addJoin(QString& sql, const QString& table, const QString& alias, const QString& join)
{
    if (sql.toUpper().contains(join.toUpper()))
        return;
    const Clauses c = findClauses(sql);
    if (c.from < 0)
        return;
    int pos = c.from + 4;
    for (;;) {
        QString w = ReadSqlWord(sql, pos);
        if (w.isEmpty() || (IsClauseWord(w) && w != u"ON"))
            return;
        if (w != table)
            continue;
        const int tableEnd = pos;
        const int tableStart = pos - int(w.size());
        int aliasEnd = tableEnd;
        int p = pos;
        QString a = ReadSqlWord(sql, p);
        if (a == u"AS")
            a = ReadSqlWord(sql, p);
        if (alias != table) {
            if (a != alias)
                continue;  // the same table under another alias
            aliasEnd = p;
        }
        int q = aliasEnd;
        if (ReadSqlWord(sql, q) == u"LEFT") {
            sql.insert(aliasEnd, QStringLiteral("\r\n") + join + QStringLiteral("\r\n"));
        } else {
            const QString item = alias != table ? table + u' ' + alias : table;
            sql.replace(tableStart, aliasEnd - tableStart, u'(' + item + QStringLiteral("\r\n") + join + u')');
        }
        return;
    }
}

// In the first 100 characters after ORDER BY, every whole number greater than
// `position` is increased by one.
void renumberOrderBy(QString& sql, int position)
{
    const Clauses c = findClauses(sql);
    if (c.orderBy < 0)
        return;
    int i = c.orderBy + 5;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    i += 2;  // "BY"
    const int end = std::min(int(sql.size()), i + 100);
    QString out;
    while (i < end) {
        if (!IsSqlWordChar(sql.at(i))) {
            ++i;
            continue;
        }
        int j = i;
        while (j < sql.size() && IsSqlWordChar(sql.at(j)))
            ++j;
        bool number = false;
        const int value = sql.mid(i, j - i).toInt(&number);
        if (number && value > position) {
            const QString bigger = QString::number(value + 1);
            sql.replace(i, j - i, bigger);
            j = i + int(bigger.size());
        }
        i = j;
    }
}

// After the item `code` of a GROUP BY or ORDER BY list, the value column too.
void addToList(QString& sql, bool orderBy, const QString& code, const QString& value)
{
    const Clauses c = findClauses(sql);
    const int start = orderBy ? c.orderBy : c.groupBy;
    if (start < 0)
        return;
    int end = int(sql.size());
    for (int p : {c.having, c.orderBy, findTop(sql, QStringLiteral("FETCH"), start)})
        if (p > start && p < end)
            end = p;
    const std::vector<SelectItem> items = readSelectList(sql, start + 8, end);
    for (const SelectItem& it : items)
        if (sql.mid(it.start, it.end - it.start) == value)
            return;
    for (const SelectItem& it : items) {
        if (sql.mid(it.start, it.end - it.start) == code) {
            sql.insert(it.end, QStringLiteral(", ") + value);
            return;
        }
    }
}

}  // namespace

std::optional<EnrichedSql> EnrichDesignerSql(const QString& input, const DesignerCatalogue& catalogue)
{
    QString sql = input;
    Clauses c = findClauses(sql);
    if (c.select < 0 || c.from < 0)
        return std::nullopt;
    const std::vector<FromItem> from = readFromListAt(sql, c.from + 4);

    // The output columns; those of the form ALIAS.COLUMN (or a bare COLUMN of the only
    // table) are tracked with their descriptions.
    std::vector<SelectItem> items = readSelectList(sql, c.listStart, c.from);
    static const QRegularExpression dotted(QStringLiteral("^([A-Z0-9_]+)\\.([A-Z0-9_]+)$"));
    static const QRegularExpression bare(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    std::vector<std::optional<ColumnDescription>> described(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SelectItem& it = items[i];
        const QString text = sql.mid(it.start, it.end - it.start);
        const QRegularExpressionMatch m = dotted.match(text);
        if (m.hasMatch()) {
            for (const FromItem& f : from)
                if (f.alias == m.captured(1)) {
                    it.alias = f.alias;
                    it.table = f.table;
                    it.column = m.captured(2);
                    break;
                }
        } else if (from.size() == 1 && bare.match(text).hasMatch() && !IsFunctionWord(text)) {
            it.alias = from[0].alias;
            it.table = from[0].table;
            it.column = text;
        }
        if (it.column.isEmpty())
            continue;
        described[i] = catalogue.describe(it.table, it.column);
        it.label = described[i] && !described[i]->caption.isEmpty() ? described[i]->caption : it.column;
    }

    EnrichedSql out;
    if (from.empty() || from.front().alias.isEmpty()) {
        out.sql = input;
        for (const SelectItem& it : items)
            out.labels << it.label;
        return out;
    }

    // Reference columns: the shown value after the code, the dictionary joined to the
    // column's table.
    for (size_t i = 0; i < items.size(); ++i) {
        if (!described[i])
            continue;
        const std::optional<Reference> ref = referenceOf(*described[i]);
        if (!ref)
            continue;
        const SelectItem code = items[i];
        const QString codeText = sql.mid(code.start, code.end - code.start);
        const QString valueText = ref->alias + u'.' + ref->look;
        const QString caption = items[i].label;
        auto present = std::find_if(items.begin(), items.end(), [&](const SelectItem& it) {
            return sql.mid(it.start, it.end - it.start) == valueText;
        });
        if (present == items.end()) {
            const QString inserted = QStringLiteral(", ") + valueText;
            sql.insert(code.end, inserted);
            for (size_t k = i + 1; k < items.size(); ++k) {
                items[k].start += int(inserted.size());
                items[k].end += int(inserted.size());
            }
            SelectItem value;
            value.start = code.end + 2;
            value.end = value.start + int(valueText.size());
            value.label = caption + QStringLiteral("|значение");
            items[i].label = caption + QStringLiteral("|код");
            items.insert(items.begin() + qsizetype(i) + 1, value);
            described.insert(described.begin() + qsizetype(i) + 1, std::nullopt);
            // Later sort ordinals keep their columns; a sort on the code sorts by its value.
            renumberOrderBy(sql, int(i));
        } else if (!items[i].label.contains(u'|')) {
            present->label = caption + QStringLiteral("|значение");
            items[i].label = caption + QStringLiteral("|код");
        }
        addJoin(sql, code.table, code.alias, joinText(*ref, code.alias, code.column));
        addToList(sql, false, codeText, valueText);
        addToList(sql, true, codeText, valueText);
    }

    // Current versions of the application tables that keep them.
    QStringList versions;
    for (const FromItem& f : from) {
        if (SchemaPrefixOf(f.table) != u"IPI0." || !catalogue.hasVersions(f.table))
            continue;
        const QString a = f.alias.toUpper();
        versions << a + QStringLiteral(".DATE_ND<=:CURR_DATE AND ") + a + QStringLiteral(".DATE_KD>:CURR_DATE");
    }
    if (!versions.isEmpty()) {
        const QString conditions = versions.join(QStringLiteral(" AND "));
        c = findClauses(sql);
        const int at = c.tail < 0 ? int(sql.size()) : c.tail;
        if (c.where < 0 || c.where > at) {
            sql.insert(at, QStringLiteral(" WHERE ") + conditions + (c.tail < 0 ? QString() : QStringLiteral(" ")));
        } else {
            // The text's own conditions stay one group, whatever OR they hold.
            sql.insert(at, QStringLiteral(" ) AND ") + conditions + (c.tail < 0 ? QString() : QStringLiteral(" ")));
            sql.insert(c.where + 5, QStringLiteral(" ("));
        }
    }
    out.sql = sql;
    out.resultText = sql;
    for (const SelectItem& it : items)
        out.labels << it.label;
    return out;
}

QString LimitRowsOf(const QString& sql, int rows)
{
    QString text = sql;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.endsWith(u';'))
        text.chop(1);
    const QString limit = QStringLiteral(" FETCH FIRST %1 ROWS ONLY").arg(rows);
    // A text that limits or locks its rows itself is read as a whole.
    static const QRegularExpression own(QStringLiteral("\\b(FETCH|LIMIT|OPTIMIZE|FOR)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (own.match(text).hasMatch())
        return QStringLiteral("SELECT * FROM (\r\n") + text + QStringLiteral("\r\n) AS ZUVO_ROWS") + limit;
    return text + QStringLiteral("\r\n") + limit;
}
