#include "core/process/executable_version.h"

#include "core/process/fileinfo.h"
#include "platform/binary_io.h"

#include <QFile>
#include <QStringList>

namespace {

// The resource's key in UTF-16LE with its terminating zero, as the resource stores it.
QByteArray versionInfoKey()
{
    QByteArray key;
    for (const char ch : QByteArray("VS_VERSION_INFO"))
        key.append(ch).append('\0');
    return key.append('\0').append('\0');
}

// VS_VERSIONINFO: wLength, wValueLength, wType, then the key; the fixed file info
// (VS_FIXEDFILEINFO) follows at the next 32-bit boundary of the block: dwSignature,
// dwStrucVersion, dwFileVersionMS, dwFileVersionLS.
constexpr qsizetype kKeyOffset = 6;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr qsizetype kFixedInfoBytes = 16;

}  // namespace

std::optional<FileVersionNumbers> VersionResourceNumbers(const QByteArray& bytes)
{
    const QByteArray key = versionInfoKey();
    for (qsizetype at = bytes.indexOf(key); at >= 0; at = bytes.indexOf(key, at + 1)) {
        const qsizetype block = at - kKeyOffset;
        if (block < 0)
            continue;
        const qsizetype info = block + ((kKeyOffset + key.size() + 3) & ~qsizetype(3));
        if (info + kFixedInfoBytes > bytes.size())
            break;
        const char* p = bytes.constData() + info;
        if (byteorder::loadLE<uint32_t>(p) != kFixedInfoSignature)
            continue;
        const uint32_t ms = byteorder::loadLE<uint32_t>(p + 8);
        const uint32_t ls = byteorder::loadLE<uint32_t>(p + 12);
        return FileVersionNumbers{uint16_t(ms >> 16), uint16_t(ms), uint16_t(ls >> 16), uint16_t(ls)};
    }
    return std::nullopt;
}

double VersionNumberOf(const FileVersionNumbers& v)
{
    return double(v[0]) * 1000000 + double(v[1]) * 10000 + double(v[2]) * 100 + double(v[3]);
}

std::optional<double> ExecutableVersionNumber(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read in pieces that overlap by a whole key and fixed file info, so that a
    // resource across two pieces is found.
    constexpr qint64 kPiece = 1 << 20;
    constexpr qsizetype kOverlap = 128;
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray piece = carry + file.read(kPiece);
        if (const auto v = VersionResourceNumbers(piece))
            return VersionNumberOf(*v);
        carry = piece.right(kOverlap);
    }
    file.close();
    const QStringList marker = GetFileProductVersion(path).split(u'.');
    if (marker.size() != 4)
        return std::nullopt;
    FileVersionNumbers v{};
    for (int i = 0; i < 4; ++i)
        v[size_t(i)] = uint16_t(marker[i].toUInt());
    return VersionNumberOf(v);
}
