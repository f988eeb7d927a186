#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex& pathMutex()
{
    static std::mutex m;
    return m;
}

QString& overrideDir()
{
    static QString dir;
    return dir;
}

QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

}  // namespace

QString GetExeFileName()
{
    // /proc/self/exe names the running binary even before (or without) a
    // QCoreApplication, and is not fooled by a relative argv[0] or a changed cwd.
    static const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe;
}

QString GetExeDir()
{
    {
        std::lock_guard guard(pathMutex());
        if (!overrideDir().isEmpty())
            return overrideDir();
    }
    static const QString exeDir = withSlash(QFileInfo(GetExeFileName()).absolutePath());
    return exeDir;
}

QString GetDataDir()
{
    return GetExeDir() + QStringLiteral("DATA/");
}

void setExeDir(const QString& path)
{
    const QString dir = path.isEmpty() ? QString() : withSlash(QDir::cleanPath(QDir(path).absolutePath()));
    std::lock_guard guard(pathMutex());
    overrideDir() = dir;
}
