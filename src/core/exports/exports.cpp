#include "core/exports/exports.h"

#include "core/data/db_helpers.h"
#include "platform/db/query.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>

#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcExports, "zuvo.exports")

namespace {

QString folderWithSlash(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

// The structure id of a list row, as an integer; a value that is none fails the call.
int32_t zuvoIdOf(const Variant& v)
{
    try {
        return v.toInt();
    } catch (const Exception&) {
        throw EExportError(textOf(CoreText::ExportBadList));
    }
}

}  // namespace

ExportRequest ReadExportRequest(const Variant& zuvoList, const Variant& params, int maxStructures)
{
    ExportRequest r;
    // Params: exactly the four elements 0..3 (a shorter array is refused, not ignored).
    if (!params.isArray() || params.dimCount() != 1 || params.lowBound() != 0 || params.highBound() != 3)
        throw EExportError(textOf(CoreText::ExportBadParams));
    if (zuvoList.isClear())
        return r;
    if (!zuvoList.isArray() || zuvoList.dimCount() != 2 || zuvoList.lowBound(2) > 1 || zuvoList.highBound(2) < 1)
        throw EExportError(textOf(CoreText::ExportBadList));
    const int rows = zuvoList.highBound(1) - zuvoList.lowBound(1) + 1;
    // The ids travel on the program's command line: their number is bounded.
    if (rows > maxStructures)
        throw EExportError(textOf(CoreText::ExportTooManyStructures).arg(rows).arg(maxStructures));
    r.zuvoIds.reserve(size_t(std::max(rows, 0)));
    for (int row = zuvoList.lowBound(1); row <= zuvoList.highBound(1); ++row)
        r.zuvoIds.push_back(zuvoIdOf(zuvoList.at(row, 1)));
    r.globalNsi = params.at(0).toBool();
    r.ownNsi = params.at(1).toBool();
    r.zuvoData = params.at(2).toBool();
    const int64_t depth = params.at(3).toInt64();
    if (depth < 0 || depth > 255)
        throw EExportError(textOf(CoreText::ExportBadHistoryDepth).arg(depth));
    r.historyDepth = int(depth);
    return r;
}

QString ExportDescription(const ExportRequest& request, TDateTime today)
{
    QString parts;
    if (request.globalNsi)
        parts += textOf(CoreText::ExportPartGlobalNsi);
    if (request.ownNsi)
        parts += textOf(CoreText::ExportPartOwnNsi);
    if (request.zuvoData)
        parts += textOf(CoreText::ExportPartZuvoData);
    parts.chop(2);  // the last ", "
    return textOf(CoreText::ExportName).arg(parts, DateToStr(today)).arg(request.zuvoIds.size());
}

QString ExportFileBase(const QString& exportsDir, TDateTime now, int exportId)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(now, year, month, day);
    DecodeTime(now, hour, minute, second, msec);
    return folderWithSlash(exportsDir) + QStringLiteral("d%1%2%3_t%4%5%6_%7")
                                             .arg(day)
                                             .arg(month)
                                             .arg(year)
                                             .arg(hour)
                                             .arg(minute)
                                             .arg(second)
                                             .arg(exportId);
}

QStringList ExportProgramArguments(int exportId, const ExportRequest& request, const QString& fileBase)
{
    QStringList ids;
    for (int32_t id : request.zuvoIds)
        ids << QString::number(id);
    QStringList args{QStringLiteral("/id=%1").arg(exportId), QStringLiteral("/zuvolist=") + ids.join(u','),
                     QStringLiteral("/filename=") + fileBase, QStringLiteral("/histp=%1").arg(request.historyDepth)};
    if (request.globalNsi)
        args << QStringLiteral("/nsimain");
    if (request.ownNsi)
        args << QStringLiteral("/nsizuvo");
    if (request.zuvoData)
        args << QStringLiteral("/zuvodata");
    return args;
}

QStringList ExportFiles(const QString& exportsDir, const QString& fileName, int fileCount)
{
    QStringList files;
    if (fileCount <= 0)
        return files;
    // FILENAME is written by the export program: it must name files of the exports
    // folder itself, never a path that leads elsewhere.
    QString name = fileName;
    name.replace(u'\\', u'/');
    const QString root = QFileInfo(exportsDir).canonicalFilePath();
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.split(u'/').contains(QStringLiteral("..")) ||
        root.isEmpty())
        throw EExportError(textOf(CoreText::ExportOutsideFolder).arg(fileName));
    const QString base = folderWithSlash(exportsDir) + name;
    for (int k = 1; k <= fileCount; ++k) {
        const QString path = k == 1 ? base + QStringLiteral(".mdb") : base + QStringLiteral("_part%1.mdb").arg(k);
        const QFileInfo info(path);
        if (!info.exists()) {
            // The parts are numbered without gaps: past the first missing one there are
            // no more (a FILECOUNT written too large costs no endless search).
            if (k > 1)
                break;
            continue;
        }
        // A link (or a folder of links) must not lead out of the folder.
        if (!info.canonicalFilePath().startsWith(root + u'/') || !info.isFile())
            throw EExportError(textOf(CoreText::ExportOutsideFolder).arg(fileName));
        files << path;
    }
    return files;
}

RunningExports& RunningExports::instance()
{
    static RunningExports running;
    return running;
}

RunningExports::~RunningExports()
{
    for (const Place& p : places_)
        if (p.pidfd >= 0)
            ::close(p.pidfd);
}

quint64 RunningExports::reserve(int32_t userId, int maxPerUser, int maxInAll)
{
    std::lock_guard<std::mutex> g(lock_);
    reap();
    const int mine =
        int(std::count_if(places_.begin(), places_.end(), [&](const Place& p) { return p.user == userId; }));
    if (maxPerUser > 0 && mine >= maxPerUser)
        throw EExportError(textOf(CoreText::ExportUserLimit).arg(mine).arg(maxPerUser));
    if (maxInAll > 0 && int(places_.size()) >= maxInAll)
        throw EExportError(textOf(CoreText::ExportServerLimit).arg(places_.size()).arg(maxInAll));
    Place p;
    p.id = ++next_;
    p.user = userId;
    places_.push_back(p);
    return p.id;
}

void RunningExports::started(quint64 place, qint64 pid)
{
    // The process is held by a descriptor of its own (pidfd), which tells when it has
    // ended, whoever waits for it; one that has ended already gives its place back.
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    const bool gone = fd < 0 && errno == ESRCH;
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = places_.begin(); it != places_.end(); ++it) {
        if (it->id != place)
            continue;
        if (gone) {
            places_.erase(it);
            return;
        }
        it->starting = false;
        it->pidfd = fd;
        it->pid = pid;
        return;
    }
    if (fd >= 0)
        ::close(fd);
}

void RunningExports::cancel(quint64 place)
{
    std::lock_guard<std::mutex> g(lock_);
    std::erase_if(places_, [&](const Place& p) { return p.id == place; });
}

int RunningExports::running(int32_t userId)
{
    std::lock_guard<std::mutex> g(lock_);
    reap();
    return int(std::count_if(places_.begin(), places_.end(), [&](const Place& p) { return p.user == userId; }));
}

int RunningExports::running()
{
    std::lock_guard<std::mutex> g(lock_);
    reap();
    return int(places_.size());
}

void RunningExports::reap()
{
    std::erase_if(places_, [](Place& p) {
        if (p.starting)
            return false;
        if (p.pidfd >= 0) {
            pollfd f{p.pidfd, POLLIN, 0};
            if (::poll(&f, 1, 0) == 0)
                return false;  // still running
            ::close(p.pidfd);
            p.pidfd = -1;
            return true;
        }
        // Without a descriptor (a kernel without pidfd): the process as the system shows it.
        return ::kill(pid_t(p.pid), 0) != 0 && errno == ESRCH;
    });
}

SessionExports::SessionExports(Connection& connection, int32_t userId, Options options)
    : c_(connection), userId_(userId), options_(std::move(options))
{
}

int SessionExports::insertRow(const QString& name)
{
    // The row carries the negated thread id in FILECOUNT until its id is read back.
    // No transaction around it: an insert that meets another session's id is run
    // again, which InsertWithNewId does only outside a transaction.
    const qint64 tag = -CurrentThreadOsId();
    InsertWithNewId(c_,
                    QStringLiteral("INSERT INTO IPI0.I_EXPORTS (EXPORT_ID, USER_ID, NAME, FILENAME, FILECOUNT) "
                                   "SELECT COALESCE(MAX(EXPORT_ID), 0) + 1, :USER_ID, :NAME, NULL, :TAG "
                                   "FROM IPI0.I_EXPORTS"),
                    {{QStringLiteral("USER_ID"), Variant(userId_)},
                     {QStringLiteral("NAME"), Variant(name)},
                     {QStringLiteral("TAG"), Variant(tag)}});
    const Variant id =
        SelectValue(c_, QStringLiteral("SELECT MAX(EXPORT_ID) FROM IPI0.I_EXPORTS WHERE FILECOUNT = :TAG"),
                    {{QStringLiteral("TAG"), Variant(tag)}});
    ExecuteStatement(c_, QStringLiteral("UPDATE IPI0.I_EXPORTS SET FILECOUNT = 0 WHERE EXPORT_ID = :ID"),
                     {{QStringLiteral("ID"), id}});
    return id.toInt();
}

void SessionExports::deleteRow(int exportId)
{
    ExecuteStatement(c_, QStringLiteral("DELETE FROM IPI0.I_EXPORTS WHERE EXPORT_ID = :ID AND USER_ID = :USER_ID"),
                     {{QStringLiteral("ID"), Variant(exportId)}, {QStringLiteral("USER_ID"), Variant(userId_)}});
}

int SessionExports::startExport(const Variant& zuvoList, const Variant& params)
{
    if (options_.program.trimmed().isEmpty())
        throw EExportError(textOf(CoreText::ExportProgramNotSet));
    const ExportRequest request = ReadExportRequest(zuvoList, params, options_.maxStructures);
    if (request.zuvoIds.empty())
        return 0;
    QDir().mkpath(options_.exportsDir);

    // A place among the programs running, before anything is registered.
    RunningExports& running = RunningExports::instance();
    const quint64 place = running.reserve(userId_, options_.maxPerUser, options_.maxInAll);
    int id = 0;
    try {
        id = insertRow(ExportDescription(request, Clock::today()));
    } catch (...) {
        running.cancel(place);
        throw;
    }
    const QString fileBase = ExportFileBase(options_.exportsDir, Clock::now(), id);

    QProcess program;
    program.setProgram(options_.program.trimmed());
    program.setArguments(ExportProgramArguments(id, request, fileBase));
    program.setWorkingDirectory(options_.exportsDir);
    program.setStandardInputFile(QProcess::nullDevice());
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const ConnectionParams& db = c_.params();
    const bool pg = db.engine == DbEngine::PostgreSQL;
    env.insert(QStringLiteral("ZUVO_EXPORT_ENGINE"), pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    env.insert(QStringLiteral("ZUVO_EXPORT_DATABASE"), pg ? db.conninfo : QFileInfo(db.dataDir).absoluteFilePath());
    program.setProcessEnvironment(env);
    qint64 pid = 0;
    if (!program.startDetached(&pid)) {
        // A program that did not start would leave a row that never gets its files.
        running.cancel(place);
        const QString error = program.errorString();
        deleteRow(id);
        throw EExportError(textOf(CoreText::ExportProgramNotStarted).arg(options_.program, error));
    }
    running.started(place, pid);
    qCDebug(lcExports) << "export" << id << "started, pid" << pid;
    return id;
}

void SessionExports::deleteExport(int32_t exportId)
{
    Query q(c_);
    q.setSql(
        QStringLiteral("SELECT FILENAME, FILECOUNT FROM IPI0.I_EXPORTS WHERE EXPORT_ID = :ID AND USER_ID = :USER_ID"));
    BindParams(q, {{QStringLiteral("ID"), Variant(exportId)}, {QStringLiteral("USER_ID"), Variant(userId_)}});
    q.open();
    if (q.eof())
        return;
    const QString fileName = q.fieldByName(QStringLiteral("FILENAME")).asString();
    const Variant count = q.fieldByName(QStringLiteral("FILECOUNT")).value();
    q.close();
    const int fileCount = count.isClear() ? 0 : count.toInt();
    for (const QString& file : ExportFiles(options_.exportsDir, fileName, fileCount))
        QFile::remove(file);
    deleteRow(exportId);
}
