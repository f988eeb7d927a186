// ORDER BY on SQLite with DB2's order of nulls.
#include "platform/db/dialect_adapter.h"
#include "platform/texts.h"

namespace dialect_detail {

// DB2 sorts nulls as the highest value; SQLite as the lowest.
void Adapter::nullOrdering(SqlTokens& t)
{
    // Runs to each ORDER BY, including one inside parentheses such as OVER (ORDER BY x), and adds
    // to its sort items the NULLS clause that gives DB2's order.
    for (size_t i = 0; i < t.size(); ++i) {
        if (!t[i].isWord(u"ORDER") || !wordAt(t, nextSig(t, i), u"BY"))
            continue;
        size_t k = nextSig(t, nextSig(t, i));
        int depth = 0;
        size_t itemLast = npos;
        bool desc = false, hasNulls = false;
        // Closes one item by adding to the text of its last token: "a DESC, b" becomes "a DESC
        // NULLS FIRST, b NULLS LAST". An item that states its own NULLS is left alone, and the
        // flags are reset for the next one.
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
                // This parenthesis was opened before the ORDER BY, so the list ends here.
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
                    // words() leaves "LIMIT 5" as one Word token, which the whole-word tests above
                    // cannot match.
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

}  // namespace dialect_detail
