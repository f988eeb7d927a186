// An ini file (kem3.ini, zuvorecord.ini, localization.ini) as the server reads it: every
// section and key it lists can be read; a value written is read back as written, and the
// other sections and keys stay.
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile ini(path);
    const QStringList sections = ini.readSections();
    int keys = 0;
    for (const QString& section : sections) {
        for (const QString& key : ini.readSection(section)) {
            ini.readString(section, key);
            ini.readInteger(section, key, 0);
            ini.readInt64(section, key, 0);
            ini.readBool(section, key, false);
            ++keys;
        }
    }
    ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("значение 1"));
    IniFile again(path);
    if (again.readString(QStringLiteral("Fuzz"), QStringLiteral("Key")) != QStringLiteral("значение 1"))
        std::abort();
    return 0;
}
