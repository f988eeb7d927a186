/*
 * Keeps text preferences in two XML files and holds no parsed copy between calls. The constructor
 * settles the paths and parses both files once as a check; after that value and setValue each load
 * the file they need. setValue loads, changes and replaces the file under the shared lock, while
 * value reads without it.
 */
#include "core/users/user_profiles.h"

#include "core/texts.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>

namespace {

// A missing file gives a new document with an empty root, in memory only; nothing reaches the disk
// until setValue saves. The root name serves just that case: the root of an existing file is not
// compared with it.
std::unique_ptr<QDomDocument> load(const QString& file, const QString& root)
{
    auto doc = std::make_unique<QDomDocument>();
    QFile f(file);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw EProfileError(textOf(CoreText::ProfileNotOpened).arg(file, f.errorString()));
        QString error;
        int line = 0;
        if (!doc->setContent(&f, &error, &line))
            throw EProfileError(textOf(CoreText::ProfileCorrupt).arg(file).arg(line).arg(error));
        return doc;
    }
    doc->appendChild(
        doc->createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    doc->appendChild(doc->createElement(root));
    return doc;
}

// Accepts "grid.width" and refuses "2col", "a b" and "XmlView": names beginning with "xml" in any
// letter case are reserved by the XML standard.
bool isXmlName(const QString& key)
{
    static const QRegularExpression name(QStringLiteral(R"(^[\p{L}_][\p{L}\p{N}_.\-]*$)"));
    return name.match(key).hasMatch() && !key.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

}  // namespace

UserProfiles::UserProfiles(const QString& folder, int userId, std::recursive_mutex& writeLock) : writeLock_(writeLock)
{
    QDir().mkpath(folder);
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    userFile_ = dir + QStringLiteral("uprofile%1.xml").arg(userId);
    commonFile_ = dir + QStringLiteral("commonprofile.xml");
    // The results are dropped; the calls matter for the exception they raise on an unreadable
    // profile.
    load(userFile_, QStringLiteral("UserProfile"));
    load(commonFile_, QStringLiteral("CommonProfile"));
}

UserProfiles::~UserProfiles() = default;

QString UserProfiles::value(const QString& key, const QString& defaultValue, bool common) const
{
    // Such a key cannot have been stored by setValue, so reading it gives the default where
    // writing it raises.
    if (!isXmlName(key))
        return defaultValue;
    // Read from the file each time: a profile is a few lines, and a file is replaced
    // whole when it is written (below), so a reader sees one version or the other.
    const auto doc =
        common ? load(commonFile_, QStringLiteral("CommonProfile")) : load(userFile_, QStringLiteral("UserProfile"));
    const QDomElement e = doc->documentElement().firstChildElement(key);
    // An element that exists but is empty returns an empty text, not the default.
    return e.isNull() ? defaultValue : e.text();
}

void UserProfiles::setValue(const QString& key, const QString& value, bool common, int statusId)
{
    // Tested before the key, so a user without the right gets no error even for a bad key.
    if (common && statusId != 30)
        return;
    if (!isXmlName(key))
        throw EProfileError(textOf(CoreText::BadProfileKey).arg(key));
    // Held from the load to the commit: otherwise two sessions could start from the same file and
    // the later save would drop the earlier one's key.
    std::lock_guard<std::recursive_mutex> g(writeLock_);
    const QString file = common ? commonFile_ : userFile_;
    const auto doc = load(file, common ? QStringLiteral("CommonProfile") : QStringLiteral("UserProfile"));
    QDomElement root = doc->documentElement();
    QDomElement e = root.firstChildElement(key);
    if (e.isNull()) {
        e = doc->createElement(key);
        root.appendChild(e);
    }
    while (e.hasChildNodes())
        e.removeChild(e.firstChild());
    e.appendChild(doc->createTextNode(value));
    // Written whole into a temporary file and renamed over the old one, so that a
    // failure never leaves half a profile behind.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(doc->toByteArray(2)) < 0 || !out.commit())
        throw EProfileError(textOf(CoreText::ProfileNotWritten).arg(file, out.errorString()));
}
