#pragma once
// The queries of the inspection act and of the two inspection reports, written against
// the selection (TEMPO.IL_JULY) and the session's date (:CURR_DATE).
#include <QString>

// The category of a defect row: the larger of its quality's and its step's category
// (a missing one counting as 0), else the defect's own, else 1; `column` "KAT" or
// "KAT_1991".
QString ActCategorySql(const char* column);
// The mark of the party that eliminates a defect: "+" or "*" as stored, else "B".
QString ActPartySql();

// One row per structure of the selection and defect, quality and step of it (the
// columns the act reads, in their order; see act_module.h).
QString ActDefectsSql();
// The sort order of ActDefectsSql: the padded number (or the location) first, then the
// kilometre, picket, metres and id, then the defect's name (or id), group element,
// element number, track and element name, and last the defect id and the order of its
// steps and qualities.
QString ActSortColumns(bool byNumber, bool byName);
// The defects of the selection, one row per defect with its highest category; brigade
// 1 the bridge brigade, 2 the track brigade, 3 specialised organisations. Outstanding
// at the date (D_REM after it or none), or, for `period`, eliminated between :DATE1 and
// :DATE2; sorted by the category column `categoryColumn` (2 KAT, 3 KAT_1991).
QString ActTotalsSql(int brigade, bool period, int categoryColumn);
// The tracks of the selected structures: I_ZUVO, NOM, SPC, ID_PUT.
QString ActTracksSql();
// The repair works linked to the selection's defects: I_ZUVO, I_DEF, I_RWORK, VAL,
// PRIM, N_RWORK, N_RAZ.
QString ActWorksSql();
// The span scheme and the full length of each selected structure.
QString ActSchemeSql();
