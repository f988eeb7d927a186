// Dates: the clock's CURRENT DATE and TIMESTAMP, and DB2's date and timestamp literals in ISO form.
#include "platform/db/dialect_adapter.h"
#include "platform/db/dbdate.h"

#include <QRegularExpression>

namespace dialect_detail {

QString Adapter::literalNow(bool date, bool time) const
{
    usedClock_ = true;
    const TDateTime now = ctx_.clock ? ctx_.clock() : ctx_.now;
    const QString v = date && time ? dbdate::toIsoDateTime(now, true)
                      : date       ? dbdate::toIsoDate(now)
                                   : dbdate::toIsoTime(now);
    if (!pg_)
        return u'\'' + v + u'\'';
    return (date && time ? QStringLiteral("TIMESTAMP '")
            : date       ? QStringLiteral("DATE '")
                         : QStringLiteral("TIME '")) +
           v + u'\'';
}

}  // namespace dialect_detail

namespace {
// DB2's own timestamp form 'yyyy-mm-dd-hh.mm.ss[.nnnnnn]' (the dashes and dots that
// neither engine reads) as 'yyyy-mm-dd hh:mm:ss[.nnnnnn]'; empty when it is not one.
QString db2TimestampLiteral(const QString& content)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})-(\\d{2})\\.(\\d{2})(?:\\.(\\d{2})(?:\\.(\\d{1,6}))?)?$"));
    const auto m = re.match(content);
    if (!m.hasMatch())
        return {};
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt();
    const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // DB2 takes 24.00.00 as the end of the day; the engines do not, and nothing writes it.
    if (!dbdate::validDate(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return {};
    QString out =
        content.left(10) +
        QStringLiteral(" %1:%2:%3").arg(h, 2, 10, QChar(u'0')).arg(mi, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    if (!m.captured(7).isEmpty())
        out += u'.' + m.captured(7);
    return out;
}
}  // namespace

QString isoDateFromDb2Literal(const QString& content)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:[ -](\\d{1,2})[:.](\\d{2})(?:[:.](\\d{2})(?:\\.(\\d{1,6}))?)?)?$"));
    const auto m = re.match(content);
    if (!m.hasMatch())
        return db2TimestampLiteral(content);
    const int d = m.captured(1).toInt(), mo = m.captured(2).toInt(), y = m.captured(3).toInt();
    if (!dbdate::validDate(y, mo, d))
        return {};
    QString out =
        QStringLiteral("%1-%2-%3").arg(y, 4, 10, QChar(u'0')).arg(mo, 2, 10, QChar(u'0')).arg(d, 2, 10, QChar(u'0'));
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt();
        const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59)
            return {};
        out += QStringLiteral(" %1:%2:%3")
                   .arg(h, 2, 10, QChar(u'0'))
                   .arg(mi, 2, 10, QChar(u'0'))
                   .arg(s, 2, 10, QChar(u'0'));
        if (!m.captured(7).isEmpty())
            out += u'.' + m.captured(7);
    }
    return out;
}
