/*
 * Identifies a user in one of two ways and then runs the user's session. The local way checks name
 * and password against the users table; the directory way copies the directory's data into that
 * table, reads the row back and completes it by the role's rules. Both return a UserIdentity whose
 * user id stays -1 when nobody was identified. startUserSession then opens the session row and the
 * profiles, and closeUserSession needs the session id it stored.
 */
#include "core/users/users_module.h"

#include "core/data/db_helpers.h"
#include "core/texts.h"
#include "core/users/user_directory.h"
#include "core/users/user_profiles.h"
#include "core/users/password_hash.h"
#include "platform/clock.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <cmath>

namespace {

// UserQuery / UserQuery1: the users table with the names of level and status.
const QString kUserColumns = QStringLiteral(
    "SELECT I_USERS.USER_ID, I_USERS.BLOCKED, I_USERS.\"PASSWORD\", I_USERS.\"LOGIN\", I_USERS.LEVEL_ID, "
    "S_LEVEL.LEVEL_NAME, I_USERS.STATUS_ID, S_STATUS.STATUS_NAME, I_USERS.L_NAME, I_USERS.F_NAME, "
    "I_USERS.S_NAME, I_USERS.REG_DATE, I_USERS.EMAIL "
    "FROM IPI0.I_USERS I_USERS LEFT OUTER JOIN IPI0.S_LEVEL S_LEVEL ON I_USERS.LEVEL_ID = S_LEVEL.LEVEL_ID "
    "LEFT OUTER JOIN IPI0.S_STATUS S_STATUS ON I_USERS.STATUS_ID = S_STATUS.STATUS_ID");

// NULL counts as 0, so a row with no BLOCKED value is not blocked and one with no level has level
// 0.
int intOf(const Field& f)
{
    return f.isNull() ? 0 : f.value().toInt();
}

// Same layout as GrivonUserInfo::fullName, so both ways of login show names alike. The two blanks
// stay even when a part is empty.
QString fullNameOf(const QString& last, const QString& first, const QString& middle)
{
    return last + QLatin1Char(' ') + first + QLatin1Char(' ') + middle;
}

}  // namespace

TUsersDataModule::TUsersDataModule(Connection& database, bool treeCachingEnabled, LogFn log)
    : db_(database), log_(std::move(log)), changeLog_(database, treeCachingEnabled)
{
}

TUsersDataModule::~TUsersDataModule() = default;

// Reads the whole table and compares logins here, ignoring letter case. The costly hash is
// computed only for rows whose login matches. An unknown name and a wrong password end alike, as
// Refused with user id -1, so the result does not tell which it was.
UserIdentity TUsersDataModule::identifyLocalUser(const QString& userName, const QString& password)
{
    UserIdentity id;
    if (!db_.isOpen())
        return id;
    Query users(db_);
    users.setName(QStringLiteral("UserQuery1"));
    users.setSql(kUserColumns);
    users.open();
    bool found = false;
    for (; !users.eof(); users.next()) {
        if (users.fieldByName(QStringLiteral("LOGIN")).asString().compare(userName, Qt::CaseInsensitive) != 0)
            continue;
        // Goes on to the next row instead of giving up: logins equal but for letter case may
        // belong to several rows, and the first whose password matches wins.
        if (!CheckPasswordHash(users.fieldByName(QStringLiteral("PASSWORD")).asString(), password))
            continue;
        found = true;
        break;
    }
    if (!found) {
        if (log_)
            log_(textOf(CoreText::SessionRegistered));
        return id;
    }
    const int levelId = intOf(users.fieldByName(QStringLiteral("LEVEL_ID")));
    id.railwayCode = QStringLiteral("*");
    // Level 10 or below keeps "*". Level 250 with a DOR_KOD of 17 gives "17"; with no current row,
    // or a code that is NULL or 0, it keeps "*" as well. The validity period includes its first
    // day and excludes its last, so adjoining periods do not both match on the day they meet.
    if (levelId > 10) {
        // A level id above 10 is the user's enterprise: its railway, when it has one.
        const Variant dor = SelectValue(db_,
                                        QStringLiteral("SELECT DOR_KOD FROM IC01.PH_PRED  WHERE PRED_ID=:PRED_ID "
                                                       "AND DATE_ND <= CURRENT DATE AND DATE_KD > CURRENT DATE"),
                                        {{QStringLiteral("PRED_ID"), Variant(levelId)}});
        if (!dor.isClear() && dor.toInt() > 0)
            id.railwayCode = QString::number(dor.toInt());
    }
    UserRecord& u = id.user;
    u.status = LoginStatus::Admitted;
    u.levelId = levelId;
    u.statusId = intOf(users.fieldByName(QStringLiteral("STATUS_ID")));
    u.userId = intOf(users.fieldByName(QStringLiteral("USER_ID")));
    const QString last = users.fieldByName(QStringLiteral("L_NAME")).asString();
    const QString first = users.fieldByName(QStringLiteral("F_NAME")).asString();
    const QString middle = users.fieldByName(QStringLiteral("S_NAME")).asString();
    u.fullName = fullNameOf(last, first, middle);
    u.login = userName;
    // The password stays with the caller: the local mode needs it nowhere later.
    if (intOf(users.fieldByName(QStringLiteral("BLOCKED"))) > 0) {
        // A blocked user is still returned with id, level and full name, so the caller can tell
        // who was turned away; only the separate name parts and namesKnown are left unset.
        u.status = LoginStatus::Blocked;
    } else {
        id.namesKnown = true;
        id.lastName = last;
        id.firstName = first;
        id.middleName = middle;
    }
    users.close();
    if (log_)
        log_(textOf(CoreText::SessionRegistered));
    return id;
}

// The order matters: the row is written first, so that a user new to this database has one to read
// back. The status id comes from that row, while level, extra id, railway and names come from the
// directory's answer.
UserIdentity TUsersDataModule::identifyDirectoryUser(IUserDirectory& directory, const QString& userName)
{
    UserIdentity id;
    if (!db_.isOpen())
        return id;
    if (log_)
        log_(textOf(CoreText::DirectoryUserInfo));
    // A malformed answer raises here, before the users table is touched.
    const GrivonUserInfo info = GrivonUserInfo::fromVariant(directory.userInfo());
    if (log_)
        log_(textOf(CoreText::SessionRegistration));
    writeUserRow(info);
    id = readUserRow(info.userNumber);
    // Still -1 when no row was found; the identity then goes back as Refused.
    if (id.user.userId != -1) {
        const bool blocked = id.user.status == LoginStatus::Blocked;
        id.user.status = LoginStatus::Admitted;
        id.user.extraId = info.extraIdForRole();
        // May differ from the level stored in the row, which is the directory's own: role 4712
        // with directory level 55 stores 55 but works in the session with level 10.
        id.user.levelId = info.levelId();
        id.railwayCode = info.railwayCode();
        id.user.fullName = info.fullName();
        id.user.login = userName;
        id.namesKnown = true;
        id.lastName = info.lastName;
        id.firstName = info.firstName;
        id.middleName = info.middleName;
        if (blocked)
            id.user.status = LoginStatus::Blocked;
    }
    if (log_)
        log_(textOf(CoreText::SessionRegistered));
    return id;
}

// Fills only the user id, status id and login status. Without a row the identity keeps its
// defaults, and the id of -1 tells the caller so.
UserIdentity TUsersDataModule::readUserRow(int userId)
{
    UserIdentity id;
    Query q(db_);
    q.setName(QStringLiteral("UserQuery"));
    q.setSql(kUserColumns + QStringLiteral(" WHERE I_USERS.USER_ID = :USER_ID"));
    q.paramByName(QStringLiteral("USER_ID")).setValue(Variant(userId));
    q.open();
    if (!q.isEmpty()) {
        id.user.userId = intOf(q.fieldByName(QStringLiteral("USER_ID")));
        id.user.statusId = intOf(q.fieldByName(QStringLiteral("STATUS_ID")));
        // Blocked is passed on in the status; the caller settles the rest.
        id.user.status =
            intOf(q.fieldByName(QStringLiteral("BLOCKED"))) > 0 ? LoginStatus::Blocked : LoginStatus::Admitted;
    }
    q.close();
    return id;
}

// Counts the rows with this user number to choose between UPDATE and INSERT, so repeated logins
// keep refreshing one row.
void TUsersDataModule::writeUserRow(const GrivonUserInfo& info)
{
    if (!db_.isOpen())
        return;
    const Variant count = SelectValue(db_, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USERS WHERE USER_ID = :USER_ID"),
                                      {{QStringLiteral("USER_ID"), Variant(info.userNumber)}});
    // Both statements take this one set of parameters, so an existing row also gets its level,
    // status, names and REG_DATE replaced at each directory login. REG_DATE is a day number cut to
    // whole seconds; the small addition offsets rounding in the product, so 43200.9999999 becomes
    // 43201 and not 43200.
    const SqlParams values{
        {QStringLiteral("USER_ID"), Variant(info.userNumber)},
        {QStringLiteral("LEVEL_ID"), Variant(info.level)},
        {QStringLiteral("STATUS_ID"), Variant(info.statusIdForNewRow())},
        {QStringLiteral("KEM_3"), Variant(1)},
        {QStringLiteral("KEM_4"), Variant(0)},
        {QStringLiteral("L_NAME"), Variant(info.lastName)},
        {QStringLiteral("F_NAME"), Variant(info.firstName)},
        {QStringLiteral("S_NAME"), Variant(info.middleName)},
        {QStringLiteral("ERRORS_COUNT"), Variant(0)},
        {QStringLiteral("BLOCKED"), Variant(0)},
        {QStringLiteral("REG_DATE"), Variant::fromDate(std::floor(Clock::now() * 86400.0 + 1e-6) / 86400.0)},
    };
    // Login, password and e-mail are the directory's: the row keeps them empty (null).
    if (!count.isClear() && count.toInt() > 0)
        ExecuteStatement(
            db_,
            QStringLiteral("UPDATE IPI0.I_USERS SET USER_ID = :USER_ID, \"PASSWORD\"=NULL, \"LOGIN\"=NULL, "
                           "LEVEL_ID=:LEVEL_ID, STATUS_ID=:STATUS_ID, KEM_3=:KEM_3, KEM_4=:KEM_4, "
                           "L_NAME=:L_NAME, F_NAME=:F_NAME, S_NAME=:S_NAME, EMAIL=NULL, "
                           "ERRORS_COUNT=:ERRORS_COUNT, BLOCKED=:BLOCKED, REG_DATE=:REG_DATE "
                           "WHERE USER_ID=:USER_ID"),
            values);
    else
        ExecuteStatement(
            db_,
            QStringLiteral("INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, "
                           "KEM_3,  KEM_4, L_NAME, F_NAME, S_NAME, EMAIL, ERRORS_COUNT, BLOCKED, REG_DATE) "
                           "VALUES (:USER_ID, NULL, NULL, :LEVEL_ID, :STATUS_ID, :KEM_3, :KEM_4, :L_NAME, "
                           ":F_NAME, :S_NAME, NULL, :ERRORS_COUNT, :BLOCKED, :REG_DATE)"),
            values);
}

void TUsersDataModule::startUserSession(const UserRecord& user, const QString& profilesFolder,
                                        std::recursive_mutex& profileLock)
{
    // The id is stored before the profiles are read. If a profile cannot be parsed, the
    // constructor below raises with the session row already open, and closeUserSession can still
    // close it.
    sessionId_ = changeLog_.openUserSession(user);
    profiles_ = std::make_unique<UserProfiles>(profilesFolder, user.userId, profileLock);
}

void TUsersDataModule::closeUserSession()
{
    // Closes only the session row; profiles_ stays as it is, so preferences can still be read
    // through it.
    changeLog_.closeUserSession(sessionId_);
}
