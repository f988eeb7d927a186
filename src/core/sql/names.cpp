/*
 * Cuts dotted names at their first and last dots, and strips digits off the end of a text.
 */
#include "core/sql/names.h"

#include "platform/textcodec.h"

QualifiedName SplitQualifiedName(const QString& name)
{
    const qsizetype first = name.indexOf(u'.');
    if (first < 0)
        return {QString(), name, QString()};
    const qsizetype last = name.lastIndexOf(u'.');
    if (first == last) {
        const QString head = name.left(first);
        const QString tail = name.mid(last + 1);
        const QString upper = AnsiUpperCase(tail);
        // Only the comparison is upper-cased; the parts keep their case, so data.dbf gives data
        // and dbf.
        if (upper == QLatin1String("DB") || upper == QLatin1String("DBF") || upper == QLatin1String("TXT"))
            return {QString(), head, tail};
        return {head, tail, QString()};
    }
    // Inner dots stay in the table part: A.B.C.D gives A, B.C and D.
    return {name.left(first), name.mid(first + 1, last - first - 1), name.mid(last + 1)};
}

QString TableNameOf(const QString& name)
{
    return SplitQualifiedName(name).table;
}

QString SchemaPrefixOf(const QString& name)
{
    // A file name such as DATA.DBF gives no prefix, as its schema part is empty.
    const QString schema = SplitQualifiedName(name).schema;
    return schema.isEmpty() ? QString() : schema + u'.';
}

QString StripTrailingDigits(const QString& s)
{
    // A text of digits alone becomes empty.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] >= u'0' && s[n - 1] <= u'9')
        --n;
    return s.left(n);
}
