#pragma once
// The server window without its widgets: everything the window owns and does that
// is not drawing. The value lists (the working copy of kem3.ini), the online list,
// the registry flags, the exports FTP server, the answer to the user-list request
// and what happens when the window is created and closed. The Qt window in
// src/app/ui shows this model; tests drive it without a screen.
#include "core/process/debug_log.h"
#include "core/process/server_instances.h"
#include "core/process/settings.h"
#include "core/process/update_service.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class FtpServer;
class IniFile;

// The four value lists of the "Настройки" page.
class ServerSettingsModel {
public:
    struct Row {
        Setting id;
        SettingList list;
        QString caption;
        QString value;
        QStringList pickList;  // empty: free text
        // The file held the key at the last load, or the user changed the row: only
        // such rows are saved, so that a default stays a default (a server object
        // may read another default for the same key).
        bool stored = false;
    };

    explicit ServerSettingsModel(QString settingsFileName);
    ~ServerSettingsModel();

    const QString& fileName() const { return fileName_; }

    // Loading: fills every row from the file through a new handle (the login rows
    // only in local mode, "*" otherwise), writes Connection/UpdatePeriodUnits = "0",
    // ServerOptions/Version and ServerOptions/PathTo, and takes the maximum log size
    // from its row. Nothing is saved while it runs. Raises when the file cannot be
    // written.
    void load(bool localMode);
    // After the first load: Provider, AuthWindows, the server update period, the
    // client update mode and both log switches take their normal form (saved by the
    // next save).
    void normalise();
    // Saving: the login rows (local mode only), then every other row that the file
    // held or the user changed (a row left at its default is not written), then the
    // update service is told the new settings. Raises when the file cannot be written.
    void save();

    bool isLoading() const;
    bool localMode() const;
    // The database list and its test button are usable only in local mode.
    bool listEnabled(SettingList list) const;

    std::vector<Row> rows() const;
    std::vector<Row> rows(SettingList list) const;
    QString value(Setting id) const;
    // A change of a row by the user: stored, then the whole file is saved unless the
    // lists are loading. A row of a disabled list is refused (false).
    bool setValue(Setting id, const QString& value);

    // MaxLogSize: the "Максимальный размер файла журнала, кб" row as an integer, 1000
    // when it is not one.
    int maxLogSize() const;
    DebugLogSettings debugLogSettings() const;
    UpdateServiceSettings updateServiceSettings() const;

    // The debug log that follows the rows (the server's one; tests give their own).
    void attachDebugLog(DebugLog* log);
    // Where the settings go after each save (default: the service on this computer).
    // Nothing is sent when unset to nullopt.
    void setUpdateService(std::optional<UpdateServiceEndpoint> endpoint);
    // Called after every load, normalisation and change, outside the lock (the window
    // refreshes its lists from here; it may be called from a session's thread).
    void setOnChanged(std::function<void()> onChanged);

private:
    static bool hasRow(const SettingDef& d) { return d.list != SettingList::None; }
    Row* findRow(Setting id);
    const Row* findRow(Setting id) const;
    void saveLocked();
    void publishLocked();
    void changed();

    QString fileName_;
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<IniFile> settings_;  // opened by each load
    std::vector<Row> rows_;
    bool loading_ = false;
    bool localMode_ = false;
    int maxLogSize_ = 1000;
    DebugLog* debugLog_ = nullptr;
    std::optional<UpdateServiceEndpoint> updateService_;
    std::function<void()> onChanged_;
};

// The window's state and behaviour.
class ServerWindowModel {
public:
    struct Options {
        QString settingsFileName;  // kem3.ini
        QString registryFileName;  // zuvorecord.ini
        QString homeDir;           // kzusrlst.txt and exports/ live here (with "/")
        DebugLog* debugLog = nullptr;
        std::optional<UpdateServiceEndpoint> updateService;
        quint16 messageServicePort = 9999;  // the host is Connection/Messages
        bool startFtpServer = true;
        int exportsFtpPort = -1;  // the exports FTP port given at start; -1: Connection/ExportsFtpPort
    };
    // The server's own files in the home folder, its debug log and update service.
    static Options defaultOptions();

    explicit ServerWindowModel(Options options);
    ~ServerWindowModel();

    // Creation: registry flags (LocalMode, XuqEdition), the settings loaded and
    // normalised, DATA/version.txt, the exports FTP server. A failure is reported to
    // the message service (method "TServerForm.FormCreate", extra "-") and as an
    // application exception; the window is still created. An exports FTP server that
    // cannot start leaves the server without exports, and the log says that.
    void create();
    // Closing: the settings are saved, an empty entry is written to the debug log and
    // the FTP server stops.
    void close();

    // Where the server objects find their database, as the window shows it: the
    // embedded database's folder (DATA/ of the home folder), or the PostgreSQL server and
    // database of Database/PgConnection (host, port and database; the database named by
    // Database/Name when the string names none). Never a login or a password.
    QString databaseLocation() const;

    // "Автоматизированная система КЕМ ЗУВО" (locale text 2): caption and tray tip.
    QString caption() const;
    // "Версия 3,451".
    QString versionPanelText() const;
    bool localMode() const { return localMode_; }
    bool xuqEdition() const { return xuqEdition_; }

    ServerSettingsModel& settings() { return settings_; }
    TServerInstances& instances() { return instances_; }

    // The user-list request: writes the online grid to kzusrlst.txt in the home
    // folder. Raises when the file cannot be written.
    void answerUserListRequest();
    QString userListFileName() const;

    // The exports FTP server (null until created or when it could not start).
    FtpServer* exportsServer() const { return ftp_.get(); }
    // The port given at start, else the one of kem3.ini (Connection/ExportsFtpPort,
    // default 1200).
    int exportsFtpPort() const;

    // ChangeLogEnabled / DebugLogEnabled written by a client: under csOnline the
    // switch is written to kem3.ini and the lists are loaded again.
    void reloadSettings();

    static constexpr int kDefaultExportsFtpPort = 1200;

private:
    void startExportsServer();
    void reportCreationFailure(const std::exception& e);

    Options options_;
    ServerSettingsModel settings_;
    TServerInstances instances_;
    bool localMode_ = false;
    bool xuqEdition_ = false;
    std::unique_ptr<FtpServer> ftp_;
};
