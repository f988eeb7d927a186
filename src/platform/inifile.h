#pragma once
// A settings file of sections and "key=value" lines, read and written the way the
// server's modules expect of an ini file:
// - section and key names ignore letter case; a missing key gives the caller's default;
// - every read looks at the file as it is now, so a value written through another
//   handle (or by another program) is seen at once;
// - every write goes to the file at once and keeps every other line, comment and
//   blank line as it was; the file is replaced atomically (written beside, then
//   renamed), so a crash never leaves a half-written file behind;
// - the file is UTF-8 (a byte order mark is kept); a file that is not valid UTF-8 is
//   an old Windows-1251 one: it is read as such and written back as UTF-8;
// - handles on the same file may be used from several threads.
#include "platform/exception.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

ZUVO_DECLARE_EXCEPTION(EIniFileError, Exception)

class IniFile {
public:
    // The file need not exist: reads then give the defaults and the first write
    // creates it (and no folder: the folder must exist).
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return fileName_; }

    // The value of Key in Section with its surrounding blanks removed (and one pair of
    // matching quotes around it, as Windows reads ini files); Default when the file,
    // the section or the key is missing.
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // The value as an integer (decimal, or hexadecimal with "$" or "0x"); Default when
    // missing or not an integer.
    int readInteger(const QString& section, const QString& key, int def) const;
    qint64 readInt64(const QString& section, const QString& key, qint64 def) const;
    // An integer value other than 0 is true; Default when missing or not an integer.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Sets Key of Section, adding the section (at the end) or the key (after the
    // section's last key) when missing. Line breaks inside Value become blanks: a
    // value is one line. Raises EIniFileError when a name is not usable in an ini file
    // or the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeInt64(const QString& section, const QString& key, qint64 value);
    // Writes "1" or "0".
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // The keys of Section in file order (as spelt in the file).
    QStringList readSection(const QString& section) const;
    // The section names in file order (as spelt in the file, each once).
    QStringList readSections() const;
    // Adds an empty section when it is missing (the key of a registry-like file).
    void addSection(const QString& section);
    // Removes the section's header and every line up to the next section.
    void eraseSection(const QString& section);
    // Removes the key's line; nothing happens when it is missing.
    void deleteKey(const QString& section, const QString& key);

    // Permissions given to the file when a write creates it (default: those of a new
    // file, 0644). A file holding secrets is created readable by its owner only.
    void setNewFilePermissionsOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }

private:
    QString fileName_;
    QString lockKey_;
    bool ownerOnly_ = false;
};
