#include "documents/laying/laying_sql.h"

#include "core/sql/sql_utils.h"

namespace laying_sql {

QString PlaceColumns()
{
    return QStringLiteral("CASE WHEN UPO.NAME IS NULL THEN 1 ELSE 2 END AS UP_Q, "
                          "COALESCE(ST.NAME, UPO.NAME, UP.NAME) AS NAME");
}

QString PlaceJoins(bool byDistance)
{
    return QStringLiteral("  LEFT OUTER JOIN IC00.H_STAN ST ON (ST.STAN_ID = ZUVO.PCHM AND ST.COR_TIP <> 'D' AND ") +
           CurrentVersionSql(u"ST") +
           QStringLiteral(")\n"
                          "  LEFT OUTER JOIN IPI0.UP_OTHER UPO ON (UPO.DOR_KOD = ZUVO.DOR_KOD AND UPO.UP_ID = "
                          "ZUVO.SPCSTANP_KOD") +
           (byDistance ? QStringLiteral(" AND UPO.PRED_ID = ZUVO.PRED_ID") : QString()) +
           QStringLiteral(")\n"
                          "  LEFT OUTER JOIN IC00.H_UP UP ON (UP.UP_ID = ZUVO.UP_ID AND UP.COR_TIP <> 'D' AND ") +
           CurrentVersionSql(u"UP") + QStringLiteral(")\n");
}

QString PaddedCard()
{
    return QStringLiteral("SUBSTR(('0000000' || ZUVO.N_ZUVO), 7+LENGTH(ZUVO.N_ZUVO)-6, 7)");
}

QString TrackJoins(const QString& alias, const QString& mainTracks)
{
    const bool dictionary = mainTracks.startsWith(QStringLiteral("IC00"));
    return QStringLiteral("  LEFT OUTER JOIN IPI0.I_PUT_ZUVO PUT ON (PUT.I_ZUVO = %1.I_ZUVO AND PUT.H_I_ZUVO = "
                          "%1.H_I_ZUVO AND PUT.N_DET = %1.N_DET AND PUT.C_DET = 20 AND (%1.ID_PUT = PUT.PUTGL_ID "
                          "OR %1.ID_PUT = PUT.PUTST_ID))\n")
               .arg(alias) +
           QStringLiteral("  LEFT OUTER JOIN %1 PUTGL ON (PUTGL.PUTGL_ID = PUT.PUTGL_ID AND ").arg(mainTracks) +
           (dictionary ? QStringLiteral("PUTGL.COR_TIP <> 'D' AND ") : QString()) + CurrentVersionSql(u"PUTGL") +
           QStringLiteral(")\n"
                          "  LEFT OUTER JOIN ICP0.H_PUTST PUTST ON (PUTST.PUTST_ID = PUT.PUTST_ID AND ") +
           CurrentVersionSql(u"PUTST") + QStringLiteral(")\n");
}

QString TrackColumn()
{
    return QStringLiteral("COALESCE(PUTGL.NOM, COALESCE(PUTST.NOM, PUTST.N || '-' || PUTST.K)) AS ID_PUT");
}

}  // namespace laying_sql
