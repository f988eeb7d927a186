#include "platform/inifile.h"

#include "platform/textcodec.h"
#include "platform/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One lock per file (by absolute path) for the whole process: a write is a read,
// a change and a replace of the file, and two of them must not interleave; a read
// takes it too, so that it never sees a file while it is being replaced in place
// (the fall-back when the folder does not let us write beside the file).
std::shared_ptr<std::mutex> fileLock(const QString& key)
{
    static std::mutex registryMutex;
    static std::map<QString, std::shared_ptr<std::mutex>> locks;
    std::lock_guard guard(registryMutex);
    auto& lock = locks[key];
    if (!lock)
        lock = std::make_shared<std::mutex>();
    return lock;
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool isComment(QStringView trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// The lines of the file as text, with what is needed to write it back the same way.
struct Document {
    QStringList lines;
    QString eol = QStringLiteral("\n");
    bool bom = false;
    bool readable = true;  // false: the file exists but could not be read

    // The name of the section that this line opens, or a null text.
    static QString sectionOf(const QString& line)
    {
        const QStringView t = QStringView(line).trimmed();
        if (!t.startsWith(u'['))
            return {};
        const qsizetype close = t.indexOf(u']');
        const QStringView name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
        QString s = name.trimmed().toString();
        if (s.isNull())
            s = QLatin1String("");
        return s;
    }

    // True when the line is "key=value" (not a comment, not a header); gives both.
    static bool keyValueOf(const QString& line, QStringView* key, QStringView* value)
    {
        const QStringView t = QStringView(line).trimmed();
        if (t.isEmpty() || isComment(t) || t.startsWith(u'['))
            return false;
        const qsizetype eq = t.indexOf(u'=');
        if (eq < 0)
            return false;
        if (key)
            *key = t.left(eq).trimmed();
        if (value)
            *value = t.mid(eq + 1).trimmed();
        return true;
    }

    // Index of the header of the first section with that name, or -1.
    qsizetype findSection(const QString& section) const
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString s = sectionOf(lines[i]);
            if (!s.isNull() && s.compare(section, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    // Index of the line after the section's last line (next header or the end).
    qsizetype sectionEnd(qsizetype header) const
    {
        qsizetype i = header + 1;
        while (i < lines.size() && sectionOf(lines[i]).isNull())
            ++i;
        return i;
    }

    qsizetype findKey(qsizetype header, const QString& key) const
    {
        const qsizetype end = sectionEnd(header);
        QStringView k;
        for (qsizetype i = header + 1; i < end; ++i)
            if (keyValueOf(lines[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // The key's value as Windows reads it, or a null text when it is missing.
    QString value(const QString& section, const QString& key) const
    {
        const qsizetype header = findSection(section);
        if (header < 0)
            return {};
        const qsizetype line = findKey(header, key);
        if (line < 0)
            return {};
        QStringView v;
        keyValueOf(lines[line], nullptr, &v);
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        QString s = v.toString();
        if (s.isNull())
            s = QLatin1String("");
        return s;
    }
};

Document load(const QString& fileName)
{
    Document doc;
    QFile file(fileName);
    if (!file.exists())
        return doc;
    if (!file.open(QIODevice::ReadOnly)) {
        doc.readable = false;
        return doc;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        doc.readable = false;
        return doc;
    }
    if (bytes.startsWith(kUtf8Bom)) {
        doc.bom = true;
        bytes.remove(0, kUtf8Bom.size());
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = fromCp1251(bytes);  // an old file written on a Windows workstation
    const qsizetype firstLf = text.indexOf(u'\n');
    if (firstLf > 0 && text[firstLf - 1] == u'\r')
        doc.eol = QStringLiteral("\r\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (!text.isEmpty())
        doc.lines = text.split(u'\n');
    return doc;
}

void save(const QString& fileName, const Document& doc, bool ownerOnly)
{
    QByteArray bytes;
    if (doc.bom)
        bytes = kUtf8Bom;
    if (!doc.lines.isEmpty())
        bytes += (doc.lines.join(doc.eol) + doc.eol).toUtf8();

    const bool existed = QFileInfo::exists(fileName);
    QSaveFile file(fileName);
    // Without the right to create a file beside it, the file is rewritten in place
    // rather than the setting being lost.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw EIniFileError(textOf(PlatformText::IniNotWritten).arg(fileName, file.errorString()));
    if (!existed && ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EIniFileError(textOf(PlatformText::IniNotWritten).arg(fileName, file.errorString()));
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

QString checkedSection(const QString& section)
{
    const QString s = section.trimmed();
    if (s.isEmpty() || s.contains(u']') || hasLineBreak(s))
        throw EIniFileError(textOf(PlatformText::BadIniSectionName).arg(section));
    return s;
}

QString checkedKey(const QString& key)
{
    const QString k = key.trimmed();
    if (k.isEmpty() || k.contains(u'=') || hasLineBreak(k) || k.startsWith(u'[') || isComment(k))
        throw EIniFileError(textOf(PlatformText::BadIniKeyName).arg(key));
    return k;
}

// Integer text as the platform's StrToInt reads it: decimal, or hex with "$" or "0x".
bool parseInt64(const QString& text, qint64* out)
{
    QStringView t = QStringView(text).trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty() || t.startsWith(u'-') || t.startsWith(u'+'))
        return false;
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return false;
    if (negative) {
        if (magnitude > qulonglong(std::numeric_limits<qint64>::max()) + 1)
            return false;
        *out = qint64(0 - magnitude);
    } else {
        if (magnitude > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        *out = qint64(magnitude);
    }
    return true;
}

}  // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName), lockKey_(QFileInfo(fileName).absoluteFilePath())
{
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    const QString v = load(fileName_).value(section.trimmed(), key.trimmed());
    return v.isNull() ? def : v;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const qint64 v = readInt64(section, key, def);
    return v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ? def : int(v);
}

qint64 IniFile::readInt64(const QString& section, const QString& key, qint64 def) const
{
    const QString text = readString(section, key, QString());
    qint64 v = 0;
    return !text.isNull() && parseInt64(text, &v) ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInt64(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString s = checkedSection(section);
    const QString k = checkedKey(key);
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');

    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    Document doc = load(fileName_);
    if (!doc.readable)
        throw EIniFileError(textOf(PlatformText::IniNotRead).arg(fileName_));
    const qsizetype header = doc.findSection(s);
    if (header < 0) {
        if (!doc.lines.isEmpty() && !doc.lines.last().trimmed().isEmpty())
            doc.lines.append(QString());
        doc.lines.append(QLatin1Char('[') + s + QLatin1Char(']'));
        doc.lines.append(k + QLatin1Char('=') + v);
    } else if (const qsizetype line = doc.findKey(header, k); line >= 0) {
        // Keep the key as spelt in the file (and its indentation).
        const QString& old = doc.lines[line];
        qsizetype indent = 0;
        while (indent < old.size() && old[indent].isSpace())
            ++indent;
        const qsizetype eq = old.indexOf(u'=');
        doc.lines[line] = old.left(indent) + old.mid(indent, eq - indent).trimmed() + QLatin1Char('=') + v;
    } else {
        // After the section's last key, before the blank lines and comments that
        // separate it from the next section.
        qsizetype at = header + 1;
        const qsizetype end = doc.sectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i)
            if (Document::keyValueOf(doc.lines[i], nullptr, nullptr))
                at = i + 1;
        doc.lines.insert(at, k + QLatin1Char('=') + v);
    }
    save(fileName_, doc, ownerOnly_);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeInt64(const QString& section, const QString& key, qint64 value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const
{
    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    return load(fileName_).findSection(section.trimmed()) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    return !load(fileName_).value(section.trimmed(), key.trimmed()).isNull();
}

QStringList IniFile::readSection(const QString& section) const
{
    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    const Document doc = load(fileName_);
    QStringList keys;
    const qsizetype header = doc.findSection(section.trimmed());
    if (header < 0)
        return keys;
    const qsizetype end = doc.sectionEnd(header);
    QStringView k;
    for (qsizetype i = header + 1; i < end; ++i)
        if (Document::keyValueOf(doc.lines[i], &k, nullptr) && !k.isEmpty() &&
            !keys.contains(k.toString(), Qt::CaseInsensitive))
            keys.append(k.toString());
    return keys;
}

QStringList IniFile::readSections() const
{
    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    const Document doc = load(fileName_);
    QStringList names;
    for (const QString& line : doc.lines) {
        const QString s = Document::sectionOf(line);
        if (!s.isNull() && !names.contains(s, Qt::CaseInsensitive))
            names.append(s);
    }
    return names;
}

void IniFile::addSection(const QString& section)
{
    const QString s = checkedSection(section);
    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    Document doc = load(fileName_);
    if (!doc.readable)
        throw EIniFileError(textOf(PlatformText::IniNotRead).arg(fileName_));
    if (doc.findSection(s) >= 0)
        return;
    if (!doc.lines.isEmpty() && !doc.lines.last().trimmed().isEmpty())
        doc.lines.append(QString());
    doc.lines.append(QLatin1Char('[') + s + QLatin1Char(']'));
    save(fileName_, doc, ownerOnly_);
}

void IniFile::eraseSection(const QString& section)
{
    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    Document doc = load(fileName_);
    if (!doc.readable)
        throw EIniFileError(textOf(PlatformText::IniNotRead).arg(fileName_));
    bool changed = false;
    // Every section of that name goes (a hand-edited file may repeat one).
    for (qsizetype header = doc.findSection(section.trimmed()); header >= 0;
         header = doc.findSection(section.trimmed())) {
        doc.lines.remove(header, doc.sectionEnd(header) - header);
        changed = true;
    }
    if (changed)
        save(fileName_, doc, ownerOnly_);
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const auto lock = fileLock(lockKey_);
    std::lock_guard guard(*lock);
    Document doc = load(fileName_);
    if (!doc.readable)
        throw EIniFileError(textOf(PlatformText::IniNotRead).arg(fileName_));
    const qsizetype header = doc.findSection(section.trimmed());
    if (header < 0)
        return;
    const qsizetype line = doc.findKey(header, key.trimmed());
    if (line < 0)
        return;
    doc.lines.removeAt(line);
    save(fileName_, doc, ownerOnly_);
}
