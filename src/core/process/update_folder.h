#pragma once
// The update folder that client and server updates come from: an ftp:// address
// (its upper-cased text holds "FTP://") or a folder path. Files are fetched whole into
// memory, bounded by [Limits] MaxUpdateSize; over FTP with the tries and the pause of
// [Limits] UpdateAttempts and UpdateRetryDelay.
//
// Beside the updates the folder holds a checksum index (kem3.ini [Connection]
// UpdatesIndex, default "SHA256SUMS"), lines "<SHA-256 in hex>  <file name>" as
// sha256sum writes them. An update is taken only when the index names it with the
// checksum of the bytes received: a damaged or substituted file is refused.
#include "platform/exception.h"
#include "platform/net/ftp_client.h"

#include <QByteArray>
#include <QString>

#include <optional>

class Kem3Settings;

// An update that does not match the index (or that it does not name) is refused.
ZUVO_DECLARE_EXCEPTION(EUpdateRefused, Exception)

// The checksum the index gives for the file, as lower-case hex; nothing when it does
// not name the file.
std::optional<QByteArray> IndexedSha256(const QByteArray& index, const QString& fileName);
// Raises EUpdateRefused unless the index names the file with the SHA-256 of `data`.
void VerifyUpdate(const QByteArray& data, const QString& fileName, const QByteArray& index, const QString& indexName);

// The address is an FTP address.
bool IsFtpAddress(const QString& address);

class UpdateFolder {
public:
    UpdateFolder(QString address, const Kem3Settings& settings);

    bool isFtp() const { return ftp_; }
    const QString& address() const { return address_; }
    FtpClient& ftpClient() { return client_; }
    const QString& indexName() const { return indexName_; }
    int attempts() const { return attempts_; }
    int retryDelayMs() const { return delayMs_; }

    // FTP: FtpConnectByUrl (0, or 1 when the server refused; raises EFtpError when it
    // cannot be reached). Folder: 0 when the folder exists, else 1.
    int connect();
    void disconnect();
    // A file of the folder: 0 with its bytes, or the download's error code (a file
    // path that cannot be read, or one past the size limit, gives 1).
    int fetch(const QString& name, QByteArray& out);
    // The local path of a file of a folder address ("" for FTP).
    QString filePath(const QString& name) const;
    // Fetches the index and checks `data` against it (EUpdateRefused otherwise).
    void verify(const QByteArray& data, const QString& fileName);

private:
    QString address_;
    bool ftp_ = false;
    FtpClient client_;
    QString indexName_;
    int attempts_ = 10;
    int delayMs_ = 1000;
    qint64 maxSize_ = 0;
};
