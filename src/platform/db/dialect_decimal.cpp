// SQLite: a DECIMAL column made text (CHAR, VARCHAR, CAST AS CHAR, ||) keeps its scale.
#include "platform/db/dialect_adapter.h"

#include <QRegularExpression>
#include "platform/texts.h"

namespace dialect_detail {

// The schema-qualified tables a statement names, with their correlation names.
void Adapter::collectTableRefs(const SqlTokens& t)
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
int Adapter::decimalScale(const QString& qualifier, const QString& column)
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
int Adapter::expressionScale(const SqlTokens& t, size_t from, size_t to)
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

void Adapter::wrapDecimal(SqlTokens& t, size_t from, size_t to, int scale)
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
void Adapter::decimalTexts(SqlTokens& t)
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

}  // namespace dialect_detail
