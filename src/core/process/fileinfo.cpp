#include "core/process/fileinfo.h"

#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cctype>

#ifndef ZUVO_FILE_VERSION
#define ZUVO_FILE_VERSION "3.4.51.0"
#endif

namespace {

// The marker that GetFileVersionText looks for. `used` keeps it in the binary.
[[gnu::used]] const char kVersionMarker[] = "ZuvoFileVersion:" ZUVO_FILE_VERSION;

// The marker's prefix, put together at run time so that the searching code's own
// constant is not taken for a marker.
QByteArray markerPrefix()
{
    return QByteArray("Zuvo") + QByteArray("FileVersion:");
}

// "a.b.c.d" -> "a.c.d"; empty when it is not four numbers.
QString versionText(const QString& version)
{
    static const QRegularExpression fourNumbers(QStringLiteral(R"(^(\d+)\.(\d+)\.(\d+)\.(\d+)$)"));
    const QRegularExpressionMatch m = fourNumbers.match(version);
    if (!m.hasMatch())
        return QString();
    return QStringLiteral("%1.%2.%3")
        .arg(m.captured(1).toUInt())
        .arg(m.captured(3).toUInt())
        .arg(m.captured(4).toUInt());
}

}  // namespace

QString ProductVersion()
{
    return QString::fromLatin1(kVersionMarker + markerPrefix().size());
}

QString GetFileProductVersion(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return QString();
    if (info.canonicalFilePath() == GetExeFileName())
        return ProductVersion();
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Read in pieces that overlap by a marker's length, so that a marker across two
    // pieces is found; a version is at most 4 x 10 digits and 3 dots.
    const QByteArray prefix = markerPrefix();
    constexpr qint64 kPiece = 1 << 20;
    constexpr int kMaxVersion = 43;
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray piece = carry + file.read(kPiece);
        qsizetype at = piece.indexOf(prefix);
        while (at >= 0) {
            qsizetype end = at + prefix.size();
            while (end < piece.size() && end - at - prefix.size() < kMaxVersion &&
                   (std::isdigit(static_cast<unsigned char>(piece[end])) || piece[end] == '.'))
                ++end;
            if (end < piece.size() && piece[end] == '\0') {
                const QString text = QString::fromLatin1(piece.mid(at + prefix.size(), end - at - prefix.size()));
                if (!versionText(text).isEmpty())
                    return text;
            } else if (end == piece.size() && !file.atEnd()) {
                break;  // the marker goes on in the next piece
            }
            at = piece.indexOf(prefix, at + 1);
        }
        const qsizetype keep = std::min<qsizetype>(piece.size(), prefix.size() + kMaxVersion + 1);
        carry = piece.right(keep);
    }
    return QString();
}

QString GetFileVersionText(const QString& fileName)
{
    return versionText(GetFileProductVersion(fileName));
}

QString GetExeVersionText()
{
    return versionText(ProductVersion());
}

double GetFileDate(const QString& fileName)
{
    const QFileInfo info(QFileInfo(fileName).absoluteFilePath());
    if (!info.exists())
        return 0;
    return QDateTimeToDateTime(info.lastModified());
}

QString GetFileDateText(const QString& fileName)
{
    return DateToStr(GetFileDate(fileName));
}

qint64 GetFileSize64(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.size() : -1;
}

void WriteVersionFile()
{
    try {
        const QString dataDir = GetDataDir();
        if (!QDir().mkpath(dataDir))
            return;
        const QString exe = GetExeFileName();
        const QString line =
            exe + u' ' + GetExeVersionText() + u' ' + GetFileDateText(exe) + u' ' + QString::number(GetFileSize64(exe));
        QSaveFile file(dataDir + QStringLiteral("version.txt"));
        file.setDirectWriteFallback(true);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write((line + QStringLiteral("\r\n")).toUtf8());
        file.commit();
    } catch (...) {
        // The version file is informative only.
    }
}
