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
        // The return type follows `work`: a value such as MaxLength's is handed through, and a
        // lambda that returns nothing makes this function return nothing too. `work` runs before
        // this function returns, so its lambdas may capture the handler's locals by reference.
        return work();
    } catch (const std::exception& e) {
        // Without `extra` the report holds the last SQL info alone; with it, `extra` comes first,
        // then a line break and the SQL info.
        s.reportServerError(&e, method,
                            extra.isEmpty() ? s.lastSqlInfo() : extra + QStringLiteral("\r\n") + s.lastSqlInfo());
        throw;
    }
}

// Names the report of CreateZuvoDefaultData after the table that belongs to the kind, so a reader
// of the reports can tell which table's kind was being created.
QString kindMethod(int cZuvo)
{
    const QString table = KindTableOf(cZuvo);
    // The GDP method keeps its trailing blank, as the error reports have always had it.
    if (table == QLatin1String("I_GDP"))
        return QStringLiteral("CreateZuvoDefaultData.InsertGDP ");
    // mid(2) drops the first two characters: a table I_ABC would give
    // CreateZuvoDefaultData.InsertABC. A name of two characters or fewer leaves nothing after
    // Insert.
    return QStringLiteral("CreateZuvoDefaultData.Insert") + table.mid(2);
}

void registerTrackOperations(OperationRegistry& r)
{
    // Takes no arguments: level and extra id come from the session's own user record, so the
    // client does not pass them.
    r.method("RequestTrackSectionTree", SessionNeed::Admitted, {}, [](TZuvoServerApplication& s) {
        return RequestTrackSectionTree(data(s), {s.userRecord().levelId, s.userRecord().extraId});
    });
    r.method("GetZuvoByTrackID", SessionNeed::Admitted,
             {{"pred_id", ArgType::Integer}, {"putgl_str", ArgType::Text}, {"putst_str", ArgType::Text}},
             [](TZuvoServerApplication& s, int predId, const QString& mainTracks, const QString& stationTracks) {
                 return GetZuvoByTrackID(data(s), predId, mainTracks, stationTracks);
             });
    r.method("GetZuvoDetails", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}},
             [](TZuvoServerApplication& s, int zuvoId) { return GetZuvoDetails(data(s), zuvoId); });
    // Arguments listed without an ArgType, here h_i_zuvo, TrackData and ComData, arrive in the
    // lambda as Variant; the other handlers of this function follow the same pattern.
    r.method("SetZuvoTrackData", SessionNeed::Editor,
             {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo"}, {"TrackData"}, {"ComData"}},
             [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey, const Variant& trackData,
                const Variant& comData) { SetZuvoTrackData(data(s), zuvoId, versionKey, trackData, comData); });
    // Needs just an admitted session, whereas SetZuvoTrackData needs an editor; this one returns
    // the result of the check to the caller.
    r.method("ValidateTrackData", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"TrackData"}},
             [](TZuvoServerApplication& s, int zuvoId, const Variant& trackData) {
                 return ValidateTrackData(data(s), zuvoId, trackData);
             });
    r.method("SetZuvoLocationData", SessionNeed::Editor, {{"i_zuvo", ArgType::Integer}, {"LocationData"}},
             [](TZuvoServerApplication& s, int zuvoId, const Variant& locationData) {
                 SetZuvoLocationData(data(s), zuvoId, locationData);
             });
    r.method("UpdatePRED_UPM", SessionNeed::Editor,
             {{"predlist", ArgType::Text}, {"UPSData"}, {"pred804", ArgType::Integer}},
             [](TZuvoServerApplication& s, const QString& predList, const Variant& upsData, int pred804) {
                 UpdatePRED_UPM(data(s), predList, upsData, pred804);
             });
    r.method("OTS_GetApproachTrackIDs", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& s) { return OTS_GetApproachTrackIDs(data(s)); });
    r.method("OTS_SetApproachTrackIDs", SessionNeed::Admitted, {{"put_ids"}},
             [](TZuvoServerApplication& s, const Variant& ids) { OTS_SetApproachTrackIDs(data(s), ids); });
    r.method("OTS_TonelPartUpdate", SessionNeed::Editor, {{"i_zuvo", ArgType::Integer}, {"Data"}},
             [](TZuvoServerApplication& s, int zuvoId, const Variant& parts) {
                 OTS_TonelPartUpdate(data(s), zuvoId, parts);
             });
    r.method(
        "ELDEF_CheckAndUpdate", SessionNeed::Editor, {{"C_DEF", ArgType::Integer}, {"c_elem", ArgType::Double}},
        [](TZuvoServerApplication& s, int cDef, double cElem) { return ELDEF_CheckAndUpdate(data(s), cDef, cElem); });
    r.method("GetZuvoByPRED_ID", SessionNeed::Admitted, {{"pred_id", ArgType::Integer}},
             [](TZuvoServerApplication& s, int predId) { return GetZuvoByPRED_ID(data(s), predId); });
}

// The reports of these operations quote their arguments; each writes its own.
void registerDefaultOperations(OperationRegistry& r)
{
    r.method(
        "CreateZuvoDefaultData", SessionNeed::Editor,
        {{"i_zuvo", ArgType::Integer}, {"c_zuvo", ArgType::Integer}, {"h_i_zuvo"}, {"date_nd", ArgType::Date}},
        [](TZuvoServerApplication& s, int zuvoId, int cZuvo, const Variant& versionKey, TDateTime dateNd) {
            // The method name is worked out before the work starts and from the kind alone, so it
            // is the same whichever step fails; the SQL info that reported() adds is what can tell
            // the steps apart.
            reported(s, kindMethod(cZuvo), QString(),
                     [&] { CreateZuvoDefaultData(data(s), zuvoId, cZuvo, versionKey, dateNd); });
        },
        reportedByHandler());
    r.method(
        "MaxLength", SessionNeed::Admitted, {{"table", ArgType::Text}, {"field", ArgType::Text}},
        [](TZuvoServerApplication& s, const QString& table, const QString& field) {
            // Two names in one arg() call are filled in a single pass, so a %2 inside the table
            // name stays as it is.
            const QString extra = QStringLiteral("Table: %1\r\nField: %2").arg(table, field);
            return reported(s, QStringLiteral("MaxLength"), extra, [&] { return MaxLength(data(s), table, field); });
        },
        reportedByHandler());
    // The session stays unused: the defect code alone is passed on, and the table-data module is
    // not touched.
    r.method("DamageVolumeRequired", SessionNeed::Admitted, {{"C_DEF", ArgType::Integer}},
             [](TZuvoServerApplication&, int cDef) { return DamageVolumeRequired(cDef); });
    // n_det carries the default 0 in its fourth field, so a call without it reaches the lambda
    // with nDet 0.
    r.method(
        "GetFieldDefaultValue", SessionNeed::Admitted,
        {{"TableName", ArgType::Text},
         {"FieldName", ArgType::Text},
         {"i_zuvo", ArgType::Integer},
         {"n_det", ArgType::Integer, ArgMode::In, Variant(0)}},
        [](TZuvoServerApplication& s, const QString& tableName, const QString& fieldName, int zuvoId, int nDet) {
            // The first arg() fills %1 and %2 together, then each later one takes the lowest
            // marker left: with zuvoId 15 and nDet 0 the text ends in i_zuvo: 15 and n_det: 0.
            const QString extra = QStringLiteral("TableName: %1\r\nFieldName: %2\r\ni_zuvo: %3\r\nn_det: %4")
                                      .arg(tableName, fieldName)
                                      .arg(zuvoId)
                                      .arg(nDet);
            return reported(s, QStringLiteral("GetFieldDefaultValue"), extra,
                            [&] { return GetFieldDefaultValue(data(s), tableName, fieldName, zuvoId, nDet); });
        },
        reportedByHandler());
    r.method(
        "UpdateHG_ZUVO", SessionNeed::Editor, {{"i_zuvo", ArgType::Integer}},
        [](TZuvoServerApplication& s, int zuvoId) {
            reported(s, QStringLiteral("UpdateHG_ZUVO"), QStringLiteral("i_zuvo: %1").arg(zuvoId),
                     [&] { UpdateHG_ZUVO(data(s), zuvoId); });
        },
        reportedByHandler());
    r.method("GetI_ZUVO", SessionNeed::Admitted, {}, [](TZuvoServerApplication& s) { return GetI_ZUVO(data(s)); });
    r.method(
        "GetDateNDForZuvo", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}},
        [](TZuvoServerApplication& s, int zuvoId) { return Variant::fromDate(GetDateNDForZuvo(data(s), zuvoId)); });
}

}  // namespace

// Declared outside the unnamed namespace: inside it the name would belong to this file alone, and
// the definition in the other file would not be found at link time.
void registerMaintenanceVersionOperations(OperationRegistry& r);  // ops_maintenance_versions.cpp

// All three groups join the family that registerStructureFamilies has begun just before, so this
// has to run after that beginFamily call.
void registerMaintenanceOperations(OperationRegistry& r)
{
    registerTrackOperations(r);
    registerDefaultOperations(r);
    registerMaintenanceVersionOperations(r);
}
