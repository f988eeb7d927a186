// User preferences: numbers, rows of preference tables and the profile texts.
#include "core/data/preferences.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

}  // namespace

void registerPreferenceOperations(OperationRegistry& r)
{
    r.method("GetUserPref", SessionNeed::Admitted, {{"PrefID", ArgType::Integer}, {"DefaultValue", ArgType::Double}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(GetUserPref(data(s), a[0].toInt(), a[1].toDouble()));
             });
    r.procedure("SetUserPref", SessionNeed::Admitted, {{"PrefID", ArgType::Integer}, {"Value", ArgType::Double}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    SetUserPref(data(s), a[0].toInt(), a[1].toDouble());
                    return Variant();
                });
    r.method("GetUserPrefString", SessionNeed::Admitted, {{"PrefName", ArgType::Text}, {"DefaultValue", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(GetUserPrefString(data(s), a[0].toString(), a[1].toString()));
             });
    r.procedure("SetUserPrefString", SessionNeed::Admitted, {{"PrefName", ArgType::Text}, {"Value", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    SetUserPrefString(data(s), a[0].toString(), a[1].toString());
                    return Variant();
                });
    r.procedure("SetUserPreferences", SessionNeed::Admitted,
                {{"Prefers", ArgType::Any, ArgMode::Var}, {"UserID", ArgType::Integer}, {"PrefName", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    SetUserPreferences(data(s), a[0], a[1].toInt(), a[2].toString());
                    return Variant();
                });
    r.method("GetUserPreferences", SessionNeed::Admitted, {{"UserID", ArgType::Integer}, {"PrefName", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return GetUserPreferences(data(s), a[0].toInt(), a[1].toString());
             });
}
