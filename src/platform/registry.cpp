#include "platform/registry.h"

#include "platform/paths.h"
#include "platform/texts.h"

namespace {

const QString kRoot = QStringLiteral("ZuvoRecord");

}  // namespace

RegistryFile::RegistryFile() : RegistryFile(defaultFileName())
{
}

RegistryFile::RegistryFile(const QString& fileName) : ini_(fileName)
{
    ini_.setNewFilePermissionsOwnerOnly(true);
}

QString RegistryFile::defaultFileName()
{
    return GetExeDir() + QStringLiteral("zuvorecord.ini");
}

QString RegistryFile::sectionOf(const QString& subkey)
{
    // A user name comes from the client: one that an ini section cannot hold (line
    // breaks, "]") names no key rather than another section.
    if (subkey.contains(u']') || subkey.contains(u'\n') || subkey.contains(u'\r'))
        return {};
    if (subkey.isEmpty())
        return kRoot;
    return kRoot + u'\\' + subkey;
}

bool RegistryFile::keyExists(const QString& subkey) const
{
    const QString section = sectionOf(subkey);
    return !section.isNull() && ini_.sectionExists(section);
}

void RegistryFile::createKey(const QString& subkey)
{
    const QString section = sectionOf(subkey);
    if (section.isNull())
        throw EIniFileError(textOf(PlatformText::BadRegistryKeyName).arg(subkey));
    ini_.addSection(kRoot);
    ini_.addSection(section);
}

void RegistryFile::deleteKey(const QString& subkey)
{
    const QString section = sectionOf(subkey);
    if (!section.isNull())
        ini_.eraseSection(section);
}

bool RegistryFile::valueExists(const QString& subkey, const QString& name) const
{
    const QString section = sectionOf(subkey);
    return !section.isNull() && ini_.valueExists(section, name);
}

QString RegistryFile::readString(const QString& subkey, const QString& name, const QString& def) const
{
    const QString section = sectionOf(subkey);
    return section.isNull() ? def : ini_.readString(section, name, def);
}

bool RegistryFile::readBool(const QString& subkey, const QString& name, bool def) const
{
    const QString v = readString(subkey, name, QString());
    return v.isNull() ? def : v == QLatin1String("1");
}

void RegistryFile::writeString(const QString& subkey, const QString& name, const QString& value)
{
    const QString section = sectionOf(subkey);
    if (section.isNull())
        throw EIniFileError(textOf(PlatformText::BadRegistryKeyName).arg(subkey));
    ini_.writeString(section, name, value);
}

void RegistryFile::writeBool(const QString& subkey, const QString& name, bool value)
{
    writeString(subkey, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void RegistryFile::deleteValue(const QString& subkey, const QString& name)
{
    const QString section = sectionOf(subkey);
    if (!section.isNull())
        ini_.deleteKey(section, name);
}

RegistryFile::Flags RegistryFile::readFlags() noexcept
{
    Flags flags;
    try {
        if (!keyExists())
            createKey();
    } catch (...) {
        // No rights to create the key: the flags may still be readable.
    }
    try {
        flags.localMode = readString({}, QLatin1String(kLocalModeValue)) == QLatin1String("1");
        flags.xuqEdition = readString({}, QLatin1String(kXuqEditionValue)) == QLatin1String("1");
    } catch (...) {
        flags = Flags();
    }
    return flags;
}

std::optional<RegistryFile::AliasLogin> RegistryFile::userLogin(const QString& userName) const
{
    // The subkey named exactly like the user: "" would be the key itself.
    if (userName.isEmpty() || !keyExists(userName))
        return std::nullopt;
    AliasLogin login;
    login.alias = readString(userName, QLatin1String(kAliasNameValue));
    login.login = readString(userName, QLatin1String(kDataLoginValue));
    login.password = readString(userName, QLatin1String(kDataPasswordValue));
    return login;
}
