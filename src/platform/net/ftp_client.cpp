#include "platform/net/ftp_client.h"

#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>

namespace {

void initCurlOnce()
{
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

// The server answered, and refused: a reply code, not a broken connection.
bool isProtocolError(CURLcode rc)
{
    switch (rc) {
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_RANGE_ERROR:
    case CURLE_BAD_DOWNLOAD_RESUME: return true;
    default: return false;
    }
}

// The server could not be reached at all.
bool isUnreachable(CURLcode rc)
{
    return rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_PROXY;
}

// The server cannot go on from an offset: the file comes again from its start.
bool isResumeRefused(CURLcode rc)
{
    return rc == CURLE_FTP_COULDNT_USE_REST || rc == CURLE_BAD_DOWNLOAD_RESUME || rc == CURLE_RANGE_ERROR;
}

struct Sink {
    QByteArray* stream = nullptr;
    qint64 limit = 0;
    bool tooLarge = false;
};

size_t writeToSink(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (!sink->stream)
        return n;
    if (sink->stream->size() + qint64(n) > sink->limit) {
        sink->tooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    sink->stream->append(data, qsizetype(n));
    return n;
}

}  // namespace

FtpAddress FtpAddress::parse(const QString& url)
{
    FtpAddress a;
    const QString rest = url.mid(6);  // after "ftp://"
    QString hostPart = rest;
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        hostPart = rest.left(slash);
        a.folder = rest.mid(slash + 1);
        if (!a.folder.isEmpty() && !a.folder.endsWith(u'/'))
            a.folder += u'/';
    }
    // The user part ends at the last "@": a password may hold one.
    const qsizetype at = hostPart.lastIndexOf(u'@');
    QString userPart;
    if (at >= 0) {
        userPart = hostPart.left(at);
        hostPart = hostPart.mid(at + 1);
    }
    const qsizetype colon = userPart.indexOf(u':');
    a.user = colon >= 0 ? userPart.left(colon) : userPart;
    a.password = colon >= 0 ? userPart.mid(colon + 1) : QString();
    if (a.user.isEmpty())
        a.user = QStringLiteral("anonymous");
    a.host = hostPart;
    return a;
}

FtpClient::FtpClient()
{
    initCurlOnce();
    curl_ = curl_easy_init();
    if (!curl_)
        throw EFtpError(QStringLiteral("libcurl: curl_easy_init"));
}

FtpClient::~FtpClient()
{
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

QByteArray FtpClient::urlOf(const QString& fileName) const
{
    QByteArray url = "ftp://" + address_.host.toUtf8() + '/';
    for (const QString& part : address_.folder.split(u'/', Qt::SkipEmptyParts))
        url += QUrl::toPercentEncoding(part) + '/';
    return url + QUrl::toPercentEncoding(fileName);
}

int FtpClient::perform(const QByteArray& url, bool body, QByteArray* stream, qint64 resumeFrom)
{
    CURL* c = static_cast<CURL*>(curl_);
    char error[CURL_ERROR_SIZE] = {};
    Sink sink{stream, maxFileSize_, false};
    const long seconds = std::max(1L, long((timeoutMs_ + 999) / 1000));
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // The credentials go to libcurl apart from the URL, so that no URL holds them.
    const QByteArray user = address_.user.toUtf8();
    const QByteArray password = address_.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs_));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // A data connection that stays silent for the time-out ends the try.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_NOBODY, body ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeToSink);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (resumeFrom > 0)
        curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, curl_off_t(resumeFrom));
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) {
        lastError_.clear();
        return kOk;
    }
    lastError_ = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
    if (sink.tooLarge)
        lastError_ = QStringLiteral("the file is larger than %1 bytes").arg(maxFileSize_);
    if (isUnreachable(rc))
        return -1000 - int(rc);
    if (isResumeRefused(rc))
        return -2000;
    return isProtocolError(rc) ? kProtocolError : kTransferError;
}

int FtpClient::connectByUrl(const QString& url)
{
    disconnect();
    address_ = FtpAddress::parse(url);
    // Logs in and changes into the folder (each of its parts in turn), fetching nothing.
    const int rc = perform(urlOf(QString()), false, nullptr, 0);
    if (rc <= -1000 && rc > -2000) {
        disconnect();
        throw EFtpError(lastError_);
    }
    if (rc != kOk) {
        disconnect();
        return kProtocolError;
    }
    connected_ = true;
    return kOk;
}

void FtpClient::disconnect()
{
    if (!connected_)
        return;
    connected_ = false;
    // Drops the control connection libcurl keeps for the next transfer.
    curl_easy_reset(static_cast<CURL*>(curl_));
    curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = curl_easy_init();
}

int FtpClient::downloadFile(int attempts, int delayMs, const QString& remoteName, QByteArray& stream)
{
    if (!connected_)
        return kNotConnected;
    stream.clear();
    bool resume = true;
    int result = kTransferError;
    for (int attempt = 1; attempt <= std::max(attempts, 1); ++attempt) {
        const qint64 from = resume ? stream.size() : 0;
        if (from == 0)
            stream.clear();
        const int rc = perform(urlOf(remoteName), true, &stream, from);
        if (rc == kOk)
            return kOk;
        if (rc == -2000) {
            // No REST on this server: the next try fetches the whole file again.
            resume = false;
            result = kProtocolError;
        } else if (rc == kProtocolError) {
            // The server refused the file: asking again changes nothing.
            return kProtocolError;
        } else {
            result = kTransferError;
        }
        if (attempt < attempts)
            QThread::msleep(ulong(std::max(delayMs, 0)));
    }
    return result;
}
