#include "core/process/version_file.h"

#include "platform/datetime.h"
#include "platform/format.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Characters `from` (1-based) to `from + count - 1` of the line as an integer.
std::optional<int> part(const QString& line, int from, int count)
{
    return TryStrToInt(line.mid(from - 1, count));
}

}  // namespace

std::optional<VersionFileInfo> ReadVersionFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ParseVersionFile(file.read(128));
}

VersionFileInfo ParseVersionFile(const QByteArray& bytes)
{
    const QString head = QString::fromUtf8(bytes.left(128));
    QStringList lines = head.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const QString dateLine = lines.value(0);

    VersionFileInfo v;
    v.year = part(dateLine, 7, 4).value_or(1900);
    v.year = std::min(v.year, 9999);
    if (v.year <= 0)
        v.year = 1900;
    v.month = std::clamp(part(dateLine, 4, 2).value_or(1), 1, 12);
    v.day = std::clamp(part(dateLine, 1, 2).value_or(1), 1, DaysInAMonth(v.year, v.month));
    v.build = TryStrToInt(lines.value(1)).value_or(0);
    return v;
}
