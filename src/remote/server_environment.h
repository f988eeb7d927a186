#pragma once
// What every server object of a running server shares, handed to each one when its
// connection opens: the settings and registry files, the home folder, the modes, the
// online list, the server window (which reloads its lists after a log switch) and the
// outside peers (user directory, monitor service). Tests build their own.
#include "core/users/user_directory.h"
#include "platform/db/connection.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class IServiceMonitor;
class Kem3Settings;
class OpenSessionList;
class ServerWindowModel;
class TServerInstances;

struct ServerEnvironment {
    QString settingsFile;   // kem3.ini
    QString registryFile;   // zuvorecord.ini
    QString homeDir;        // the server's home folder, with a trailing "/" (DATA/, UPROFILES/)
    bool localMode = true;  // LocalMode: logins use the settings, not the user directory
    bool xuqEdition = false;
    TServerInstances* online = nullptr;        // the online list (null: none is kept)
    ServerWindowModel* window = nullptr;       // null: no window to reload
    std::shared_ptr<IServiceMonitor> monitor;  // null: sessions start no monitor thread
    // Opens a session with the user directory at the address (default: GrivonDirectory).
    std::function<std::unique_ptr<IUserDirectory>(const QUrl&)> openDirectory;
    // The database a login opens for its database login (default: DatabaseParamsFor
    // with the settings and the home folder).
    std::function<ConnectionParams(const Kem3Settings&, const DatabaseLogin&)> databaseParams;
    // Ends the server as closing its window does (InstallUpdates); null: nothing ends.
    std::function<void()> closeServer;
    // The session rows this server has open, kept in its home folder so that the next
    // start closes them after a kill; null: none are kept.
    std::shared_ptr<OpenSessionList> openSessions;

    // The profile folder UPROFILES/ of the home folder.
    QString profilesFolder() const { return homeDir + QStringLiteral("UPROFILES"); }
};
