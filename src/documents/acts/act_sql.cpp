/*
 * Assembles the SQL text for the act's queries out of shared fragments; nothing is executed here,
 * so callers bind the dates and run the result. Each query starts from TEMPO.IL_JULY, which has to
 * hold the selection by then. The defect list and the totals share gradeJoins, latestRows and
 * ActCategorySql, so both grade a defect in the same way. The fragments rely on fixed table
 * aliases and the sort order on column positions, so an alias or a column can't be changed in one
 * place alone.
 */
#include "documents/acts/act_sql.h"
#include "core/sql/sql_utils.h"

#include <QStringList>

namespace act_sql {

// The quality and step rows of a defect that a document reads: none, or the latest
// quality up to the date; none, or the latest step of the same step name up to it.
QString latestRows()
{
    // The IS NULL tests keep a defect that has no quality or step, since the outer joins leave
    // those columns null. With qualities of 1 March and 1 June and :CURR_DATE 1 May, only the
    // March row stays. Steps are compared within one N_STEPR, so a defect measured under two step
    // names keeps the latest row of each.
    return QStringLiteral(
               "(I_QUAL.I_DEF IS NULL OR I_QUAL.DATA IS NULL OR I_QUAL.DATA = (SELECT MAX(XQ.DATA) FROM IPI0.I_QUAL "
               "XQ WHERE XQ.I_ZUVO = I_DEF.I_ZUVO AND XQ.H_I_ZUVO = I_DEF.H_I_ZUVO AND XQ.I_DEF = I_DEF.I_DEF AND "
               "XQ.DATA <= :CURR_DATE)) AND (I_STEPR.I_DEF IS NULL OR I_STEPR.DATA IS NULL OR I_STEPR.DATA = "
               "(SELECT MAX(XS.DATA) FROM IPI0.I_STEPR XS, IPI0.S_STEPR XN WHERE XS.I_ZUVO = I_DEF.I_ZUVO AND "
               "XS.H_I_ZUVO = I_DEF.H_I_ZUVO AND XS.I_DEF = I_DEF.I_DEF AND XS.DATA <= :CURR_DATE AND XN.C_STEPR = "
               "XS.C_STEPR AND ") +
           CurrentVersionSql("XN") + QStringLiteral(" AND XN.N_STEPR = S_STEPR.N_STEPR))");
}

// The quality and step joins of a defect I_DEF, with their dictionaries and the unit.
QString gradeJoins()
{
    // Qualities and steps are joined independently, so two qualities and three steps of one defect
    // make six rows until latestRows thins them. The version conditions stand in the ON clauses:
    // in WHERE they would drop defects that have no dictionary entry.
    return QStringLiteral("LEFT OUTER JOIN IPI0.I_QUAL I_QUAL ON (I_QUAL.I_ZUVO = I_DEF.I_ZUVO AND I_QUAL.H_I_ZUVO = "
                          "I_DEF.H_I_ZUVO AND I_QUAL.I_DEF = I_DEF.I_DEF) "
                          "LEFT OUTER JOIN IPI0.S_QUAL S_QUAL ON (S_QUAL.C_QUAL = I_QUAL.C_QUAL AND ") +
           CurrentVersionSql("S_QUAL") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_STEPR I_STEPR ON (I_STEPR.I_ZUVO = I_DEF.I_ZUVO AND "
                          "I_STEPR.H_I_ZUVO = I_DEF.H_I_ZUVO AND I_STEPR.I_DEF = I_DEF.I_DEF) "
                          "LEFT OUTER JOIN IPI0.S_STEPR S_STEPR ON (S_STEPR.C_STEPR = I_STEPR.C_STEPR AND ") +
           CurrentVersionSql("S_STEPR") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ S_RAZ ON (S_RAZ.C_RAZ = S_STEPR.C_RAZ AND ") +
           CurrentVersionSql("S_RAZ") + QStringLiteral(")");
}

}  // namespace act_sql

using namespace act_sql;

// The expression needs S_QUAL, S_STEPR and I_DEF as aliases in the enclosing query; gradeJoins
// supplies the first two. The column name goes into the SQL as text, not as a bound value.
QString ActCategorySql(const char* column)
{
    // Quality 2 with step 3 gives 3, and quality 2 without a step gives 2. With neither, the ELSE
    // branch yields null, and COALESCE moves on to the defect's own category and then to 1.
    return QStringLiteral("COALESCE(CASE WHEN COALESCE(S_QUAL.%1, 0) > COALESCE(S_STEPR.%1, 0) THEN S_QUAL.%1 ELSE "
                          "S_STEPR.%1 END, I_DEF.%1, 1)")
        .arg(QLatin1String(column));
}

QString ActPartySql()
{
    // A null PRZ makes both comparisons unknown and so ends in ELSE as 'B'.
    return QStringLiteral("CASE WHEN I_DEF.PRZ = '+' OR I_DEF.PRZ = '*' THEN I_DEF.PRZ ELSE 'B' END");
}

// A structure without defects still gives one row, with I_DEF null. Its KAT and PRZ are not null,
// because their fallbacks give 1 and 'B', so only the null I_DEF tells such a row apart. State,
// party and period are not filtered here; DefectPasses decides on them row by row.
QString ActDefectsSql()
{
    // ActSortColumns counts on this column order, so new columns belong at the end. N_ZUVO1 pads
    // the number to seven characters ('123' becomes '0000123'), which makes text sort like
    // numbers. EL2 is found by clearing the last ten digits of C_ELEM: 20300000000 leads to
    // 20000000000.
    return QStringLiteral(
               "SELECT ZUVO.I_ZUVO, ZUVO.N_ZUVO, ZUVO.KM, ZUVO.PKT, ZUVO.M, ZUVO.PUT, S_ZUVO.N_ZUVO AS ZUVO, "
               "S_TYPPREP.N_TYPPREP, ZUVO.T_PR, 0 AS BAL, 0 AS BAL_SOD, CASE WHEN (SELECT MAX(UO.NAME) FROM "
               "IPI0.UP_OTHER UO WHERE UO.DOR_KOD = ZUVO.DOR_KOD AND UO.UP_ID = ZUVO.SPCSTANP_KOD) IS NULL THEN 1 "
               "ELSE 2 END AS UP_Q, ZUVO.LOCATION AS NAME, I_DEF.I_DEF, CAST(S_DEF.N_DEF AS VARCHAR(254)) AS N_DEF, "
               "S_QUAL.N_QUAL, S_STEPR.N_STEPR, CAST(I_DEF.MESTO AS VARCHAR(254)) AS MESTO, I_STEPR.VAL, ") +
           ActCategorySql("KAT") + QStringLiteral(" AS KAT, ") + ActPartySql() +
           QStringLiteral(
               " AS PRZ, I_DEF.D_OBNAR, I_DEF.D_VYP, I_DEF.D_REM, S_RAZ.N_RAZ, S_EL2.N_ELEM AS EL2, S_ELEM.N_ELEM, "
               "I_DEF.N_EL, I_DEF.N_PUT AS ID_PUT, I_DEF.C_ELEM, ZUVO.H_I_ZUVO, SUBSTR('0000000' || ZUVO.N_ZUVO, "
               "LENGTH(ZUVO.N_ZUVO) + 1, 7) AS N_ZUVO1, I_DEF.C_DEF, ZUVO.C_ZUVO, ZUVO.SPC_PUT_ID, S_ZUVO.K_ZUVO, "
               "S_EL2.C_ELEM AS EL2_CODE, ") +
           ActCategorySql("KAT_1991") +
           QStringLiteral(" AS KAT_1991, I_STEPR.N AS STEP_N, I_QUAL.N AS QUAL_N FROM TEMPO.IL_JULY IL INNER JOIN "
                          "IPI0.I_ZUVO ZUVO ON (ZUVO.I_ZUVO = IL.I_ZUVO "
                          "AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO) LEFT OUTER JOIN IPI0.S_ZUVO S_ZUVO ON (S_ZUVO.C_ZUVO = "
                          "ZUVO.C_ZUVO AND ") +
           CurrentVersionSql("S_ZUVO") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_TYPPREP S_TYPPREP ON (S_TYPPREP.C_TYPPREP = ZUVO.C_TYPPREP AND ") +
           CurrentVersionSql("S_TYPPREP") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_DEF I_DEF ON (I_DEF.I_ZUVO = ZUVO.I_ZUVO AND I_DEF.H_I_ZUVO = "
                          "ZUVO.H_I_ZUVO) LEFT OUTER JOIN IPI0.S_ELEM S_ELEM ON (S_ELEM.C_ELEM = I_DEF.C_ELEM AND ") +
           CurrentVersionSql("S_ELEM") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_ELEM S_EL2 ON (CAST((I_DEF.C_ELEM / 10000000000) AS INTEGER) * "
                          "10000000000 = S_EL2.C_ELEM AND ") +
           CurrentVersionSql("S_EL2") + QStringLiteral(") ") + gradeJoins() +
           QStringLiteral(" LEFT OUTER JOIN IPI0.S_DEF S_DEF ON (S_DEF.C_DEF = I_DEF.C_DEF AND ") +
           CurrentVersionSql("S_DEF") + QStringLiteral(") WHERE ") + latestRows();
}

// Returns positions in the select list of ActDefectsSql without the words ORDER BY. By number and
// by name it reads 32, 3, 4, 5, 1, 15 and then the fixed tail, where 32 is N_ZUVO1 and 15 is
// N_DEF.
QString ActSortColumns(bool byNumber, bool byName)
{
    // The defect id, its steps and qualities last: the rows of one defect stay together
    // (two of one name on one element would otherwise mix), its steps in their order.
    return QStringLiteral("%1%2 26, 28, 29, 27, 14, 39, 40")
        .arg(byNumber ? QStringLiteral("32, 3, 4, 5, 1, ") : QStringLiteral("13, 3, 4, 5, 1, "),
             byName ? QStringLiteral("15, ") : QStringLiteral("14, "));
}

// The brigade numbers are not the bit values of SetInspection, where 1 is the track brigade and 2
// the bridge brigade.
QString ActTotalsSql(int brigade, bool period, int categoryColumn)
{
    QString party;
    // The default branch tests for null explicitly, because a null PRZ compared with <> is unknown
    // and the row would be lost. A number other than 2 or 3 also lands here.
    switch (brigade) {
    case 2: party = QStringLiteral("I_DEF.PRZ LIKE '%*%'"); break;
    case 3: party = QStringLiteral("I_DEF.PRZ LIKE '%+%'"); break;
    default: party = QStringLiteral("(I_DEF.PRZ IS NULL OR (I_DEF.PRZ <> '*' AND I_DEF.PRZ <> '+'))"); break;
    }
    // Both ends of the period count. Without a period, a defect eliminated on :CURR_DATE itself is
    // no longer outstanding. :DATE1 and :DATE2 occur only in the period form, while :CURR_DATE is
    // needed in both because latestRows uses it.
    const QString state = period ? QStringLiteral("(I_DEF.D_REM >= :DATE1 AND I_DEF.D_REM <= :DATE2)")
                                 : QStringLiteral("(I_DEF.D_REM > :CURR_DATE OR I_DEF.D_REM IS NULL)");
    // Grouping folds the quality and step rows back into one per defect, so CNT can be summed
    // without counting a defect twice: steps of category 1 and 3 give a single row with 3. The arg
    // call applies to the last literal only and leaves the percent signs of the LIKE patterns
    // alone.
    return QStringLiteral("SELECT ") + ActPartySql() + QStringLiteral(" AS PRZ, MAX(") + ActCategorySql("KAT") +
           QStringLiteral(") AS KAT, MAX(") + ActCategorySql("KAT_1991") +
           QStringLiteral(") AS KAT_1991, I_DEF.D_OBNAR, I_DEF.D_VYP, I_DEF.D_REM, I_DEF.I_DEF, 1 AS CNT, I_DEF.I_ZUVO "
                          "FROM TEMPO.IL_JULY IL INNER JOIN IPI0.I_DEF I_DEF ON (I_DEF.I_ZUVO = IL.I_ZUVO AND "
                          "I_DEF.H_I_ZUVO = IL.H_I_ZUVO) ") +
           gradeJoins() + QStringLiteral(" WHERE ") + latestRows() + QStringLiteral(" AND ") + state +
           QStringLiteral(" AND ") + party + QStringLiteral(" GROUP BY ") + ActPartySql() +
           QStringLiteral(", I_DEF.D_OBNAR, I_DEF.D_VYP, I_DEF.D_REM, I_DEF.I_DEF, I_DEF.I_ZUVO ORDER BY %1, "
                          "I_DEF.D_OBNAR, I_DEF.D_REM, I_DEF.I_DEF, I_DEF.I_ZUVO")
               .arg(categoryColumn);
}

QString ActTracksSql()
{
    // The number comes from the main track, else from the station track, else from its two ends,
    // as in "5-7". ID_PUT follows the same preference, main track first.
    return QStringLiteral("SELECT DISTINCT PI.I_ZUVO, COALESCE(PUTGL.NOM, PUTST.NOM, PUTST.N || '-' || PUTST.K) AS "
                          "NOM, COALESCE(B.OBJECT_NAME, 'главный') AS SPC, COALESCE(PUTGL.PUTGL_ID, PUTST.PUTST_ID) "
                          "AS ID_PUT FROM TEMPO.IL_JULY IL INNER JOIN IPI0.I_PUT_ZUVO PI ON (PI.I_ZUVO = IL.I_ZUVO AND "
                          "PI.H_I_ZUVO = IL.H_I_ZUVO AND ") +
           CurrentVersionSql("PI") +
           QStringLiteral(") LEFT OUTER JOIN IC01.PH_PUTGL PUTGL ON (PUTGL.PUTGL_ID = PI.PUTGL_ID AND ") +
           CurrentVersionSql("PUTGL") +
           QStringLiteral(") LEFT OUTER JOIN ICP0.H_PUTST PUTST ON (PUTST.PUTST_ID = PI.PUTST_ID AND ") +
           CurrentVersionSql("PUTST") +
           QStringLiteral(") LEFT OUTER JOIN IC00.H_DIC_OBJECTS B ON (B.OBJECT_ID = PUTST.ID_TRA AND B.CLASS_ID = 33 "
                          "AND ") +
           CurrentVersionSql("B") + QStringLiteral(") ORDER BY 1, 3, 2");
}

QString ActWorksSql()
{
    // The inner joins leave out defects without a linked work, whereas a work missing from its
    // dictionary still comes, with a null name. A work linked to two defects appears under each.
    // The order keeps the works of one defect together.
    return QStringLiteral("SELECT W.I_ZUVO, W.I_DEF, R.I_RWORK, COALESCE(R.VAL, 0) AS VAL, R.PRIM, SR.N_RWORK, "
                          "RAZ.N_RAZ FROM TEMPO.IL_JULY IL INNER JOIN IPI0.I_DEF D ON (D.I_ZUVO = IL.I_ZUVO AND "
                          "D.H_I_ZUVO = IL.H_I_ZUVO) INNER JOIN IPI0.I_WORKDEF W ON (W.I_ZUVO = D.I_ZUVO AND "
                          "W.H_I_ZUVO = D.H_I_ZUVO AND W.I_DEF = D.I_DEF AND ") +
           CurrentVersionSql("W") +
           QStringLiteral(") INNER JOIN IPI0.I_RWORK R ON (R.I_ZUVO = W.I_ZUVO AND R.H_I_ZUVO = W.H_I_ZUVO AND "
                          "R.I_RWORK = W.I_RWORK AND ") +
           CurrentVersionSql("R") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_RWORK SR ON (SR.C_RWORK = R.C_RWORK AND ") +
           CurrentVersionSql("SR") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ RAZ ON (RAZ.C_RAZ = SR.C_RAZ AND ") +
           CurrentVersionSql("RAZ") + QStringLiteral(") ORDER BY 1, 2, 3");
}

QString ActSchemeSql()
{
    // One entry per structure table, since each names its scheme and length columns differently.
    struct Source {
        const char* table;
        const char* scheme;  // nullptr: none
        const char* length;
    };
    static const Source kSources[] = {
        {"I_GDP", "CHEMA", "DLINA_P"}, {"I_ADP", "CXEMA", "L_POL"},   {"I_AQUED", "CXEMA", "L_POL"},
        {"I_MOSTTR", "SX", "L_TR"},    {"I_PEM", "CHEMA", "DLINA_P"}, {"I_POD_ST", nullptr, "DL"},
        {"I_PTT", "SX", "LP"},         {"I_TONEL", nullptr, "L_P"},   {"I_TRUBA", "SX", "L_TR"},
    };
    // The arguments go in as scheme, length, table, which is not the field order of Source. A
    // table without a scheme column gets a constant cast to the same type, so that the branches of
    // the union match.
    QStringList parts;
    for (const Source& s : kSources)
        parts << QStringLiteral("SELECT T.I_ZUVO, T.H_I_ZUVO, %1 AS SCHEMA_, CAST(T.%2 AS DOUBLE) AS DLINA_P FROM "
                                "TEMPO.IL_JULY IL, IPI0.%3 T WHERE T.I_ZUVO = IL.I_ZUVO AND T.H_I_ZUVO = IL.H_I_ZUVO "
                                "AND ")
                         .arg(s.scheme ? QStringLiteral("CAST(T.%1 AS VARCHAR(100))").arg(QLatin1String(s.scheme))
                                       : QStringLiteral("CAST('' AS VARCHAR(100))"),
                              QLatin1String(s.length), QLatin1String(s.table)) +
                     CurrentVersionSql("T");
    // The ORDER BY follows the last branch and so sorts the whole union. A structure found in none
    // of the tables has no row.
    return parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1, 2");
}
