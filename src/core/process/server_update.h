#pragma once
// The server's own update (TZuvoUpdateObject). When a client asks for its update, the
// same update folder is searched for an installer of an application server: of this
// server for clients of kinds 0 and 1 ("KemZuvo3_server_update", version file
// "version.ser"), of the sibling Сарвино server for kind 2 ("Kem_Sarv_server",
// "kem_sarv.ser"). A newer installer is downloaded to a temporary name, checked against
// the folder's checksum index, and started with " /AAUTOINSTALL " (for the sibling
// server: copied over the executable its registration names, once the processes that
// run that file have ended); the client is then told to come back later.
//
// What this server never does: stop a process found by a name (it stops the installer
// it started, by its pid, and the sibling server's processes that run the very file it
// is about to replace), run or copy an installer whose checksum was not confirmed, or
// write a password into its log (the address is logged without it).
//
// Every step writes a line to the update log (zuvo_updsrv.log in the home folder,
// the last 32 lines).
#include "core/process/update_folder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class Kem3Settings;

// The update's version: the version file's text, trimmed, with its first "." read as
// the decimal separator; 0 when it is not a number or the file has fewer than 5 bytes.
double ParseUpdateVersion(const QByteArray& text);
// ServerOptions/Version of kem3.ini read the same way; 3.069 when it is not a number.
double InstalledServerVersion(const Kem3Settings& settings);
// The address as it may be logged: an ftp:// address without its password.
QString AddressForLog(const QString& address);

// The installer of this server that the last check downloaded and confirmed, with the
// checksum it had then; nothing before that.
struct VerifiedInstaller {
    QString path;
    QString name;  // "KemZuvo3_server_update.exe"
    QByteArray sha256;
};
std::optional<VerifiedInstaller> LastVerifiedInstaller();
// The installer this server started last still runs.
bool ServerInstallerRunning();
// Starts the confirmed installer with the given arguments after checking that its
// file still has its checksum. Returns the pid; raises EUpdateRefused otherwise.
qint64 StartVerifiedInstaller(const VerifiedInstaller& installer, const QStringList& arguments);

class TZuvoUpdateObject {
public:
    struct Options {
        QString logFile;  // the update log
        QString tempDir;  // where installers are downloaded (with "/")
    };
    // Kind 0, 1 or 2; logs " Создан объект автоматического обновления".
    TZuvoUpdateObject(int kind, const Kem3Settings& settings, Options options);
    ~TZuvoUpdateObject();
    TZuvoUpdateObject(const TZuvoUpdateObject&) = delete;
    TZuvoUpdateObject& operator=(const TZuvoUpdateObject&) = delete;

    void SetUpdateServerAddress(const QString& address);
    // True when a newer installer has been fetched and confirmed.
    bool CheckAndDownloadUpdate();
    // Kinds 0 and 1: stops the updater this server started before (by its pid) and
    // starts the new installer; true when the installer of this server runs now.
    // Kind 2: stops the sibling server's processes that run its registered executable
    // (SarvServer/Executable of kem3.ini) and replaces that file by the new one; true
    // when it is replaced. Whoever runs the sibling server starts it again.
    bool StopServerAndInstall();

    // The steps, for the check above.
    int ConnectUpdateServer();
    double CheckUpdateVersion();
    // Kinds 0 and 1: ServerOptions/Version. Kind 2: the version the registered
    // executable carries (executable_version.h); 3.069 when none is registered,
    // 4294967295 when it carries no version.
    double GetInstalledServerVersion(bool log);
    bool DownloadUpdate();

    const QStringList& log() const { return log_; }
    const QString& installerPath() const { return installerPath_; }
    int kind() const { return kind_; }

    // Lines the log keeps.
    static constexpr int kLogLines = 32;

private:
    void addLog(const QString& text);
    bool stopSiblingServer();
    bool replaceSiblingExecutable();
    QString installerName() const;
    QString versionFileName() const;

    int kind_;
    const Kem3Settings& settings_;
    Options options_;
    QStringList log_;
    QString address_;
    std::optional<UpdateFolder> folder_;
    QString installerPath_;
    QByteArray installerSha256_;
};
