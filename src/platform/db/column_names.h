#pragma once
// Names of columns, fields and parameters compared as the database layer compares
// them: in any case (QString::compare with Qt::CaseInsensitive), answered without
// folding whole strings where both are ASCII, the names of every schema and query.
#include <QString>

inline bool sameColumnName(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;  // case folding keeps the length
    const QChar* p = a.constData();
    const QChar* q = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = p[i].unicode(), y = q[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lx = x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x;
        const char16_t ly = y >= u'A' && y <= u'Z' ? char16_t(y + 32) : y;
        if (lx != ly)
            return false;
    }
    return true;
}
