#pragma once
// The session rows (IPI0.I_SESSIONS) this server has opened and not yet closed, kept
// in a file of its home folder as they open and close. A server that is killed
// (kill -9, a power cut) cannot write its sessions' logout times; at its next start
// the file still names them, and the start closes them and removes the selection
// rows (IPI0.I_USER_EXT) of their users who have no session left. The file names only
// this server's sessions, so that servers sharing one database never close each
// other's.
#include <QList>
#include <QString>

#include <mutex>
#include <set>
#include <utility>

class Connection;

class OpenSessionList {
public:
    explicit OpenSessionList(QString path) : path_(std::move(path)) { }

    // A session row was opened / closed (its logout time written).
    void opened(int sessionId);
    void closed(int sessionId);

    // The sessions the file names (those a server of this home left open).
    QList<int> left() const;

    const QString& path() const { return path_; }

    // At a start, before any client: writes the logout time (now) of the sessions the
    // file names that are still open, removes the selection rows of their users who
    // have no open session left, and empties the file. Returns the sessions closed.
    int closeSessionsLeftOpen(Connection& c);

private:
    void save();  // the caller holds mutex_

    QString path_;
    std::mutex mutex_;
    std::set<int> open_;
};
