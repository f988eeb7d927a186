#pragma once
// The FTP client of the update checks, on libcurl: connect by an ftp:// address
// (user, password, host and folder in one text) and download whole files into memory,
// resuming an interrupted transfer where it stopped (REST) and trying again a given
// number of times.
//
// The password is only handed to libcurl: it is never part of a URL the client
// builds, of an error text or of a log line.
#include "platform/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

ZUVO_DECLARE_EXCEPTION(EFtpError, Exception)

// An update address "ftp://user:password@host/folder/sub/" read apart: the text after
// "ftp://" up to the first "/" is the host part, the rest the folder path (given a
// trailing "/"); a host part with "@" has the user part before it, which splits at ":"
// into user and password. No user gives "anonymous" with an empty password.
struct FtpAddress {
    QString host;  // may carry ":port"
    QString user;
    QString password;
    QString folder;  // "" or "a/b/"

    static FtpAddress parse(const QString& url);
};

class FtpClient {
public:
    // Result codes of connect and download.
    static constexpr int kOk = 0;
    static constexpr int kProtocolError = 1;  // the server refused (login, folder, file)
    static constexpr int kNotConnected = -1;
    static constexpr int kTransferError = -2;  // the connection broke or timed out

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // How long the server may stay silent (connect, replies, data), in milliseconds.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    // The largest file a download accepts; a larger one fails that try.
    void setMaxFileSize(qint64 bytes) { maxFileSize_ = bytes; }

    // FtpConnectByUrl: disconnects, then logs in at the address and changes into its
    // folder. kOk when connected, kProtocolError when the server refused (after
    // disconnecting). A failure to reach the server (name, network) raises EFtpError.
    int connectByUrl(const QString& url);
    bool isConnected() const { return connected_; }
    void disconnect();
    const FtpAddress& address() const { return address_; }

    // FtpDownloadFile: the file of the current folder into `stream` (which is
    // replaced). Each try after the first goes on from where the last one stopped;
    // a server that cannot resume sends the whole file again. Between tries it waits
    // delayMs. kOk when the whole file is in the stream, kNotConnected, or the code of
    // the last try (kProtocolError, kTransferError).
    int downloadFile(int attempts, int delayMs, const QString& remoteName, QByteArray& stream);

    // The last failure's text (libcurl's, without the password).
    const QString& lastError() const { return lastError_; }

private:
    QByteArray urlOf(const QString& fileName) const;
    int perform(const QByteArray& url, bool body, QByteArray* stream, qint64 resumeFrom);

    void* curl_ = nullptr;  // CURL*
    FtpAddress address_;
    bool connected_ = false;
    int timeoutMs_ = 10000;
    qint64 maxFileSize_ = qint64(256) * 1024 * 1024;
    QString lastError_;
};
