/*
 * Turns a password into a PBKDF2 key and packs it with its salt and iteration count into one text
 * joined by '$', so a stored value carries what a later check needs to repeat the derivation.
 * Making and checking share derive, so a change to its case folding, encoding or key length stops
 * existing hashes from matching.
 */
#include "core/users/password_hash.h"

#include "platform/textcodec.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Applies to new hashes only: a check takes the count from the stored text, so older values still
// match after a change here.
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, AnsiUpperCase(password).toUtf8(), salt,
                                              iterations, kHashBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString MakePasswordHash(const QString& password)
{
    // Four 32-bit words give the 16 salt bytes; kSaltBytes must stay a multiple of 4.
    quint32 words[kSaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), kSaltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()))
        .arg(QString::fromLatin1(derive(password, salt, kIterations).toBase64()));
}

bool IsPasswordHash(const QString& stored)
{
    const QStringList parts = stored.split(u'$');
    return parts.size() == 4 && parts[0] == kScheme;
}

bool CheckPasswordHash(const QString& stored, const QString& password)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // Base64 decoding skips invalid characters instead of failing, so damage has to be caught by
    // the decoded sizes.
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    return sameBytes(derive(password, salt, iterations), expected);
}
