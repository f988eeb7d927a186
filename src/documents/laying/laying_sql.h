#pragma once
// The SQL pieces the laying and painting statements share: the place of a structure
// (the station, the section of another owner or the stage it lies on), its card number
// padded for ordering, and the track number of a span's guard device or timber.
#include <QString>

namespace laying_sql {

// UP_Q (1 without a section of another owner, else 2) and NAME (the station of PCHM,
// else the section of another owner, else the stage), over the joins of PlaceJoins.
QString PlaceColumns();
// The outer joins of the place on IPI0.I_ZUVO ZUVO; `byDistance`: the section of
// another owner must belong to the structure's distance too.
QString PlaceJoins(bool byDistance);
// The card number padded with zeros to 7 characters on the left.
QString PaddedCard();
// The outer joins naming the track ID_PUT of span N_DET (aliases PUT, PUTGL, PUTST) of
// record `alias`, the main tracks taken from `mainTracks` (IC00.H_PUTGL, IC01.PH_PUTGL).
QString TrackJoins(const QString& alias, const QString& mainTracks);
// ID_PUT: the main track's number, else the station track's number or "N-K".
QString TrackColumn();

}  // namespace laying_sql
