/*
 * Builds, serves and tears down the state of one client connection. The constructor prepares a
 * closed database connection, the users module and a first set of session modules; later calls
 * reach those and further modules through module<T>(). Queries share sql_, whose trace wakes the
 * monitor and whose date is passed on to the change log. Saved changes travel from a binary delta
 * to records, then to one registered event and the change log. Teardown starts with the monitor
 * and the modules and ends with the connection, which the parts released before it may still use.
 */
#include "remote/server_application.h"

#include "core/data/client_dataset.h"
#include "core/data/db_helpers.h"
#include "core/data/preferences.h"
#include "core/data/table_data_session.h"
#include "core/schema/table_functions.h"
#include "core/users/open_sessions.h"
#include "core/users/user_desktop.h"
#include "core/users/user_profiles.h"
#include "core/users/users_module.h"
#include "core/process/debug_log.h"
#include "core/process/error_report.h"
#include "core/process/monitor.h"
#include "core/sql/query_prep.h"
#include "core/sql/query_trace.h"
#include "modules/data_module.h"
#include "objects/object_table.h"
#include "structures/maintenance_providers.h"
#include "structures/maintenance_tracks.h"
#include "structures/defects.h"
#include "structures/span_catalogues.h"
#include "remote/document_kinds.h"
#include "remote/server_environment.h"
#include "core/process/server_instances.h"
#include "core/process/settings.h"
#include "platform/clock.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "remote/texts.h"
#include "structures/structure_lists.h"
#include "core/process/globals.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

TZuvoServerApplication::TZuvoServerApplication(ServerEnvironment& env, const QString& peerAddress)
    : env_(env), threadId_(CurrentThreadOsId()), sql_(std::floor(Clock::today()))
{
    // RemoteDataModuleCreate. The database stays closed until a login opens it.
    database_ = std::make_unique<Connection>();
    // The table functions the system's SQL calls (TABLE(IPI0.F_...)).
    RegisterSchemaTableFunctions(*database_);
    query_ = std::make_unique<Query>(*database_);
    query_->setName(QStringLiteral("Query"));
    // Set before initUserInfo(), which blanks the whole record but carries this one field over.
    user_.clientIp = peerAddress;
    log(textOf(RemoteText::LogServerCreating));
    notATask_ = false;
    // The users module takes this flag in its constructor, so it has to be set before that module
    // is made.
    treeCachingEnabled_ = true;
    log(textOf(RemoteText::LogModulesInit));
    log(QStringLiteral("InitUserInfo..."));
    initUserInfo();
    log(QStringLiteral("InitUserInfo...ok"));
    log(QStringLiteral("InitProperties..."));
    initProperties();
    log(QStringLiteral("InitProperties...ok"));
    log(QStringLiteral("InitDatamodules..."));
    usersModule_ =
        std::make_unique<TUsersDataModule>(*database_, treeCachingEnabled_, [this](const QString& text) { log(text); });
    // The date hook on sql_ is installed only further down, so the change log has to be given its
    // starting date by hand.
    usersModule_->changeLog().setCurrentDate(sql_.currentDate());
    log(textOf(RemoteText::LogUsersModuleReady));
    // The factories of these five modules all ask for TableDataSession, so the first call makes it
    // on the way. The nested module is finished first and takes the earlier slot; teardown works
    // from the back of the list and therefore destroys the table data after the modules built on
    // it.
    module<UserDesktop>();
    module<SpanCatalogues>();
    module<StructureLists>();
    module<DefectModuleSlot>();
    module<MaintenanceProviders>();
    log(QStringLiteral("InitDatamodules...ok"));
    log(QStringLiteral("InitParameters..."));
    log(QStringLiteral("InitParameters...ok"));
    log(QStringLiteral("SetBeforeOpen..."));
    // The date format is read at each trace rather than captured once, because the engine is
    // chosen at login, after this hook is set.
    sql_.setTrace([this](Query& q) {
        TraceQueryParams(q, sql_.engine().dateFormat);
        notifyMonitor();
    });
    AttachQueryHook(*query_, sql_);
    log(QStringLiteral("SetBeforeOpen...ok"));
    // The modules that keep a date of their own follow the session's date.
    sql_.setOnDateChange([this](TDateTime d) {
        // The hook lives in sql_, which outlasts the users module during teardown, hence the test.
        if (usersModule_)
            usersModule_->changeLog().setCurrentDate(d);
    });
    log(textOf(RemoteText::LogServerCreated));
}

TZuvoServerApplication::~TZuvoServerApplication()
{
    // RemoteDataModuleDestroy: each step runs even when one before failed; the removal
    // from the online list always runs last.
    try {
        // The monitor thread is stopped before anything else is released. From here on log()
        // passes a null monitor and only the text remains to be written.
        if (monitor_)
            monitor_->stop();
    } catch (...) {
    }
    monitor_.reset();
    // The subsystems' state first, newest first: a running document job is cancelled
    // and waited for while the connection it uses is still open.
    try {
        while (!modules_.empty())
            modules_.pop_back();
    } catch (...) {
    }
    try {
        log(textOf(RemoteText::LogServerDestroying));
    } catch (...) {
    }
    // Modules the client never released with FreeMe are let go here, while the connection and the
    // users module still exist.
    handedOut_.clear();
    versionedTables_.clear();
    try {
        log(textOf(RemoteText::LogThreadsStopping));
        log(textOf(RemoteText::LogSessionEndWritten));
        if (usersModule_) {
            // The session row is closed before the open-session list is told. If closing raises,
            // the second call is skipped and the row stays listed, so the next server start can
            // still close it.
            usersModule_->closeUserSession();
            if (env_.openSessions)
                env_.openSessions->closed(usersModule_->sessionId());
        }
    } catch (const std::exception& e) {
        reportServerError(&e, QStringLiteral("RemoteDataModuleDestroy"), lastSqlInfo());
    } catch (...) {
    }
    closeDirectory();
    if (env_.online) {
        try {
            log(textOf(RemoteText::LogOnlineListRemoving));
            // The list holds this object by pointer, so the entry goes before the query, the users
            // module and the connection are taken apart.
            env_.online->remove(this);
        } catch (...) {
        }
    }
    try {
        // Normally finds the list empty; it picks up modules left over if the earlier loop was cut
        // short by an exception. The query and the users module were both built on *database_, so
        // they go before it is closed.
        dropModules();
        query_.reset();
        usersModule_.reset();
        database_->close();
    } catch (...) {
    }
}

void TZuvoServerApplication::initUserInfo()
{
    // The address belongs to the connection, not to the login, so it survives the reset of the
    // record.
    const QString ip = user_.clientIp;
    user_ = UserRecord();
    user_.clientIp = ip;
    names_.lastName = textOf(RemoteText::AnonymousLastName);
    names_.firstName = textOf(RemoteText::AnonymousFirstName);
    // Tells anonymous sessions apart in the lists: thread 4711 shows as "№4711".
    names_.middleName = QStringLiteral("№") + QString::number(threadId_);
    names_.login.clear();
    names_.loginTime = Clock::now();
}

void TZuvoServerApplication::initProperties()
{
    errors_ = std::make_unique<SessionErrors>();
    threadProgress_ = -9999;
    // Dates are whole numbers with the time of day as the fraction; floor keeps the day alone, so
    // 45000.75 becomes 45000.
    sql_.setCurrentDate(std::floor(Clock::today()));
    settings_ = std::make_unique<Kem3Settings>(env_.settingsFile);
    railwayCode_ = QStringLiteral("*");
}

bool TZuvoServerApplication::isAdmitted() const
{
    // All three must hold: the login's own flag, the status in the user record, which
    // initUserInfo() resets, and a connection that is actually open.
    return admitted_ && user_.status == LoginStatus::Admitted && database_->isOpen();
}

void TZuvoServerApplication::releaseIdleMemory()
{
    database_->releaseMemory();
}

void TZuvoServerApplication::releaseIdleFiles()
{
    database_->releaseFiles();
}

int TZuvoServerApplication::sessionId() const
{
    // -1 stands for a session without a users module, as during the first part of construction and
    // the last part of teardown.
    return usersModule_ ? usersModule_->sessionId() : -1;
}

void TZuvoServerApplication::setTreeCachingEnabled(bool on)
{
    // Kept in the field as well, so the choice is known even while there is no users module to
    // pass it to.
    treeCachingEnabled_ = on;
    if (usersModule_)
        usersModule_->changeLog().setTreeCachingEnabled(on);
}

void TZuvoServerApplication::log(const QString& text) const
{
    LogAndNotifyMonitor(monitor_.get(), text);
}

void TZuvoServerApplication::dropModules() noexcept
{
    // The last made first: a module may use one made before it.
    while (!modules_.empty()) {
        try {
            // The object is destroyed while its slot is still in the list; the slot is popped
            // afterwards in either case, so the loop moves on to the next module.
            modules_.back().object.reset();
        } catch (...) {
        }
        modules_.pop_back();
    }
}

std::unique_ptr<UserDesktop> SessionModuleFactory<UserDesktop>::create(TZuvoServerApplication& session)
{
    auto desktop = std::make_unique<UserDesktop>(session.module<TableDataSession>());
    // The user id is read when the desktop is made. One made before a login carries the blank
    // record's id, so the modules have to be dropped and made anew for the logged-in user.
    desktop->setUser(session.userRecord().userId);
    return desktop;
}

std::unique_ptr<SpanCatalogues> SessionModuleFactory<SpanCatalogues>::create(TZuvoServerApplication& session)
{
    return std::make_unique<SpanCatalogues>(session.module<TableDataSession>());
}

std::unique_ptr<DefectModuleSlot> SessionModuleFactory<DefectModuleSlot>::create(TZuvoServerApplication& session)
{
    return std::make_unique<DefectModuleSlot>(session.module<TableDataSession>());
}

std::unique_ptr<MaintenanceProviders>
SessionModuleFactory<MaintenanceProviders>::create(TZuvoServerApplication& session)
{
    return std::make_unique<MaintenanceProviders>(session.module<TableDataSession>());
}

std::unique_ptr<StructureLists> SessionModuleFactory<StructureLists>::create(TZuvoServerApplication& session)
{
    // The second deployment lists railway units and their enterprises.
    return std::make_unique<StructureLists>(session.module<TableDataSession>(), LocaleNumber());
}

DatabaseLogin TZuvoServerApplication::clientDatabaseLogin() const
{
    if (!isAdmitted())
        throw EAccessDenied(textOf(RemoteText::OperationNotLoggedIn));
    DatabaseLogin client;
    client.alias = dbLogin_.alias;
    // On SQLite both fields stay empty and only the alias is filled in.
    if (database_->engine() != DbEngine::SQLite) {
        client.login = settings_->clientLogin();
        client.password = settings_->clientPassword();
    }
    return client;
}

void TZuvoServerApplication::reportServerError(const std::exception* e, const QString& method, const QString& extra)
{
    const ErrorReportUser who{user_.fullName, user_.login, user_.clientIp, user_.clientHost};
    // The report's own log lines go through log(), so they also wake the monitor.
    errors_->reportServerError(ServerIdentity::local(), who, e, method, extra,
                               [this](const QString& text) { log(text); });
}

QString TZuvoServerApplication::reportClientError(const QString& msg, const QString& method)
{
    const ErrorReportUser who{user_.fullName, user_.login, user_.clientIp, user_.clientHost};
    MessageServiceEndpoint ep;
    ep.host = settings().messagesHost();
    return errors_->registerClientError(who, msg, method, ep);
}

int TZuvoServerApplication::dorKod() const
{
    bool ok = false;
    // The "*" for all railways does not parse and gives -1; "63" gives 63.
    const int v = railwayCode_.toInt(&ok);
    return ok ? v : -1;
}

QString TZuvoServerApplication::versionText()
{
    // The version number 3.451 as text with "." whatever the regional separator: its
    // first four characters, ".", its fifth character and "000".
    const QString v = QStringLiteral("3.451");
    // Gives "3.45" + "." + "1" + "000". The cuts are by position, so they fit only one digit
    // before the point: "10.451" would come out as "10.4.5000".
    return v.left(4) + QLatin1Char('.') + v.mid(4, 1) + QStringLiteral("000");
}

bool TZuvoServerApplication::checkForLocal() const
{
    return env_.localMode;
}

bool TZuvoServerApplication::checkForXuq() const
{
    return env_.xuqEdition;
}

qint64 TZuvoServerApplication::handOut(std::shared_ptr<void> module)
{
    // A random reference that the client cannot guess from another session's.
    qint64 ref = 0;
    // bounded() yields 0 to 2^52 - 1, and adding 1 makes the range 1 to 2^52. Zero is thus never a
    // reference, and each value fits a double exactly. A number already in use is drawn again.
    do
        ref = qint64(QRandomGenerator::system()->bounded(quint64(1) << 52)) + 1;
    while (handedOut_.count(ref));
    handedOut_.emplace(ref, std::move(module));
    return ref;
}

void TZuvoServerApplication::freeHandedOut(qint64 reference)
{
    auto it = handedOut_.find(reference);
    // The lookup covers this session's own map only, so a reference from another session, or one
    // already freed, is refused here. Erasing drops this object's share of the module.
    if (it == handedOut_.end())
        throw EAccessDenied(textOf(RemoteText::BadModuleReference).arg(reference));
    handedOut_.erase(it);
}

bool TZuvoServerApplication::isVersionedTable(int tableId) const
{
    return std::find(versionedTables_.begin(), versionedTables_.end(), tableId) != versionedTables_.end();
}

void TZuvoServerApplication::initMetaData()
{
    log(textOf(RemoteText::LogInitMetaDataEnter));
    // Cleared first, so a repeated login does not add to the list of the previous database, and a
    // failing query does not leave old ids behind.
    versionedTables_.clear();
    Query q(*database_);
    q.setName(QStringLiteral("MetaDataQuery"));
    q.setSql(QStringLiteral("SELECT DISTINCT S.TABLE_ID FROM SYSCAT.COLUMNS C, IPI0.S_NAMES S "
                            "WHERE C.COLNAME='DATE_ND' AND C.TABNAME = S.TABLE_NAME"));
    q.open();
    for (; !q.eof(); q.next())
        if (!q.field(0).isNull())
            versionedTables_.push_back(q.field(0).value().toInt());
    q.close();
    log(textOf(RemoteText::LogInitMetaDataLeave));
}

int TZuvoServerApplication::registerEvent(int cEvent, const Variant& timestamp, const QString& message,
                                          const Variant& ids)
{
    // Needs the users module; there is no test for null here. The time source is set again at each
    // event, because a login may have changed the engine.
    TChangeLogModule& cl = usersModule_->changeLog();
    cl.setUseDatabaseTime(sql_.engine().msSql);
    return cl.registerEvent(cEvent, timestamp, message, ids, usersModule_->sessionId());
}

void TZuvoServerApplication::logDataChange(const std::vector<ChangeLogRecord>& delta, const QString& tableName,
                                           int eventKind, const Variant& zuvoIds)
{
    const bool changeLogOn = settings_->changeLogEnabled();
    // Registered before the switch is looked at: the event exists even with the change log off,
    // and its id ties the logged records to it.
    const int eventId = registerEvent(eventKind, Variant::fromDate(Clock::now()), QString(), zuvoIds);
    usersModule_->changeLog().logDeltaRecords(delta, tableName, eventId, changeLogOn);
}

void TZuvoServerApplication::debugLog(const QString& text)
{
    WriteDebugLog(text);
}

void TZuvoServerApplication::notifyMonitor()
{
    if (monitor_)
        monitor_->notify();
}

void TZuvoServerApplication::logDataChange(const QByteArray& delta, const QString& tableName, int eventKind,
                                           const Variant& zuvoIds)
{
    // The delta read into records: update status, and per field the value as read and
    // the new value (Empty for a field a modified record does not change).
    TClientDataSet ds;
    // The data set is local, so reading the delta moves no cursor of the session's own tables.
    ds.loadFromBytes(delta);
    std::vector<ChangeLogRecord> records;
    for (ds.first(); !ds.eof(); ds.next()) {
        ChangeLogRecord r;
        switch (ds.updateStatus()) {
        case usModified: r.status = DeltaRecordStatus::Modified; break;
        case usInserted: r.status = DeltaRecordStatus::Inserted; break;
        case usDeleted: r.status = DeltaRecordStatus::Deleted; break;
        default: r.status = DeltaRecordStatus::Unmodified; break;
        }
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const Field& f = ds.field(i);
            // Fields are stored in the delta's column order. An inserted and a modified record
            // have the same shape; the status tells how to read the two values.
            r.fields.push_back({f.fieldName(), f.dataType(), ds.oldValue(f), ds.newValue(f)});
        }
        records.push_back(std::move(r));
    }
    logDataChange(records, tableName, eventKind, zuvoIds);
}

QString TZuvoServerApplication::userPrefString(const QString& key, const QString& defaultValue)
{
    const UserProfiles* p = usersModule_ ? usersModule_->profiles() : nullptr;
    if (!p)
        return defaultValue;
    // The last argument is worked out from the key exactly as in setUserPrefString(); changing it
    // in one place alone would make reading and writing disagree about the same key.
    return p->value(key, defaultValue, PrefNameClass(key) == 30);
}

void TZuvoServerApplication::setUserPrefString(const QString& key, const QString& value)
{
    UserProfiles* p = usersModule_ ? usersModule_->profiles() : nullptr;
    // Reading falls back to the default without a profile, but writing raises, so that a value is
    // not silently lost.
    if (!p)
        throw EAccessDenied(textOf(RemoteText::ProfileNotLoggedIn));
    p->setValue(key, value, PrefNameClass(key) == 30, user_.statusId);
}

void TZuvoServerApplication::assessmentMethodChanged(int method)
{
    // Read as (method == 0 && guide1991_) ? 1991 : 2003. Method 0 gives 1991 only where the 1991
    // guide is available; without it, 0 gives 2003 like any other method.
    assessmentMethod_ = method == 0 && guide1991_ ? 1991 : 2003;
    module<DefectModuleSlot>().useGuide(assessmentMethod_);
}

void TZuvoServerApplication::trackDataChanged(int32_t zuvoId)
{
    try {
        // The module lookup stands inside the try, so a failure to make the table data is reported
        // too. The error is then raised again for the caller, who must not take the track text as
        // updated.
        UpdatePUTString(module<TableDataSession>(), zuvoId);
    } catch (const std::exception& e) {
        reportServerError(&e, QStringLiteral("UpdatePUTString"), lastSqlInfo());
        throw;
    }
}

double TZuvoServerApplication::elementValue(int32_t zuvoId, double cElem, int32_t nEl, int32_t nPut)
{
    return module<DefectModuleSlot>().module().GetElementValue(zuvoId, cElem, nEl, nPut);
}

void TZuvoServerApplication::fillUserSelection(const Variant& zuvo)
{
    TDocDataModule module(documentContext());
    // Clearing comes first, so the new selection replaces the old one instead of adding to it.
    module.ClearAllSelections();
    module.FillUserSelection(zuvo);
}

void TZuvoServerApplication::prepareSelectionSql(QStringList& lines)
{
    TDocDataModule(documentContext()).PrepareSql(lines);
}

ObjectRegistry* TZuvoServerApplication::objectReferences()
{
    // The pointer belongs to the session's module list and becomes invalid when the modules are
    // dropped; ask for it again rather than keep it.
    return &module<ObjectReferences>();
}

DocumentContext TZuvoServerApplication::documentContext()
{
    return DocumentContextOf(*this);
}

DocumentKindRegistry& TZuvoServerApplication::documentKinds()
{
    return documentKindRegistry();
}
