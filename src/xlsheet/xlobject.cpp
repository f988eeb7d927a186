#include "xlsheet/xlobject.h"

QString TXLStringList::Text() const
{
    QString text;
    for (const QString& line : Items) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

void TXLStringList::SetText(const QString& text)
{
    Items.clear();
    const int n = int(text.size());
    int start = 0;
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            Items.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        Items.append(text.mid(start));
}

bool TXLStringList::Assign(const TXLObject& source)
{
    const auto* list = dynamic_cast<const TXLStringList*>(&source);
    if (!list)
        return false;
    Items = list->Items;
    return true;
}
