// The word rewrite: DB2 functions under the adapter's names, CURRENT DATE, SESSION and SYSCAT,
// FETCH FIRST and the clauses only DB2 reads.
#include "platform/db/dialect_adapter.h"
#include "platform/texts.h"

namespace dialect_detail {

// DB2 functions whose names are type names or that the engines call otherwise.
QString renamedFunction(const QString& upper)
{
    // The keys are in upper case, and some are also type names or join words. The caller must
    // therefore ask functionPosition() first: LEFT(x, 3) is renamed, LEFT JOIN must not be.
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
    // A name that is not in the map gives an empty text, which means that it keeps its name.
    return map.value(upper);
}

// Tells whether the word at i is called as a function, judged by the parenthesis after it and the
// token before it, since CHAR(10) may be a call or a column's type.
bool Adapter::functionPosition(const SqlTokens& t, size_t i, Mode mode) const
{
    if (!opAt(t, nextSig(t, i), u"("))
        return false;
    const size_t p = prevSig(t, i);
    if (p == npos)
        return true;
    const SqlToken& pt = t[p];
    // A name after a dot belongs to a schema or a table and is not the built-in function.
    if (pt.isOp(u"."))
        return false;
    if (pt.kind == SqlTok::Word) {
        // CAST(x AS CHAR(5)) names a type here.
        if (pt.isWord(u"AS"))
            return false;
        if (mode == Mode::Dml)
            return true;
        // In DDL the word before is often a column's name, as in NAME CHAR(10), so only words that
        // can start an expression make this a call.
        return expressionKeywords().contains(pt.upper());
    }
    // A quoted name in DDL is taken as the column whose type follows.
    if (pt.kind == SqlTok::QuotedIdent)
        return mode == Mode::Dml;
    return true;
}

// One pass over the statement in which the first branch that fits a token handles it; the renaming
// of functions comes last, so the clauses get their words first. Tokens are blanked and never
// erased, which keeps the indexes and the tok reference valid. readsCatalog may be null.
void Adapter::words(SqlTokens& t, Mode mode, bool* readsCatalog)
{
    for (size_t i = 0; i < t.size(); ++i) {
        SqlToken& tok = t[i];
        if (tok.kind == SqlTok::Placeholder) {
            // PostgreSQL numbers its parameters with a dollar sign: ?1 becomes $1.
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
        // Stays at i for the one-word forms, so that the blanking below has an empty range and
        // only CURRENT DATE and the like lose a second token.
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
            // DDL keeps the keyword, so that a column default is worked out when a row is inserted
            // and not fixed when the table is made.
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

        // Only a SESSION that begins a dotted name is the schema; after a dot it is some other
        // name.
        if (u == u"SESSION" && opAt(t, n, u".") && !opAt(t, prevSig(t, i), u".")) {
            tok.text = sessionSchema();
            continue;
        }
        if (u == u"SYSCAT" && opAt(t, n, u".")) {
            if (readsCatalog)
                *readsCatalog = true;
            const size_t v = nextSig(t, n);
            // REFERENCES is a reserved word in both engines and must be quoted to serve as a table
            // name. PostgreSQL gets it in lower case, the form to which it folds unquoted names.
            if (wordAt(t, v, u"REFERENCES"))
                setText(t[v], pg_ ? QStringLiteral("\"references\"") : QStringLiteral("\"REFERENCES\""),
                        SqlTok::QuotedIdent);
            continue;
        }
        if (u == u"SYSIBM" && opAt(t, n, u".") && wordAt(t, nextSig(t, n), u"SYSDUMMY1")) {
            // On SQLite SYSDUMMY1 is read from the SYSCAT schema; PostgreSQL keeps SYSIBM.
            if (!pg_)
                tok.text = QStringLiteral("SYSCAT");
            if (readsCatalog)
                *readsCatalog = true;
            continue;
        }
        if (u == u"FETCH" && (wordAt(t, n, u"FIRST") || wordAt(t, n, u"NEXT"))) {
            size_t k = nextSig(t, n);
            // FETCH FIRST ROW ONLY has no number and means one row.
            QString count = QStringLiteral("1");
            if (k < t.size() && (t[k].kind == SqlTok::Number || t[k].kind == SqlTok::Placeholder)) {
                // The placeholder's own token is blanked below and never reaches the branch at the
                // top, so its question mark is changed here.
                count = t[k].kind == SqlTok::Placeholder && pg_ && t[k].text.startsWith(u'?') ? u'$' + t[k].text.mid(1)
                                                                                              : t[k].text;
                k = nextSig(t, k);
            }
            if (wordAt(t, k, u"ROW") || wordAt(t, k, u"ROWS")) {
                const size_t only = nextSig(t, k);
                if (wordAt(t, only, u"ONLY")) {
                    // FETCH FIRST 5 ROWS ONLY becomes the single Word token "LIMIT 5";
                    // nullOrdering() knows the end of a sort list by that prefix.
                    tok.text = QStringLiteral("LIMIT ") + count;
                    blank(t, i + 1, only + 1);
                    i = only;
                }
            }
            continue;
        }
        if (u == u"OPTIMIZE" && wordAt(t, n, u"FOR")) {
            // k is the token after the row count. The clause is only a hint to the DB2 optimizer,
            // so dropping it does not change the rows.
            size_t k = nextSig(t, nextSig(t, n));
            if (wordAt(t, k, u"ROW") || wordAt(t, k, u"ROWS")) {
                blank(t, i, k + 1);
                i = k;
            }
            continue;
        }
        // An isolation clause must be the last thing in the statement. Without that test, WITH RS
        // AS (...) would lose the name of its common table expression.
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
        // SQLite has no FOR UPDATE. Everything to the end of the statement goes with it, including
        // a column list after OF, so the loop has nothing left to read.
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
            // Walks over a dotted name to the token after it; a parenthesis there makes it a call.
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
            // SQLite cannot run the call, so the error names the function. On PostgreSQL only the
            // TABLE( ) around it is taken off and the call stays.
            if (isCall && !pg_) {
                QString name = joinTokens(t, inner, k).trimmed();
                throw EDatabaseError(textOf(PlatformText::TableFunctionUndefined).arg(name));
            }
            blank(t, i, n + 1);
            if (close < t.size())
                blank(t, close, close + 1);
            continue;
        }
        // n is still the index of the opening parenthesis, which charFormatArgument() needs.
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
void Adapter::charFormatArgument(SqlTokens& t, size_t open)
{
    const size_t close = matchParen(t, open);
    if (close >= t.size())
        return;
    // Only the last token before the closing parenthesis can be the format, and it needs a comma
    // before it: CHAR(D, ISO) becomes CHAR(D, 'ISO'), while in CHAR(ISO) the word is a column. The
    // String kind also makes decimalTexts() pass over the call.
    const size_t last = prevSig(t, close);
    if (last == npos || t[last].kind != SqlTok::Word)
        return;
    const QString u = t[last].upper();
    if ((u == u"ISO" || u == u"EUR" || u == u"USA" || u == u"JIS" || u == u"LOCAL") && opAt(t, prevSig(t, last), u","))
        setText(t[last], u'\'' + u + u'\'', SqlTok::String);
}

}  // namespace dialect_detail
