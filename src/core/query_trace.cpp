#include "core/query_trace.h"

#include "core/debug_log.h"
#include "core/globals.h"
#include "platform/format.h"

namespace {

// Field types by the ordinals of the database layer's enumeration.
enum : int {
    kString = 1, kSmallint = 2, kInteger = 3, kFloat = 6, kDate = 9, kDateTime = 11, kMemo = 16,
    kFmtMemo = 18, kFixedChar = 23, kWideString = 24, kTimeStamp = 36, kFixedWideChar = 38, kWideMemo = 39
};

QString traceValue(const TraceParam& p)
{
    if (p.value.isEmpty() || p.value.isNull())
        return QStringLiteral("null");
    switch (p.dataType) {
    case kString: case kMemo: case kFmtMemo: case kFixedChar: case kWideString: case kFixedWideChar: case kWideMemo:
        return QLatin1Char('\'') + p.value.toString() + QLatin1Char('\'');
    case kSmallint: case kInteger:
        return QString::number(p.value.toInt64());
    case kFloat:
        return FloatToStr(p.value.toDouble());
    case kDate: case kDateTime: case kTimeStamp:
        return QLatin1Char('\'') + FormatDateTime(SqlDateFormat(), p.value.toDate()) + QLatin1Char('\'');
    default:
        return p.value.toString();
    }
}

}  // namespace

QString TraceQueryText(const QString& sql, const std::vector<TraceParam>& params)
{
    QString text = sql;
    for (const TraceParam& p : params) {
        if (p.name.isEmpty())
            continue;
        QString value;
        try {
            value = traceValue(p);
        } catch (const std::exception&) {
            value = QStringLiteral("?");  // a value that does not convert still traces
        }
        text.replace(QLatin1Char(':') + p.name, value, Qt::CaseInsensitive);
    }
    text = text.trimmed();
    if (!text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    return text;
}

void TraceQueryParams(const QString& queryName, const QString& sql, const std::vector<TraceParam>& params)
{
    if (!ServerDebugLog().isOn())
        return;  // spares building the text
    WriteDebugLog(queryName + QStringLiteral(": \r\n") + TraceQueryText(sql, params), 1);
}
