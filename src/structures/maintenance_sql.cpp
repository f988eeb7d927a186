/*
 * Creates, binds and runs the queries of the maint code, and converts id lists and empty values
 * for them. Reads pass through openQuery, and execute prepares its statement the same way but
 * returns a row count.
 */
#include "structures/maintenance_sql.h"

#include "core/data/table_data_session.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "structures/maintenance_tracks.h"
#include "structures/texts.h"

#include <QScopeGuard>

namespace maint {

namespace {

// The values of the parameters the statement has (one set of values may serve several
// statements of an operation).
void bind(Query& q, const SqlParams& params)
{
    // A name the statement lacks is skipped silently, so a misspelt parameter raises nothing here.
    for (const auto& [name, value] : params)
        if (q.findParam(name))
            q.paramByName(name).setValue(value);
}

}  // namespace

std::unique_ptr<Query> openQuery(TableDataSession& s, const QString& sql, const SqlParams& params)
{
    std::unique_ptr<Query> q = s.newQuery(QStringLiteral("MaintenanceQuery"));
    q->setSql(sql);
    bind(*q, params);
    q->open();
    return q;
}

Variant readValue(TableDataSession& s, const QString& sql, const SqlParams& params)
{
    std::unique_ptr<Query> q = openQuery(s, sql, params);
    const Variant v = q->eof() || q->fieldCount() == 0 ? Variant::null() : q->field(0).value();
    q->close();
    return v;
}

int execute(TableDataSession& s, const QString& sql, const SqlParams& params)
{
    std::unique_ptr<Query> q = s.newQuery(QStringLiteral("MaintenanceStatement"));
    q->setSql(sql);
    bind(*q, params);
    // execSql does not go through open, so the step that sets :CURR_DATE and the dialect is called
    // by hand.
    q->callBeforeOpen();
    return q->execSql();
}

std::vector<int> parseIdList(const QString& text, const QString& what)
{
    std::vector<int> ids;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        // Blank items are dropped: "1,,2" gives 1 and 2, while "1,x" raises.
        if (t.isEmpty())
            continue;
        bool ok = false;
        const int id = t.toInt(&ok);
        if (!ok)
            throw EMaintenanceError(textOf(StructText::IdListBad).arg(what, t));
        ids.push_back(id);
    }
    return ids;
}

QString inList(const std::vector<int>& ids)
{
    // IN () is not valid SQL; with "0" the list matches only an id of 0.
    if (ids.empty())
        return QStringLiteral("0");
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

Variant paramValue(const Variant& v)
{
    return v.isClear() ? Variant::null() : v;
}

Variant positiveOrNull(const Variant& v)
{
    if (v.isClear())
        return Variant::null();
    // Only zero becomes Null; a negative number such as -5 passes through unchanged.
    if (v.isNumeric() && v.toDouble() == 0)
        return Variant::null();
    return v;
}

}  // namespace maint
