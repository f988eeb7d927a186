#pragma once
// Texts of the Russian regional record in the number tests.
#include <QString>

inline const QString nb = QString(QChar(0x00A0));  // the Russian thousand separator

// A case's expected text: "_" stands for U+00A0, the thousand separator.
inline QString ru(const char* utf8)
{
    QString s = QString::fromUtf8(utf8);
    s.replace(QLatin1Char('_'), QChar(0x00A0));
    return s;
}
