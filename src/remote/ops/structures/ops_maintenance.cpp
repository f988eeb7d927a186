// Structure data maintenance: where a structure lies on the tracks, the rows a new
// structure needs and the defaults of new rows.
#include "core/data/table_data_session.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/maintenance_defaults.h"
#include "structures/maintenance_tracks.h"

#include <exception>

namespace {

TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

// Runs `work`; a failure goes to the error report under `method` (with `extra`) and on
// to the client.
template <class F> auto reported(TZuvoServerApplication& s, const QString& method, const QString& extra, F&& work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        s.reportServerError(&e, method,
                            extra.isEmpty() ? s.lastSqlInfo() : extra + QStringLiteral("\r\n") + s.lastSqlInfo());
        throw;
    }
}

QString kindMethod(int cZuvo)
{
    const QString table = KindTableOf(cZuvo);
    // The GDP method keeps its trailing blank, as the error reports have always had it.
    if (table == QLatin1String("I_GDP"))
        return QStringLiteral("CreateZuvoDefaultData.InsertGDP ");
    return QStringLiteral("CreateZuvoDefaultData.Insert") + table.mid(2);
}

void registerTrackOperations(OperationRegistry& r)
{
    r.method("RequestTrackSectionTree", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) {
                 return RequestTrackSectionTree(data(s), {s.userRecord().levelId, s.userRecord().extraId});
             });
    r.method("GetZuvoByTrackID", SessionNeed::Admitted,
             {{"pred_id", ArgType::Integer}, {"putgl_str", ArgType::Text}, {"putst_str", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return GetZuvoByTrackID(data(s), a[0].toInt(), a[1].toString(), a[2].toString());
             });
    r.method("GetZuvoDetails", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) { return GetZuvoDetails(data(s), a[0].toInt()); });
    r.method("SetZuvoTrackData", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo"}, {"TrackData"}, {"ComData"}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 SetZuvoTrackData(data(s), a[0].toInt(), a[1], a[2], a[3]);
                 return Variant();
             });
    r.method("ValidateTrackData", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"TrackData"}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(ValidateTrackData(data(s), a[0].toInt(), a[1]));
             });
    r.method("SetZuvoLocationData", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"LocationData"}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 SetZuvoLocationData(data(s), a[0].toInt(), a[1]);
                 return Variant();
             });
    r.method("UpdatePRED_UPM", SessionNeed::Admitted,
             {{"predlist", ArgType::Text}, {"UPSData"}, {"pred804", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 UpdatePRED_UPM(data(s), a[0].toString(), a[1], a[2].toInt());
                 return Variant();
             });
    r.method("OTS_GetApproachTrackIDs", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) { return OTS_GetApproachTrackIDs(data(s)); });
    r.method("OTS_SetApproachTrackIDs", SessionNeed::Admitted, {{"put_ids"}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 OTS_SetApproachTrackIDs(data(s), a[0]);
                 return Variant();
             });
    r.method("OTS_TonelPartUpdate", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"Data"}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 OTS_TonelPartUpdate(data(s), a[0].toInt(), a[1]);
                 return Variant();
             });
    r.method("ELDEF_CheckAndUpdate", SessionNeed::Admitted, {{"C_DEF", ArgType::Integer}, {"c_elem", ArgType::Double}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(ELDEF_CheckAndUpdate(data(s), a[0].toInt(), a[1].toDouble()));
             });
    r.method(
        "GetZuvoByPRED_ID", SessionNeed::Admitted, {{"pred_id", ArgType::Integer}},
        [](TZuvoServerApplication& s, std::vector<Variant>& a) { return GetZuvoByPRED_ID(data(s), a[0].toInt()); });
}

void registerDefaultOperations(OperationRegistry& r)
{
    r.method("CreateZuvoDefaultData", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer}, {"c_zuvo", ArgType::Integer}, {"h_i_zuvo"}, {"date_nd", ArgType::Date}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 reported(s, kindMethod(a[1].toInt()), QString(),
                          [&] { CreateZuvoDefaultData(data(s), a[0].toInt(), a[1].toInt(), a[2], a[3].toDate()); });
                 return Variant();
             });
    r.setReportsOwnErrors(QStringLiteral("CreateZuvoDefaultData"));
    r.method("MaxLength", SessionNeed::Admitted, {{"table", ArgType::Text}, {"field", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 const QString extra = QStringLiteral("Table: %1\r\nField: %2").arg(a[0].toString(), a[1].toString());
                 return Variant(reported(s, QStringLiteral("MaxLength"), extra,
                                         [&] { return MaxLength(data(s), a[0].toString(), a[1].toString()); }));
             });
    r.setReportsOwnErrors(QStringLiteral("MaxLength"));
    r.method("DamageVolumeRequired", SessionNeed::Admitted, {{"C_DEF", ArgType::Integer}},
             [](TZuvoServerApplication&, std::vector<Variant>& a) { return DamageVolumeRequired(a[0].toInt()); });
    r.method("GetFieldDefaultValue", SessionNeed::Admitted,
             {{"TableName", ArgType::Text},
              {"FieldName", ArgType::Text},
              {"i_zuvo", ArgType::Integer},
              {"n_det", ArgType::Integer, ArgMode::In, Variant(0)}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 const QString extra = QStringLiteral("TableName: %1\r\nFieldName: %2\r\ni_zuvo: %3\r\nn_det: %4")
                                           .arg(a[0].toString(), a[1].toString())
                                           .arg(a[2].toInt())
                                           .arg(a[3].toInt());
                 return reported(s, QStringLiteral("GetFieldDefaultValue"), extra, [&] {
                     return GetFieldDefaultValue(data(s), a[0].toString(), a[1].toString(), a[2].toInt(), a[3].toInt());
                 });
             });
    r.setReportsOwnErrors(QStringLiteral("GetFieldDefaultValue"));
    r.method("UpdateHG_ZUVO", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 reported(s, QStringLiteral("UpdateHG_ZUVO"), QStringLiteral("i_zuvo: %1").arg(a[0].toInt()),
                          [&] { UpdateHG_ZUVO(data(s), a[0].toInt()); });
                 return Variant();
             });
    r.setReportsOwnErrors(QStringLiteral("UpdateHG_ZUVO"));
    r.method("GetI_ZUVO", SessionNeed::Admitted, {}, [](TZuvoServerApplication& s, std::vector<Variant>&) {
        return reported(s, QStringLiteral("GetI_ZUVO"), QString(), [&] { return GetI_ZUVO(data(s)); });
    });
    r.setReportsOwnErrors(QStringLiteral("GetI_ZUVO"));
    r.method("GetDateNDForZuvo", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant::fromDate(GetDateNDForZuvo(data(s), a[0].toInt()));
             });
}

}  // namespace

void registerMaintenanceVersionOperations(OperationRegistry& r);  // ops_maintenance_versions.cpp

void registerMaintenanceOperations(OperationRegistry& r)
{
    registerTrackOperations(r);
    registerDefaultOperations(r);
    registerMaintenanceVersionOperations(r);
}
