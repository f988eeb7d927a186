/*
 * Stateless helpers for the change log, each working from its arguments alone: they find a table
 * name in a query, pack keys, split column lists, round a stamp and test a column name.
 */
#include "core/users/change_log_text.h"

#include "core/texts.h"

#include <QRegularExpression>
#include <cmath>

QString TableNameFromSql(const QString& sql)
{
    const QString up = sql.toUpper();
    const int at = up.indexOf(QLatin1String("FROM"));
    if (at < 0)
        return QString();
    // Steps over FROM and the one character after it, so "SELECT A FROM IPI0.T1 WHERE" leaves
    // "IPI0.T1 WHERE" and the scan stops at the blank.
    const QString rest = up.mid(at + 4 + 1).trimmed();
    int n = 0;
    while (n < rest.size()) {
        const QChar c = rest.at(n);
        const bool ok =
            c == QLatin1Char('.') || c == QLatin1Char('_') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (!ok)
            break;
        ++n;
    }
    return rest.left(n);
}

QString PkValuesText(const QStringList& keyTexts)
{
    QString out;
    for (const QString& k : keyTexts) {
        if (k.size() > 255)
            throw EChangeLogError(textOf(CoreText::KeyValueTooLong).arg(k.left(32)));
        // Keys "12" and "ABC" give code 2, "12", code 3, "ABC".
        out += QChar(char16_t(k.size()));
        out += k;
    }
    return out;
}

QStringList CatalogueColumnNames(const QString& list)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return list.split(blanks, Qt::SkipEmptyParts);
}

double ChangeStampValue(double currentDate, double now)
{
    // Date 45000 and now 45010.75 give 45000.75; five digits before the point leave three
    // decimals, steps of about 86 seconds.
    const double value = currentDate + (now - std::floor(now));
    return QString::number(value, 'g', 8).toDouble();
}

bool IsScoreMaterialField(const QString& fieldName)
{
    static const QStringList names = {QStringLiteral("C_MAT_P"),  QStringLiteral("K_YP"),  QStringLiteral("C_MT_PS"),
                                      QStringLiteral("C_NESK"),   QStringLiteral("C_MS"),  QStringLiteral("C_MAT_T"),
                                      QStringLiteral("C_TIP_OP"), QStringLiteral("C_MAT"), QStringLiteral("C_TKOL"),
                                      QStringLiteral("C_MKOL")};
    // The comparison is case-sensitive, so only upper-case names match.
    return names.contains(fieldName);
}
