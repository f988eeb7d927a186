#include "core/data/preferences.h"

#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "core/texts.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "platform/textcodec.h"

#include <QRegularExpression>

#include <cmath>

namespace {

int ownerOf(TableDataSession& s, int prefId)
{
    return PrefIdClass(prefId) == 30 ? 0 : s.host().userId();
}

// The owner's stored value, when there is one.
bool readPref(TableDataSession& s, int owner, int prefId, double& value)
{
    auto q = s.newQuery(QStringLiteral("QueryPref"));
    q->setSql(QStringLiteral("SELECT PREF_ID, ZAPUSH FROM IPI0.I_PREF_OTHER WHERE USER_ID = :U AND PREF_ID = :P"));
    q->paramByName(QStringLiteral("U")).setValue(Variant(owner));
    q->paramByName(QStringLiteral("P")).setValue(Variant(prefId));
    q->open();
    if (q->isEmpty())
        return false;
    value = q->fieldByName(QStringLiteral("ZAPUSH")).asFloat();
    return true;
}

void requireRightsFor(TableDataSession& s, int userId)
{
    TableDataHost& h = s.host();
    if (userId == h.userId() || (userId == 0 && h.userStatusId() >= 30))
        return;
    throw EPreferenceError(textOf(CoreText::NoRightToWritePreferences).arg(userId));
}

// The tables the preference rows live in: the user's own preference tables (I_PREF_...)
// and the desktop. No other table of the schema is reached through these operations,
// whatever columns it has (the users, their sessions, the exports, the works of the
// defects hold USER_ID too).
void requirePreferenceTable(const QString& table)
{
    if (!table.startsWith(QLatin1String("I_PREF_")) && table != QLatin1String("I_DESKTOP"))
        throw EPreferenceError(textOf(CoreText::NotPreferenceTable).arg(table));
}

// Every address of the text ("scheme://user:password@host...") without the user name
// and password it carries.
QString withoutAddressCredentials(const QString& text)
{
    // The user information runs from "//" to the last "@" before the address's path,
    // query, fragment or the end of the address.
    static const QRegularExpression credentials(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/?#\s]*@)"));
    QString out = text;
    out.replace(credentials, QStringLiteral("\\1"));
    return out;
}

// A client value as a parameter: Empty counts as Null, a Boolean as 1 or 0.
Variant parameterValue(const Variant& v)
{
    if (v.isClear())
        return Variant::null();
    if (v.vtype() == varBoolean)
        return Variant(v.toBool() ? 1 : 0);
    return v;
}

}  // namespace

int PrefIdClass(int id)
{
    const bool user = id == 10 || (id >= 100 && id <= 114) || (id >= 200 && id <= 203) || (id >= 250 && id <= 263) ||
                      (id >= 300 && id <= 302) || (id >= 700 && id <= 701) || (id >= 800 && id <= 803) || id == 900 ||
                      (id >= 3000 && id <= 4999);
    return user ? 10 : 30;
}

int PrefNameClass(const QString& key)
{
    static const QStringList common = {
        QStringLiteral("UXML_VEXASYNCSERVICE"),
        QStringLiteral("UXML_VEXA_DOSYNCH"),
        QStringLiteral("UXML_VEXASYNCSERVICE_LOGIN"),
        QStringLiteral("UXML_VEXASYNCSERVICE_PASSW"),
        QStringLiteral("UXML_COMMON2_MAIN"),
        QStringLiteral("UXML_COMMON2_APPROACH"),
        QStringLiteral("UXML_COMMON2_OTHERS"),
        QStringLiteral("UXML_VEXA_SYNC_PREDS"),
        QStringLiteral("UXML_URL_WYNWEB"),
        QStringLiteral("UXML_QEL_URL"),
    };
    return common.contains(key.toUpper()) ? 30 : 10;
}

double GetUserPref(TableDataSession& s, int prefId, double defaultValue)
{
    double v = 0;
    return readPref(s, ownerOf(s, prefId), prefId, v) ? v : defaultValue;
}

void SetUserPref(TableDataSession& s, int prefId, double value)
{
    TableDataHost& h = s.host();
    if (PrefIdClass(prefId) > h.userStatusId())
        return;
    const int owner = ownerOf(s, prefId);
    if (prefId == 1 && h.assessmentByGuide1991Available()) {
        // The assessment method: the object's defects module follows the stored value.
        if (GetUserPref(s, 1, value) != value)
            h.assessmentMethodChanged(int(Round(value)));
    }
    double stored = 0;
    const bool exists = readPref(s, owner, prefId, stored);
    const Variant v = value != std::trunc(value) ? Variant(value) : Variant(static_cast<long long>(Round(value)));
    // A failed write is the client's failure too: the stored value did not change.
    if (exists)
        h.database().execute(
            QStringLiteral("UPDATE IPI0.I_PREF_OTHER SET ZAPUSH = ? WHERE USER_ID = ? AND PREF_ID = ?"),
            {v, Variant(owner), Variant(prefId)});
    else
        h.database().execute(
            QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER (ZAPUSH, USER_ID, PREF_ID) VALUES (?, ?, ?)"),
            {v, Variant(owner), Variant(prefId)});
}

bool IsSecretPrefName(const QString& key)
{
    return key.trimmed().toUpper() == QLatin1String("UXML_VEXASYNCSERVICE_PASSW");
}

QString GetUserPrefString(TableDataSession& s, const QString& prefName, const QString& defaultValue)
{
    TableDataHost& h = s.host();
    // The works service's password is the server's own to use; only the administrator,
    // who sets it, reads it back. The addresses a preference holds (the works service's,
    // the documentation service's, the outside web system's...) lose the credentials
    // they may carry for everybody else; the administrator, who edits them, reads them
    // whole.
    if (h.userStatusId() >= 30)
        return h.userPrefString(prefName, defaultValue);
    if (IsSecretPrefName(prefName))
        throw EPreferenceError(textOf(CoreText::SecretPreferenceAdminOnly).arg(prefName.trimmed().toUpper()));
    return withoutAddressCredentials(h.userPrefString(prefName, defaultValue));
}

void SetUserPrefString(TableDataSession& s, const QString& prefName, const QString& value)
{
    s.host().setUserPrefString(prefName, value);
}

void SetUserPreferences(TableDataSession& s, Variant& prefers, int userId, const QString& prefName)
{
    Connection& c = s.database();
    if (!c.isOpen())
        return;
    requireRightsFor(s, userId);
    const QString table = prefName.trimmed().toUpper();
    requirePreferenceTable(table);
    RequireTable(c, QStringLiteral("IPI0"), table);
    const QStringList columns = TableColumns(c, QStringLiteral("IPI0"), table);
    if (!columns.contains(QLatin1String("USER_ID")))
        throw EPreferenceError(textOf(CoreText::NoUserIdColumn).arg(table));
    if (!prefers.isArray() || prefers.dimCount() != 2 || prefers.highBound(1) - prefers.lowBound(1) < 1)
        throw EPreferenceError(textOf(CoreText::PreferencesNotMatrix));

    const int nameRow = prefers.lowBound(1);
    QStringList names;
    std::vector<Variant> values;
    for (int j = prefers.lowBound(2); j <= prefers.highBound(2); ++j) {
        const QString name = prefers.at(nameRow, j).toString().trimmed().toUpper();
        // Names go into the statement: each must be a column of the table.
        if (!IsSqlIdentifier(name) || !columns.contains(name) || name == QLatin1String("USER_ID"))
            throw EPreferenceError(textOf(CoreText::PreferenceFieldNotFound).arg(name, table));
        names << name;
        values.push_back(parameterValue(prefers.at(nameRow + 1, j)));
    }

    auto q = s.newQuery(QStringLiteral("QueryPrefs"));
    q->setSql(QStringLiteral("SELECT COUNT(*) FROM IPI0.%1 WHERE USER_ID = :U").arg(table));
    q->paramByName(QStringLiteral("U")).setValue(Variant(userId));
    q->open();
    const int count = q->field(0).asInteger();
    q->close();

    if (count == 0) {
        QStringList marks(names.size() + 1, QStringLiteral("?"));
        std::vector<Variant> params{Variant(userId)};
        params.insert(params.end(), values.begin(), values.end());
        c.execute(QStringLiteral("INSERT INTO IPI0.%1 (USER_ID%2) VALUES (%3)")
                      .arg(table, names.isEmpty() ? QString() : QStringLiteral(", ") + names.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", "))),
                  params);
    } else if (!names.isEmpty()) {
        QStringList sets;
        for (const QString& n : names)
            sets << n + QStringLiteral(" = ?");
        std::vector<Variant> params = values;
        params.push_back(Variant(userId));
        c.execute(QStringLiteral("UPDATE IPI0.%1 SET %2 WHERE USER_ID = ?").arg(table, sets.join(QStringLiteral(", "))),
                  params);
    }
}

Variant GetUserPreferences(TableDataSession& s, int userId, const QString& prefName)
{
    Connection& c = s.database();
    if (userId != s.host().userId() && userId != 0)
        throw EPreferenceError(textOf(CoreText::NoRightToReadPreferences).arg(userId));
    const QString table = prefName.trimmed().toUpper();
    requirePreferenceTable(table);
    RequireTable(c, QStringLiteral("IPI0"), table);
    if (!TableColumns(c, QStringLiteral("IPI0"), table).contains(QLatin1String("USER_ID")))
        throw EPreferenceError(textOf(CoreText::NoUserIdColumn).arg(table));
    auto q = s.newQuery(QStringLiteral("QueryPrefs"));
    q->setSql(QStringLiteral("SELECT * FROM IPI0.%1 WHERE USER_ID = :U").arg(table));
    q->paramByName(QStringLiteral("U")).setValue(Variant(userId));
    q->open();
    std::vector<Field*> fields;
    for (int i = 0; i < q->fieldCount(); ++i)
        if (q->field(i).fieldName().compare(QLatin1String("USER_ID"), Qt::CaseInsensitive) != 0)
            fields.push_back(&q->field(i));
    if (q->isEmpty() || fields.empty())
        return Variant();
    Variant out = Variant::createArray(varVariant, {{0, 1}, {0, int(fields.size()) - 1}});
    for (int j = 0; j < int(fields.size()); ++j) {
        out.set(0, j, Variant(fields[size_t(j)]->fieldName()));
        out.set(1, j, fields[size_t(j)]->value());
    }
    return out;
}

QString ReadUserPrefBlock(TableDataSession& s, int userId, int firstId, int lastId)
{
    auto q = s.newQuery(QStringLiteral("QueryPrefBlock"));
    q->setSql(QStringLiteral("SELECT ZAPUSH FROM IPI0.I_PREF_OTHER WHERE USER_ID = :U AND (PREF_ID BETWEEN :F AND :L) "
                             "ORDER BY PREF_ID"));
    q->paramByName(QStringLiteral("U")).setValue(Variant(userId));
    q->paramByName(QStringLiteral("F")).setValue(Variant(firstId));
    q->paramByName(QStringLiteral("L")).setValue(Variant(lastId));
    q->open();
    std::vector<double> values;
    for (; !q->eof(); q->next())
        values.push_back(q->field(0).asFloat());
    return PrefBlockText(values);
}

QString PrefBlockText(const std::vector<double>& values)
{
    QByteArray bytes;
    for (double value : values) {
        uint32_t v = uint32_t(int32_t(Round(value)));
        if (v < 65536)
            v <<= 16;
        const char ch = char((v >> 24) & 0xFF);
        if (ch == 0)
            break;
        bytes.append(ch);
    }
    return fromCp1251(bytes);
}

namespace {

struct ApproachMask {
    int lowPref, highPref, firstId;
};
constexpr ApproachMask kApproachMasks[] = {{270, 272, 1}, {271, 273, 65}};
constexpr double kNoValue = -0.5;  // no stored mask: masks are whole numbers
constexpr uint32_t kDefaultMask = 32768;

// The masks are stored as numbers holding signed 32-bit values.
uint32_t maskOf(double v)
{
    return uint32_t(int32_t(int64_t(std::llround(v))));
}

}  // namespace

std::vector<int> ApproachTrackIdsOf(const std::function<double(int prefId, double defaultValue)>& pref)
{
    std::vector<int> ids;
    for (const ApproachMask& m : kApproachMasks) {
        const bool first = m.firstId == 1;
        uint32_t low = maskOf(pref(m.lowPref, first ? kDefaultMask : 0));
        const double highStored = pref(m.highPref, kNoValue);
        uint32_t high = highStored == kNoValue ? low : maskOf(highStored);
        // No choice at all among the first ids is the default choice.
        if (first && low == 0 && high == 0)
            low = high = kDefaultMask;
        for (int bit = 0; bit < 32; ++bit)
            if (low & (1u << bit))
                ids.push_back(m.firstId + bit);
        for (int bit = 0; bit < 32; ++bit)
            if (high & (1u << bit))
                ids.push_back(m.firstId + 32 + bit);
    }
    return ids;
}
