/*
 * Derives the track positions inside the database with a single INSERT from SELECT, so the track
 * rows of I_PUT_ZUVO must be stored first.
 */
#include "core/schema/demo_maintenance.h"

#include "platform/db/connection.h"

#include <QString>

void AddDemoTrackPositionRows(Connection& c, const DemoDataContext&)
{
    // Picket 3, metre 45 gives (3 - 1) * 100 + 45 = 245, hence 235 to 255.
    c.execute(QStringLiteral(
        "INSERT INTO IPI0.I_ZUVO_PUTGL (I_ZUVO, H_I_ZUVO, PUTGL_ID, KM_OS, M_OS, KM_N, M_N, KM_K, M_K, DATE_ND, "
        "DATE_KD) SELECT P.I_ZUVO, P.H_I_ZUVO, P.PUTGL_ID, MIN(P.KM), MIN(P.POS), MIN(P.KM), CASE WHEN MIN(P.POS) > 10 "
        "THEN MIN(P.POS) - 10 ELSE 0 END, MIN(P.KM), MIN(P.POS) + 10, MIN(P.DATE_ND), MAX(P.DATE_KD) FROM (SELECT "
        "I_ZUVO, H_I_ZUVO, PUTGL_ID, KM, (COALESCE(PKT, 1) - 1) * 100 + CAST(COALESCE(M, 0) AS INTEGER) AS POS, "
        "DATE_ND, DATE_KD FROM IPI0.I_PUT_ZUVO WHERE PUTGL_ID IS NOT NULL AND KM IS NOT NULL) AS P GROUP BY P.I_ZUVO, "
        "P.H_I_ZUVO, P.PUTGL_ID"));
}
