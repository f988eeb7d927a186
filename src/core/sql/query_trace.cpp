/*
 * Fills a statement's parameters into its text and writes the result to the debug log. The
 * overload that takes a Query copies its parameters into plain records and passes them to the
 * overload that takes text, which builds the line and writes it. The replacement works on a copy,
 * so the query's own text and parameters stay as they are.
 */
#include "core/sql/query_trace.h"

#include "core/process/debug_log.h"
#include "platform/db/query.h"
#include "platform/format.h"

namespace {

QString traceValue(const TraceParam& p, const QString& dateFormat)
{
    if (p.value.isEmpty() || p.value.isNull())
        return QStringLiteral("null");
    switch (p.dataType) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo: return QLatin1Char('\'') + p.value.toString() + QLatin1Char('\'');
    case ftSmallint:
    case ftInteger: return QString::number(p.value.toInt64());
    case ftFloat: return FloatToStr(p.value.toDouble());
    case ftDate:
    case ftDateTime:
    case ftTimeStamp: return QLatin1Char('\'') + FormatDateTime(dateFormat, p.value.toDate()) + QLatin1Char('\'');
    default: return p.value.toString();
    }
}

}  // namespace

QString TraceQueryText(const QString& sql, const std::vector<TraceParam>& params, const QString& dateFormat)
{
    QString text = sql;
    for (const TraceParam& p : params) {
        // An empty name would leave a bare ":" as the search text, and every colon in the
        // statement would be replaced.
        if (p.name.isEmpty())
            continue;
        QString value;
        try {
            value = traceValue(p, dateFormat);
        } catch (const std::exception&) {
            value = QStringLiteral("?");  // a value that does not convert still traces
        }
        // Replaces all occurrences, so a parameter used twice is filled in twice: with ID = 7,
        // "A=:id OR B=:ID" becomes "A=7 OR B=7".
        text.replace(QLatin1Char(':') + p.name, value, Qt::CaseInsensitive);
    }
    text = text.trimmed();
    if (!text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    return text;
}

void TraceQueryParams(const QString& queryName, const QString& sql, const std::vector<TraceParam>& params,
                      const QString& dateFormat)
{
    if (!ServerDebugLog().isOn())
        return;  // spares building the text
    WriteDebugLog(queryName + QStringLiteral(": \r\n") + TraceQueryText(sql, params, dateFormat), 1);
}

void TraceQueryParams(Query& query, const QString& dateFormat)
{
    // Checked here as well as in the overload below, so that a switched-off log does not cost a
    // copy of the parameters.
    if (!ServerDebugLog().isOn())
        return;
    std::vector<TraceParam> params;
    Params& all = query.params();
    for (int i = 0; i < all.count(); ++i)
        params.push_back({all[i].name(), all[i].dataType(), all[i].value()});
    TraceQueryParams(query.name(), query.sqlText(), params, dateFormat);
}
