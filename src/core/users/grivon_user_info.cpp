/*
 * Unpacks a positional variant array describing a user and derives level, railway and status codes
 * from it. fromVariant fills the fields, and the const methods then only read them. Certain role
 * codes take precedence over the level and the railway number.
 */
#include "core/users/grivon_user_info.h"

#include "core/texts.h"

#include <QStringList>

namespace {

// Lines separated by CR (a LF after it is dropped too), fields by ";".
QList<QStringList> splitLines(const QString& text)
{
    QList<QStringList> out;
    for (QString line : text.split(QLatin1Char('\r'))) {
        line = line.trimmed();
        if (!line.isEmpty())
            out.append(line.split(QLatin1Char(';')));
    }
    return out;
}

int toIntOrZero(const QString& s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    // Missing or non-numeric text counts as 0, so one bad field does not stop the parse.
    return ok ? v : 0;
}

}  // namespace

GrivonUserInfo GrivonUserInfo::fromVariant(const Variant& info)
{
    if (!info.isArray())
        throw EVariantError(textOf(CoreText::BadGrivonUserInfo));
    const int lo = info.lowBound();
    const int count = info.highBound() - lo + 1;
    // Positions count from the array's own low bound; one past the end reads as an empty Variant.
    auto el = [&](int i) { return i < count ? info.at(lo + i) : Variant(); };

    GrivonUserInfo g;
    g.railwayNumber = el(0).toInt();
    g.level = el(1).toInt();
    // The third field may itself contain ";": the line "1;2;a;b" becomes 1, 2 and "a;b".
    for (const QStringList& f : splitLines(VarToStr(el(2))))
        g.rights.append(GrivonRight{toIntOrZero(f.value(0)), toIntOrZero(f.value(1)), f.mid(2).join(QLatin1Char(';'))});
    for (const QStringList& f : splitLines(VarToStr(el(3))))
        g.units.append(GrivonUnit{toIntOrZero(f.value(0)), toIntOrZero(f.value(1)), toIntOrZero(f.value(2))});
    g.userNumber = el(4).toInt();
    g.lastName = VarToStr(el(5));
    g.firstName = VarToStr(el(6));
    g.middleName = VarToStr(el(7));
    if (count > 11)
        g.extraId = toIntOrZero(VarToStr(el(11)));
    if (count > 13)
        g.roleCode = toIntOrZero(VarToStr(el(13)));
    return g;
}

int GrivonUserInfo::levelId() const
{
    switch (roleCode) {
    case 4711:
    case 4712:
    case 4713: return 10;
    default: return level;
    }
}

int GrivonUserInfo::extraIdForRole() const
{
    return roleCode == 4715 ? extraId : -1;
}

QString GrivonUserInfo::railwayCode() const
{
    if (railwayNumber == 0 || roleCode == 4711)
        return QStringLiteral("*");
    return QString::number(railwayNumber);
}

int GrivonUserInfo::statusIdForNewRow() const
{
    if (rights.isEmpty())
        return 10;
    // Only the first right counts, so line order matters: "3;1;x" ahead of "1;1;y" gives 20, the
    // reverse gives 30.
    switch (rights.first().a) {
    case 1: return 30;
    case 3: return 20;
    default: return 10;
    }
}
