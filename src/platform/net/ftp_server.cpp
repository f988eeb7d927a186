#include "platform/net/ftp_server.h"

#include "platform/system_threads.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <QTimer>

namespace {

constexpr qint64 kChunkSize = 256 * 1024;
constexpr qint64 kMaxBuffered = 1024 * 1024;      // bytes queued on a data socket
constexpr int kIdleTimeoutMs = 15 * 60 * 1000;    // a silent control connection is closed
constexpr int kDataConnectTimeoutMs = 30 * 1000;  // a passive port waits this long

QHostAddress plainAddress(const QHostAddress& a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    return plainAddress(a) == plainAddress(b);
}

QString quoteForPwd(const QString& path)
{
    QString q = path;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return q;
}

// One line of a "ls -l" style listing, the form every FTP client parses.
QString listLine(const QFileInfo& fi)
{
    const QLocale c = QLocale::c();
    const QDateTime mtime = fi.lastModified();
    const bool recent = mtime.daysTo(QDateTime::currentDateTime()) < 180;
    const QString when =
        recent ? c.toString(mtime, QStringLiteral("MMM dd HH:mm")) : c.toString(mtime, QStringLiteral("MMM dd  yyyy"));
    return QStringLiteral("%1 1 ftp ftp %2 %3 %4")
        .arg(fi.isDir() ? QStringLiteral("drwxr-xr-x") : QStringLiteral("-rw-r--r--"))
        .arg(fi.isDir() ? 0 : fi.size(), 12)
        .arg(when, fi.fileName());
}

}  // namespace

// ---------------------------------------------------------------------------
// One control connection and its data connections.
class FtpSession : public QObject {
public:
    FtpSession(QTcpSocket* control, QString root, int maxCommandLine, QObject* parent);
    ~FtpSession() override;

private:
    enum class Transfer { None, File, Listing };

    void onReadyRead();
    void processLines();
    void handle(const QString& verb, const QString& arg);
    void reply(const QString& text);
    void closeControl();

    void openPassive(bool extended);
    void onPassiveConnection();
    void closeData();

    void startFileTransfer(const QString& arg);
    void startListing(const QString& arg, bool namesOnly);
    void beginTransferWhenConnected();
    void pump();
    void finishTransfer(const QString& replyText);

    QTcpSocket* control_;
    QString root_;
    const int maxCommandLine_;  // bytes of a line with its CR LF; longer ends the connection
    QByteArray inbuf_;
    bool userGiven_ = false;
    bool loggedIn_ = false;
    bool closing_ = false;
    QString cwd_ = QStringLiteral("/");

    QTcpServer* passive_ = nullptr;
    QTcpSocket* data_ = nullptr;
    QTimer idle_;
    QTimer dataWait_;

    Transfer transfer_ = Transfer::None;
    bool transferStarted_ = false;
    bool dataEof_ = false;
    QFile* file_ = nullptr;
    QByteArray listing_;
};

FtpSession::FtpSession(QTcpSocket* control, QString root, int maxCommandLine, QObject* parent)
    : QObject(parent), control_(control), root_(std::move(root)), maxCommandLine_(maxCommandLine)
{
    control_->setParent(this);
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleTimeoutMs);
    connect(&idle_, &QTimer::timeout, this, [this] {
        reply(QStringLiteral("421 Timeout."));
        closeControl();
    });
    dataWait_.setSingleShot(true);
    dataWait_.setInterval(kDataConnectTimeoutMs);
    connect(&dataWait_, &QTimer::timeout, this, [this] {
        if (transfer_ != Transfer::None && !transferStarted_)
            finishTransfer(QStringLiteral("425 Can't open data connection."));
    });
    connect(control_, &QTcpSocket::readyRead, this, &FtpSession::onReadyRead);
    connect(control_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(control_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (control_->state() != QAbstractSocket::ConnectedState)
            deleteLater();
    });
    idle_.start();
    reply(QStringLiteral("220 Zuvo exports FTP server ready."));
}

FtpSession::~FtpSession()
{
    delete file_;
}

void FtpSession::reply(const QString& text)
{
    if (control_->state() != QAbstractSocket::ConnectedState)
        return;
    control_->write(text.toUtf8() + "\r\n");
}

void FtpSession::closeControl()
{
    closing_ = true;
    closeData();
    control_->disconnectFromHost();
}

void FtpSession::onReadyRead()
{
    inbuf_ += control_->readAll();
    idle_.start();
    if (inbuf_.size() > 16 * qint64(maxCommandLine_)) {
        reply(QStringLiteral("500 Command line too long."));
        closeControl();
        return;
    }
    processLines();
}

void FtpSession::processLines()
{
    // Commands that arrive during a transfer wait for its end, as a client that
    // pipelines them expects.
    while (!closing_ && transfer_ == Transfer::None) {
        // The limit counts the whole line with its end: a line that has reached it
        // without a newline can only grow beyond it.
        const int eol = inbuf_.indexOf('\n');
        if ((eol < 0 && inbuf_.size() >= maxCommandLine_) || eol + 1 > maxCommandLine_) {
            reply(QStringLiteral("500 Command line too long."));
            closeControl();
            return;
        }
        if (eol < 0)
            return;
        QByteArray line = inbuf_.left(eol);
        inbuf_.remove(0, eol + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromUtf8(line);
        const int sp = text.indexOf(QLatin1Char(' '));
        const QString verb = (sp < 0 ? text : text.left(sp)).toUpper();
        const QString arg = sp < 0 ? QString() : text.mid(sp + 1);
        handle(verb, arg);
    }
}

void FtpSession::handle(const QString& verb, const QString& arg)
{
    if (verb.isEmpty()) {
        reply(QStringLiteral("500 Syntax error, command unrecognized."));
        return;
    }
    if (verb == QLatin1String("QUIT")) {
        reply(QStringLiteral("221 Goodbye."));
        closeControl();
        return;
    }
    if (verb == QLatin1String("NOOP")) {
        reply(QStringLiteral("200 NOOP ok."));
        return;
    }
    if (verb == QLatin1String("SYST")) {
        reply(QStringLiteral("215 UNIX Type: L8"));
        return;
    }
    if (verb == QLatin1String("FEAT")) {
        reply(QStringLiteral("211-Features:\r\n EPSV\r\n PASV\r\n SIZE\r\n UTF8\r\n211 End"));
        return;
    }
    if (verb == QLatin1String("OPTS")) {
        if (arg.trimmed().compare(QLatin1String("UTF8 ON"), Qt::CaseInsensitive) == 0)
            reply(QStringLiteral("200 Always in UTF8 mode."));
        else
            reply(QStringLiteral("501 Option not understood."));
        return;
    }
    if (verb == QLatin1String("USER")) {
        const QString user = arg.trimmed();
        loggedIn_ = false;
        if (user.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0 ||
            user.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0) {
            userGiven_ = true;
            reply(QStringLiteral("331 Anonymous login ok, send your e-mail address as password."));
        } else {
            userGiven_ = false;
            reply(QStringLiteral("530 Only anonymous login is allowed."));
        }
        return;
    }
    if (verb == QLatin1String("PASS")) {
        if (loggedIn_) {
            reply(QStringLiteral("230 Already logged in."));
        } else if (!userGiven_) {
            reply(QStringLiteral("503 Login with USER first."));
        } else {
            loggedIn_ = true;
            reply(QStringLiteral("230 Anonymous access granted, restrictions apply."));
        }
        return;
    }

    static const QStringList known = {QStringLiteral("PWD"),  QStringLiteral("XPWD"), QStringLiteral("CWD"),
                                      QStringLiteral("TYPE"), QStringLiteral("PASV"), QStringLiteral("EPSV"),
                                      QStringLiteral("SIZE"), QStringLiteral("RETR"), QStringLiteral("LIST"),
                                      QStringLiteral("NLST")};
    if (!known.contains(verb)) {
        reply(QStringLiteral("502 Command not implemented."));
        return;
    }
    if (!loggedIn_) {
        reply(QStringLiteral("530 Please login with USER and PASS."));
        return;
    }

    if (verb == QLatin1String("PWD") || verb == QLatin1String("XPWD")) {
        reply(QStringLiteral("257 \"%1\" is the current directory.").arg(quoteForPwd(cwd_)));
    } else if (verb == QLatin1String("CWD")) {
        const auto vpath = FtpServer::virtualPath(cwd_, arg);
        const auto local = vpath ? FtpServer::localPath(root_, *vpath) : std::nullopt;
        if (local && QFileInfo(*local).isDir()) {
            cwd_ = *vpath;
            reply(QStringLiteral("250 Directory successfully changed."));
        } else {
            reply(QStringLiteral("550 Failed to change directory."));
        }
    } else if (verb == QLatin1String("TYPE")) {
        const QString t = arg.trimmed().toUpper();
        if (t == QLatin1String("I") || t == QLatin1String("L 8"))
            reply(QStringLiteral("200 Switching to Binary mode."));
        else if (t == QLatin1String("A") || t == QLatin1String("A N"))
            reply(QStringLiteral("200 Switching to ASCII mode."));
        else
            reply(QStringLiteral("504 Command not implemented for that parameter."));
    } else if (verb == QLatin1String("PASV")) {
        openPassive(false);
    } else if (verb == QLatin1String("EPSV")) {
        if (arg.trimmed().compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
            reply(QStringLiteral("200 EPSV ALL ok."));
        else
            openPassive(true);
    } else if (verb == QLatin1String("SIZE")) {
        const auto vpath = FtpServer::virtualPath(cwd_, arg);
        if (!vpath) {
            reply(QStringLiteral("550 Access denied."));
            return;
        }
        const auto local = FtpServer::localPath(root_, *vpath);
        if (!local) {
            // A name inside the folder that names no file has the size 0: clients
            // poll the size of an export file that is still being written.
            QFileInfo fi(root_ + *vpath);
            if (fi.exists() || fi.isSymLink())
                reply(QStringLiteral("550 Access denied."));
            else
                reply(QStringLiteral("213 0"));
            return;
        }
        QFileInfo fi(*local);
        if (!fi.isFile())
            reply(QStringLiteral("550 Not a plain file."));
        else
            reply(QStringLiteral("213 %1").arg(fi.size()));
    } else if (verb == QLatin1String("RETR")) {
        startFileTransfer(arg);
    } else if (verb == QLatin1String("LIST")) {
        startListing(arg, false);
    } else if (verb == QLatin1String("NLST")) {
        startListing(arg, true);
    }
}

void FtpSession::openPassive(bool extended)
{
    closeData();
    QHostAddress local = plainAddress(control_->localAddress());
    if (!extended && local.protocol() != QAbstractSocket::IPv4Protocol) {
        reply(QStringLiteral("425 PASV needs IPv4; use EPSV."));
        return;
    }
    passive_ = new QTcpServer(this);
    if (!passive_->listen(local, 0)) {
        delete passive_;
        passive_ = nullptr;
        reply(QStringLiteral("425 Can't open passive connection."));
        return;
    }
    connect(passive_, &QTcpServer::newConnection, this, &FtpSession::onPassiveConnection);
    const quint16 port = passive_->serverPort();
    if (extended) {
        reply(QStringLiteral("229 Entering Extended Passive Mode (|||%1|)").arg(port));
    } else {
        const quint32 ip = local.toIPv4Address();
        reply(QStringLiteral("227 Entering Passive Mode (%1,%2,%3,%4,%5,%6).")
                  .arg((ip >> 24) & 0xff)
                  .arg((ip >> 16) & 0xff)
                  .arg((ip >> 8) & 0xff)
                  .arg(ip & 0xff)
                  .arg(port >> 8)
                  .arg(port & 0xff));
    }
}

void FtpSession::onPassiveConnection()
{
    while (passive_ && passive_->hasPendingConnections()) {
        QTcpSocket* s = passive_->nextPendingConnection();
        // Only the client of this control connection may take the data port.
        if (data_ || !sameHost(s->peerAddress(), control_->peerAddress())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        data_ = s;
        data_->setParent(this);
        connect(data_, &QTcpSocket::bytesWritten, this, [this](qint64) { pump(); });
        connect(data_, &QTcpSocket::disconnected, this, [this] {
            if (transfer_ == Transfer::None)
                return;
            if (dataEof_ && data_ && data_->bytesToWrite() == 0)
                finishTransfer(QStringLiteral("226 Transfer complete."));
            else
                finishTransfer(QStringLiteral("426 Connection closed; transfer aborted."));
        });
        passive_->close();
        beginTransferWhenConnected();
    }
}

void FtpSession::closeData()
{
    if (passive_) {
        passive_->close();
        passive_->deleteLater();
        passive_ = nullptr;
    }
    if (data_) {
        data_->disconnect(this);
        data_->abort();
        data_->deleteLater();
        data_ = nullptr;
    }
}

void FtpSession::startFileTransfer(const QString& arg)
{
    if (!passive_ && !data_) {
        reply(QStringLiteral("425 Use PASV or EPSV first."));
        return;
    }
    const auto vpath = FtpServer::virtualPath(cwd_, arg);
    const auto local = vpath ? FtpServer::localPath(root_, *vpath) : std::nullopt;
    if (!local || !QFileInfo(*local).isFile()) {
        closeData();
        reply(QStringLiteral("550 Failed to open file."));
        return;
    }
    auto* f = new QFile(*local);
    if (!f->open(QIODevice::ReadOnly)) {
        delete f;
        closeData();
        reply(QStringLiteral("550 Failed to open file."));
        return;
    }
    file_ = f;
    transfer_ = Transfer::File;
    reply(QStringLiteral("150 Opening BINARY mode data connection for %1 (%2 bytes).")
              .arg(QFileInfo(*local).fileName())
              .arg(f->size()));
    beginTransferWhenConnected();
}

void FtpSession::startListing(const QString& arg, bool namesOnly)
{
    if (!passive_ && !data_) {
        reply(QStringLiteral("425 Use PASV or EPSV first."));
        return;
    }
    // Options such as "-a" or "-l" are ignored; the rest names a folder or a file.
    QString name = arg.trimmed();
    while (name.startsWith(QLatin1Char('-'))) {
        const int sp = name.indexOf(QLatin1Char(' '));
        name = sp < 0 ? QString() : name.mid(sp + 1).trimmed();
    }
    const auto vpath = FtpServer::virtualPath(cwd_, name);
    const auto local = vpath ? FtpServer::localPath(root_, *vpath) : std::nullopt;
    if (!local) {
        closeData();
        reply(QStringLiteral("550 No such file or directory."));
        return;
    }
    QFileInfoList entries;
    const QFileInfo target(*local);
    if (target.isDir())
        entries = QDir(*local).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    else
        entries << target;
    QByteArray out;
    for (const QFileInfo& fi : entries) {
        // Links that lead out of the folder are not shown either.
        QString vp = *vpath;
        if (target.isDir())
            vp = (vp == QLatin1String("/") ? QString() : vp) + QLatin1Char('/') + fi.fileName();
        if (!FtpServer::localPath(root_, vp))
            continue;
        out += (namesOnly ? fi.fileName() : listLine(fi)).toUtf8() + "\r\n";
    }
    listing_ = out;
    transfer_ = Transfer::Listing;
    reply(QStringLiteral("150 Here comes the directory listing."));
    beginTransferWhenConnected();
}

void FtpSession::beginTransferWhenConnected()
{
    if (transfer_ == Transfer::None || transferStarted_)
        return;
    if (!data_) {
        dataWait_.start();
        return;
    }
    dataWait_.stop();
    if (data_->state() != QAbstractSocket::ConnectedState) {
        finishTransfer(QStringLiteral("425 Can't open data connection."));
        return;
    }
    transferStarted_ = true;
    dataEof_ = false;
    if (transfer_ == Transfer::Listing) {
        data_->write(listing_);
        listing_.clear();
        dataEof_ = true;
        data_->disconnectFromHost();
        return;
    }
    pump();
}

void FtpSession::pump()
{
    if (transfer_ != Transfer::File || !transferStarted_ || !data_ || dataEof_)
        return;
    while (data_->bytesToWrite() < kMaxBuffered) {
        const QByteArray chunk = file_->read(kChunkSize);
        if (chunk.isEmpty()) {
            if (file_->error() != QFileDevice::NoError && !file_->atEnd()) {
                finishTransfer(QStringLiteral("451 Read error; transfer aborted."));
                return;
            }
            dataEof_ = true;
            data_->disconnectFromHost();  // flushes what is queued, then closes
            return;
        }
        data_->write(chunk);
    }
}

void FtpSession::finishTransfer(const QString& replyText)
{
    dataWait_.stop();
    delete file_;
    file_ = nullptr;
    listing_.clear();
    transfer_ = Transfer::None;
    transferStarted_ = false;
    dataEof_ = false;
    closeData();
    reply(replyText);
    // Commands sent while the transfer ran are answered now.
    QTimer::singleShot(0, this, [this] { processLines(); });
}

// ---------------------------------------------------------------------------
// The listening socket; lives on the server's thread.
class FtpListener : public QTcpServer {
public:
    FtpListener(QString root, int maxCommandLine) : root_(std::move(root)), maxCommandLine_(maxCommandLine) { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (findChildren<FtpSession*>(Qt::FindDirectChildrenOnly).size() >= FtpServer::kMaxConnections) {
            socket->write("421 Too many connections, try again later.\r\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            return;
        }
        new FtpSession(socket, root_, maxCommandLine_, this);
    }

private:
    QString root_;
    int maxCommandLine_;
};

// ---------------------------------------------------------------------------
FtpServer::FtpServer(QString rootDir, int maxCommandLine)
    : rootDir_(QDir(rootDir).absolutePath()), maxCommandLine_(std::max(maxCommandLine, 1))
{
}

FtpServer::~FtpServer()
{
    stop();
}

bool FtpServer::start(quint16 port, const QHostAddress& address)
{
    stop();
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("FtpServer"));
    listener_ = new FtpListener(rootDir_, maxCommandLine_);
    listener_->moveToThread(thread_.get());
    thread_->start();
    bool ok = false;
    QMetaObject::invokeMethod(
        listener_,
        [&] {
            ok = listener_->listen(address, port);
            port_ = listener_->serverPort();
            error_ = ok ? QString() : listener_->errorString();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        stop();
        return false;
    }
    return true;
}

void FtpServer::stop()
{
    if (!thread_)
        return;
    // Sessions are children of the listener: deleting it on its own thread drops every
    // connection at once.
    DeleteInThreadAndEnd(listener_, *thread_);
    listener_ = nullptr;
    thread_.reset();
    port_ = 0;
}

bool FtpServer::isListening() const
{
    return thread_ != nullptr && port_ != 0;
}

quint16 FtpServer::port() const
{
    return port_;
}

QString FtpServer::errorString() const
{
    return error_;
}

std::optional<QString> FtpServer::virtualPath(const QString& currentDir, const QString& name)
{
    for (QChar ch : name) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return std::nullopt;
    }
    QStringList parts;
    const bool absolute = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'));
    if (!absolute)
        parts = currentDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString& part : name.split(separators, Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return std::nullopt;
        parts << part;
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

std::optional<QString> FtpServer::localPath(const QString& rootDir, const QString& virtualPath)
{
    const QString realRoot = QFileInfo(rootDir).canonicalFilePath();
    if (realRoot.isEmpty())
        return std::nullopt;
    const QString candidate = QDir::cleanPath(rootDir + virtualPath);
    // canonicalFilePath() follows every link on the way and is empty for a name
    // that does not exist (a dangling link included).
    const QString real = QFileInfo(candidate).canonicalFilePath();
    if (real.isEmpty())
        return std::nullopt;
    if (real != realRoot && !real.startsWith(realRoot + QLatin1Char('/')))
        return std::nullopt;
    return candidate;
}
