#pragma once
// The two XML profiles of a session's text preferences: the user's own
// (UPROFILES/uprofile<id>.xml, root "UserProfile") and the one common to all users
// (UPROFILES/commonprofile.xml, root "CommonProfile"). Each preference is one child
// element of the root, named by its key, holding the value as text.
#include <QString>
#include <mutex>

class UserProfiles {
public:
    // Reads both files from `folder` (created when missing), so that a profile that
    // cannot be parsed stops the login (EProfileError); a missing file reads as an empty
    // profile. Writes of every session are serialised by `writeLock` (csOnline).
    UserProfiles(const QString& folder, int userId, std::recursive_mutex& writeLock);
    ~UserProfiles();

    QString userProfileFile() const { return userFile_; }
    QString commonProfileFile() const { return commonFile_; }

    // The value of `key` as the profile's file holds it when asked (another session,
    // the administrator's above all, may have changed it since this one began), or
    // `defaultValue` when the profile has no such element.
    QString value(const QString& key, const QString& defaultValue, bool common) const;
    // Stores the value into the profile as its file holds it then (what other sessions
    // wrote meanwhile stays) and saves the whole profile. A common key is written only
    // by a user of status id 30; for anybody else the call does nothing. A key that is
    // not a valid XML element name raises EProfileError (it would make the file
    // unreadable).
    void setValue(const QString& key, const QString& value, bool common, int statusId);

private:
    QString userFile_, commonFile_;
    std::recursive_mutex& writeLock_;
};

#include "platform/exception.h"
ZUVO_DECLARE_EXCEPTION(EProfileError, Exception)
