#include "platform/db/table.h"

#include "platform/db/dberror.h"
#include "platform/texts.h"

#include <QRegularExpression>

namespace {
const QRegularExpression& identifier()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return re;
}
}  // namespace

Table::Table(Connection& connection) : DataSet(connection)
{
}

Table::~Table() = default;

void Table::setTableName(const QString& name)
{
    close();
    tableName_ = name.trimmed();
}

// Table names reach SQL text, so only identifiers pass.
QString Table::qualifiedName() const
{
    const QStringList parts = tableName_.split(u'.');
    if (tableName_.isEmpty() || parts.size() > 2)
        throw EDatabaseError(textOf(PlatformText::BadTableName).arg(tableName_));
    for (const QString& p : parts)
        if (!identifier().match(p).hasMatch())
            throw EDatabaseError(textOf(PlatformText::BadTableName).arg(tableName_));
    if (parts.size() == 1)
        return QStringLiteral("IPI0.") + parts[0].toUpper();
    QString schema = parts[0].toUpper();
    if (schema == u"SESS")
        schema = QStringLiteral("SESSION");
    return schema + u'.' + parts[1].toUpper();
}

void Table::doOpen(Fetched& out)
{
    QString sql = QStringLiteral("SELECT * FROM ") + qualifiedName();
    if (!indexFieldNames_.trimmed().isEmpty()) {
        QStringList cols;
        for (QString c : indexFieldNames_.split(QRegularExpression(QStringLiteral("[;,]")))) {
            c = c.trimmed();
            if (c.isEmpty())
                continue;
            if (!identifier().match(c).hasMatch())
                throw EDatabaseError(textOf(PlatformText::BadFieldName).arg(c));
            cols << c;
        }
        if (!cols.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + cols.join(QStringLiteral(", "));
    }
    runQuery(sql, sql, nullptr, out);
}

QString Table::detectUpdateTable() const
{
    return qualifiedName();
}
