// The checksum index of an update folder ("<SHA-256 in hex>  <file name>" lines, as
// sha256sum writes them), as it comes from the update server: the input's first line
// names the file, the rest is the index. An update is taken only when the index names
// it with the checksum of its bytes.
#include "core/process/update_folder.h"

#include <QCryptographicHash>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype eol = input.indexOf('\n');
    const QString name = QString::fromUtf8(eol < 0 ? input : input.left(eol));
    const QByteArray index = eol < 0 ? QByteArray() : input.mid(eol + 1);
    const std::optional<QByteArray> sum = IndexedSha256(index, name);
    if (sum && (sum->size() != 64 || sum->toLower() != *sum))
        std::abort();
    // An update whose bytes are the index itself: taken exactly when the index names
    // the file with their checksum.
    const QByteArray own = QCryptographicHash::hash(index, QCryptographicHash::Sha256).toHex();
    bool taken = true;
    try {
        VerifyUpdate(index, name, index, QStringLiteral("SHA256SUMS"));
    } catch (const EUpdateRefused&) {
        taken = false;
    }
    if (taken != (sum && *sum == own))
        std::abort();
    return 0;
}
