/*
 * Keeps the server's settings as rows over an ini file and runs the creation and closing of the
 * server window around them. The window model reads the registry flags first, then loads and
 * normalises the rows, writes the version file, and after that may start the FTP server for
 * exports; closing saves the rows and stops that server. The settings methods share one mutex and
 * call each other while holding it, so it has to be recursive. The change callback is called once
 * a method has released its own lock.
 */
#include "core/process/server_window_model.h"

#include "core/process/error_report.h"
#include "core/process/fileinfo.h"
#include "core/process/globals.h"
#include "core/process/locale.h"
#include "core/texts.h"
#include "platform/format.h"
#include "platform/inifile.h"
#include "platform/net/ftp_server.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWindow, "zuvo.window")

namespace {

// The rows whose values take their normal form after the first load.
const Setting kNormalisedRows[] = {Setting::Provider,         Setting::AuthWindows, Setting::UpdatePeriod,
                                   Setting::ClientUpdateMode, Setting::ChangeLog,   Setting::DebugLogOperate,
                                   Setting::DatabaseEngine};

}  // namespace

// ---------------------------------------------------------------------------
ServerSettingsModel::ServerSettingsModel(QString settingsFileName)
    : fileName_(std::move(settingsFileName)), updateService_(DefaultUpdateServiceEndpoint())
{
    // The rows follow the order of the definitions, and their values stay empty until load() reads
    // the file.
    for (const SettingDef& d : kem3SettingDefs()) {
        if (hasRow(d))
            rows_.push_back({d.id, d.list, d.caption, QString(), d.pickList});
    }
}

ServerSettingsModel::~ServerSettingsModel() = default;

// Takes no lock itself: the caller holds mutex_ for as long as it uses the returned pointer. Null
// means the setting has no row.
ServerSettingsModel::Row* ServerSettingsModel::findRow(Setting id)
{
    for (Row& r : rows_) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

const ServerSettingsModel::Row* ServerSettingsModel::findRow(Setting id) const
{
    return const_cast<ServerSettingsModel*>(this)->findRow(id);
}

// Rereads every row from the file, so values changed only in memory are replaced. The block ends
// before changed() so that the callback runs without the mutex.
void ServerSettingsModel::load(bool localMode)
{
    {
        std::lock_guard lock(mutex_);
        loading_ = true;
        // Clears the flag on every way out of the block, also when the file access throws. Being
        // declared after the lock, it is destroyed first, so the flag changes while the mutex is
        // still held.
        struct Unmark {
            bool& flag;
            ~Unmark() { flag = false; }
        } unmark{loading_};

        localMode_ = localMode;
        settings_ = std::make_unique<IniFile>(fileName_);
        // The file may hold the database password: a file created here is the
        // owner's alone.
        settings_->setNewFilePermissionsOwnerOnly(true);
        for (Row& r : rows_) {
            const SettingDef& d = settingDef(r.id);
            // Records whether the key itself is in the file; the value read below does not tell,
            // since a missing key may still yield a default.
            r.stored = settings_->valueExists(d.section, d.key);
            if (d.localModeOnly && !localMode)
                r.value = SettingText::Hidden;
            else
                r.value = readSetting(*settings_, r.id, SettingReader::Window);
        }
        // These keys are written on each load, whatever the file held. The rows were read above,
        // so they show the text from before these writes.
        writeSetting(*settings_, Setting::UpdatePeriodUnits, QStringLiteral("0"));
        // Text that is not a number gives 1000, while the row keeps the text as it was read.
        maxLogSize_ = TryStrToInt(value(Setting::DebugLogMaxLines)).value_or(1000);
        writeSetting(*settings_, Setting::ServerVersion, serverVersionText());
        writeSetting(*settings_, Setting::ServerPathTo, GetExeDir());
        publishLocked();
    }
    changed();
}

void ServerSettingsModel::normalise()
{
    {
        std::lock_guard lock(mutex_);
        // Only the value changes: the stored mark stays as it was and nothing is written here. The
        // normal form of a stored row reaches the file with the next save.
        for (Setting id : kNormalisedRows) {
            if (Row* r = findRow(id))
                r->value = normaliseSetting(id, r->value);
        }
        publishLocked();
    }
    changed();
}

void ServerSettingsModel::save()
{
    {
        std::lock_guard lock(mutex_);
        saveLocked();
    }
}

// The caller holds mutex_. Writes the rows to the file and then passes the update settings on to
// the update service.
void ServerSettingsModel::saveLocked()
{
    // A save can come before any load, for example when creation failed while reading the registry
    // flags and the window is then closed.
    if (!settings_) {
        settings_ = std::make_unique<IniFile>(fileName_);
        settings_->setNewFilePermissionsOwnerOnly(true);
    }
    IniFile& ini = *settings_;
    // A row left at its default stays out of the file: the window's default of a key
    // is not always the server object's (an empty database password in the window,
    // the built-in one for the server objects).
    auto save = [&](Setting id) {
        const Row* r = findRow(id);
        if (r != nullptr && r->stored)
            writeSetting(ini, id, r->value);
    };
    // Outside local mode these three are skipped, so a placeholder that load() put in such a row
    // cannot overwrite the real value in the file.
    if (localMode_) {
        for (Setting id : {Setting::DatabaseName, Setting::ConnectionLogin, Setting::ConnectionPassword})
            save(id);
    }
    for (Setting id : {Setting::DatabaseEngine, Setting::Provider, Setting::AuthWindows, Setting::Datasource,
                       Setting::PelnoIP, Setting::GrivonServerIP, Setting::Updates, Setting::UpdatesKmr,
                       Setting::UpdatesSARV, Setting::UpdatePeriod, Setting::ClientUpdateMode}) {
        save(id);
    }
    // Written without asking for a row or a stored mark, as load() does.
    writeSetting(ini, Setting::UpdatePeriodUnits, QStringLiteral("0"));
    for (Setting id :
         {Setting::ChangeLog, Setting::DebugLogOperate, Setting::DebugLogFileName, Setting::DebugLogMaxLines})
        save(id);
    // Happens with the mutex held, so other threads that use the model wait until the call
    // returns. An empty endpoint turns it off.
    if (updateService_)
        SendUpdateServiceSettings(updateServiceSettings(), *updateService_);
}

bool ServerSettingsModel::isLoading() const
{
    std::lock_guard lock(mutex_);
    return loading_;
}

bool ServerSettingsModel::localMode() const
{
    std::lock_guard lock(mutex_);
    return localMode_;
}

// Only the database list depends on the mode; setValue() refuses its rows outside local mode.
bool ServerSettingsModel::listEnabled(SettingList list) const
{
    return list != SettingList::Database || localMode();
}

// Returns a copy, so the caller can walk through it without the lock; later changes do not show in
// it.
std::vector<ServerSettingsModel::Row> ServerSettingsModel::rows() const
{
    std::lock_guard lock(mutex_);
    return rows_;
}

std::vector<ServerSettingsModel::Row> ServerSettingsModel::rows(SettingList list) const
{
    std::lock_guard lock(mutex_);
    std::vector<Row> out;
    for (const Row& r : rows_) {
        if (r.list == list)
            out.push_back(r);
    }
    return out;
}

QString ServerSettingsModel::value(Setting id) const
{
    std::lock_guard lock(mutex_);
    const Row* r = findRow(id);
    return r ? r->value : QString();
}

// False means that the setting has no row or its list is disabled. Setting the value a row already
// has counts as success.
bool ServerSettingsModel::setValue(Setting id, const QString& value)
{
    {
        std::lock_guard lock(mutex_);
        Row* r = findRow(id);
        if (r == nullptr || !listEnabled(r->list))
            return false;
        // An unchanged value ends here: no save, no callback, and a row that was not stored stays
        // so.
        if (r->value == value)
            return true;
        r->value = value;
        // From now on the row is written on save, even if its key was not in the file when it was
        // loaded.
        r->stored = true;
        if (id == Setting::DebugLogMaxLines)
            maxLogSize_ = TryStrToInt(value).value_or(1000);
        publishLocked();
        if (!loading_)
            saveLocked();
    }
    changed();
    return true;
}

int ServerSettingsModel::maxLogSize() const
{
    std::lock_guard lock(mutex_);
    return maxLogSize_;
}

// The outer lock makes the three values one consistent set, although value() takes the mutex again
// for each. The line limit is the parsed number, not the row's text.
DebugLogSettings ServerSettingsModel::debugLogSettings() const
{
    std::lock_guard lock(mutex_);
    return {value(Setting::DebugLogOperate), value(Setting::DebugLogFileName), maxLogSize_};
}

UpdateServiceSettings ServerSettingsModel::updateServiceSettings() const
{
    std::lock_guard lock(mutex_);
    return {value(Setting::Updates), value(Setting::UpdatePeriod), value(Setting::GrivonServerIP),
            value(Setting::PelnoIP)};
}

// The log may be attached before load(); publishLocked() then does nothing, and the load publishes
// the settings.
void ServerSettingsModel::attachDebugLog(DebugLog* log)
{
    std::lock_guard lock(mutex_);
    debugLog_ = log;
    publishLocked();
}

void ServerSettingsModel::setUpdateService(std::optional<UpdateServiceEndpoint> endpoint)
{
    std::lock_guard lock(mutex_);
    updateService_ = std::move(endpoint);
}

void ServerSettingsModel::setOnChanged(std::function<void()> onChanged)
{
    std::lock_guard lock(mutex_);
    onChanged_ = std::move(onChanged);
}

void ServerSettingsModel::publishLocked()
{
    // The log writer reads the switch and the path of the rows at every entry.
    if (debugLog_ && settings_)
        debugLog_->setSettings(debugLogSettings());
}

void ServerSettingsModel::changed()
{
    // The callback is copied under the lock and called outside it: it may then wait for another
    // thread that uses the model, and setOnChanged() can replace the original meanwhile.
    std::function<void()> fn;
    {
        std::lock_guard lock(mutex_);
        fn = onChanged_;
    }
    if (fn)
        fn();
}

// ---------------------------------------------------------------------------
ServerWindowModel::Options ServerWindowModel::defaultOptions()
{
    Options o;
    o.settingsFileName = SettingsFileName();
    o.registryFileName = RegistryFile::defaultFileName();
    o.homeDir = GetExeDir();
    o.debugLog = &ServerDebugLog();
    o.updateService = DefaultUpdateServiceEndpoint();
    return o;
}

// Connects the log and the update service before create() loads the rows, so the first load
// already publishes to this log.
ServerWindowModel::ServerWindowModel(Options options)
    : options_(std::move(options)), settings_(options_.settingsFileName)
{
    settings_.attachDebugLog(options_.debugLog);
    settings_.setUpdateService(options_.updateService);
}

// Stops a server that close() has not already stopped and released. The settings are not saved
// here; that is done by close().
ServerWindowModel::~ServerWindowModel()
{
    if (ftp_)
        ftp_->stop();
}

void ServerWindowModel::create()
{
    // The mode must be known before load(), which uses it to decide which values are hidden. A
    // failure in any of these steps is reported and ends the creation, so the exports server is
    // not started either.
    try {
        const RegistryFile::Flags flags = RegistryFile(options_.registryFileName).readFlags();
        localMode_ = flags.localMode;
        xuqEdition_ = flags.xuqEdition;
        setLocalMode(localMode_);
        setXuqEdition(xuqEdition_);

        settings_.load(localMode_);
        settings_.normalise();

        WriteVersionFile();
    } catch (const std::exception& e) {
        reportCreationFailure(e);
        qCWarning(lcWindow).noquote() << "window creation failed:" << ExceptionMessage(e);
        return;
    }
    // The exports server is reported as every failure of the creation is, but the log
    // says what it costs: the server runs on, without exports.
    if (options_.startFtpServer) {
        try {
            startExportsServer();
        } catch (const std::exception& e) {
            reportCreationFailure(e);
            qCWarning(lcWindow).noquote()
                << "exports are not served:" << ExceptionMessage(e)
                << "(another port: the option --exports-port or [Connection] ExportsFtpPort of kem3.ini)";
        }
    }
}

// Takes the message service's host from the settings file and not from the rows, so it also works
// when loading them is what failed.
void ServerWindowModel::reportCreationFailure(const std::exception& e)
{
    const ServerIdentity server = ServerIdentity::local();
    MessageServiceEndpoint endpoint;
    endpoint.host = MessageServiceHost(options_.settingsFileName);
    endpoint.port = options_.messageServicePort;
    SendServerErrorReport(server, &e, QStringLiteral("TServerForm.FormCreate"), QStringLiteral("-"), endpoint);
    ApplicationEventsException(server, e, endpoint);
}

void ServerWindowModel::startExportsServer()
{
    // The folder name is appended directly, so homeDir has to end with a "/".
    const QString root = options_.homeDir + QStringLiteral("exports");
    QDir().mkpath(root);
    ftp_ = std::make_unique<FtpServer>(root, Kem3Settings(options_.settingsFileName).maxFtpCommandLine());
    const int port = exportsFtpPort();
    if (!ftp_->start(static_cast<quint16>(port))) {
        // The error text is taken before the reset destroys the object that holds it. With ftp_
        // empty, close() and the destructor have nothing to stop.
        const QString error = ftp_->errorString();
        ftp_.reset();
        throw Exception(textOf(CoreText::ExportFtpNotStarted).arg(port).arg(error));
    }
}

// An option within 0 to 65535 wins over the file. With -1 the file is asked; if that says 70000,
// the default port is used. 0 counts as valid in both places.
int ServerWindowModel::exportsFtpPort() const
{
    if (options_.exportsFtpPort >= 0 && options_.exportsFtpPort <= 65535)
        return options_.exportsFtpPort;
    const int port =
        IniFile(options_.settingsFileName)
            .readInteger(QStringLiteral("Connection"), QStringLiteral("ExportsFtpPort"), kDefaultExportsFtpPort);
    return port >= 0 && port <= 65535 ? port : kDefaultExportsFtpPort;
}

void ServerWindowModel::close()
{
    // A failed save is only logged, so that the log entry and the stop of the exports server still
    // follow.
    try {
        settings_.save();
    } catch (const std::exception& e) {
        qCWarning(lcWindow).noquote() << "settings not saved:" << ExceptionMessage(e);
    }
    if (options_.debugLog)
        options_.debugLog->write(QString(), 0);  // an empty line pair
    if (ftp_) {
        ftp_->stop();
        ftp_.reset();
    }
}

// Describes the database from the file as it is now, not from the rows. For PostgreSQL only host,
// port and database name are picked out, so a user or password in the connection string does not
// appear in the text.
QString ServerWindowModel::databaseLocation() const
{
    const Kem3Settings file(options_.settingsFileName);
    if (file.databaseEngine() != DatabaseEngine::PostgreSQL)
        return options_.homeDir + QStringLiteral("DATA/");
    // A libpq string: keyword = value pairs (a value may be quoted), or a URI.
    const QString conninfo = file.pgConnection().trimmed();
    QString host, port, dbname;
    if (conninfo.contains(QStringLiteral("://"))) {
        const QUrl url(conninfo);
        host = url.host();
        // QUrl gives -1 when the URI names no port; the port is then left out. Below, a path of
        // "/base" becomes "base".
        port = url.port() > 0 ? QString::number(url.port()) : QString();
        dbname = url.path().mid(1);
    } else {
        // Group 2 is the whole value and group 3 the text between quotes. From host=db1 port=5433
        // dbname='my base' the result is "host=db1 port=5433 dbname=my base".
        static const QRegularExpression pair(QStringLiteral(R"((\w+)\s*=\s*('((?:[^'\\]|\\.)*)'|\S+))"));
        for (auto it = pair.globalMatch(conninfo); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Tests for null and not for empty: a quoted empty value stays empty instead of being
            // taken with its quote marks.
            const QString value = m.captured(3).isNull() ? m.captured(2) : m.captured(3);
            const QString key = m.captured(1).toLower();
            // Both keywords fill the same field, so the later one in the string wins.
            if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
                host = value;
            else if (key == QLatin1String("port"))
                port = value;
            else if (key == QLatin1String("dbname"))
                dbname = value;
        }
    }
    if (dbname.isEmpty())
        dbname = file.databaseAlias();
    QStringList parts;
    if (!host.isEmpty())
        parts << QStringLiteral("host=") + host;
    if (!port.isEmpty())
        parts << QStringLiteral("port=") + port;
    parts << QStringLiteral("dbname=") + dbname;
    return parts.join(u' ');
}

QString ServerWindowModel::caption() const
{
    return GetLocalizedString(ltSystemName);
}

QString ServerWindowModel::versionPanelText() const
{
    return textOf(CoreText::VersionPrefix) + serverVersionText();
}

QString ServerWindowModel::userListFileName() const
{
    return options_.homeDir + QStringLiteral("kzusrlst.txt");
}

void ServerWindowModel::answerUserListRequest()
{
    instances_.writeUserList(userListFileName());
}

void ServerWindowModel::reloadSettings()
{
    // This lock is taken before the model's own mutex, and other code that needs both must keep
    // that order. It is still held while the change callback runs.
    std::lock_guard online(csOnline());
    settings_.load(localMode_);
}
