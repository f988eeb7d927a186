#pragma once
// The server's registry key HKEY_CLASSES_ROOT\ZuvoRecord, kept in the ini file
// "zuvorecord.ini" in the server's home folder. The key is the section [ZuvoRecord];
// a subkey is the section [ZuvoRecord\<subkey>]; values are the section's keys, with
// the same names and texts as in the registry:
//
//   [ZuvoRecord]
//   ZuvoRecord=1          ; local mode: the server uses its own database login
//   IsXuqVersion=0        ; edition flag
//   [ZuvoRecord\ivanov]   ; per-user database login in local mode
//   AliasName=...
//   DataLogin=...
//   DataPassword=...
//
// Key and value names ignore letter case, as in the registry. The file holds database
// passwords: when created it is readable by its owner only.
#include "platform/inifile.h"

#include <QString>
#include <optional>

class RegistryFile {
public:
    // The file in the server's home folder (GetExeDir() + "zuvorecord.ini").
    RegistryFile();
    explicit RegistryFile(const QString& fileName);

    static QString defaultFileName();
    const QString& fileName() const { return ini_.fileName(); }

    // Subkey "" is the key ZuvoRecord itself.
    bool keyExists(const QString& subkey = {}) const;
    // Creates the key (and subkey) when missing.
    void createKey(const QString& subkey = {});
    void deleteKey(const QString& subkey);

    bool valueExists(const QString& subkey, const QString& name) const;
    QString readString(const QString& subkey, const QString& name, const QString& def = {}) const;
    // True when the value is the text "1" (the way the server's flags are stored);
    // Default when the value is missing.
    bool readBool(const QString& subkey, const QString& name, bool def = false) const;
    void writeString(const QString& subkey, const QString& name, const QString& value);
    // Writes "1" or "0".
    void writeBool(const QString& subkey, const QString& name, bool value);
    void deleteValue(const QString& subkey, const QString& name);

    // The flags the server window reads at start.
    struct Flags {
        bool localMode = false;   // value "ZuvoRecord" is "1"
        bool xuqEdition = false;  // value "IsXuqVersion" is "1"
    };
    // Opens the key, creating it when missing; any failure leaves both flags false.
    Flags readFlags() noexcept;

    // The database login of a user in local mode: the values "AliasName", "DataLogin"
    // and "DataPassword" of the subkey named exactly like the user (a missing value is
    // an empty text); nothing when there is no such subkey.
    struct AliasLogin {
        QString alias;
        QString login;
        QString password;
    };
    std::optional<AliasLogin> userLogin(const QString& userName) const;

    // Value names.
    static constexpr const char* kLocalModeValue = "ZuvoRecord";
    static constexpr const char* kXuqEditionValue = "IsXuqVersion";
    static constexpr const char* kAliasNameValue = "AliasName";
    static constexpr const char* kDataLoginValue = "DataLogin";
    static constexpr const char* kDataPasswordValue = "DataPassword";

private:
    // The section of a subkey, or a null text when the name cannot be a key name.
    static QString sectionOf(const QString& subkey);

    IniFile ini_;
};
