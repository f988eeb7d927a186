#pragma once
// Where a structure lies on the railway's tracks: the navigation tree of track
// sections, the structures of tracks and of a distance, the elements that can be
// placed on tracks, the track rows of a structure (IPI0.I_PUT_ZUVO) with the summary
// of its position in IPI0.I_ZUVO, the mapping of distances to other distances' units
// (IPI0.PRED_UPM), the user's approach tracks, the division of a tunnel into parts and
// the element-defect pairs (IPI0.ELDEF).
//
// Every operation that changes several rows runs in one transaction (joining an open
// client transaction under a savepoint): all of it is stored, or nothing.
#include "platform/exception.h"
#include "platform/variant.h"

#include <QString>

#include <vector>

class TableDataSession;

ZUVO_DECLARE_EXCEPTION(EMaintenanceError, Exception)

// Who asks for the track tree: the user's level id (10 the whole railway, a larger
// value a distance PRED_ID) and extra id (-1 for a user restricted to a distance).
struct TrackTreeUser {
    int levelId = 10;
    int extraId = -1;
};

// RequestTrackSectionTree: [tree text, line map, data packet of the rows].
Variant RequestTrackSectionTree(TableDataSession& s, const TrackTreeUser& user);

// GetZuvoByTrackID: the current structures on the main tracks or station tracks of the
// two comma lists (ids only), of distance predId when it is above 0.
Variant GetZuvoByTrackID(TableDataSession& s, int predId, const QString& putglIds, const QString& putstIds);

// GetZuvoDetails: [1..n, 1..3] of (element kind, its name, its numbers one per line):
// the structure itself and the elements of its kind that can lie on a track.
Variant GetZuvoDetails(TableDataSession& s, int zuvoId);

// SetZuvoTrackData: the structure version's track rows from TrackData, its position
// from ComData; then its track text anew (UpdatePUTString).
void SetZuvoTrackData(TableDataSession& s, int zuvoId, const Variant& versionKey, const Variant& trackData,
                      const Variant& comData);

// UpdatePUTString: the track text PUT of the structure's current row, from the
// numbers of its current own track rows (first 15 characters).
void UpdatePUTString(TableDataSession& s, int zuvoId);

// ValidateTrackData: the message about a kilometre or picket out of bounds; empty when
// the position is valid (or on a station track).
QString ValidateTrackData(TableDataSession& s, int zuvoId, const Variant& trackData);

// SetZuvoLocationData: the position and number of the structure on each track of the
// packet it lies on.
void SetZuvoLocationData(TableDataSession& s, int zuvoId, const Variant& locationData);

// UpdatePRED_UPM: distance pred804's mapping to the checked units of the distances of
// predList, with their kilometre ranges from UPSData.
void UpdatePRED_UPM(TableDataSession& s, const QString& predList, const Variant& upsData, int pred804);

// The user's approach tracks (ids 1 to 128).
Variant OTS_GetApproachTrackIDs(TableDataSession& s);
void OTS_SetApproachTrackIDs(TableDataSession& s, const Variant& ids);

// OTS_TonelPartUpdate: the tunnel's division into parts: element i of `parts` lists
// the section numbers of part i (", " between them); Null removes the division.
void OTS_TonelPartUpdate(TableDataSession& s, int zuvoId, const Variant& parts);

// ELDEF_CheckAndUpdate: registers the pair (element code, defect code) when it is new;
// true when it was added.
bool ELDEF_CheckAndUpdate(TableDataSession& s, int cDef, double cElem);

// GetZuvoByPRED_ID: [1..n, 1..2] of (I_ZUVO, H_I_ZUVO) of the distance's current
// structures, or Null.
Variant GetZuvoByPRED_ID(TableDataSession& s, int predId);
