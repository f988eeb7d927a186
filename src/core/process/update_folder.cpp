#include "core/process/update_folder.h"

#include "core/process/settings.h"
#include "core/texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

std::optional<QByteArray> IndexedSha256(const QByteArray& index, const QString& fileName)
{
    for (const QByteArray& raw : index.split('\n')) {
        const QByteArray line = raw.trimmed();
        // "<hex> <name>", "<hex>  <name>" or "<hex> *<name>" (binary mode).
        const qsizetype blank = line.indexOf(' ');
        if (blank != 64)
            continue;
        QByteArray name = line.mid(blank + 1);
        if (name.startsWith(' ') || name.startsWith('*'))
            name = name.mid(1);
        if (QString::fromUtf8(name) == fileName)
            return line.left(64).toLower();
    }
    return std::nullopt;
}

void VerifyUpdate(const QByteArray& data, const QString& fileName, const QByteArray& index, const QString& indexName)
{
    const std::optional<QByteArray> expected = IndexedSha256(index, fileName);
    if (!expected)
        throw EUpdateRefused(textOf(CoreText::UpdateNotInIndex).arg(fileName, indexName));
    if (QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() != *expected)
        throw EUpdateRefused(textOf(CoreText::UpdateChecksumMismatch).arg(fileName, indexName));
}

bool IsFtpAddress(const QString& address)
{
    return address.toUpper().contains(QLatin1String("FTP://"));
}

UpdateFolder::UpdateFolder(QString address, const Kem3Settings& settings)
    : address_(std::move(address)),
      ftp_(IsFtpAddress(address_)),
      indexName_(settings.updatesIndex()),
      attempts_(settings.updateAttempts()),
      delayMs_(settings.updateRetryDelayMs()),
      maxSize_(settings.maxUpdateSize())
{
    client_.setTimeoutMs(settings.ftpTimeoutMs());
    client_.setMaxFileSize(maxSize_);
}

int UpdateFolder::connect()
{
    if (ftp_) {
        // The address from "ftp://" on (text before it is not part of it).
        const QString url = address_.mid(address_.toUpper().indexOf(QLatin1String("FTP://")));
        try {
            return client_.connectByUrl(url);
        } catch (const EFtpError& e) {
            throw EFtpError(textOf(CoreText::UpdateServerUnreachable).arg(FtpAddress::parse(url).host, e.message()));
        }
    }
    return QFileInfo(address_).isDir() ? 0 : 1;
}

void UpdateFolder::disconnect()
{
    client_.disconnect();
}

QString UpdateFolder::filePath(const QString& name) const
{
    if (ftp_)
        return QString();
    QString dir = QDir::fromNativeSeparators(address_);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + name;
}

int UpdateFolder::fetch(const QString& name, QByteArray& out)
{
    out.clear();
    if (ftp_)
        return client_.downloadFile(attempts_, delayMs_, name, out);
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize_)
        return 1;
    out = file.readAll();
    return 0;
}

void UpdateFolder::verify(const QByteArray& data, const QString& fileName)
{
    QByteArray index;
    if (indexName_.isEmpty() || fetch(indexName_, index) != 0)
        throw EUpdateRefused(
            textOf(CoreText::UpdateIndexMissing).arg(indexName_.isEmpty() ? QStringLiteral("-") : indexName_));
    VerifyUpdate(data, fileName, index, indexName_);
}
