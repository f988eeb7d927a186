#pragma once
// User preferences: numbers per preference id in IPI0.I_PREF_OTHER (each id belongs
// to the user or is common to all users, with the rights that guard the common
// ones), whole preference rows of named per-user tables, and the text preferences
// kept in the XML profiles.
#include "platform/variant.h"

#include <QString>

#include <functional>
#include <vector>

class TableDataSession;

ZUVO_DECLARE_EXCEPTION(EPreferenceError, Exception)

// 10: a preference of the user (USER_ID = the user); 30: common (USER_ID 0), written
// only by users whose status id is 30 or more.
int PrefIdClass(int prefId);
// 30 for the keys kept in the common profile, 10 for the user's own (upper-cased key).
int PrefNameClass(const QString& key);

double GetUserPref(TableDataSession& s, int prefId, double defaultValue);
// Writes the preference of the user, or the common one for a user allowed to; a user
// who may not change it changes nothing. A failed write raises.
void SetUserPref(TableDataSession& s, int prefId, double value);
// A text preference as a client reads it: whole by a user of status id 30 or more (the
// administrator, who edits them); for everybody else the secret ones (IsSecretPrefName)
// are refused (EPreferenceError) and every address in a value ("scheme://user:password@
// host...") comes without its user name and password. The server's own code reads them
// through TableDataHost::userPrefString.
QString GetUserPrefString(TableDataSession& s, const QString& prefName, const QString& defaultValue);
// The text preferences no client but the administrator reads back (passwords).
bool IsSecretPrefName(const QString& key);
void SetUserPrefString(TableDataSession& s, const QString& prefName, const QString& value);

// Writes one row of the IPI0 table prefName for userId: prefers is a two-dimensional
// array, row 0 the column names, row 1 the values. The table must be a preference table
// (I_PREF_... or the desktop I_DESKTOP; any other name is refused with EPreferenceError)
// and exist, and so must its columns; userId must be the calling user, or 0 (common) for
// a user with status id 30 or more. Values are bound as parameters.
void SetUserPreferences(TableDataSession& s, Variant& prefers, int userId, const QString& prefName);
// The row of the IPI0 table prefName for userId in the form SetUserPreferences takes
// (row 0 the column names after USER_ID, row 1 the values); Empty when there is none.
// The same tables as SetUserPreferences only.
Variant GetUserPreferences(TableDataSession& s, int userId, const QString& prefName);

// A text kept one character per preference id in firstId..lastId of the user: each
// value rounded, shifted left by 16 bits when below 65536, gives its top byte as a
// Windows-1251 character; a zero byte ends the text.
QString ReadUserPrefBlock(TableDataSession& s, int userId, int firstId, int lastId);
// The text of such a block from its values in preference id order.
QString PrefBlockText(const std::vector<double>& values);

// The user's approach tracks (ids 1 to 128, ascending), kept as bit masks in the common
// numeric preferences, one bit per id: 270 for ids 1 to 32, 272 for ids 33 to 64, 271
// for ids 65 to 96 and 273 for ids 97 to 128. A mask for the upper ids that was never
// stored follows the lower one's bits, as the older single masks of 64 ids meant;
// without any choice among the first 64 ids the ids are 16 and 48. `pref` reads a
// numeric preference with its default.
std::vector<int> ApproachTrackIdsOf(const std::function<double(int prefId, double defaultValue)>& pref);
