// The token helpers every rewrite walks the statement with.
#include "platform/db/dialect_adapter.h"

namespace dialect_detail {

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

void setText(SqlToken& tok, const QString& text, SqlTok kind)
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

}  // namespace dialect_detail
