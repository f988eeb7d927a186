// Command lines of the exports FTP server, as a client sends them ("VERB argument" per
// line): every argument is taken as the server takes a name, relative to the client's
// current folder (CWD and CDUP move it), and whatever local path it gives must lie
// below the exports folder, though the folder holds a link that points out of it.
#include "platform/net/ftp_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Exports {
    QTemporaryDir dir;
    QString root;
    QString realRoot;
    Exports()
    {
        QDir(dir.path()).mkpath(QStringLiteral("exports/sub/deeper"));
        root = dir.filePath(QStringLiteral("exports"));
        QFile(root + QStringLiteral("/sub/file.mdb")).open(QIODevice::WriteOnly);
        QFile(dir.filePath(QStringLiteral("secret"))).open(QIODevice::WriteOnly);
        QFile::link(dir.filePath(QStringLiteral("secret")), root + QStringLiteral("/out"));
        QFile::link(dir.path(), root + QStringLiteral("/sub/up"));
        realRoot = QFileInfo(root).canonicalFilePath();
    }
};

void checkBelowRoot(const Exports& e, const std::optional<QString>& local)
{
    if (!local)
        return;
    const QString real = QFileInfo(*local).canonicalFilePath();
    if (real != e.realRoot && !real.startsWith(e.realRoot + QLatin1Char('/')))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Exports exports;
    QString current = QStringLiteral("/");
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QByteArray line : input.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromUtf8(line);
        const qsizetype sp = text.indexOf(QLatin1Char(' '));
        const QString verb = (sp < 0 ? text : text.left(sp)).toUpper();
        const QString arg = sp < 0 ? QString() : text.mid(sp + 1);
        const std::optional<QString> virt =
            FtpServer::virtualPath(current, verb == QLatin1String("CDUP") ? QStringLiteral("..") : arg);
        if (!virt)
            continue;
        if (!virt->startsWith(QLatin1Char('/')) || virt->contains(QLatin1String("/../")) ||
            virt->endsWith(QLatin1String("/..")))
            std::abort();
        const std::optional<QString> local = FtpServer::localPath(exports.root, *virt);
        checkBelowRoot(exports, local);
        if ((verb == QLatin1String("CWD") || verb == QLatin1String("XCWD")) && local && QFileInfo(*local).isDir())
            current = *virt;
    }
    return 0;
}
