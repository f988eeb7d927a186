#pragma once
// TUsersDataModule: the per-object module that knows the logged-in user. It
// identifies the user (from the users table in local mode, from the user directory
// otherwise), keeps the users table IPI0.I_USERS up to date for directory users,
// starts the user's session row, owns the change-log module and keeps the two XML
// profiles of the text preferences.
//
// Local-mode passwords are never compared in the clear: the users table holds only
// salted hashes (core/password_hash.h), and a stored value that is not such a hash
// opens nothing.
#include "core/users/change_log.h"
#include "core/users/grivon_user_info.h"
#include "core/users/user_record.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class Connection;
class IUserDirectory;
class UserProfiles;

// What identifying a user gives the server object besides its user record.
struct UserIdentity {
    UserRecord user;  // status 0 until a row is found
    QString railwayCode = QStringLiteral("*");
    bool namesKnown = false;  // the object's names below are to be taken
    QString lastName, firstName, middleName;
};

class TUsersDataModule {
public:
    using LogFn = std::function<void(const QString&)>;

    // The module on the server object's connection; `log` is its debug-log writer.
    TUsersDataModule(Connection& database, bool treeCachingEnabled, LogFn log);
    ~TUsersDataModule();
    TUsersDataModule(const TUsersDataModule&) = delete;
    TUsersDataModule& operator=(const TUsersDataModule&) = delete;

    TChangeLogModule& changeLog() { return changeLog_; }
    // The I_SESSIONS id of the user's session; -1 until the session starts.
    int sessionId() const { return sessionId_; }

    // GetUserInfo in local mode: the users-table row whose login equals the user name
    // (ignoring case) and whose password hash matches the password (which the hash
    // takes in upper case, so the password's letter case does not matter either).
    // Status 0 when none matches or the database is closed, 1 when the row is blocked.
    UserIdentity identifyLocalUser(const QString& userName, const QString& password);
    // GetUserInfo with the user directory (after its Connect): the directory's user
    // information, the users-table row written from it, then the row read back.
    UserIdentity identifyDirectoryUser(IUserDirectory& directory, const QString& userName);
    // The users-table row of a directory user: updated when it exists, inserted
    // otherwise. The directory's password is never stored.
    void writeUserRow(const GrivonUserInfo& info);

    // StartUserSession: the session row, then both profiles from `profilesFolder`
    // (writes serialised by `profileLock`). Raises when a profile cannot be parsed.
    void startUserSession(const UserRecord& user, const QString& profilesFolder, std::recursive_mutex& profileLock);
    // The session row's logout time (nothing when no session started).
    void closeUserSession();

    // The profiles of the session (null before it starts).
    UserProfiles* profiles() const { return profiles_.get(); }

private:
    UserIdentity readUserRow(int userId);

    Connection& db_;
    LogFn log_;
    TChangeLogModule changeLog_;
    int sessionId_ = -1;
    std::unique_ptr<UserProfiles> profiles_;
};
