#include "core/process/server_update.h"

#include "core/process/executable_version.h"
#include "core/process/settings.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/format.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

struct ServerUpdateFiles {
    const char* installer;  // without ".exe"
    const char* versionFile;
};
constexpr ServerUpdateFiles kServerUpdateFiles[] = {
    {"KemZuvo3_server_update", "version.ser"},
    {"KemZuvo3_server_update", "version.ser"},
    {"Kem_Sarv_server", "kem_sarv.ser"},
};

// What this server has downloaded and started, for every session.
struct UpdateState {
    std::mutex mutex;
    std::optional<VerifiedInstaller> verified;
    qint64 updaterPid = 0;  // the installer this server started
    QString updaterPath;
};
UpdateState& state()
{
    static UpdateState s;
    return s;
}

QByteArray sha256Of(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The process still runs the program this server started under that pid: a pid the
// system has given to another program since is not ours to stop.
bool runsProgram(qint64 pid, const QString& program)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    // The program itself, or the script its interpreter runs.
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    const QString wanted = QFileInfo(program).absoluteFilePath();
    for (int i = 0; i < std::min<int>(2, int(args.size())); ++i)
        if (QFileInfo(QString::fromLocal8Bit(args[i])).absoluteFilePath() == wanted)
            return true;
    return false;
}

// The processes that run the program: its executable, or the script its interpreter
// runs (the first two words of the command line). At most 2000 processes are looked at.
std::vector<qint64> processesRunning(const QString& program)
{
    std::vector<qint64> found;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    if (wanted.isEmpty())
        return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int looked = 0;
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        if (++looked > 2000)
            break;
        QStringList runs{QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()};
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            // A relative path is relative to the process's own folder.
            const QDir cwd(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget());
            const QList<QByteArray> args = cmdline.readAll().split('\0');
            for (int i = 0; i < std::min<int>(2, int(args.size())); ++i)
                if (!args[i].isEmpty())
                    runs << cwd.absoluteFilePath(QString::fromLocal8Bit(args[i]));
        }
        for (const QString& path : runs)
            if (!path.isEmpty() && QFileInfo(path).canonicalFilePath() == wanted) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

// The process has ended: it is gone, or a zombie that only waits for its parent.
bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype name = text.lastIndexOf(')');  // "pid (name) state ..."
    return name >= 0 && text.mid(name + 2, 1) == "Z";
}

}  // namespace

double ParseUpdateVersion(const QByteArray& text)
{
    if (text.size() < 5)
        return 0;
    QString t = QString::fromUtf8(text).trimmed();
    const qsizetype point = t.indexOf(u'.');
    const FormatSettings& fs = regionalSettings();
    if (point >= 0)
        t[point] = fs.decimalSeparator;
    return TryStrToFloat(t, fs).value_or(0);
}

double InstalledServerVersion(const Kem3Settings& settings)
{
    QString t = settings.read(Setting::ServerVersion).trimmed();
    if (t.isEmpty())
        t = QStringLiteral("3.069");
    const qsizetype point = t.indexOf(u'.');
    const FormatSettings& fs = regionalSettings();
    if (point >= 0)
        t[point] = fs.decimalSeparator;
    return TryStrToFloat(t, fs).value_or(3.069);
}

QString AddressForLog(const QString& address)
{
    if (!IsFtpAddress(address))
        return address;
    const qsizetype start = address.toUpper().indexOf(QLatin1String("FTP://")) + 6;
    const qsizetype slash = address.indexOf(u'/', start);
    const qsizetype hostEnd = slash < 0 ? address.size() : slash;
    const qsizetype at = address.lastIndexOf(u'@', hostEnd - 1);
    if (at < start)
        return address;
    const qsizetype colon = address.indexOf(u':', start);
    if (colon < 0 || colon > at)
        return address;
    return address.left(colon + 1) + QStringLiteral("***") + address.mid(at);
}

bool ServerInstallerRunning()
{
    std::lock_guard lock(state().mutex);
    return runsProgram(state().updaterPid, state().updaterPath);
}

std::optional<VerifiedInstaller> LastVerifiedInstaller()
{
    std::lock_guard lock(state().mutex);
    return state().verified;
}

qint64 StartVerifiedInstaller(const VerifiedInstaller& installer, const QStringList& arguments)
{
    // The file may have changed since it was checked: it runs only with its checksum.
    QFile file(installer.path);
    if (!file.open(QIODevice::ReadOnly) || sha256Of(file.readAll()) != installer.sha256)
        throw EUpdateRefused(textOf(CoreText::NoVerifiedServerUpdate).arg(installer.name));
    file.close();
    QFile::setPermissions(installer.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess process;
    process.setProgram(installer.path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw EUpdateRefused(textOf(CoreText::InstallerNotStarted).arg(installer.name, process.errorString()));
    std::lock_guard lock(state().mutex);
    state().updaterPid = pid;
    state().updaterPath = installer.path;
    return pid;
}

TZuvoUpdateObject::TZuvoUpdateObject(int kind, const Kem3Settings& settings, Options options)
    : kind_(std::clamp(kind, 0, 2)), settings_(settings), options_(std::move(options))
{
    addLog(textOf(CoreText::UpdObjectCreated));
}

TZuvoUpdateObject::~TZuvoUpdateObject() = default;

QString TZuvoUpdateObject::installerName() const
{
    return QString::fromLatin1(kServerUpdateFiles[kind_].installer);
}

QString TZuvoUpdateObject::versionFileName() const
{
    return QString::fromLatin1(kServerUpdateFiles[kind_].versionFile);
}

void TZuvoUpdateObject::addLog(const QString& text)
{
    const TDateTime now = Clock::now();
    const FormatSettings& fs = regionalSettings();
    log_ << FormatDateTime(fs.shortDateFormat, now) + u' ' + FormatDateTime(fs.longTimeFormat, now) + text;
    if (!options_.logFile.isEmpty()) {
        QSaveFile file(options_.logFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(log_.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
            file.commit();
        }
    }
    while (log_.size() > kLogLines)
        log_.removeFirst();
}

void TZuvoUpdateObject::SetUpdateServerAddress(const QString& address)
{
    address_ = address;
    folder_.emplace(address, settings_);
    addLog(textOf(CoreText::UpdAddressSet).arg(AddressForLog(address)));
}

int TZuvoUpdateObject::ConnectUpdateServer()
{
    if (!folder_)
        SetUpdateServerAddress(QString());
    int code = 1;
    try {
        code = folder_->connect();
    } catch (const EFtpError&) {
        code = FtpClient::kTransferError;
    }
    addLog(code == 0 ? textOf(CoreText::UpdConnectOk)
                     : textOf(CoreText::UpdConnectFailed).arg(code).arg(AddressForLog(address_)));
    return code;
}

double TZuvoUpdateObject::CheckUpdateVersion()
{
    QByteArray text;
    const int code = folder_->fetch(versionFileName(), text);
    if (code != 0) {
        addLog(textOf(CoreText::UpdVersionDownloadFailed).arg(versionFileName()).arg(code));
        return 0;
    }
    const double version = ParseUpdateVersion(text);
    addLog(textOf(CoreText::UpdVersionIs).arg(FloatToStr(version)));
    return version;
}

double TZuvoUpdateObject::GetInstalledServerVersion(bool log)
{
    if (kind_ != 2) {
        const double version = InstalledServerVersion(settings_);
        if (log)
            addLog(textOf(CoreText::UpdInstalledVersionIs).arg(FloatToStr(version)));
        return version;
    }
    // The sibling server: the version its registered executable carries; the oldest
    // when none is registered here, and the highest (never replaced) when its version
    // cannot be told.
    const QString executable = settings_.sarvServerExecutable();
    if (executable.isEmpty())
        return 3.069;
    return ExecutableVersionNumber(executable).value_or(4294967295.0);
}

bool TZuvoUpdateObject::DownloadUpdate()
{
    try {
        const QString fileName = installerName() + QStringLiteral(".exe");
        QByteArray data;
        if (folder_->isFtp()) {
            installerPath_.clear();
            for (int n = 0; n <= 9 && installerPath_.isEmpty(); ++n) {
                const QString path = options_.tempDir + installerName() + QString::number(n) + QStringLiteral(".exe");
                if (!QFile::exists(path) || QFile::remove(path))
                    installerPath_ = path;
            }
            if (installerPath_.isEmpty()) {
                addLog(textOf(CoreText::UpdNoFileAccess).arg(options_.tempDir + installerName() + "9.exe"));
                return false;
            }
            const int code = folder_->fetch(fileName, data);
            if (code != 0) {
                addLog(textOf(CoreText::UpdDownloadFailed).arg(code));
                return false;
            }
            // Checked before it is written: an installer that does not match never
            // lies where it could be started.
            folder_->verify(data, fileName);
            QFile file(installerPath_);
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
                addLog(textOf(CoreText::UpdNoFileAccess).arg(installerPath_));
                return false;
            }
        } else {
            installerPath_ = folder_->filePath(fileName);
            if (folder_->fetch(fileName, data) != 0) {
                addLog(textOf(CoreText::UpdDownloadFailed).arg(1));
                return false;
            }
            folder_->verify(data, fileName);
        }
        installerSha256_ = sha256Of(data);
        if (kind_ != 2) {
            std::lock_guard lock(state().mutex);
            state().verified = VerifiedInstaller{installerPath_, fileName, installerSha256_};
        }
        addLog(textOf(CoreText::UpdDownloadOk));
        return true;
    } catch (const std::exception& e) {
        addLog(textOf(CoreText::UpdDownloadException).arg(QString::fromUtf8(e.what())));
        return false;
    }
}

bool TZuvoUpdateObject::CheckAndDownloadUpdate()
{
    int stage = 0;
    try {
        if (ConnectUpdateServer() != 0)
            return false;
        bool result = false;
        stage = 1;
        const double remote = CheckUpdateVersion();
        stage = 2;
        const double installed = GetInstalledServerVersion(true);
        stage = 3;
        if (remote > installed && DownloadUpdate()) {
            stage = 4;
            // The wait for the clients to leave: in this server the installer takes
            // over from here; nothing is stopped yet.
            addLog(textOf(CoreText::UpdWaitStarted));
            result = true;
        }
        stage = 5;
        folder_->disconnect();
        return result;
    } catch (const std::exception& e) {
        addLog(textOf(CoreText::UpdCheckException).arg(stage).arg(QString::fromUtf8(e.what())));
        if (folder_)
            folder_->disconnect();
        return false;
    }
}

bool TZuvoUpdateObject::StopServerAndInstall()
{
    if (kind_ == 2 && !stopSiblingServer())
        return false;
    if (kind_ != 2) {
        // The application server to replace is this very process: it is not stopped
        // here (the installer stops it). No process is looked for by its name.
        addLog(textOf(CoreText::UpdServerCheck).arg(textOf(CoreText::UpdServerActive)));
        addLog(textOf(CoreText::UpdSameProcess));
    }

    // An installer this server started before and that still runs is stopped, by
    // its pid and only while that pid still runs the program that was started.
    qint64 updater = 0;
    {
        std::lock_guard lock(state().mutex);
        if (runsProgram(state().updaterPid, state().updaterPath))
            updater = state().updaterPid;
    }
    addLog(textOf(CoreText::UpdUpdaterCheck)
               .arg(textOf(updater ? CoreText::UpdUpdaterRunning : CoreText::UpdUpdaterNotRunning)));
    if (updater) {
        if (::kill(pid_t(updater), SIGTERM) != 0) {
            addLog(textOf(CoreText::UpdUpdaterStopFailed).arg(QString::fromLocal8Bit(strerror(errno))));
            return false;
        }
        addLog(textOf(CoreText::UpdUpdaterStopped));
    }

    if (kind_ == 2)
        return replaceSiblingExecutable();
    const VerifiedInstaller installer{installerPath_, installerName() + QStringLiteral(".exe"), installerSha256_};
    try {
        StartVerifiedInstaller(installer, {QStringLiteral("/AAUTOINSTALL")});
    } catch (const std::exception& e) {
        addLog(textOf(CoreText::UpdInstallFailed).arg(QString::fromUtf8(e.what())));
        return false;
    }
    addLog(textOf(CoreText::UpdInstallStarted));
    return true;
}

bool TZuvoUpdateObject::stopSiblingServer()
{
    // The sibling server is the program its registration names: the processes that
    // run that very file are stopped (never one found by a name alone), and given
    // their time to end before their executable is replaced.
    const QString executable = settings_.sarvServerExecutable();
    if (executable.isEmpty()) {
        addLog(textOf(CoreText::UpdInstallFailed).arg(textOf(CoreText::UpdSiblingNotRegistered)));
        return false;
    }
    std::vector<qint64> running = processesRunning(executable);
    addLog(textOf(CoreText::UpdServerCheck)
               .arg(textOf(running.empty() ? CoreText::UpdServerNotLoaded : CoreText::UpdServerActive)));
    for (const qint64 pid : running) {
        if (pid == QCoreApplication::applicationPid()) {
            addLog(textOf(CoreText::UpdSameProcess));
            return false;
        }
        if (::kill(pid_t(pid), SIGTERM) != 0 && errno != ESRCH) {
            addLog(textOf(CoreText::UpdServerStopFailed).arg(QString::fromLocal8Bit(strerror(errno))));
            return false;
        }
    }
    QElapsedTimer waited;
    waited.start();
    const int timeoutMs = settings_.siblingStopTimeoutMs();
    for (const qint64 pid : running) {
        while (!processEnded(pid) && waited.elapsed() < timeoutMs)
            QThread::msleep(20);
        if (!processEnded(pid)) {
            addLog(textOf(CoreText::UpdServerStopFailed)
                       .arg(textOf(CoreText::UpdSiblingStillRunning).arg(pid).arg(timeoutMs)));
            return false;
        }
    }
    if (!running.empty())
        addLog(textOf(CoreText::UpdServerStopped));
    return true;
}

bool TZuvoUpdateObject::replaceSiblingExecutable()
{
    // The new executable is copied over the registered one, whole: written beside it
    // and renamed over it, with the old file's permissions, so that whoever starts the
    // server next finds either the old file or the new one, never half of it. It is
    // taken only with the checksum it was confirmed with.
    const QString executable = settings_.sarvServerExecutable();
    QFile source(installerPath_);
    QByteArray data;
    if (source.open(QIODevice::ReadOnly))
        data = source.readAll();
    if (data.isEmpty() || sha256Of(data) != installerSha256_) {
        addLog(textOf(CoreText::UpdInstallFailed).arg(textOf(CoreText::UpdInstallerChanged).arg(installerPath_)));
        return false;
    }
    const QFileDevice::Permissions permissions =
        QFileInfo::exists(executable) ? QFile::permissions(executable)
                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QSaveFile target(executable);
    if (!target.open(QIODevice::WriteOnly) || !target.setPermissions(permissions) ||
        target.write(data) != data.size() || !target.commit()) {
        addLog(textOf(CoreText::UpdInstallFailed).arg(target.errorString()));
        return false;
    }
    addLog(textOf(CoreText::UpdInstallStarted));
    return true;
}
