// DB2 types: CAST(x AS type) and the column types of DDL in the engine's types.
#include "platform/db/dialect_adapter.h"
#include "platform/texts.h"

namespace dialect_detail {

// The length in bytes of a LOB type, or -1 when the text is no number. 512K gives 512 * 1024 =
// 524288.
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
    // 2G is 2147483648, one more than an int holds, so it is capped at 2147483647.
    return ok ? int(std::min<qint64>(v, 2147483647)) : -1;
}

// Reads a DB2 type that starts at token i (a word); end == 0 when it is none.
Db2Type parseType(const SqlTokens& t, size_t i)
{
    static const QSet<QString> known = {"CHAR",    "CHARACTER", "VARCHAR",    "DECIMAL",   "DEC",    "NUMERIC",
                                        "INTEGER", "INT",       "SMALLINT",   "BIGINT",    "DOUBLE", "FLOAT",
                                        "REAL",    "DATE",      "TIME",       "TIMESTAMP", "BLOB",   "CLOB",
                                        "DBCLOB",  "GRAPHIC",   "VARGRAPHIC", "LONG"};
    // Its end is set only on the last lines, so each early return below tells the caller that
    // there is no type here.
    Db2Type ty;
    if (i >= t.size() || t[i].kind != SqlTok::Word)
        return ty;
    QString base = t[i].upper();
    if (!known.contains(base))
        return ty;
    // k stays on the last token that belongs to the type, and moves on for the two-word names. The
    // synonyms are folded into one base name, so that ddlType() and rewriteCast() test fewer
    // names.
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
        // LONG by itself is no type; only LONG VARCHAR is, and it is treated as a CLOB.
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
        // DECIMAL(9, 2) gives length 9 and scale 2. Only the LOB types may carry a K, M or G
        // suffix, so they have their own reader.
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
    // FOR counts as part of the type only with BIT DATA after it; otherwise k is not moved and the
    // FOR is left to the statement.
    if (wordAt(t, n, u"FOR")) {
        const size_t b = nextSig(t, n);
        const size_t d = nextSig(t, b);
        if (wordAt(t, b, u"BIT") && wordAt(t, d, u"DATA")) {
            ty.forBitData = true;
            k = d;
        }
    }
    // One past the last token, so that callers can pass it to blank() as the end of the range.
    ty.end = k + 1;
    return ty;
}

// CAST(x AS type) and, in DDL, column types.
void Adapter::castsAndTypes(SqlTokens& t, Mode mode)
{
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != SqlTok::Word)
            continue;
        if (t[i].isWord(u"CAST") && opAt(t, nextSig(t, i), u"(")) {
            // Only the outer CAST is rewritten here; the loop goes on through its operand and so
            // reaches a CAST nested in it.
            rewriteCast(t, i);
            continue;
        }
        // In DDL a type name may also be a function, as in DEFAULT DATE(...); functionPosition()
        // tells the two apart, and calls are left to words().
        if (mode == Mode::Ddl && !functionPosition(t, i, mode)) {
            const Db2Type ty = parseType(t, i);
            if (ty.end == 0)
                continue;
            const QString r = ddlType(ty);
            if (r.isNull())
                continue;
            t[i].text = r;
            blank(t, i + 1, ty.end);
            // Goes on after the type, whose length and FOR BIT DATA are now part of the new text.
            i = ty.end - 1;
        }
    }
}

// The engine's column type for a DB2 type; a null text keeps it as written.
QString Adapter::ddlType(const Db2Type& ty)
{
    // Tested before the base name, because a CHAR or VARCHAR would otherwise fall through to the
    // null text. VARCHAR(16) FOR BIT DATA becomes public.db2_varchar_bit_16 on PostgreSQL and
    // VARCHAR_FOR_BIT_DATA(16) on SQLite.
    if (ty.forBitData) {
        const int n = ty.length > 0 ? ty.length : 1;
        const bool var = ty.base == u"VARCHAR";
        if (pg_) {
            const QString d = QStringLiteral("db2_%1char_bit_%2").arg(var ? QStringLiteral("var") : QString()).arg(n);
            // Each domain name is noted once in domains_, however many columns use it; the length
            // is part of the name, so each length has its own domain.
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

// Turns CAST(x AS type) into a call of an adapter function, or keeps the CAST and changes only its
// type. The tokens are overwritten or blanked but never removed, so the caller's indexes stay
// valid. Unbalanced parentheses, a missing AS or an unknown type leave the cast as written.
void Adapter::rewriteCast(SqlTokens& t, size_t castAt)
{
    const size_t open = nextSig(t, castAt);
    const size_t close = matchParen(t, open);
    if (close >= t.size())
        return;
    // The last AS at the cast's own depth.
    size_t as = npos;
    int depth = 0;
    // The AS of a CAST inside the operand lies at a greater depth and is passed over.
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
    // CAST(x AS INTEGER) becomes db2_int(x): the word CAST is renamed and everything from AS up to
    // the closing parenthesis is blanked, or replaced by further arguments.
    auto toFunction = [&](const QString& fname, const QString& extra) {
        t[castAt].text = fname;
        if (extra.isEmpty())
            blank(t, as, close);
        else {
            // Clears the spaces before AS, so that the comma follows the operand directly.
            for (size_t k = as; k-- > open && t[k].isSpace();)
                blank(t, k, k + 1);
            // The further arguments form a single Op token that starts with a comma.
            // decimalTexts() relies on this to find where the first argument ends.
            setText(t[as], extra, SqlTok::Op);
            blank(t, as + 1, close);
        }
    };
    auto toType = [&](const QString& type) {
        t[tyAt].text = type;
        blank(t, tyAt + 1, ty.end);
    };
    // Comes before the tests of the base name, since bit data must stay binary and not go through
    // db2_char or db2_varchar.
    if (ty.forBitData) {
        toType(pg_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
        return;
    }
    // A missing length takes a default here: DECIMAL becomes ", 5, 0" and CHAR becomes ", 1",
    // while VARCHAR gets no length argument. DECIMAL(9, 2) gives ", 9, 2".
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
        toFunction(QStringLiteral("db2_varchar"), ty.length > 0 ? QStringLiteral(", %1").arg(ty.length) : QString());
    else if (b == u"BLOB")
        toType(pg_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
    else if (b == u"CLOB" || b == u"DBCLOB")
        toType(pg_ ? QStringLiteral("TEXT") : QStringLiteral("TEXT"));
}

}  // namespace dialect_detail
