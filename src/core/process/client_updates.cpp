#include "core/process/client_updates.h"

#include "core/process/server_update.h"
#include "core/process/update_folder.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>
#include <mutex>

namespace {

// The folder path of an address, with "/".
QString folderOf(const QString& address)
{
    QString dir = QDir::fromNativeSeparators(address);
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

VersionFileInfo infoOf(const QByteArray& bytes)
{
    return ParseVersionFile(bytes);
}

}  // namespace

const ClientUpdateFiles& ClientUpdateFilesOf(int clientApp)
{
    static const ClientUpdateFiles files[] = {
        {QStringLiteral("KemZuvo3_client_update.exe"), QStringLiteral("version"), Setting::Updates},
        {QStringLiteral("kormet.dat"), QStringLiteral("kormet.ver"), Setting::UpdatesKmr},
        {QStringLiteral("kem_sarv.exe"), QStringLiteral("kem_sarv.ver"), Setting::UpdatesSARV},
    };
    if (clientApp < 0 || clientApp > 2)
        throw Exception(textOf(CoreText::UnknownClientApp).arg(clientApp));
    return files[clientApp];
}

int UpdateVersionNumber(const VersionFileInfo& v)
{
    return v.year * 10000 + v.month * 100 + v.day;
}

bool ClientUpdateCheckDue(ClientUpdateMode mode, const QString& lastTime, TDateTime now)
{
    switch (mode) {
    case ClientUpdateMode::EachConnection: return true;
    case ClientUpdateMode::Never: return false;
    case ClientUpdateMode::Daily: break;
    }
    if (lastTime.trimmed().isEmpty())
        return true;
    const std::optional<TDateTime> last = TryStrToDateTime(lastTime.trimmed());
    // A time that cannot be read, or one ahead of the clock (set back since), would
    // keep the check away for good.
    if (!last || *last > now)
        return true;
    return now - *last >= 1.0;
}

ClientUpdates::ClientUpdates(Kem3Settings& settings, Environment env) : settings_(settings), env_(std::move(env))
{
}

void ClientUpdates::log(const QString& text) const
{
    if (env_.log)
        env_.log(text);
}

QString ClientUpdates::localUpdateFile(int clientApp) const
{
    const ClientUpdateFiles& files = ClientUpdateFilesOf(clientApp);
    const QString address = settings_.read(files.address);
    return IsFtpAddress(address) ? env_.homeDir + files.updateFile : folderOf(address) + files.updateFile;
}

bool ClientUpdates::fetchAndDownload(const ClientUpdateFiles& files, const QString& address)
{
    UpdateFolder folder(address, settings_);
    const FtpAddress ftp = FtpAddress::parse(address.mid(address.toUpper().indexOf(QLatin1String("FTP://"))));
    const int code = folder.connect();
    if (code != 0) {
        log(textOf(CoreText::FtpConnectFailed).arg(ftp.host, ftp.user).arg(code));
        return false;
    }
    struct Disconnect {
        UpdateFolder& f;
        const ClientUpdates& u;
        ~Disconnect()
        {
            if (f.ftpClient().isConnected()) {
                u.log(textOf(CoreText::FtpDisconnecting));
                f.disconnect();
            }
        }
    } disconnect{folder, *this};

    const QString localUpdate = env_.homeDir + files.updateFile;
    const QString localVersion = env_.homeDir + files.versionFile;

    // FetchClientVersion.
    QByteArray versionBytes;
    const int versionCode = folder.fetch(files.versionFile, versionBytes);
    if (versionCode != 0) {
        // Not recorded as a check: the daily mode tries again at the next call.
        log(textOf(CoreText::VersionDownloadFailed).arg(versionCode));
        return false;
    }
    const VersionFileInfo remote = infoOf(versionBytes);
    const qint64 remoteSize = remote.build;
    log(textOf(CoreText::UpdateVersionIs).arg(DateToStr(EncodeDate(remote.year, remote.month, remote.day))));
    log(textOf(CoreText::UpdateSizeIs).arg(remoteSize));
    log(textOf(CoreText::ReadingIndexFile).arg(localVersion));
    const std::optional<VersionFileInfo> local = ReadVersionFile(localVersion);
    log(textOf(CoreText::ReadingDone));
    const QFileInfo localFile(localUpdate);
    const bool needed = !local || UpdateVersionNumber(remote) > UpdateVersionNumber(*local) || !localFile.exists() ||
                        (localFile.size() != remoteSize && remoteSize > 0);
    log(textOf(CoreText::CheckResult).arg(needed ? 1 : 0));

    if (needed) {
        // DownloadClientUpdate.
        log(textOf(CoreText::TryingUpdateDownload).arg(files.updateFile));
        QByteArray data;
        const int downloadCode = folder.fetch(files.updateFile, data);
        if (downloadCode != 0) {
            log(textOf(CoreText::UpdateDownloadFailed).arg(files.updateFile).arg(downloadCode));
        } else if (remoteSize != 0 && remoteSize != data.size()) {
            log(textOf(CoreText::UpdateWrongSize).arg(files.updateFile).arg(data.size()).arg(remoteSize));
        } else {
            // Kept only when the index confirms it (EUpdateRefused otherwise).
            folder.verify(data, files.updateFile);
            // Replaced whole: a client reading packets of the old copy goes on reading it.
            QSaveFile file(localUpdate);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
                throw Exception(textOf(CoreText::UpdateFileNotOpened).arg(localUpdate));
            log(textOf(CoreText::UpdateDownloaded).arg(files.updateFile));
            QSaveFile version(localVersion);
            const QString text = QStringLiteral("%1.%2.%3\r\n%4")
                                     .arg(remote.day, 2, 10, QLatin1Char('0'))
                                     .arg(remote.month, 2, 10, QLatin1Char('0'))
                                     .arg(remote.year, 4, 10, QLatin1Char('0'))
                                     .arg(remoteSize);
            if (!version.open(QIODevice::WriteOnly) || version.write(text.toLatin1()) < 0 || !version.commit())
                throw Exception(textOf(CoreText::UpdateFileNotOpened).arg(localVersion));
            log(textOf(CoreText::UpdateInfoWritten));
        }
    }
    return true;
}

bool ClientUpdates::checkClientUpdate(int clientApp, int32_t version)
{
    const ClientUpdateFiles& files = ClientUpdateFilesOf(clientApp);
    log(textOf(CoreText::ClientUpdateCheck));
    // One check at a time in the whole server. Not under csOnline: a check may wait
    // on the update server for minutes, and the debug log and the online list of every
    // other session must not wait with it.
    static std::mutex checkLock;
    std::lock_guard lock(checkLock);

    const ClientUpdateMode mode = settings_.clientUpdateMode();
    if (mode == ClientUpdateMode::Never)
        return false;
    const QString address = settings_.read(files.address);
    const bool ftp = IsFtpAddress(address);
    const TDateTime now = Clock::now();

    if (ClientUpdateCheckDue(mode, settings_.clientUpdatesLastTime(), now)) {
        // The server's own update, from the same folder.
        bool pending = false;
        try {
            if (ServerInstallerRunning()) {
                pending = true;
            } else {
                TZuvoUpdateObject update(clientApp, settings_, {env_.serverLogFile, env_.tempDir});
                update.SetUpdateServerAddress(address);
                if (update.CheckAndDownloadUpdate())
                    pending = update.StopServerAndInstall();
            }
        } catch (const std::exception& e) {
            log(textOf(CoreText::ServerUpdateCheckError) + QString::fromUtf8(e.what()));
        }
        if (pending)
            throw EServerUpdatesPending(textOf(CoreText::ServerUpdatesPending));

        try {
            bool checked = true;
            if (ftp) {
                checked = fetchAndDownload(files, address);
            } else {
                // A folder's update is read in place: it is checked where it lies.
                UpdateFolder folder(address, settings_);
                QByteArray data;
                if (folder.fetch(files.updateFile, data) == 0)
                    folder.verify(data, files.updateFile);
            }
            // Recorded after every check that reached its folder, so that the daily
            // mode waits a day from it.
            if (checked) {
                const FormatSettings& fs = regionalSettings();
                settings_.setClientUpdatesLastTime(FormatDateTime(fs.shortDateFormat, now) + u' ' +
                                                   FormatDateTime(fs.longTimeFormat, now));
            }
        } catch (const std::exception& e) {
            log(textOf(CoreText::ClientUpdateCheckError) + QString::fromUtf8(e.what()));
            throw;
        }
    }

    // The answer comes from the version file the last check left (also on days when
    // the daily check is not due: the update it found is still there).
    const QString versionFile = ftp ? env_.homeDir + files.versionFile : folderOf(address) + files.versionFile;
    const std::optional<VersionFileInfo> v = ReadVersionFile(versionFile);
    if (!v)
        return false;
    const int updateVersion = UpdateVersionNumber(*v);
    log(textOf(CoreText::UpdateVersionLog).arg(updateVersion));
    return updateVersion > version;
}

int32_t ClientUpdates::updateSize(int clientApp)
{
    const QString path = localUpdateFile(clientApp);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(textOf(CoreText::UpdateFileNotOpened).arg(path));
    return int32_t(std::min<qint64>(file.size(), std::numeric_limits<int32_t>::max()));
}

Variant ClientUpdates::updatePacket(int clientApp, int32_t pos)
{
    log(textOf(CoreText::UpdatePacketRequested).arg(pos));
    const QString path = localUpdateFile(clientApp);
    if (pos < 0)
        throw Exception(textOf(CoreText::UpdatePositionInvalid).arg(pos));
    log(textOf(CoreText::OpeningUpdateFile).arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(textOf(CoreText::UpdateFileNotOpened).arg(path));
    if (pos >= file.size() || !file.seek(pos))
        return Variant();
    const QByteArray bytes = file.read(kPacketSize);
    log(textOf(CoreText::UpdatePacketRead).arg(kPacketSize));
    if (bytes.isEmpty())
        return Variant();
    return Variant::fromBytes(bytes, 1);
}

void ClientUpdates::installUpdates(const QString& updateFileName)
{
    // Only the installer this server downloaded and confirmed runs, whatever path the
    // client names: the client's text chooses nothing but which one it means.
    const std::optional<VerifiedInstaller> installer = LastVerifiedInstaller();
    const QString asked = QFileInfo(QDir::fromNativeSeparators(updateFileName).replace(u'\\', u'/')).fileName();
    if (!installer || asked.compare(installer->name, Qt::CaseInsensitive) != 0)
        throw EUpdateRefused(textOf(CoreText::NoVerifiedServerUpdate).arg(updateFileName));
    StartVerifiedInstaller(*installer, {QStringLiteral("/AUTOINSTALL")});
    if (env_.closeServer)
        env_.closeServer();
}
