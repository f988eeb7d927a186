#include "xlsheet/xlmask.h"

#include <QList>

#include "platform/regional.h"

namespace {

bool IsPlaceholder(QChar c)
{
    switch (c.unicode()) {
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
    case '0':
    case '9':
    case '#': return true;
    default: return false;
    }
}

struct MaskItem {
    bool placeholder;
    QChar ch;      // the placeholder or the literal
    int caseMode;  // 0 none, 1 upper, 2 lower
};

}  // namespace

QString FormatMaskText(const QString& editMask, const QString& value)
{
    // Split off the save-literals and blank fields (the last two unescaped ";").
    QString mask = editMask;
    bool saveLiterals = true;
    QChar blank = QLatin1Char('_');
    {
        QList<int> semis;
        for (int i = 0; i < mask.size(); ++i) {
            if (mask[i] == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (mask[i] == QLatin1Char(';'))
                semis.append(i);
        }
        if (semis.size() >= 2) {
            const int a = semis[semis.size() - 2];
            const int b = semis.last();
            const QString save = mask.mid(a + 1, b - a - 1);
            const QString blankField = mask.mid(b + 1);
            saveLiterals = save != QLatin1String("0");
            if (!blankField.isEmpty())
                blank = blankField[0];
            mask = mask.left(a);
        } else if (semis.size() == 1) {
            saveLiterals = mask.mid(semis[0] + 1) != QLatin1String("0");
            mask = mask.left(semis[0]);
        }
    }

    const FormatSettings& fs = regionalSettings();
    std::vector<MaskItem> items;
    bool rightAlign = false;
    int caseMode = 0;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('!')) {
            rightAlign = true;
        } else if (c == QLatin1Char('<') && i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
            caseMode = 0;
            ++i;
        } else if (c == QLatin1Char('>')) {
            caseMode = 1;
        } else if (c == QLatin1Char('<')) {
            caseMode = 2;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < mask.size())
                items.push_back({false, mask[++i], 0});
        } else if (IsPlaceholder(c)) {
            items.push_back({true, c, caseMode});
        } else if (c == QLatin1Char(':')) {
            items.push_back({false, fs.timeSeparator.isNull() ? c : fs.timeSeparator, 0});
        } else if (c == QLatin1Char('/')) {
            items.push_back({false, fs.dateSeparator.isNull() ? c : fs.dateSeparator, 0});
        } else {
            items.push_back({false, c, 0});
        }
    }

    // The characters that go into the placeholders.
    QString chars;
    {
        int v = 0;
        for (const MaskItem& item : items) {
            if (v >= value.size())
                break;
            if (item.placeholder) {
                chars += value[v++];
            } else if (saveLiterals && value[v] == item.ch) {
                ++v;
            }
        }
    }
    int placeholders = 0;
    for (const MaskItem& item : items)
        if (item.placeholder)
            ++placeholders;
    int missing = placeholders - int(chars.size());

    QString out;
    int next = 0;
    for (const MaskItem& item : items) {
        if (!item.placeholder) {
            out += item.ch;
            continue;
        }
        if (rightAlign && missing > 0) {
            out += blank;
            --missing;
            continue;
        }
        if (next >= chars.size()) {
            out += blank;
            continue;
        }
        QChar c = chars[next++];
        if (item.caseMode == 1)
            c = c.toUpper();
        if (item.caseMode == 2)
            c = c.toLower();
        out += c;
    }
    return out;
}
