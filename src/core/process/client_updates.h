#pragma once
// The client programs' updates. Each client asks at its start whether a newer client
// exists (IsNewerEx, passing its version yyyymmdd); the server then, as the settings
// say, fetches the update's version file and, when newer, the update itself from the
// kind's update folder, and answers. A client that is told so reads the update in
// packets of 10,240 bytes. The same check drives the server's own update.
//
// Kinds of client (ClientApp): 0 the system's own client, 1 the Kormet client,
// 2 the Сарвино client; any other value is refused.
//
// Safety: an update downloaded over FTP is kept only when the folder's checksum index
// confirms it, and one read from a folder path is checked the same way; the installer
// that InstallUpdates starts is the server's own confirmed download, never a path a
// client names.
#include "core/process/settings.h"
#include "core/process/version_file.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QString>

#include <functional>

// The server's own update is being installed: the client is to come back later.
ZUVO_DECLARE_EXCEPTION(EServerUpdatesPending, Exception)
// The code the server update error travels with ($EFEF).
inline constexpr int kServerUpdatesPendingCode = 0xEFEF;

struct ClientUpdateFiles {
    QString updateFile;   // "KemZuvo3_client_update.exe", "kormet.dat", "kem_sarv.exe"
    QString versionFile;  // "version", "kormet.ver", "kem_sarv.ver"
    Setting address;      // Updates, UpdatesKmr, UpdatesSARV
};
// The files of a kind; raises for a kind other than 0, 1 or 2.
const ClientUpdateFiles& ClientUpdateFilesOf(int clientApp);

// The version number of a version file: year * 10000 + month * 100 + day.
int UpdateVersionNumber(const VersionFileInfo& v);

// ClientUpdateCheckDue: each connection always, "Не проверять" never, once a day
// otherwise. A LastTime that is missing, unreadable or ahead of now makes the check
// due (it would otherwise never come again).
bool ClientUpdateCheckDue(ClientUpdateMode mode, const QString& lastTime, TDateTime now);

class ClientUpdates {
public:
    struct Environment {
        QString homeDir;                          // the local copies of FTP updates (with "/")
        QString tempDir;                          // installers of the server (with "/")
        QString serverLogFile;                    // the server update log
        std::function<void(const QString&)> log;  // the debug log and the monitor
        std::function<void()> closeServer;        // ends the server (InstallUpdates)
    };

    static constexpr int kPacketSize = 10240;

    ClientUpdates(Kem3Settings& settings, Environment env);

    // IsNewerEx: one check at a time in the server. Raises EServerUpdatesPending when this server's own
    // update was started, EUpdateRefused for an update that does not match its
    // checksum, and any other failure of the check.
    bool checkClientUpdate(int clientApp, int32_t version);
    // GetUpdateSize: the kind's update file (the local copy for an FTP address).
    int32_t updateSize(int clientApp);
    // GetUpdatePacketEx: up to 10,240 bytes from pos, as a byte array indexed from 1;
    // Empty at or past the end.
    Variant updatePacket(int clientApp, int32_t pos);
    // InstallUpdates: starts this server's confirmed installer (its name must be the
    // one asked for) with "/AUTOINSTALL", then ends the server.
    void installUpdates(const QString& updateFileName);

private:
    QString localUpdateFile(int clientApp) const;
    bool fetchAndDownload(const ClientUpdateFiles& files, const QString& address);
    void log(const QString& text) const;

    Kem3Settings& settings_;
    Environment env_;
};
