#pragma once
// The settings file kem3.ini (home folder): every key the server reads or writes, with
// its default, its row in the server window and the normalisation of its value.
//
// Two readers see different defaults for a few keys: the server window (its value
// lists are the working copy of the file) and the server objects (each reads the key
// it needs, through its own handle, at the moment it needs it). `Kem3Settings` is the
// server objects' typed access; the window builds its rows from `kem3SettingDefs()`.
#include "core/texts.h"
#include "platform/inifile.h"

#include <QString>
#include <QStringList>
#include <vector>

// Built-in values of the limits (kem3.ini [Limits]).
inline constexpr qint64 kDefaultMaxMessageSize = qint64(32) * 1024 * 1024;
inline constexpr int kDefaultMaxSessions = 200;
inline constexpr int kDefaultStatementTimeoutSeconds = 300;
inline constexpr qint64 kDefaultMaxDocumentSize = qint64(64) * 1024 * 1024;
inline constexpr int kDefaultMaxObjectReferences = 10000;
inline constexpr int kDefaultMaxTreeNodes = 3001;
inline constexpr int kDefaultMaxQueryRows = 100000;
// Pictures stored in the register (a structure's scheme): bytes as stored, bytes after
// their "BZIP" wrapper, and pixels of a picture read or rendered.
inline constexpr qint64 kDefaultMaxPictureSize = qint64(32) * 1024 * 1024;
inline constexpr qint64 kDefaultMaxPictureUnpacked = qint64(64) * 1024 * 1024;
inline constexpr qint64 kDefaultMaxPicturePixels = 25000000;
// Milliseconds the reading of one stored picture may take.
inline constexpr int kDefaultPictureTimeoutMs = 10000;
// Bytes of freed result blocks a database connection keeps for its next results.
inline constexpr qint64 kDefaultKeptResultBytes = 16 * 1024 * 1024;
// Prepared statements a database connection keeps to run again.
inline constexpr int kDefaultStatementCache = 64;
// KiB of pages of each database file an embedded (SQLite) connection keeps in memory.
inline constexpr int kDefaultPageCache = 65536;
// SQL texts whose engine form (and parameter list) the server process keeps.
inline constexpr int kDefaultSqlTextCache = 2048;
// Structures of one export (their ids travel on the export program's command line).
inline constexpr int kDefaultMaxExportStructures = 10000;
// Export programs running at once: started by one user, and by the whole server.
inline constexpr int kDefaultMaxUserExports = 2;
inline constexpr int kDefaultMaxExports = 8;
// Downloads from the update server: tries of one file, the pause between them, the
// time a connection may stay silent, and the bytes of one downloaded file.
inline constexpr int kDefaultUpdateAttempts = 10;
inline constexpr int kDefaultUpdateRetryDelayMs = 1000;
inline constexpr int kDefaultFtpTimeoutMs = 10000;
inline constexpr qint64 kDefaultMaxUpdateSize = qint64(256) * 1024 * 1024;
// Calls of the technical-documentation service: seconds one call may take, and bytes
// of one answer.
inline constexpr int kDefaultQelTimeoutSeconds = 60;
inline constexpr qint64 kDefaultQelMaxResponseSize = qint64(16) * 1024 * 1024;
// The AGO-1 statistics server: its port, seconds a connection or a call may take, bytes
// of one answer, and track distances of one transfer.
inline constexpr int kDefaultAgo1Port = 211;
inline constexpr int kDefaultAgo1TimeoutSeconds = 60;
inline constexpr qint64 kDefaultAgo1MaxResponseSize = qint64(16) * 1024 * 1024;
inline constexpr int kDefaultAgo1MaxDistances = 1000;
// Milliseconds the sibling Сарвино server is given to end before its executable is
// replaced by its update.
inline constexpr int kDefaultSiblingStopTimeoutMs = 10000;
// Client connections: seconds a connection has to finish its handshake and log in,
// connections waiting for their login at once and from one address, the keep-alive
// ping's period and the silence after which a client counts as gone (seconds), and
// the file descriptors kept free for the sessions already in.
inline constexpr int kDefaultLoginTimeoutSeconds = 120;
inline constexpr int kDefaultMaxPendingConnections = 100;
inline constexpr int kDefaultMaxPendingPerAddress = 10;
// Seconds a connection has to finish its WebSocket handshake (and a connection queued
// behind the ones of its address waits at most), and connections of one address
// queued past MaxPendingPerAddress.
inline constexpr int kDefaultHandshakeTimeoutSeconds = 10;
inline constexpr int kDefaultMaxQueuedPerAddress = 50;
inline constexpr int kDefaultPingIntervalSeconds = 30;
inline constexpr int kDefaultIdleTimeoutSeconds = 120;
inline constexpr int kDefaultMinFreeDescriptors = 100;
// Seconds without a call after which a session gives back the memory it keeps for its
// next calls (the database engine's page caches and kept statements, the blocks of
// freed results).
inline constexpr int kDefaultIdleReleaseSeconds = 1;
// Seconds without a call after which a session gives back besides what takes longer to
// get again: on the embedded engine its database files (attached again at its next
// call, which then takes some milliseconds longer).
inline constexpr int kDefaultIdleFilesReleaseSeconds = 30;

// Every key of kem3.ini.
enum class Setting {
    DatabaseName,           // Database/Name
    ConnectionLogin,        // Connection/Login
    ConnectionPassword,     // Connection/Password
    Provider,               // Database/Provider
    Datasource,             // Connection/Datasource
    AuthWindows,            // Connection/AuthWindows
    PelnoIP,                // PELNO/IP
    GrivonServerIP,         // GrivonServer/IP
    Updates,                // Connection/Updates
    UpdatesKmr,             // Connection/UpdatesKmr
    UpdatesSARV,            // Connection/UpdatesSARV
    UpdatePeriod,           // Connection/UpdatePeriod
    ClientUpdateMode,       // ClientUpdates/UpdatePeriod
    ClientUpdatesLastTime,  // ClientUpdates/LastTime
    UpdatePeriodUnits,      // Connection/UpdatePeriodUnits
    ChangeLog,              // Database/ChangeLog
    DebugLogOperate,        // DebugLog/Operate
    DebugLogFileName,       // DebugLog/FileName
    DebugLogMaxLines,       // DebugLog/MaxLines
    Messages,               // Connection/Messages
    Port,                   // Connection/Port
    Servers,                // Connection/Servers
    ServerVersion,          // ServerOptions/Version
    ServerPathTo,           // ServerOptions/PathTo
    // Keys of this implementation.
    DatabaseEngine,        // Database/Engine: "SQLite" or "PostgreSQL"
    PgConnection,          // Database/PgConnection: libpq connection string
    MaxDecompressedSize,   // Limits/MaxDecompressedSize: bytes of one decompressed value
    DecompressionBudget,   // Limits/DecompressionBudget: bytes all decompressions in progress hold together
    MaxDeltaSize,          // Limits/MaxDeltaSize: bytes of one decompressed delta
    MaxMessageSize,        // Limits/MaxMessageSize: bytes of one incoming WebSocket message
    MaxSessions,           // Limits/MaxSessions: client connections at once
    StatementTimeout,      // Limits/StatementTimeout: seconds one SQL statement may run
    MaxFtpCommandLine,     // Limits/MaxFtpCommandLine: bytes of one command line of the exports FTP server
    MaxDocumentSize,       // Limits/MaxDocumentSize: bytes of one document a session saves or loads in packets
    MaxTreeNodes,          // Limits/MaxTreeNodes: nodes of one structure's element tree; a longer tree is cut
    MaxObjectReferences,   // Limits/MaxObjectReferences: automation objects a session's client may refer to at once
    KeptResultBytes,       // Limits/KeptResultBytes: bytes of freed result blocks a connection keeps for reuse
    ExportProgram,         // Exports/Program: the export program (empty: exports are not possible)
    UpdatesIndex,          // Connection/UpdatesIndex: the checksum index of the update folder
    MaxExportStructures,   // Limits/MaxExportStructures: structures of one export
    UpdateAttempts,        // Limits/UpdateAttempts: tries of one download from the update server
    UpdateRetryDelay,      // Limits/UpdateRetryDelay: milliseconds between two tries
    FtpTimeout,            // Limits/FtpTimeout: milliseconds an update server connection may stay silent
    MaxUpdateSize,         // Limits/MaxUpdateSize: bytes of one file downloaded from the update server
    MaxQueryRows,          // Limits/MaxQueryRows: rows one query of the query designer may answer
    QelServiceUrl,         // QEL/ServiceUrl: root of the documentation service when no preference names one
    QelProductionUrl,      // QEL/ProductionUrl: root of the service's production installation
    QelCaCertificates,     // QEL/CaCertificates: PEM file of certificates trusted for https besides the system's
    QelTimeout,            // Limits/QelTimeout: seconds one call of the documentation service may take
    QelMaxResponseSize,    // Limits/QelMaxResponseSize: bytes of one answer of the documentation service
    VexaTimeout,           // Limits/VexaTimeout: seconds one call of the works-management service may take
    VexaMaxResponseSize,   // Limits/VexaMaxResponseSize: bytes of one answer of the works-management service
    SoapMaxDepth,          // Limits/SoapMaxDepth: nesting of the elements of one answer of either SOAP service
    SoapMaxElements,       // Limits/SoapMaxElements: elements of one answer of either SOAP service
    PelnoPort,             // PELNO/Port: the port of the AGO-1 statistics server
    PelnoAccessCode,       // PELNO/AccessCode: the access code the newer AGO-1 server is agreed on (none built in)
    Ago1Timeout,           // Limits/Ago1Timeout: seconds a connection to or one call of the AGO-1 server may take
    Ago1MaxResponseSize,   // Limits/Ago1MaxResponseSize: bytes of one answer of the AGO-1 server
    Ago1MaxDistances,      // Limits/Ago1MaxDistances: track distances of one transfer to the AGO-1 server
    SarvServerExecutable,  // SarvServer/Executable: the sibling Сарвино server's executable on this computer
    SiblingStopTimeout,    // Limits/SiblingStopTimeout: milliseconds the sibling server has to end
    AdminPassword,         // Users/AdminPassword: the local mode's administrator's password at the first start
    ClientLogin,           // Database/ClientLogin: the database login RequestUserInfo hands to clients
    ClientPassword,        // Database/ClientPassword: its password
    ClientSqlRole,         // Database/ClientSqlRole: the PostgreSQL role clients' SQL texts run as
    AdminSqlRole,          // Database/AdminSqlRole: the PostgreSQL role the administrator's SQL texts run as
    // Client connections before and after their login, and the process's descriptors.
    LoginTimeout,           // Limits/LoginTimeout: seconds a connection has to log in
    MaxPendingConnections,  // Limits/MaxPendingConnections: connections not logged in at once
    MaxPendingPerAddress,   // Limits/MaxPendingPerAddress: of them from one address
    PingInterval,           // Limits/PingInterval: seconds between keep-alive pings
    IdleTimeout,            // Limits/IdleTimeout: seconds a client's host may answer nothing before it counts as gone
    MinFreeDescriptors,     // Limits/MinFreeDescriptors: file descriptors kept free; fewer refuse new connections
    IdleRelease,            // Limits/IdleRelease: seconds without a call before a session frees its caches
    IdleFilesRelease,       // Limits/IdleFilesRelease: seconds without a call before it gives back its database files
    StatementCache,         // Limits/StatementCache: prepared statements a database connection keeps
    PageCache,              // Limits/PageCache: KiB of pages of each database file an embedded connection keeps
    SqlTextCache,           // Limits/SqlTextCache: SQL texts the process keeps adapted to the engine
    MaxPictureSize,         // Limits/MaxPictureSize: bytes of one stored picture a card or blank shows
    MaxPictureUnpacked,     // Limits/MaxPictureUnpacked: its bytes after the "BZIP" wrapper
    MaxPicturePixels,       // Limits/MaxPicturePixels: pixels of one picture read or rendered
    PictureTimeout,         // Limits/PictureTimeout: milliseconds the reading of one stored picture may take
    OutsideClasses,         // Objects/OutsideClasses: the outside classes CreateObject may make (ProgIDs, ";")
    PackThreads,            // Limits/PackThreads: threads one large compression may use (1: the caller's only)
    MaxUserExports,         // Limits/MaxUserExports: export programs one user has running at once
    MaxExports,             // Limits/MaxExports: export programs running at once on the server
    HandshakeTimeout,       // Limits/HandshakeTimeout: seconds a connection has to finish its handshake
    MaxQueuedPerAddress,    // Limits/MaxQueuedPerAddress: connections of one address queued for a place
};

// The server window's four value lists.
enum class SettingList { None, Database, Servers, Updates, Logs };

// Who reads a key: the window and the server objects differ in some defaults.
enum class SettingReader { Window, ServerObject };

// Defaults computed when read.
enum class DynamicDefault {
    None,
    ValueOfUpdates,  // the value (just) read for Connection/Updates
    OwnIPv4Address,  // the server computer's own IPv4 address
};

struct SettingDef {
    Setting id;
    QString section;
    QString key;
    QString windowDefault;
    QString serverDefault;
    DynamicDefault windowDynamic = DynamicDefault::None;
    DynamicDefault serverDynamic = DynamicDefault::None;
    SettingList list = SettingList::None;
    QString caption;                                 // the window row's caption; empty when no row
    bool trimmedInWindow = false;                    // the window trims the value when it loads it
    bool localModeOnly = false;                      // shown, edited and saved only in local mode ("*" otherwise)
    QString (*normalise)(const QString&) = nullptr;  // on load; nullptr: kept as read
    QStringList pickList;                            // the row's pick list; empty: free text
};

// All keys in the order of the window's rows (then the keys without rows).
const std::vector<SettingDef>& kem3SettingDefs();
const SettingDef& settingDef(Setting id);

// The texts stored in the file.
namespace SettingText {
inline const QString Yes = textOf(CoreText::Yes);
inline const QString No = textOf(CoreText::No);
inline const QString ProviderIBM = QStringLiteral("IBM");
inline const QString ProviderMicrosoft = QStringLiteral("Microsoft");
inline const QString AuthOperatingSystem = textOf(CoreText::AuthOperatingSystem);
inline const QString AuthDatabase = textOf(CoreText::AuthDatabase);
inline const QString ClientUpdatesEachConnection = textOf(CoreText::ClientUpdatesEachConnection);
inline const QString ClientUpdatesDaily = textOf(CoreText::ClientUpdatesDaily);
inline const QString ClientUpdatesNever = textOf(CoreText::ClientUpdatesNever);
inline const QString EngineSQLite = QStringLiteral("SQLite");
inline const QString EnginePostgreSQL = QStringLiteral("PostgreSQL");
inline const QString Hidden = QStringLiteral("*");  // login rows outside local mode
}  // namespace SettingText

// Normalisation on load.
// "0" -> "Microsoft"; any text other than "Microsoft" -> "IBM".
QString normaliseProvider(const QString& v);
// "1" -> "Операционная система"; any text other than that -> "База данных".
QString normaliseAuthWindows(const QString& v);
// Not an integer, or not greater than 10 -> "30".
QString normaliseUpdatePeriod(const QString& v);
// "1" -> "Раз в сутки", "2" -> "Не проверять"; any text that is none of the three
// modes -> "При каждом подключении".
QString normaliseClientUpdateMode(const QString& v);
// "1" -> "Да"; any text other than "Да" or "Нет" -> "Нет".
QString normaliseYesNo(const QString& v);
// "PostgreSQL" (any case, also "postgres", "pg") -> "PostgreSQL"; anything else "SQLite".
QString normaliseEngine(const QString& v);
// A positive integer stays; anything else -> the built-in limit.
QString normaliseMaxDecompressedSize(const QString& v);
// The same for the other limits of [Limits], each with its own built-in value.
QString normaliseDecompressionBudget(const QString& v);
QString normaliseMaxDeltaSize(const QString& v);
QString normaliseMaxMessageSize(const QString& v);
QString normaliseMaxSessions(const QString& v);
QString normaliseStatementTimeout(const QString& v);
QString normaliseMaxFtpCommandLine(const QString& v);
QString normaliseMaxDocumentSize(const QString& v);
QString normaliseMaxObjectReferences(const QString& v);
QString normaliseMaxTreeNodes(const QString& v);
QString normaliseMaxPictureSize(const QString& v);
QString normaliseMaxPictureUnpacked(const QString& v);
QString normaliseMaxPicturePixels(const QString& v);
QString normalisePictureTimeout(const QString& v);
QString normaliseSoapMaxDepth(const QString& v);
QString normaliseSoapMaxElements(const QString& v);
QString normaliseKeptResultBytes(const QString& v);
QString normalisePackThreads(const QString& v);
QString normaliseMaxExportStructures(const QString& v);
QString normaliseMaxUserExports(const QString& v);
QString normaliseMaxExports(const QString& v);
QString normaliseHandshakeTimeout(const QString& v);
QString normaliseMaxQueuedPerAddress(const QString& v);
QString normaliseUpdateAttempts(const QString& v);
QString normaliseUpdateRetryDelay(const QString& v);
QString normaliseSiblingStopTimeout(const QString& v);
QString normaliseFtpTimeout(const QString& v);
QString normaliseMaxUpdateSize(const QString& v);
QString normaliseMaxQueryRows(const QString& v);
QString normaliseStatementCache(const QString& v);
QString normalisePageCache(const QString& v);
QString normaliseSqlTextCache(const QString& v);
QString normaliseQelTimeout(const QString& v);
QString normaliseQelMaxResponseSize(const QString& v);
QString normaliseAgo1Port(const QString& v);
QString normaliseAgo1Timeout(const QString& v);
QString normaliseAgo1MaxDistances(const QString& v);
QString normaliseLoginTimeout(const QString& v);
QString normaliseMaxPendingConnections(const QString& v);
QString normaliseMaxPendingPerAddress(const QString& v);
QString normalisePingInterval(const QString& v);
QString normaliseIdleTimeout(const QString& v);
QString normaliseMinFreeDescriptors(const QString& v);
QString normaliseIdleRelease(const QString& v);
QString normaliseIdleFilesRelease(const QString& v);
// The setting's normalisation (the value itself when it has none).
QString normaliseSetting(Setting id, const QString& v);

// The default a reader sees for a key missing from the file. ValueOfUpdates needs the
// file: pass it (without it the Updates default is used).
QString settingDefault(Setting id, SettingReader reader, const IniFile* ini = nullptr);
// The server computer's own IPv4 address (the first non-loopback one; "127.0.0.1"
// when there is none).
QString ownIPv4Address();

// The value as a reader gets it: the file's value or the reader's default; the window
// trims the rows it trims. Server objects also get it normalised, so that they act on
// what the window shows even before the window has saved its normalised rows.
QString readSetting(const IniFile& ini, Setting id, SettingReader reader);
void writeSetting(IniFile& ini, Setting id, const QString& value);

// Values that the window writes at every load.
QString serverVersionText();  // 3.451 with the system's decimal separator
// A file path from the settings as a path on this computer: a Windows path
// ("c:\...\file.txt") names its file in the home folder; anything else stays.
QString localFilePath(const QString& configured);

// Client-update mode (ClientUpdates/UpdatePeriod).
enum class ClientUpdateMode { EachConnection, Daily, Never };

enum class DatabaseEngine { SQLite, PostgreSQL };

// A server object's handle on kem3.ini. Every accessor reads the file anew, so a change
// saved by the window reaches the next read without a restart.
class Kem3Settings {
public:
    // The file SettingsFileName(). A file that a write creates is readable by its
    // owner only (it may hold the database password).
    Kem3Settings();
    explicit Kem3Settings(const QString& fileName);

    IniFile& ini() { return ini_; }
    const IniFile& ini() const { return ini_; }
    QString read(Setting id) const { return readSetting(ini_, id, SettingReader::ServerObject); }
    void write(Setting id, const QString& value) { writeSetting(ini_, id, value); }

    // Database login of local mode (defaults: the built-in alias, login and password).
    QString databaseAlias() const { return read(Setting::DatabaseName); }
    QString databaseLogin() const { return read(Setting::ConnectionLogin); }
    QString databasePassword() const { return read(Setting::ConnectionPassword); }
    // The password the local mode's administrator "admin" gets when the server prepares
    // a database: Users/AdminPassword, or Connection/Password where that is not set (as
    // before the two were told apart).
    QString adminPassword() const;
    // The database login clients may open their own connection with (RequestUserInfo):
    // Database/ClientLogin and ClientPassword, a role of least rights; empty when not
    // set. Never the server's own login.
    QString clientLogin() const { return read(Setting::ClientLogin); }
    QString clientPassword() const { return read(Setting::ClientPassword); }
    // The PostgreSQL role clients' SQL texts run as (Database/ClientSqlRole, trimmed;
    // "zuvo_client_sql" when not set), made by the installation (see README).
    QString clientSqlRole() const { return read(Setting::ClientSqlRole).trimmed(); }
    // The PostgreSQL role the administrator's SQL texts run as (Database/AdminSqlRole,
    // trimmed; "zuvo_admin_sql" when not set), made by the installation (see README).
    QString adminSqlRole() const { return read(Setting::AdminSqlRole).trimmed(); }
    // Provider "Microsoft": the SQL of SQL Server (the dialect translation applies).
    bool providerIsMicrosoft() const;
    bool authOperatingSystem() const;
    QString datasource() const { return read(Setting::Datasource); }

    QString pelnoAddress() const { return read(Setting::PelnoIP); }
    int pelnoPort() const;
    QString pelnoAccessCode() const { return read(Setting::PelnoAccessCode); }
    int ago1TimeoutSeconds() const;
    qint64 ago1MaxResponseSize() const;
    int ago1MaxDistances() const;
    QString grivonServerAddress() const { return read(Setting::GrivonServerIP); }
    QString messagesHost() const { return read(Setting::Messages); }
    QString portText() const { return read(Setting::Port); }
    QString serversText() const { return read(Setting::Servers); }

    QString updatesAddress() const { return read(Setting::Updates); }
    QString updatesKmrAddress() const { return read(Setting::UpdatesKmr); }
    QString updatesSarvAddress() const { return read(Setting::UpdatesSARV); }
    int updatePeriodMinutes() const;
    ClientUpdateMode clientUpdateMode() const;
    // ClientUpdates/LastTime as stored (a null text when missing).
    QString clientUpdatesLastTime() const;
    void setClientUpdatesLastTime(const QString& text);

    bool changeLogEnabled() const;
    void setChangeLogEnabled(bool on);
    bool debugLogEnabled() const;
    void setDebugLogEnabled(bool on);
    // DebugLog/FileName as configured, and as a path on this computer.
    QString debugLogFileName() const { return read(Setting::DebugLogFileName); }
    QString debugLogPath() const { return localFilePath(debugLogFileName()); }
    // DebugLog/MaxLines: kilobytes; 1000 when not an integer.
    int debugLogMaxKb() const;

    DatabaseEngine databaseEngine() const;
    QString pgConnection() const { return read(Setting::PgConnection); }
    qint64 maxDecompressedSize() const;
    qint64 decompressionBudget() const;
    qint64 maxDeltaSize() const;
    qint64 maxMessageSize() const;
    int maxSessions() const;
    int statementTimeoutSeconds() const;
    // Bytes of a command line (with its CR LF) of the exports FTP server.
    int maxFtpCommandLine() const;
    qint64 maxDocumentSize() const;
    int maxObjectReferences() const;
    int maxTreeNodes() const;
    qint64 maxPictureSize() const;
    qint64 maxPictureUnpacked() const;
    qint64 maxPicturePixels() const;
    int pictureTimeoutMs() const;
    qint64 keptResultBytes() const;
    int packThreads() const;
    // The export program ([Exports] Program, trimmed; empty when none is set).
    QString exportProgram() const { return read(Setting::ExportProgram).trimmed(); }
    // The ProgIDs of the outside classes CreateObject may make (trimmed, empty ones left
    // out); none unless the settings name them.
    QStringList outsideClasses() const;
    int maxExportStructures() const;
    int maxUserExports() const;
    int maxExports() const;
    // The name of the update folder's checksum index (lines "<sha256 hex>  <file name>").
    QString updatesIndex() const { return read(Setting::UpdatesIndex).trimmed(); }
    int updateAttempts() const;
    int updateRetryDelayMs() const;
    int ftpTimeoutMs() const;
    qint64 maxUpdateSize() const;
    int maxQueryRows() const;
    int statementCache() const;
    int pageCacheKiB() const;
    int sqlTextCache() const;
    // The documentation service: its root when no preference names one, the root of its
    // production installation, a PEM file of extra trusted certificates (each trimmed;
    // empty when not set), a call's time-out and an answer's size.
    QString qelServiceUrl() const { return read(Setting::QelServiceUrl).trimmed(); }
    QString qelProductionUrl() const { return read(Setting::QelProductionUrl).trimmed(); }
    QString qelCaCertificates() const { return read(Setting::QelCaCertificates).trimmed(); }
    int qelTimeoutSeconds() const;
    qint64 qelMaxResponseSize() const;
    int vexaTimeoutSeconds() const;
    qint64 vexaMaxResponseSize() const;
    // Both SOAP services' answers: the nesting of their elements and their elements in all.
    int soapMaxDepth() const;
    qint64 soapMaxElements() const;
    // The executable of the sibling Сарвино server that this computer runs, as its
    // registration names it ([SarvServer] Executable, trimmed; empty: none is registered).
    QString sarvServerExecutable() const { return read(Setting::SarvServerExecutable).trimmed(); }
    int siblingStopTimeoutMs() const;
    // Client connections (see the defaults above).
    int loginTimeoutSeconds() const;
    int maxPendingConnections() const;
    int maxPendingPerAddress() const;
    int handshakeTimeoutSeconds() const;
    int maxQueuedPerAddress() const;
    int pingIntervalSeconds() const;
    int idleTimeoutSeconds() const;
    int minFreeDescriptors() const;
    int idleReleaseSeconds() const;
    int idleFilesReleaseSeconds() const;

    // ServerOptions/Version and ServerOptions/PathTo, written by the window at every load.
    void writeServerOptions();

private:
    IniFile ini_;
};
