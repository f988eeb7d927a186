#include "core/sql/sql_dialect.h"

#include "platform/db/query.h"
#include "platform/regional.h"

#include <vector>

const SqlDialectReplacement kSqlServerReplacements[10] = {
    {"||", "+"},
    {"CURRENT_DATE", "CURRENT_TIMESTAMP"},
    {"CURRENT DATE", "CURRENT_TIMESTAMP"},
    {"LENGTH", "LEN"},
    {"SUBSTR(", "SUBSTRING("},
    {"UCASE", "UPPER"},
    {" INT(", " CONVERT(INTEGER, "},
    {":CURR_DATE", "CONVERT(DATETIME, :FCURR_DATE)"},
    {"31.12.9999", "12.31.9999"},
    {"SESSION.", "#"},
};

int BlankClosingParenthesis(QString& text, int from)
{
    int depth = 0;
    for (int i = qMax(0, from); i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
            if (depth < 0) {
                text[i] = u' ';
                return i;
            }
        }
    }
    return -1;
}

QString UnwrapSqlCalls(QString text, const QString& opening)
{
    // Each round removes the first wrapper; the scan for its closing parenthesis
    // starts where the wrapper stood, so inner parentheses of the wrapped
    // expression are balanced by the counter and survive.
    for (int p = text.indexOf(opening, 0, Qt::CaseInsensitive); p >= 0;
         p = text.indexOf(opening, 0, Qt::CaseInsensitive)) {
        text.remove(p, opening.size());
        BlankClosingParenthesis(text, p);
    }
    return text;
}

QString TranslateSqlDialectText(const QString& sql)
{
    QString text = sql;
    for (const auto& r : kSqlServerReplacements)
        text.replace(QString::fromLatin1(r.from), QString::fromLatin1(r.to), Qt::CaseInsensitive);
    text = UnwrapSqlCalls(std::move(text), QStringLiteral("TABLE("));
    text = UnwrapSqlCalls(std::move(text), QStringLiteral("DATE("));
    return text;
}

void TranslateSqlDialect(Query& query)
{
    // The saved parameter array: type and value of each parameter, by index.
    struct Saved {
        FieldType type;
        Variant value;
    };
    std::vector<Saved> saved;
    saved.reserve(size_t(query.params().count()));
    for (const Param& p : query.params())
        saved.push_back({p.dataType(), p.value()});

    query.setSql(TranslateSqlDialectText(query.sql().lines().join(QStringLiteral("\r\n"))));

    // Restore by index. A saved row whose type was unknown leaves the re-parsed
    // parameter as it is; an index beyond the new list (a parameter the rewrite
    // swallowed) is skipped rather than failing the whole query here: the database
    // then reports the text it cannot run.
    Params& params = query.params();
    for (int i = 0; i < int(saved.size()) && i < params.count(); ++i) {
        if (saved[size_t(i)].type == ftUnknown)
            continue;
        params[i].setDataType(saved[size_t(i)].type);
        params[i].setValue(saved[size_t(i)].value);
    }
}

bool IsIntegerLiteral(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'-') {
            if (i != 0)
                return false;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

bool IsDecimalLiteral(const QString& s, QChar decimalSeparator)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c != decimalSeparator && (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

bool IsDecimalLiteral(const QString& s)
{
    return IsDecimalLiteral(s, regionalSettings().decimalSeparator);
}
