// DB2's labelled durations (date + 1 MONTH, ts - 3 HOURS) as calls counted as DB2 counts them.
#include "platform/db/dialect_adapter.h"
#include "platform/texts.h"

namespace dialect_detail {

// DB2's labelled durations, "expr + n MONTHS", "expr - 1 DAY", ...: calls of the
// adapter's db2_add_* functions, which count months and years as DB2 does (the
// last day of a shorter month when the day is not there) on both engines.
void Adapter::labelledDurations(SqlTokens& t)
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

}  // namespace dialect_detail
