#include "core/users/open_sessions.h"

#include "core/data/db_helpers.h"
#include "core/users/change_log.h"
#include "platform/clock.h"
#include "platform/db/connection.h"

#include <QFile>
#include <QSaveFile>

void OpenSessionList::opened(int sessionId)
{
    std::lock_guard<std::mutex> g(mutex_);
    open_.insert(sessionId);
    save();
}

void OpenSessionList::closed(int sessionId)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (open_.erase(sessionId) > 0)
        save();
}

QList<int> OpenSessionList::left() const
{
    QFile f(path_);
    QList<int> ids;
    if (!f.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray& line : f.readAll().split('\n')) {
        bool ok = false;
        const int id = line.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

void OpenSessionList::save()
{
    // The whole list at once (written aside and renamed), so that a kill in the middle
    // of a write leaves the list before it or after it, never half of it.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray text;
    for (const int id : open_)
        text += QByteArray::number(id) + '\n';
    f.write(text);
    f.commit();
}

int OpenSessionList::closeSessionsLeftOpen(Connection& c)
{
    const QList<int> ids = left();
    int closed = 0;
    std::set<int> users;
    for (const int id : ids) {
        const Variant user =
            SelectValue(c,
                        QStringLiteral("SELECT USER_ID FROM IPI0.I_SESSIONS WHERE SESSION_ID = :ID AND "
                                       "USER_LOGOUT IS NULL"),
                        {{QStringLiteral("ID"), Variant(id)}});
        if (user.isClear())
            continue;
        closed += ExecuteStatement(
            c,
            QStringLiteral("UPDATE IPI0.I_SESSIONS SET USER_LOGOUT = :LOGOUT_TIME "
                           "WHERE SESSION_ID = :ID AND USER_LOGOUT IS NULL"),
            {{QStringLiteral("LOGOUT_TIME"), SessionTime(Clock::now())}, {QStringLiteral("ID"), Variant(id)}});
        users.insert(user.toInt());
    }
    // A user's selections serve the builds of the user's sessions; with none open,
    // nothing uses them any more (a session of another server keeps them).
    for (const int user : users)
        ExecuteStatement(c,
                         QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND NOT EXISTS "
                                        "(SELECT 1 FROM IPI0.I_SESSIONS WHERE USER_ID = :USER_ID AND "
                                        "USER_LOGOUT IS NULL)"),
                         {{QStringLiteral("USER_ID"), Variant(user)}});
    std::lock_guard<std::mutex> g(mutex_);
    open_.clear();
    save();
    return closed;
}
