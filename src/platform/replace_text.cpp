#include "platform/replace_text.h"

QString ReplaceAllText(const QString& oldText, const QString& newText, const QString& s)
{
    if (oldText.isEmpty())
        return s;
    if (newText.contains(oldText))
        return QString(s).replace(oldText, newText);
    // Searching again from the start finds nothing before the last replacement's
    // position less the length of Old: the text before it is unchanged and held no
    // occurrence. So the search resumes there, which gives the same result faster.
    // A rewriting rule could in theory go on without end even so; the work is
    // bounded, and past the bound the plain replacement is used instead.
    const qsizetype limit = std::max<qsizetype>(1 << 20, 64 * (s.size() + 1));
    QString result = s;
    qsizetype from = 0;
    for (qsizetype steps = 0;; ++steps) {
        if (steps > limit)
            return QString(s).replace(oldText, newText);
        const qsizetype at = result.indexOf(oldText, from);
        if (at < 0)
            return result;
        result.replace(at, oldText.size(), newText);
        if (result.size() > limit)
            return QString(s).replace(oldText, newText);
        from = std::max<qsizetype>(0, at - oldText.size() + 1);
    }
}
