#pragma once
// The online list: one entry per logged-in session, in login order, under the
// session's login name (a user logged in twice has two entries). Sessions add and
// remove themselves from their own threads; every operation holds csOnline. The
// server window shows the list as a grid of seven columns with a heading row; the
// user-list file and GetOnlineUsersArray give that same grid.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TServerInstance {
    const void* Instance = nullptr;  // the session's server object (identity only)
    quint64 ThreadID = 0;            // the thread that added the session
    int UserID = -1;
    QString LastName;
    QString FirstName;
    QString MiddleName;
    QString Login;
    QString IP;    // the client's address as the client gave it at login
    QString Host;  // the client's computer name as the client gave it at login
    TDateTime LoginTime = 0;
    TDateTime LastActivity = 0;  // the login time; nothing changes it later
};

class TServerInstances {
public:
    static constexpr int kColumns = 7;
    // "Фамилия", "Имя", "Отчество", "Логин", "IP (хост)", "Время входа", "Последняя активность".
    static const QStringList& columnHeadings();

    // AddOnlineInstance: appends the entry (its LastActivity becomes its LoginTime) and
    // returns its index.
    int add(TServerInstance entry);
    // RemoveOnlineInstance: removes the entry of that server object; an unknown one
    // changes nothing.
    void remove(const void* instance);
    int count() const;
    std::vector<TServerInstance> entries() const;

    // GetOnlineUserText: last name, first name, middle name, login, host, login time
    // and last activity ("d.m.yy hh:mm") joined by CRLF; empty for an object not in
    // the list.
    QString onlineUserText(const void* instance) const;
    // GetOnlineUsersArray: [texts, flags] where texts is a wide-string array
    // [column 0..6, row 0..rows-1] of the grid (row 0 the headings) and flags an
    // integer array [row, 0..1] of zeros.
    Variant onlineUsersArray() const;

    // The grid: the heading row, then one row per entry and at least one row (empty
    // when nobody is online). Times as "d.m.yy, hh:nn"; the IP column is "IP (host)".
    std::vector<QStringList> gridRows() const;
    // The text of kzusrlst.txt: the row count, then for each grid row its seven
    // cells, each preceded by CRLF, then CRLF "0" CRLF "0".
    QString userListText() const;
    // Writes userListText() to the file (UTF-8), replacing it. Raises Exception when
    // the file cannot be written.
    void writeUserList(const QString& fileName) const;

    // Called after every add and remove, in the calling thread and outside the lock
    // (the window schedules its grid refresh from here).
    void setOnChanged(std::function<void()> onChanged);

private:
    std::vector<QStringList> gridRowsLocked() const;
    void changed();

    std::vector<TServerInstance> entries_;
    std::function<void()> onChanged_;
};
