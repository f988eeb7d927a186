/*
 * Describes the keys of the settings file in one table and reads, corrects and writes values
 * through it. The table is built once by makeDefs and found by id through settingDef. A read takes
 * the text from the file, falls back to settingDefault when the key is missing, then splits by
 * reader: the window gets the text as typed, perhaps trimmed, while a server object gets it
 * through the key's normaliser. The getters of Kem3Settings turn such text into numbers, flags and
 * enums, most without a check of their own, so the normalisers' bounds are what keep those
 * conversions valid.
 */
#include "core/process/settings.h"

#include "core/data/data_packet.h"
#include "core/process/globals.h"
#include "core/texts.h"
#include "platform/compress.h"
#include "platform/format.h"
#include "platform/net/ftp_server.h"
#include "platform/net/soap_message.h"
#include "platform/paths.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// The built-in database login of a server object in local mode. They live here only,
// as the defaults of their settings: nothing else writes or shows them.
const QString kBuiltInAlias = QStringLiteral("NRVK9476");
const QString kBuiltInLogin = QStringLiteral("ohc1zzmd");
const QString kBuiltInPassword = QStringLiteral("qem3lorbantu");

// Deployment hosts (the defaults of a fresh installation; each site sets its own).
const QString kDefaultUpdates = QStringLiteral("ftp://zuvoupdate@ftp.zuvo.local/updates/");
// Host and port pairs parted by semicolons. The port repeats the default of Connection/Port
// further down, so the two should change together.
const QString kDefaultServers = QStringLiteral("192.168.1.10:211;192.168.1.11:211");

const QString kServerVersion = QStringLiteral("3.451");
// The checksum index that an update folder holds beside its files.
const QString kDefaultUpdatesIndex = QStringLiteral("SHA256SUMS");

// Builds the table in three steps that lean on each other: `add` appends a key with its two
// defaults, `row` gives that key a place in one of the window's lists, and `limit` adds a numeric
// key of the Limits section. A key that never passes through `row` has no row in the window.
std::vector<SettingDef> makeDefs()
{
    using L = SettingList;
    using D = DynamicDefault;
    namespace T = SettingText;
    const QString localhost = QStringLiteral("127.0.0.1");
    std::vector<SettingDef> defs;
    // Returns a reference into the growing vector, which the next push_back may move elsewhere.
    // Each caller therefore finishes with its definition before the following add; the small
    // blocks below keep `d` from outliving that moment.
    auto add = [&](Setting id, const char* section, const char* key, QString windowDefault,
                   QString serverDefault) -> SettingDef& {
        SettingDef d;
        d.id = id;
        d.section = QString::fromLatin1(section);
        d.key = QString::fromLatin1(key);
        d.windowDefault = std::move(windowDefault);
        d.serverDefault = std::move(serverDefault);
        defs.push_back(std::move(d));
        return defs.back();
    };
    // The caption text is fetched here, while the table is built, and stays fixed afterwards.
    // `trimmed` matters to the window reader only: a server object gets spaces removed only if the
    // key's normaliser does so.
    auto row = [](SettingDef& d, L list, CoreText caption, bool trimmed) -> SettingDef& {
        d.list = list;
        d.caption = textOf(caption);
        d.trimmedInWindow = trimmed;
        return d;
    };

    // Database rows: the engine first, then the database the server objects log in to
    // (the window shows the name they use when the file names none).
    {
        // Both readers start from SQLite. The pick list offers the normal forms only, while
        // normaliseEngine also understands shorter spellings typed into the file by hand.
        SettingDef& d = row(add(Setting::DatabaseEngine, "Database", "Engine", T::EngineSQLite, T::EngineSQLite),
                            L::Database, CoreText::CaptionEngine, true);
        d.normalise = normaliseEngine;
        d.pickList = {T::EngineSQLite, T::EnginePostgreSQL};
    }
    row(add(Setting::DatabaseName, "Database", "Name", kBuiltInAlias, kBuiltInAlias), L::Database,
        CoreText::CaptionDatabaseName, true)
        .localModeOnly = true;
    // The two defaults differ: without this key the window shows an empty row, while a server
    // object logs in with the built-in name. Writing the untouched row to the file could replace
    // that built-in default, which is why a row records whether it was stored. The password below
    // works the same way.
    row(add(Setting::ConnectionLogin, "Connection", "Login", QString(), kBuiltInLogin), L::Database,
        CoreText::CaptionDatabaseLogin, true)
        .localModeOnly = true;
    row(add(Setting::ConnectionPassword, "Connection", "Password", QString(), kBuiltInPassword), L::Database,
        CoreText::CaptionDatabasePassword, true)
        .localModeOnly = true;
    {
        SettingDef& d = row(add(Setting::Provider, "Database", "Provider", T::ProviderIBM, T::ProviderIBM), L::Database,
                            CoreText::CaptionProvider, true);
        d.normalise = normaliseProvider;
        d.pickList = {T::ProviderIBM, T::ProviderMicrosoft};
    }
    row(add(Setting::Datasource, "Connection", "Datasource", localhost, localhost), L::Database,
        CoreText::CaptionDatasource, true);
    {
        SettingDef& d = row(add(Setting::AuthWindows, "Connection", "AuthWindows", T::AuthDatabase, T::AuthDatabase),
                            L::Database, CoreText::CaptionAuthentication, true);
        d.normalise = normaliseAuthWindows;
        d.pickList = {T::AuthDatabase, T::AuthOperatingSystem};
    }

    // Server rows.
    row(add(Setting::PelnoIP, "PELNO", "IP", localhost, localhost), L::Servers, CoreText::CaptionAgo1Server, false);
    row(add(Setting::GrivonServerIP, "GrivonServer", "IP", localhost, QString()), L::Servers,
        CoreText::CaptionGrivonServer, false)
        .serverDynamic = D::OwnIPv4Address;

    // Update rows.
    row(add(Setting::Updates, "Connection", "Updates", kDefaultUpdates, kDefaultUpdates), L::Updates,
        CoreText::CaptionUpdates, false);
    {
        // Follows Connection/Updates when the key is missing, for both readers, so the two empty
        // texts here are never used. A file that sets only Updates thereby moves this folder and
        // the UpdatesSARV one with it.
        SettingDef& d = row(add(Setting::UpdatesKmr, "Connection", "UpdatesKmr", QString(), QString()), L::Updates,
                            CoreText::CaptionUpdatesKmr, false);
        d.windowDynamic = d.serverDynamic = D::ValueOfUpdates;
    }
    {
        SettingDef& d = row(add(Setting::UpdatesSARV, "Connection", "UpdatesSARV", QString(), QString()), L::Updates,
                            CoreText::CaptionUpdatesSarv, false);
        d.windowDynamic = d.serverDynamic = D::ValueOfUpdates;
    }
    row(add(Setting::UpdatePeriod, "Connection", "UpdatePeriod", QStringLiteral("30"), QStringLiteral("30")),
        L::Updates, CoreText::CaptionUpdatePeriod, false)
        .normalise = normaliseUpdatePeriod;
    {
        // The key is called UpdatePeriod, like the server's own period above; only the section,
        // ClientUpdates against Connection, tells them apart. This one holds a mode, not a number
        // of minutes.
        SettingDef& d = row(add(Setting::ClientUpdateMode, "ClientUpdates", "UpdatePeriod",
                                T::ClientUpdatesEachConnection, T::ClientUpdatesEachConnection),
                            L::Updates, CoreText::CaptionClientUpdateMode, false);
        d.normalise = normaliseClientUpdateMode;
        d.pickList = {T::ClientUpdatesEachConnection, T::ClientUpdatesDaily, T::ClientUpdatesNever};
    }

    // Log rows.
    {
        SettingDef& d = row(add(Setting::ChangeLog, "Database", "ChangeLog", T::No, T::No), L::Logs,
                            CoreText::CaptionChangeLog, true);
        d.normalise = normaliseYesNo;
        d.pickList = {T::Yes, T::No};
    }
    {
        SettingDef& d = row(add(Setting::DebugLogOperate, "DebugLog", "Operate", T::No, T::No), L::Logs,
                            CoreText::CaptionDebugLog, true);
        d.normalise = normaliseYesNo;
        d.pickList = {T::Yes, T::No};
    }
    const QString logFile = textOf(CoreText::DefaultDebugLogFile);
    row(add(Setting::DebugLogFileName, "DebugLog", "FileName", logFile, logFile), L::Logs,
        CoreText::CaptionDebugLogFile, true);
    // Despite the key's name the number is a size in kilobytes. It has no normaliser, so whoever
    // reads it must cope with text that is no number; debugLogMaxKb falls back to 1000.
    row(add(Setting::DebugLogMaxLines, "DebugLog", "MaxLines", QStringLiteral("1000"), QStringLiteral("1000")), L::Logs,
        CoreText::CaptionDebugLogSize, true);

    // Keys without a row.
    add(Setting::ClientUpdatesLastTime, "ClientUpdates", "LastTime", QString(), QString());
    // No default and no row: loading the window's lists writes "0" here each time.
    add(Setting::UpdatePeriodUnits, "Connection", "UpdatePeriodUnits", QString(), QString());
    add(Setting::Messages, "Connection", "Messages", localhost, localhost);
    add(Setting::Port, "Connection", "Port", QStringLiteral("211"), QStringLiteral("211"));
    add(Setting::Servers, "Connection", "Servers", kDefaultServers, kDefaultServers);
    add(Setting::ServerVersion, "ServerOptions", "Version", QString(), QString());
    add(Setting::ServerPathTo, "ServerOptions", "PathTo", QString(), QString());
    add(Setting::PgConnection, "Database", "PgConnection", QString(), QString());
    {
        // The default is the same constant that the normaliser falls back to, so a missing key and
        // an unusable value give the same limit. A new limit should keep that pairing.
        const QString limit = QString::number(kDefaultMaxDecompressedSize);
        add(Setting::MaxDecompressedSize, "Limits", "MaxDecompressedSize", limit, limit).normalise =
            normaliseMaxDecompressedSize;
    }
    // Gives both readers the same default and ties the key to its normaliser. The normaliser is a
    // required argument because the matching getters convert the text without checking the result.
    auto limit = [&](Setting id, const char* key, qint64 value, QString (*normalise)(const QString&)) {
        const QString text = QString::number(value);
        add(id, "Limits", key, text, text).normalise = normalise;
    };
    limit(Setting::DecompressionBudget, "DecompressionBudget", kDefaultDecompressionBudget,
          normaliseDecompressionBudget);
    limit(Setting::MaxDeltaSize, "MaxDeltaSize", kDefaultMaxDeltaSize, normaliseMaxDeltaSize);
    limit(Setting::MaxMessageSize, "MaxMessageSize", kDefaultMaxMessageSize, normaliseMaxMessageSize);
    limit(Setting::MaxSessions, "MaxSessions", kDefaultMaxSessions, normaliseMaxSessions);
    limit(Setting::StatementTimeout, "StatementTimeout", kDefaultStatementTimeoutSeconds, normaliseStatementTimeout);
    limit(Setting::MaxFtpCommandLine, "MaxFtpCommandLine", FtpServer::kDefaultMaxCommandLine,
          normaliseMaxFtpCommandLine);
    limit(Setting::MaxDocumentSize, "MaxDocumentSize", kDefaultMaxDocumentSize, normaliseMaxDocumentSize);
    limit(Setting::MaxObjectReferences, "MaxObjectReferences", kDefaultMaxObjectReferences,
          normaliseMaxObjectReferences);
    limit(Setting::MaxTreeNodes, "MaxTreeNodes", kDefaultMaxTreeNodes, normaliseMaxTreeNodes);
    limit(Setting::MaxPictureSize, "MaxPictureSize", kDefaultMaxPictureSize, normaliseMaxPictureSize);
    limit(Setting::MaxPictureUnpacked, "MaxPictureUnpacked", kDefaultMaxPictureUnpacked, normaliseMaxPictureUnpacked);
    limit(Setting::MaxPicturePixels, "MaxPicturePixels", kDefaultMaxPicturePixels, normaliseMaxPicturePixels);
    limit(Setting::PictureTimeout, "PictureTimeout", kDefaultPictureTimeoutMs, normalisePictureTimeout);
    limit(Setting::KeptResultBytes, "KeptResultBytes", kDefaultKeptResultBytes, normaliseKeptResultBytes);
    limit(Setting::PackThreads, "PackThreads", kDefaultPackThreads, normalisePackThreads);
    add(Setting::ExportProgram, "Exports", "Program", QString(), QString());
    add(Setting::UpdatesIndex, "Connection", "UpdatesIndex", kDefaultUpdatesIndex, kDefaultUpdatesIndex);
    limit(Setting::MaxExportStructures, "MaxExportStructures", kDefaultMaxExportStructures,
          normaliseMaxExportStructures);
    limit(Setting::UpdateAttempts, "UpdateAttempts", kDefaultUpdateAttempts, normaliseUpdateAttempts);
    limit(Setting::UpdateRetryDelay, "UpdateRetryDelay", kDefaultUpdateRetryDelayMs, normaliseUpdateRetryDelay);
    limit(Setting::FtpTimeout, "FtpTimeout", kDefaultFtpTimeoutMs, normaliseFtpTimeout);
    limit(Setting::MaxUpdateSize, "MaxUpdateSize", kDefaultMaxUpdateSize, normaliseMaxUpdateSize);
    limit(Setting::MaxQueryRows, "MaxQueryRows", kDefaultMaxQueryRows, normaliseMaxQueryRows);
    add(Setting::QelServiceUrl, "QEL", "ServiceUrl", QString(), QString());
    add(Setting::QelProductionUrl, "QEL", "ProductionUrl", QString(), QString());
    add(Setting::QelCaCertificates, "QEL", "CaCertificates", QString(), QString());
    limit(Setting::QelTimeout, "QelTimeout", kDefaultQelTimeoutSeconds, normaliseQelTimeout);
    limit(Setting::QelMaxResponseSize, "QelMaxResponseSize", kDefaultQelMaxResponseSize, normaliseQelMaxResponseSize);
    // Shares the default and the normaliser of the QEL timeout, as the next line does for the
    // response size, so a change to either of those also changes this service. The keys are
    // separate, so a site can still set them apart.
    limit(Setting::VexaTimeout, "VexaTimeout", kDefaultQelTimeoutSeconds, normaliseQelTimeout);
    limit(Setting::VexaMaxResponseSize, "VexaMaxResponseSize", kDefaultQelMaxResponseSize, normaliseQelMaxResponseSize);
    limit(Setting::SoapMaxDepth, "SoapMaxDepth", kDefaultSoapMaxDepth, normaliseSoapMaxDepth);
    limit(Setting::SoapMaxElements, "SoapMaxElements", kDefaultSoapMaxElements, normaliseSoapMaxElements);
    {
        const QString port = QString::number(kDefaultAgo1Port);
        add(Setting::PelnoPort, "PELNO", "Port", port, port).normalise = normaliseAgo1Port;
    }
    add(Setting::PelnoAccessCode, "PELNO", "AccessCode", QString(), QString());
    limit(Setting::Ago1Timeout, "Ago1Timeout", kDefaultAgo1TimeoutSeconds, normaliseAgo1Timeout);
    limit(Setting::Ago1MaxResponseSize, "Ago1MaxResponseSize", kDefaultAgo1MaxResponseSize,
          normaliseQelMaxResponseSize);
    limit(Setting::Ago1MaxDistances, "Ago1MaxDistances", kDefaultAgo1MaxDistances, normaliseAgo1MaxDistances);
    add(Setting::SarvServerExecutable, "SarvServer", "Executable", QString(), QString());
    limit(Setting::SiblingStopTimeout, "SiblingStopTimeout", kDefaultSiblingStopTimeoutMs, normaliseSiblingStopTimeout);
    // Secrets told apart: the administrator's first password, and the database login
    // meant for clients (the server's own login, Connection/Login and Password, stays
    // the server's).
    add(Setting::AdminPassword, "Users", "AdminPassword", QString(), QString());
    add(Setting::ClientLogin, "Database", "ClientLogin", QString(), QString());
    add(Setting::ClientPassword, "Database", "ClientPassword", QString(), QString());
    add(Setting::ClientSqlRole, "Database", "ClientSqlRole", QStringLiteral("zuvo_client_sql"),
        QStringLiteral("zuvo_client_sql"));
    add(Setting::AdminSqlRole, "Database", "AdminSqlRole", QStringLiteral("zuvo_admin_sql"),
        QStringLiteral("zuvo_admin_sql"));
    limit(Setting::MaxUserExports, "MaxUserExports", kDefaultMaxUserExports, normaliseMaxUserExports);
    limit(Setting::MaxExports, "MaxExports", kDefaultMaxExports, normaliseMaxExports);
    // Client connections.
    limit(Setting::LoginTimeout, "LoginTimeout", kDefaultLoginTimeoutSeconds, normaliseLoginTimeout);
    limit(Setting::MaxPendingConnections, "MaxPendingConnections", kDefaultMaxPendingConnections,
          normaliseMaxPendingConnections);
    limit(Setting::MaxPendingPerAddress, "MaxPendingPerAddress", kDefaultMaxPendingPerAddress,
          normaliseMaxPendingPerAddress);
    limit(Setting::HandshakeTimeout, "HandshakeTimeout", kDefaultHandshakeTimeoutSeconds, normaliseHandshakeTimeout);
    limit(Setting::MaxQueuedPerAddress, "MaxQueuedPerAddress", kDefaultMaxQueuedPerAddress,
          normaliseMaxQueuedPerAddress);
    limit(Setting::PingInterval, "PingInterval", kDefaultPingIntervalSeconds, normalisePingInterval);
    limit(Setting::IdleTimeout, "IdleTimeout", kDefaultIdleTimeoutSeconds, normaliseIdleTimeout);
    limit(Setting::MinFreeDescriptors, "MinFreeDescriptors", kDefaultMinFreeDescriptors, normaliseMinFreeDescriptors);
    limit(Setting::IdleRelease, "IdleRelease", kDefaultIdleReleaseSeconds, normaliseIdleRelease);
    limit(Setting::IdleFilesRelease, "IdleFilesRelease", kDefaultIdleFilesReleaseSeconds, normaliseIdleFilesRelease);
    limit(Setting::StatementCache, "StatementCache", kDefaultStatementCache, normaliseStatementCache);
    limit(Setting::PageCache, "PageCache", kDefaultPageCache, normalisePageCache);
    limit(Setting::SqlTextCache, "SqlTextCache", kDefaultSqlTextCache, normaliseSqlTextCache);
    // Class names parted by semicolons; outsideClasses() splits them. Empty by default, which
    // gives an empty list.
    add(Setting::OutsideClasses, "Objects", "OutsideClasses", QString(), QString());
    return defs;
}

}  // namespace

// The table is built on the first call, and the language makes that safe when several threads
// arrive together. It never changes afterwards, so references to its entries stay valid while the
// program runs.
const std::vector<SettingDef>& kem3SettingDefs()
{
    static const std::vector<SettingDef> defs = makeDefs();
    return defs;
}

// Searches the table from the start on each call. A new Setting value needs an entry in makeDefs
// before it is used anywhere, since the assertion, active in debug builds, is what catches a
// missing one.
const SettingDef& settingDef(Setting id)
{
    const auto& defs = kem3SettingDefs();
    const auto it = std::find_if(defs.begin(), defs.end(), [id](const SettingDef& d) { return d.id == id; });
    Q_ASSERT(it != defs.end());
    return *it;
}

// Accepts the short form "0" for Microsoft and otherwise only the exact normal text; all else,
// including "1" and an empty value, becomes IBM. Nothing is trimmed here.
QString normaliseProvider(const QString& v)
{
    if (v == QLatin1String("0"))
        return SettingText::ProviderMicrosoft;
    return v == SettingText::ProviderMicrosoft ? v : SettingText::ProviderIBM;
}

// Here "1" chooses the operating system's login, and any other text that is not its normal form
// means the database login, so a mistyped value falls back to the default.
QString normaliseAuthWindows(const QString& v)
{
    if (v == QLatin1String("1"))
        return SettingText::AuthOperatingSystem;
    return v == SettingText::AuthOperatingSystem ? v : SettingText::AuthDatabase;
}

// Needs more than 10 minutes: "11" is kept, while "10", "0" and "abc" all become "30". An accepted
// value is returned as typed, spaces included, so " 45 " stays " 45 " and the reader has to trim
// it.
QString normaliseUpdatePeriod(const QString& v)
{
    bool ok = false;
    const int minutes = v.trimmed().toInt(&ok);
    return ok && minutes > 10 ? v : QStringLiteral("30");
}

// Maps the short forms "1" to daily and "2" to never. A "0" has no case of its own: it drops to
// the last line, which gives the same mode, each connection, as any unknown text.
QString normaliseClientUpdateMode(const QString& v)
{
    if (v == QLatin1String("1"))
        return SettingText::ClientUpdatesDaily;
    if (v == QLatin1String("2"))
        return SettingText::ClientUpdatesNever;
    if (v == SettingText::ClientUpdatesEachConnection || v == SettingText::ClientUpdatesDaily ||
        v == SettingText::ClientUpdatesNever)
        return v;
    return SettingText::ClientUpdatesEachConnection;
}

// "1" becomes Yes; "0" reaches No only because everything unknown does. Both log switches use
// this, so a damaged value turns a log off rather than on.
QString normaliseYesNo(const QString& v)
{
    if (v == QLatin1String("1"))
        return SettingText::Yes;
    return v == SettingText::Yes || v == SettingText::No ? v : SettingText::No;
}

// Spaces and letter case are ignored, so " PG " gives PostgreSQL. Any other text, a misspelling or
// an empty value included, selects SQLite without an error.
QString normaliseEngine(const QString& v)
{
    const QString t = v.trimmed();
    for (const char* name : {"postgresql", "postgres", "pg"})
        if (t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return SettingText::EnginePostgreSQL;
    return SettingText::EngineSQLite;
}

namespace {
// A positive integer up to `most`, else the built-in value.
QString positiveOr(const QString& v, qint64 builtIn, qint64 most = std::numeric_limits<qint64>::max())
{
    bool ok = false;
    // A number too large for 64 bits fails to convert, so it ends in the built-in value like any
    // other unusable text.
    const qint64 n = v.trimmed().toLongLong(&ok);
    // A value above `most` is replaced by the built-in one, not lowered to the bound: with a bound
    // of 100000, "100001" gives the default. An accepted number is written anew, so " 007 " comes
    // back as "7" and the getters always meet plain digits.
    return ok && n > 0 && n <= most ? QString::number(n) : QString::number(builtIn);
}
}  // namespace

// Has no upper bound except the 64-bit range, and so have the next three limits; their getters
// return 64-bit numbers to match. Zero and negative numbers give the default, so "0" doesn't
// switch a limit off.
QString normaliseMaxDecompressedSize(const QString& v)
{
    return positiveOr(v, kDefaultMaxDecompressedSize);
}

QString normaliseDecompressionBudget(const QString& v)
{
    return positiveOr(v, kDefaultDecompressionBudget);
}

QString normaliseMaxDeltaSize(const QString& v)
{
    return positiveOr(v, kDefaultMaxDeltaSize);
}

QString normaliseMaxMessageSize(const QString& v)
{
    return positiveOr(v, kDefaultMaxMessageSize);
}

// The bound also keeps the value inside a 32-bit int, which is what maxSessions() converts it to.
// Raising a bound like this one past 2147483647 would make the getter return 0.
QString normaliseMaxSessions(const QString& v)
{
    return positiveOr(v, kDefaultMaxSessions, 100000);
}

QString normaliseStatementTimeout(const QString& v)
{
    // Seconds; a day at most (the engines take milliseconds in 32 bits).
    return positiveOr(v, kDefaultStatementTimeoutSeconds, 86400);
}

// At the bound, 16 buffered lines of 65536 bytes come to 1 MiB for one connection.
QString normaliseMaxFtpCommandLine(const QString& v)
{
    // The server buffers up to 16 lines of a connection: 64 KB a line at most.
    return positiveOr(v, FtpServer::kDefaultMaxCommandLine, 65536);
}

QString normalisePackThreads(const QString& v)
{
    return positiveOr(v, kDefaultPackThreads, 256);
}

QString normaliseKeptResultBytes(const QString& v)
{
    // A gigabyte at most: the blocks are kept per connection.
    return positiveOr(v, kDefaultKeptResultBytes, 1024LL * 1024 * 1024);
}

// With 131072 bytes for the argument, 10000 ids leave about 13 characters for each, separators
// included. Longer ids would call for a lower bound.
QString normaliseMaxExportStructures(const QString& v)
{
    // The ids go on one command-line argument, which Linux bounds at 128 KB.
    return positiveOr(v, kDefaultMaxExportStructures, 10000);
}

QString normaliseUpdateAttempts(const QString& v)
{
    return positiveOr(v, kDefaultUpdateAttempts, 100);
}

// Milliseconds, up to one minute. With up to 100 attempts allowed, the two bounds together permit
// well over an hour of waiting.
QString normaliseUpdateRetryDelay(const QString& v)
{
    return positiveOr(v, kDefaultUpdateRetryDelayMs, 60000);
}

QString normaliseSiblingStopTimeout(const QString& v)
{
    return positiveOr(v, kDefaultSiblingStopTimeoutMs, 600000);
}

// Client connections: times up to a day (the timers take milliseconds in 32 bits).
QString normaliseLoginTimeout(const QString& v)
{
    // A day is 86400 seconds, or 86400000 ms, which fits a signed 32-bit number with room to
    // spare; a bound above 2147483 seconds would not.
    return positiveOr(v, kDefaultLoginTimeoutSeconds, 86400);
}

QString normaliseMaxPendingConnections(const QString& v)
{
    return positiveOr(v, kDefaultMaxPendingConnections, 100000);
}

QString normaliseMaxPendingPerAddress(const QString& v)
{
    return positiveOr(v, kDefaultMaxPendingPerAddress, 100000);
}

// One hour at most, a tighter bound than the day allowed for the login timeout.
QString normaliseHandshakeTimeout(const QString& v)
{
    return positiveOr(v, kDefaultHandshakeTimeoutSeconds, 3600);
}

QString normaliseMaxQueuedPerAddress(const QString& v)
{
    return positiveOr(v, kDefaultMaxQueuedPerAddress, 100000);
}

QString normaliseMaxUserExports(const QString& v)
{
    return positiveOr(v, kDefaultMaxUserExports, 1000);
}

QString normaliseMaxExports(const QString& v)
{
    return positiveOr(v, kDefaultMaxExports, 10000);
}

QString normalisePingInterval(const QString& v)
{
    return positiveOr(v, kDefaultPingIntervalSeconds, 86400);
}

QString normaliseIdleTimeout(const QString& v)
{
    return positiveOr(v, kDefaultIdleTimeoutSeconds, 86400);
}

QString normaliseIdleRelease(const QString& v)
{
    return positiveOr(v, kDefaultIdleReleaseSeconds, 86400);
}

QString normaliseIdleFilesRelease(const QString& v)
{
    return positiveOr(v, kDefaultIdleFilesReleaseSeconds, 86400);
}

QString normaliseMinFreeDescriptors(const QString& v)
{
    return positiveOr(v, kDefaultMinFreeDescriptors, 1000000);
}

// Milliseconds, up to ten minutes, whereas most of the connection timeouts here are in seconds.
QString normaliseFtpTimeout(const QString& v)
{
    return positiveOr(v, kDefaultFtpTimeoutMs, 600000);
}

// The largest accepted value is 2147483647 bytes; one more gives the built-in size.
QString normaliseMaxUpdateSize(const QString& v)
{
    // Its size travels to the clients as a 32-bit integer.
    return positiveOr(v, kDefaultMaxUpdateSize, std::numeric_limits<int32_t>::max());
}

// Applies the rule of a key to text that did not come through readSetting. A key without a
// normaliser, such as a folder or a login, comes back unchanged.
QString normaliseSetting(Setting id, const QString& v)
{
    const SettingDef& d = settingDef(id);
    return d.normalise ? d.normalise(v) : v;
}

QString ownIPv4Address()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

// Dynamic defaults are worked out at the moment of reading and win over the fixed text of the same
// definition. The two readers may have different ones.
QString settingDefault(Setting id, SettingReader reader, const IniFile* ini)
{
    const SettingDef& d = settingDef(id);
    const bool window = reader == SettingReader::Window;
    switch (window ? d.windowDynamic : d.serverDynamic) {
    case DynamicDefault::None: break;
    case DynamicDefault::ValueOfUpdates:
        // With a file at hand the default is the Updates value that the same reader would get;
        // without one it is the default of Updates. The mutual call with readSetting ends there,
        // because Updates itself has a fixed default. Giving it ValueOfUpdates would recurse
        // without end.
        return ini ? readSetting(*ini, Setting::Updates, reader) : settingDefault(Setting::Updates, reader);
    case DynamicDefault::OwnIPv4Address: return ownIPv4Address();
    }
    return window ? d.windowDefault : d.serverDefault;
}

QString Kem3Settings::adminPassword() const
{
    const QString own = read(Setting::AdminPassword);
    // Without a password of its own, whether the key is missing or empty, the administrator's
    // first password is the database password.
    return own.isEmpty() ? databasePassword() : own;
}

// A default goes through the same last step as a value from the file, so it is trimmed or
// normalised too and must survive its own normaliser.
QString readSetting(const IniFile& ini, Setting id, SettingReader reader)
{
    const SettingDef& d = settingDef(id);
    QString v = ini.readString(d.section, d.key, QString());
    // The null text passed as a default marks a missing key. Testing for null and not for empty
    // lets a value that comes back empty but not null stand, instead of being replaced by the
    // default.
    if (v.isNull())
        v = settingDefault(id, reader, &ini);
    // The window reader gets the text without normalising: "1" under DebugLog/Operate is still "1"
    // for the window, while a server object already sees Yes. The window's model brings its rows
    // to normal form in a separate step.
    if (reader == SettingReader::Window)
        return d.trimmedInWindow ? v.trimmed() : v;
    return d.normalise ? d.normalise(v) : v;
}

// Stores the text exactly as given. Correction happens on reading, so a caller that wants the
// normal form in the file passes the value through normaliseSetting first.
void writeSetting(IniFile& ini, Setting id, const QString& value)
{
    const SettingDef& d = settingDef(id);
    ini.writeString(d.section, d.key, value);
}

QString serverVersionText()
{
    return FloatToStr(kServerVersion.toDouble());
}

// Turns a path from the settings into one usable on this computer. An empty path stays empty, so
// the caller can still tell that no file is set.
QString localFilePath(const QString& configured)
{
    // Matches a drive letter with a colon and a slash of either kind, or a leading pair of
    // backslashes as in a network path. It is static so that the pattern is prepared once.
    static const QRegularExpression windowsPath(QStringLiteral(R"(^([A-Za-z]:[\\/]|\\\\))"));
    if (configured.isEmpty())
        return configured;
    if (windowsPath.match(configured).hasMatch()) {
        // Only the file name survives from a Windows path: "C:\logs\server.log" becomes server.log
        // in the program's folder. The later of the two slash kinds counts, so mixed paths work as
        // well. The match guarantees a slash, and a path that ends in one leaves just the folder.
        const qsizetype slash = std::max(configured.lastIndexOf(u'\\'), configured.lastIndexOf(u'/'));
        return GetExeDir() + configured.mid(slash + 1);
    }
    QString path = configured;
    // A relative path is taken from the program's folder, not from the current directory, which
    // may differ when the program runs as a service. The texts are simply joined, so GetExeDir()
    // has to end with a slash.
    if (!path.startsWith(u'/'))
        path = GetExeDir() + path;
    return path;
}

Kem3Settings::Kem3Settings() : Kem3Settings(SettingsFileName())
{
}

Kem3Settings::Kem3Settings(const QString& fileName) : ini_(fileName)
{
    // Set before anything is written, because the settings include logins and passwords and the
    // file may be created by the first write.
    ini_.setNewFilePermissionsOwnerOnly(true);
}

// Compares with the normal form only, so it counts on normaliseProvider to have turned a "0" in
// the file into that text. The other flags and modes below depend on their normalisers in the same
// way.
bool Kem3Settings::providerIsMicrosoft() const
{
    return read(Setting::Provider) == SettingText::ProviderMicrosoft;
}

bool Kem3Settings::authOperatingSystem() const
{
    return read(Setting::AuthWindows) == SettingText::AuthOperatingSystem;
}

int Kem3Settings::updatePeriodMinutes() const
{
    // normaliseUpdatePeriod leaves the spaces of an accepted value in place, so they are cut off
    // here before the conversion.
    return read(Setting::UpdatePeriod).trimmed().toInt();
}

ClientUpdateMode Kem3Settings::clientUpdateMode() const
{
    const QString mode = read(Setting::ClientUpdateMode);
    if (mode == SettingText::ClientUpdatesDaily)
        return ClientUpdateMode::Daily;
    if (mode == SettingText::ClientUpdatesNever)
        return ClientUpdateMode::Never;
    return ClientUpdateMode::EachConnection;
}

// Reads the file directly, with a null text as the default, so a null result means that no time
// has been recorded yet.
QString Kem3Settings::clientUpdatesLastTime() const
{
    const SettingDef& d = settingDef(Setting::ClientUpdatesLastTime);
    return ini_.readString(d.section, d.key, QString());
}

// The text is stored as it comes; its format is a matter for the callers that write and later
// parse it.
void Kem3Settings::setClientUpdatesLastTime(const QString& text)
{
    write(Setting::ClientUpdatesLastTime, text);
}

bool Kem3Settings::changeLogEnabled() const
{
    return read(Setting::ChangeLog) == SettingText::Yes;
}

// Writes the same text that changeLogEnabled() compares with. The window's model keeps its own
// copy of the rows and writes stored ones back on its next save, so after a change here it has to
// load again or the old value may return.
void Kem3Settings::setChangeLogEnabled(bool on)
{
    write(Setting::ChangeLog, on ? SettingText::Yes : SettingText::No);
}

bool Kem3Settings::debugLogEnabled() const
{
    return read(Setting::DebugLogOperate) == SettingText::Yes;
}

void Kem3Settings::setDebugLogEnabled(bool on)
{
    write(Setting::DebugLogOperate, on ? SettingText::Yes : SettingText::No);
}

QString normaliseMaxDocumentSize(const QString& v)
{
    // The stream of a transfer is held in memory, and its size travels as a 32-bit integer.
    return positiveOr(v, kDefaultMaxDocumentSize, std::numeric_limits<int32_t>::max());
}

QString normaliseMaxObjectReferences(const QString& v)
{
    return positiveOr(v, kDefaultMaxObjectReferences, 1000000);
}

QString normaliseMaxTreeNodes(const QString& v)
{
    return positiveOr(v, kDefaultMaxTreeNodes, 1000000);
}

QString normaliseMaxPictureSize(const QString& v)
{
    return positiveOr(v, kDefaultMaxPictureSize, std::numeric_limits<int32_t>::max());
}

QString normaliseMaxPictureUnpacked(const QString& v)
{
    return positiveOr(v, kDefaultMaxPictureUnpacked, std::numeric_limits<int32_t>::max());
}

// The bound equals a picture of 20000 by 20000 pixels and fits an int with room to spare.
QString normaliseMaxPicturePixels(const QString& v)
{
    return positiveOr(v, kDefaultMaxPicturePixels, 400000000);
}

QString normalisePictureTimeout(const QString& v)
{
    return positiveOr(v, kDefaultPictureTimeoutMs, 3600000);
}

QString normaliseSoapMaxDepth(const QString& v)
{
    return positiveOr(v, kDefaultSoapMaxDepth, 10000);
}

QString normaliseSoapMaxElements(const QString& v)
{
    return positiveOr(v, kDefaultSoapMaxElements, 100000000);
}

QString normaliseMaxQueryRows(const QString& v)
{
    return positiveOr(v, kDefaultMaxQueryRows, 10000000);
}

QString normaliseStatementCache(const QString& v)
{
    return positiveOr(v, kDefaultStatementCache, 10000);
}

// The unit is KiB: 4 * 1024 * 1024 = 4194304 KiB, which is 4 GiB. The bound is for one connection,
// so the total grows with the number of sessions.
QString normalisePageCache(const QString& v)
{
    // Four gigabytes at most: the pages are kept per connection.
    return positiveOr(v, kDefaultPageCache, 4 * 1024 * 1024);
}

QString normaliseSqlTextCache(const QString& v)
{
    return positiveOr(v, kDefaultSqlTextCache, 1000000);
}

QString normaliseQelTimeout(const QString& v)
{
    return positiveOr(v, kDefaultQelTimeoutSeconds, 3600);
}

QString normaliseQelMaxResponseSize(const QString& v)
{
    return positiveOr(v, kDefaultQelMaxResponseSize, qint64(1024) * 1024 * 1024);
}

// The highest TCP port is 65535. Port 0 is refused like any number that is not positive and gives
// the default port.
QString normaliseAgo1Port(const QString& v)
{
    return positiveOr(v, kDefaultAgo1Port, 65535);
}

QString normaliseAgo1Timeout(const QString& v)
{
    return positiveOr(v, kDefaultAgo1TimeoutSeconds, 3600);
}

QString normaliseAgo1MaxDistances(const QString& v)
{
    // Each distance is one bound parameter of the distances' query.
    return positiveOr(v, kDefaultAgo1MaxDistances, 30000);
}

// The key has no normaliser, so the check is made here. Only text that is not an integer gives
// 1000; zero and negative numbers are passed on, and the caller has to expect them.
int Kem3Settings::debugLogMaxKb() const
{
    bool ok = false;
    const int kb = read(Setting::DebugLogMaxLines).trimmed().toInt(&ok);
    return ok ? kb : 1000;
}

DatabaseEngine Kem3Settings::databaseEngine() const
{
    return read(Setting::DatabaseEngine) == SettingText::EnginePostgreSQL ? DatabaseEngine::PostgreSQL
                                                                          : DatabaseEngine::SQLite;
}

// Converts without a check, as the other numeric getters do: the key's normaliser yields plain
// digits within range. If a key lost its normaliser, a bad text would silently become 0 here.
qint64 Kem3Settings::maxDecompressedSize() const
{
    return read(Setting::MaxDecompressedSize).toLongLong();
}

qint64 Kem3Settings::decompressionBudget() const
{
    return read(Setting::DecompressionBudget).toLongLong();
}

qint64 Kem3Settings::maxDeltaSize() const
{
    return read(Setting::MaxDeltaSize).toLongLong();
}

qint64 Kem3Settings::maxMessageSize() const
{
    return read(Setting::MaxMessageSize).toLongLong();
}

int Kem3Settings::maxSessions() const
{
    return read(Setting::MaxSessions).toInt();
}

int Kem3Settings::statementTimeoutSeconds() const
{
    return read(Setting::StatementTimeout).toInt();
}

int Kem3Settings::maxFtpCommandLine() const
{
    return read(Setting::MaxFtpCommandLine).toInt();
}

qint64 Kem3Settings::maxDocumentSize() const
{
    return read(Setting::MaxDocumentSize).toLongLong();
}

int Kem3Settings::packThreads() const
{
    return read(Setting::PackThreads).toInt();
}

qint64 Kem3Settings::keptResultBytes() const
{
    return read(Setting::KeptResultBytes).toLongLong();
}

int Kem3Settings::maxObjectReferences() const
{
    return read(Setting::MaxObjectReferences).toInt();
}

int Kem3Settings::maxTreeNodes() const
{
    return read(Setting::MaxTreeNodes).toInt();
}

qint64 Kem3Settings::maxPictureSize() const
{
    return read(Setting::MaxPictureSize).toLongLong();
}

qint64 Kem3Settings::maxPictureUnpacked() const
{
    return read(Setting::MaxPictureUnpacked).toLongLong();
}

qint64 Kem3Settings::maxPicturePixels() const
{
    return read(Setting::MaxPicturePixels).toLongLong();
}

int Kem3Settings::pictureTimeoutMs() const
{
    return read(Setting::PictureTimeout).toInt();
}

int Kem3Settings::soapMaxDepth() const
{
    return read(Setting::SoapMaxDepth).toInt();
}

qint64 Kem3Settings::soapMaxElements() const
{
    return read(Setting::SoapMaxElements).toLongLong();
}

int Kem3Settings::maxQueryRows() const
{
    return read(Setting::MaxQueryRows).toInt();
}

int Kem3Settings::statementCache() const
{
    return read(Setting::StatementCache).toInt();
}

// KiB, as the name says, not a number of pages; the largest accepted value, 4194304, fits an int.
int Kem3Settings::pageCacheKiB() const
{
    return read(Setting::PageCache).toInt();
}

int Kem3Settings::sqlTextCache() const
{
    return read(Setting::SqlTextCache).toInt();
}

int Kem3Settings::qelTimeoutSeconds() const
{
    return read(Setting::QelTimeout).toInt();
}

qint64 Kem3Settings::qelMaxResponseSize() const
{
    return read(Setting::QelMaxResponseSize).toLongLong();
}

int Kem3Settings::pelnoPort() const
{
    return read(Setting::PelnoPort).toInt();
}

int Kem3Settings::ago1TimeoutSeconds() const
{
    return read(Setting::Ago1Timeout).toInt();
}

qint64 Kem3Settings::ago1MaxResponseSize() const
{
    return read(Setting::Ago1MaxResponseSize).toLongLong();
}

int Kem3Settings::ago1MaxDistances() const
{
    return read(Setting::Ago1MaxDistances).toInt();
}

int Kem3Settings::vexaTimeoutSeconds() const
{
    return read(Setting::VexaTimeout).toInt();
}

qint64 Kem3Settings::vexaMaxResponseSize() const
{
    return read(Setting::VexaMaxResponseSize).toLongLong();
}

int Kem3Settings::loginTimeoutSeconds() const
{
    return read(Setting::LoginTimeout).toInt();
}

int Kem3Settings::maxPendingConnections() const
{
    return read(Setting::MaxPendingConnections).toInt();
}

int Kem3Settings::maxPendingPerAddress() const
{
    return read(Setting::MaxPendingPerAddress).toInt();
}

int Kem3Settings::handshakeTimeoutSeconds() const
{
    return read(Setting::HandshakeTimeout).toInt();
}

int Kem3Settings::maxQueuedPerAddress() const
{
    return read(Setting::MaxQueuedPerAddress).toInt();
}

int Kem3Settings::maxUserExports() const
{
    return read(Setting::MaxUserExports).toInt();
}

int Kem3Settings::maxExports() const
{
    return read(Setting::MaxExports).toInt();
}

int Kem3Settings::pingIntervalSeconds() const
{
    return read(Setting::PingInterval).toInt();
}

int Kem3Settings::idleTimeoutSeconds() const
{
    return read(Setting::IdleTimeout).toInt();
}

int Kem3Settings::idleReleaseSeconds() const
{
    return read(Setting::IdleRelease).toInt();
}

int Kem3Settings::idleFilesReleaseSeconds() const
{
    return read(Setting::IdleFilesRelease).toInt();
}

int Kem3Settings::minFreeDescriptors() const
{
    return read(Setting::MinFreeDescriptors).toInt();
}

// Both values come from the running program and replace whatever the file held, so editing these
// two keys by hand has no lasting effect.
void Kem3Settings::writeServerOptions()
{
    write(Setting::ServerVersion, serverVersionText());
    write(Setting::ServerPathTo, GetExeDir());
}

int Kem3Settings::maxExportStructures() const
{
    return read(Setting::MaxExportStructures).toInt();
}

int Kem3Settings::updateAttempts() const
{
    return read(Setting::UpdateAttempts).toInt();
}

int Kem3Settings::updateRetryDelayMs() const
{
    return read(Setting::UpdateRetryDelay).toInt();
}

int Kem3Settings::siblingStopTimeoutMs() const
{
    return read(Setting::SiblingStopTimeout).toInt();
}

// Names are trimmed and empty pieces dropped, so "TFirst; TSecond;;" gives two names and a
// trailing semicolon does no harm. Letter case, order and duplicates are kept as written.
QStringList Kem3Settings::outsideClasses() const
{
    QStringList out;
    for (const QString& name : read(Setting::OutsideClasses).split(u';'))
        if (!name.trimmed().isEmpty())
            out << name.trimmed();
    return out;
}

int Kem3Settings::ftpTimeoutMs() const
{
    return read(Setting::FtpTimeout).toInt();
}

// Returned as 64 bits although the normaliser stops at 2147483647, so callers can compare it with
// 64-bit file sizes without a conversion.
qint64 Kem3Settings::maxUpdateSize() const
{
    return read(Setting::MaxUpdateSize).toLongLong();
}
