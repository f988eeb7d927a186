// User preferences: numbers, rows of preference tables and the profile texts.
#include "core/data/preferences.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

// Puts the preference functions of the data layer behind remote names in three shapes: a number by
// integer id, a text by name, and a Variant by user id and name. Each entry fetches the
// TableDataSession through data() and hands the arguments on without a check of its own.
TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

}  // namespace

void registerPreferenceOperations(OperationRegistry& r)
{
    // The list gives DefaultValue no default, so the fallback is the caller's choice at each call.
    r.method("GetUserPref", SessionNeed::Admitted, {{"PrefID", ArgType::Integer}, {"DefaultValue", ArgType::Double}},
             [](TZuvoServerApplication& s, int prefId, double defaultValue) {
                 return GetUserPref(data(s), prefId, defaultValue);
             });
    r.procedure("SetUserPref", SessionNeed::Admitted, {{"PrefID", ArgType::Integer}, {"Value", ArgType::Double}},
                [](TZuvoServerApplication& s, int prefId, double value) { SetUserPref(data(s), prefId, value); });
    r.method("GetUserPrefString", SessionNeed::Admitted, {{"PrefName", ArgType::Text}, {"DefaultValue", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& name, const QString& defaultValue) {
                 return GetUserPrefString(data(s), name, defaultValue);
             });
    r.procedure("SetUserPrefString", SessionNeed::Admitted, {{"PrefName", ArgType::Text}, {"Value", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& name, const QString& value) {
                    SetUserPrefString(data(s), name, value);
                });
    // Prefers is a Var argument and arrives as a writable Variant, so the called function can
    // change it. It stands before UserID here, while GetUserPreferences starts with UserID.
    r.procedure("SetUserPreferences", SessionNeed::Admitted,
                {{"Prefers", ArgType::Any, ArgMode::Var}, {"UserID", ArgType::Integer}, {"PrefName", ArgType::Text}},
                [](TZuvoServerApplication& s, Variant& prefers, int userId, const QString& name) {
                    SetUserPreferences(data(s), prefers, userId, name);
                });
    r.method("GetUserPreferences", SessionNeed::Admitted, {{"UserID", ArgType::Integer}, {"PrefName", ArgType::Text}},
             [](TZuvoServerApplication& s, int userId, const QString& name) {
                 return GetUserPreferences(data(s), userId, name);
             });
}
