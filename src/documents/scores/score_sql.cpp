/*
 * Builds the two structure queries as lists of lines. Both match the user's selection in
 * TEMPO.IL_JULY on structure and version, and share the workshop join and the padded number.
 * Neither has an ORDER BY; the sort order is for the caller to add.
 */
#include "documents/scores/score_sql.h"
#include "core/sql/sql_utils.h"

#include "documents/lists/list_sql.h"

namespace {

// The workshop that keeps the structure. The divisions table names it SNAME2.
QString workshopJoin()
{
    // An outer join, so a structure without a workshop keeps its row. The version condition stands
    // in ON, where it only decides whether P matches and cannot drop the structure.
    return QStringLiteral("IPI0.I_ZUVO I_ZUVO LEFT OUTER JOIN ICP0.H_PODR P ON (") +
           WorkshopMatchSql(QStringLiteral("I_ZUVO"), QStringLiteral("P")) + QStringLiteral(" AND ") +
           CurrentVersionSql(QStringLiteral("P")) + QStringLiteral(")");
}

// Takes the last seven characters of the number behind seven zeros, so that sorting as text
// follows the number: for 123 the start is 7+3-6 = 4 in 0000000123, which gives 0000123. A longer
// number keeps only its last seven characters.
const char* const kPaddedNumber = "SUBSTR(('0000000' || I_ZUVO.N_ZUVO), 7+LENGTH(I_ZUVO.N_ZUVO)-6, 7) AS N_ZUVO1";

}  // namespace

// The version comes from the selection alone; unlike in BallCurrentSql, I_ZUVO gets no condition
// of its own for being current.
QStringList BallListSql()
{
    // The kind's name is read at the document date, so that a kind with several
    // versions gives each structure one row.
    return {
        QStringLiteral("SELECT I_ZUVO.I_ZUVO, I_ZUVO.H_I_ZUVO, I_ZUVO.N_ZUVO, I_ZUVO.KM, I_ZUVO.PKT, I_ZUVO.M, "
                       "I_ZUVO.PUT, I_ZUVO.LOCATION AS UP_NAME,"),
        QStringLiteral("  S_ZUVO.N_ZUVO AS ZUVO, I_ZUVO.SPC_PUT_ID, ") + QLatin1String(kPaddedNumber) +
            QStringLiteral(", I_ZUVO.C_ZUVO, P.SNAME2 AS SNAME, I_ZUVO.N_DIST, I_ZUVO.DOR_KOD, D.NAME AS DOR_NAME"),
        QStringLiteral("FROM TEMPO.IL_JULY IL, IPI0.S_ZUVO S_ZUVO, IC00.DOR D, ") + workshopJoin(),
        QStringLiteral("WHERE I_ZUVO.I_ZUVO = IL.I_ZUVO AND I_ZUVO.H_I_ZUVO = IL.H_I_ZUVO"),
        QStringLiteral("  AND S_ZUVO.C_ZUVO = I_ZUVO.C_ZUVO AND ") + CurrentVersionSql(QStringLiteral("S_ZUVO")),
        QStringLiteral("  AND D.DOR_KOD = I_ZUVO.DOR_KOD"),
    };
}

QStringList BallCurrentSql()
{
    QStringList sql;
    bool first = true;
    for (const ListKindTable& k : ListKindTables()) {
        if (!first)
            sql << QStringLiteral("UNION ALL");
        first = false;
        // The branches of the union need matching columns, so a kind table without a scheme gives
        // an empty text and one without a height gives 0, cast to the same types as the real
        // columns.
        const QString scheme = k.scheme ? QStringLiteral("CAST(K.%1 AS VARCHAR(60))").arg(QLatin1String(k.scheme))
                                        : QStringLiteral("CAST('' AS VARCHAR(60))");
        const QString length = QStringLiteral("CAST(K.%1 AS DECIMAL(8, 2))").arg(QLatin1String(k.length));
        const QString height = k.height ? QStringLiteral("CAST(K.%1 AS DECIMAL(6, 2))").arg(QLatin1String(k.height))
                                        : QStringLiteral("CAST(0 AS DECIMAL(6, 2))");
        // The inventory number is joined outer, so a structure without one stays. IL stands right
        // at that join because ON sees only the tables of its own join, not the others in the
        // comma list.
        sql << QStringLiteral("SELECT I_ZUVO.I_ZUVO, I_ZUVO.N_ZUVO, I_ZUVO.KM, I_ZUVO.PKT, I_ZUVO.M, I_ZUVO.PUT, "
                              "S_ZUVO.N_ZUVO AS ZUVO,")
            << QStringLiteral("  %1 AS CHEMA, I_ZUVO.DAT_EXP, %2 AS DLINA_P, I_ZUVO.LOCATION AS UP_NAME, %3 AS HPR,")
                   .arg(scheme, length, height)
            << QStringLiteral("  K.DATE_ND, K.DATE_KD, K.H_I_ZUVO, ") + QLatin1String(kPaddedNumber) +
                   QStringLiteral(", INV.INV_NUM,")
            << QStringLiteral("  P.SNAME2 AS SNAME, I_ZUVO.N_DIST, I_ZUVO.DOR_KOD, D.NAME AS DOR_NAME, "
                              "I_ZUVO.SPC_PUT_ID")
            << QStringLiteral("FROM ") + workshopJoin() + QStringLiteral(",")
            << QStringLiteral("  %1 K, IPI0.S_ZUVO S_ZUVO, IC00.DOR D,").arg(QLatin1String(k.table))
            << QStringLiteral("  TEMPO.IL_JULY IL LEFT OUTER JOIN IPI0.I_INV_ZUVO INV ON (IL.I_ZUVO=INV.I_ZUVO AND "
                              "IL.H_I_ZUVO=INV.H_I_ZUVO AND ") +
                   CurrentVersionSql(QStringLiteral("INV")) + QStringLiteral(")")
            << QStringLiteral("WHERE K.I_ZUVO = IL.I_ZUVO AND K.H_I_ZUVO = IL.H_I_ZUVO AND ") +
                   CurrentVersionSql(QStringLiteral("K"))
            << QStringLiteral("  AND I_ZUVO.I_ZUVO = K.I_ZUVO AND I_ZUVO.H_I_ZUVO = K.H_I_ZUVO AND ") +
                   CurrentVersionSql(QStringLiteral("I_ZUVO"))
            << QStringLiteral("  AND I_ZUVO.C_ZUVO = S_ZUVO.C_ZUVO AND ") + CurrentVersionSql(QStringLiteral("S_ZUVO"))
            << QStringLiteral("  AND D.DOR_KOD = I_ZUVO.DOR_KOD");
    }
    return sql;
}
