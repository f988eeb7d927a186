#pragma once
// A small read-only FTP server that hands out the files below one folder (the
// server's exports folder). Anonymous login only; passive transfers only (PASV and
// EPSV); no upload, deletion or renaming. Every path a client names is resolved
// below the folder: a name with "..", or one that reaches out of the folder through
// a link, is refused.
//
// The server runs on a thread of its own with its own event loop, so a busy main
// thread never stalls a download; one thread serves every connection.
#include <QHostAddress>
#include <QString>
#include <memory>
#include <optional>

class QThread;
class FtpListener;

class FtpServer {
public:
    // Bytes of a command line with its CR LF: a longer line is answered "500 Command
    // line too long." and ends the connection unexecuted.
    static constexpr int kDefaultMaxCommandLine = 4096;

    explicit FtpServer(QString rootDir, int maxCommandLine = kDefaultMaxCommandLine);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Starts listening (port 0 picks a free port). False when the address cannot be
    // bound; errorString() then says why.
    bool start(quint16 port, const QHostAddress& address = QHostAddress::Any);
    // Closes the listener and every connection and ends the thread.
    void stop();
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;
    const QString& rootDir() const { return rootDir_; }
    int maxCommandLine() const { return maxCommandLine_; }

    // A client's name for a file or folder, taken relative to the client's current
    // folder (or to the root when it begins with a separator), as a path below the
    // root seen by the client ("/sub/file.mdb"). "/" and "\" both separate names;
    // empty and "." parts are skipped. nullopt when a part is "..", or the name holds
    // a control character.
    static std::optional<QString> virtualPath(const QString& currentDir, const QString& name);
    // The local path of a virtual path, when it exists and its real location (links
    // followed) lies below the root folder; nullopt otherwise.
    static std::optional<QString> localPath(const QString& rootDir, const QString& virtualPath);

    // Most connections served at once; later ones are turned away with 421.
    static constexpr int kMaxConnections = 64;

private:
    QString rootDir_;
    int maxCommandLine_;
    std::unique_ptr<QThread> thread_;
    FtpListener* listener_ = nullptr;  // lives in thread_
    quint16 port_ = 0;
    QString error_;
};
