#include "structures/assessment.h"

#include "core/data/table_data_session.h"
#include "core/sql/params.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/format.h"
#include "platform/db/query.h"

#include <QRegularExpression>

#include <algorithm>

// The system's stored form names a procedure for the assessment (AssessmentProc,
// "IPI0.I_ASSESS"). The scores are computed here, in this module, on both engines:
// the embedded engine has no procedures, a database function would hold the same
// arithmetic twice (once per engine), and the class limits need the extended
// precision that only this code controls. The database gives the defect rows; the
// name IPI0.I_ASSESS stands for this module.

// The grade columns of a defect row, by their place in the loaded row's values.
static const char* const kGradeNames[6] = {"KAT", "B_OTS", "D_OTS", "G_OTS", "R_OTS", "KAT_1991"};

// The columns of selectionDefectRowsSql's probed form: I_ZUVO, H_I_ZUVO, I_DEF, the
// grades `places` names (of kGradeNames) of the measurement, of the characteristic and
// of the defect, PRZ (unless the condition alone is read), the bridge part's N_CH and
// the tunnel part's N_PART (each NULL without one). Without the 1991 column its grade is
// KAT's (every KAT_1991 of the other form's text reads KAT): five grades a source, the
// rows read a sixth of the cells fewer (each cell costs as much as SQLite's grouping
// spared). The condition score and class read the category columns alone (KAT, and
// KAT_1991 with its column): a third of the cells.
struct AssessmentProbedColumns {
    std::vector<size_t> places;
    bool prz = true;
    AssessmentProbedColumns(bool with1991, bool conditionOnly) : prz(!conditionOnly)
    {
        for (size_t i = 0; i < 6; ++i)
            if ((with1991 || i != 5) && (!conditionOnly || i == 0 || i == 5))
                places.push_back(i);
    }
    int grades() const { return int(places.size()); }
    int measured() const { return 3; }
    int characterised() const { return 3 + grades(); }
    int own() const { return 3 + 2 * grades(); }
    int przColumn() const { return 3 + 3 * grades(); }
    int bridgePart() const { return 3 + 3 * grades() + (prz ? 1 : 0); }
    int tunnelPart() const { return bridgePart() + 1; }
};

namespace {

// The grades of one defect at the date: the latest measured value (I_STEPR through
// S_STEPR) when it is above the latest characteristic's (I_QUAL through S_QUAL), else
// the characteristic's, else the defect's own, else 0.
QString grade(const QString& column, const QString& measured)
{
    return QStringLiteral("CASE WHEN COALESCE(S.%2, 0) > COALESCE(Q.%2, 0) THEN S.%2 "
                          "ELSE COALESCE(Q.%2, D.%1, 0) END")
        .arg(column, measured);
}

// The tunnel section of a defect: its element number, 1 when it has none.
const char* const kTunnelSection = "CASE WHEN COALESCE(D.N_EL, 0) = 0 THEN 1 ELSE D.N_EL END";

// The kind of big bridge element that a defect's element code names: spans with their
// decks and bearings 20, piers and abutments 30, approaches 70, stairs 50.
const char* const kBridgeElementKind = "CASE WHEN D.C_ELEM BETWEEN 101010000000000 AND 101049999999999 "
                                       "OR D.C_ELEM = 105020000000000 OR D.C_ELEM = 107030000000000 THEN 20 "
                                       "WHEN D.C_ELEM BETWEEN 101050000000000 AND 101050107000000 THEN 30 "
                                       "WHEN D.C_ELEM = 101110000000000 THEN 70 "
                                       "WHEN D.C_ELEM BETWEEN 101130000000000 AND 101130300000000 THEN 50 END";

// The part of a defect in a divided tunnel: the part of its tunnel section; 1 without one.
QString tunnelPartSql()
{
    return QStringLiteral("COALESCE((SELECT MAX(TP.N_PART) FROM IPI0.I_TONEL_PART TP WHERE TP.I_ZUVO = D.I_ZUVO "
                          "AND TP.H_I_ZUVO = D.H_I_ZUVO AND TP.DATE_ND <= :aDate AND TP.DATE_KD > :aDate "
                          "AND TP.N_DET = %1), 1)")
        .arg(QLatin1String(kTunnelSection));
}

// The part of a defect in a divided big bridge: that of the bridge element of the
// defect's element number and of the kind its element code names; 1 without one, or
// when its part is empty or 0.
QString bridgePartSql()
{
    return QStringLiteral("COALESCE((SELECT MAX(NULLIF(BL.N_CH, 0)) FROM IPI0.I_BL BL WHERE BL.I_ZUVO = D.I_ZUVO "
                          "AND BL.H_I_ZUVO = D.H_I_ZUVO AND BL.DATE_ND <= :aDate AND BL.DATE_KD > :aDate "
                          "AND BL.N_DET = D.N_EL AND BL.C_DET = %1), 1)")
        .arg(QLatin1String(kBridgeElementKind));
}

// The versions of a selection: those of the rows of IPI0.I_USER_EXT of :sel_user and
// :sel_modifier, compared with the rows of table alias `a`.
QString inSelection(const char* a)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_USER_EXT U WHERE U.USER_ID = :sel_user AND U.MODIFIER = "
                          ":sel_modifier AND U.I_ZUVO = %1.I_ZUVO AND U.H_I_ZUVO = %1.H_I_ZUVO)")
        .arg(QLatin1String(a));
}

// The grades of the latest measurements or characteristics of a defect (their table
// alias `a`), grouped by defect; `kat1991` names the 1991 category's column there.
QString latestGrades(const char* a, const char* kat1991 = "KAT_1991")
{
    return QStringLiteral("MAX(%1.KAT) AS KAT, MAX(%1.%2) AS KATY_1991, MAX(%1.B_OTS) AS B_OTS, MAX(%1.D_OTS) "
                          "AS D_OTS, MAX(%1.G_OTS) AS G_OTS, MAX(%1.R_OTS) AS R_OTS")
        .arg(QLatin1String(a), QLatin1String(kat1991));
}

// The grade columns of a defect row from S (measurements) and Q (characteristics):
// KAT, B_OTS, D_OTS, G_OTS, R_OTS.
QString gradeColumns()
{
    QString out;
    for (const char* c : {"KAT", "B_OTS", "D_OTS", "G_OTS", "R_OTS"})
        out += grade(QLatin1String(c), QLatin1String(c)) + QStringLiteral(" AS ") + QLatin1String(c) +
               QStringLiteral(", ");
    return out;
}

// The defects open at :aDate of the structure versions that `owner` (a condition on
// D) names.
QString openDefects(const QString& owner)
{
    return QStringLiteral(" WHERE ") + owner +
           QStringLiteral(" AND Z.DATE_ND <= :aDate AND Z.DATE_KD > :aDate "
                          "AND D.D_OBNAR <= :aDate AND (D.D_REM IS NULL OR D.D_REM > :aDate)");
}

// The defect rows of one structure version open at :aDate, in the column order the
// tallies read: I_DEF, KAT, B_OTS, D_OTS, G_OTS, R_OTS, PRZ, [N_PART,] KAT_1991.
// `part`: the expression of the part number, empty for the whole structure.
QString defectRowsSql(const QString& part)
{
    const QString owner = QStringLiteral("T.I_ZUVO = :i_zuvo AND T.H_I_ZUVO = :h_i_zuvo");
    QString sql =
        QStringLiteral("SELECT DISTINCT D.I_DEF AS I_DEF, ") + gradeColumns() + QStringLiteral("D.PRZ AS PRZ, ");
    if (!part.isEmpty())
        sql += part + QStringLiteral(" AS N_PART, ");
    sql += grade(QStringLiteral("KAT_1991"), QStringLiteral("KATY_1991")) + QStringLiteral(" AS KAT_1991 ");
    sql += QStringLiteral("FROM IPI0.I_DEF D "
                          "INNER JOIN IPI0.I_ZUVO Z ON Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO "
                          // Measurements: those of the latest date, not after the date, of their degree's quantity.
                          "LEFT OUTER JOIN (SELECT T.I_DEF AS I_DEF, ") +
           latestGrades("X") +
           QStringLiteral(" FROM IPI0.I_STEPR T INNER JOIN IPI0.S_STEPR X ON X.C_STEPR = T.C_STEPR WHERE ") + owner +
           QStringLiteral(
               " AND T.DATA = "
               "(SELECT MAX(T2.DATA) FROM IPI0.I_STEPR T2 INNER JOIN IPI0.S_STEPR X2 ON X2.C_STEPR = T2.C_STEPR "
               "WHERE T2.I_ZUVO = T.I_ZUVO AND T2.H_I_ZUVO = T.H_I_ZUVO AND T2.I_DEF = T.I_DEF "
               "AND X2.N_STEPR = X.N_STEPR AND T2.DATA <= :aDate) GROUP BY T.I_DEF) S ON S.I_DEF = D.I_DEF "
               // Characteristics: those of the defect's latest date not after the date.
               "LEFT OUTER JOIN (SELECT T.I_DEF AS I_DEF, ") +
           latestGrades("X") +
           QStringLiteral(" FROM IPI0.I_QUAL T INNER JOIN IPI0.S_QUAL X ON X.C_QUAL = T.C_QUAL WHERE ") + owner +
           QStringLiteral(" AND T.DATA = "
                          "(SELECT MAX(T2.DATA) FROM IPI0.I_QUAL T2 WHERE T2.I_ZUVO = T.I_ZUVO "
                          "AND T2.H_I_ZUVO = T.H_I_ZUVO AND T2.I_DEF = T.I_DEF AND T2.DATA <= :aDate) "
                          "GROUP BY T.I_DEF) Q ON Q.I_DEF = D.I_DEF") +
           openDefects(QStringLiteral("D.I_ZUVO = :i_zuvo AND D.H_I_ZUVO = :h_i_zuvo"));
    if (!part.isEmpty())
        sql += QStringLiteral(" ORDER BY 8");
    return sql;
}

// The latest grades of the selection's defects at :aDate, by version and defect, as a
// derived table's text "(SELECT ...) ": of their measurements (those of the latest date
// of each quantity) or of their characteristics (`measured` false: those of the
// defect's latest date), the latest date a window's maximum over the rows (PostgreSQL,
// which looked grouped dates' rows up one by one in the key's index and took longer).
QString latestOfSelection(bool measured)
{
    const QString owner = inSelection("T");
    const QString dated = QStringLiteral(" AND T.DATA <= :aDate");
    const QString versionColumns = QStringLiteral("T.I_ZUVO AS I_ZUVO, T.H_I_ZUVO AS H_I_ZUVO, T.I_DEF AS I_DEF, ");
    const QString latestRows = QStringLiteral(" WHERE W.DATA = W.LAST_DATA GROUP BY W.I_ZUVO, W.H_I_ZUVO, W.I_DEF) ");
    const QString head = QStringLiteral("(SELECT W.I_ZUVO AS I_ZUVO, W.H_I_ZUVO AS H_I_ZUVO, W.I_DEF AS I_DEF, ");
    // The window's rows carry the 1991 category as KATY_1991: without the 1991 column
    // every KAT_1991 of the text becomes KAT (see query()), and two columns KAT of one
    // derived table could not be told apart.
    if (measured)
        return head + latestGrades("W", "KATY_1991") + QStringLiteral(" FROM (SELECT ") + versionColumns +
               QStringLiteral("T.DATA AS DATA, X.KAT AS KAT, X.KAT_1991 AS KATY_1991, X.B_OTS AS B_OTS, X.D_OTS AS "
                              "D_OTS, X.G_OTS AS G_OTS, X.R_OTS AS R_OTS, MAX(T.DATA) OVER (PARTITION BY T.I_ZUVO, "
                              "T.H_I_ZUVO, T.I_DEF, X.N_STEPR) AS LAST_DATA FROM IPI0.I_STEPR T INNER JOIN "
                              "IPI0.S_STEPR X ON X.C_STEPR = T.C_STEPR WHERE ") +
               owner + dated + QStringLiteral(" AND X.N_STEPR IS NOT NULL) W") + latestRows;
    return head + latestGrades("X") + QStringLiteral(" FROM (SELECT ") + versionColumns +
           QStringLiteral("T.C_QUAL AS C_QUAL, T.DATA AS DATA, MAX(T.DATA) OVER (PARTITION BY T.I_ZUVO, T.H_I_ZUVO, "
                          "T.I_DEF) AS LAST_DATA FROM IPI0.I_QUAL T WHERE ") +
           owner + dated + QStringLiteral(") W INNER JOIN IPI0.S_QUAL X ON X.C_QUAL = W.C_QUAL") + latestRows;
}

// The defect rows of every version of a selection (see inSelection) open at :aDate,
// each led by its I_ZUVO and H_I_ZUVO, with both part numbers (N_PART of the big
// bridge, N_TPART of the tunnel): I_ZUVO, H_I_ZUVO, I_DEF, KAT, B_OTS, D_OTS, G_OTS,
// R_OTS, PRZ, N_PART, N_TPART, KAT_1991.
//
// The rows of defectRowsSql, version by version, in shapes that read each table once
// for the whole selection: the latest date of a defect's measurements of one quantity,
// and of its characteristics, is read for all of them at once (latestOfSelection; a
// subquery for every row before: most of the statement's time on PostgreSQL), and
// the part numbers are joined from the parts grouped once (a lookup per defect before).
// Where they differ in form they keep the meaning: a measurement whose quantity has no
// name matches no other in the single form, so it is left out here; the latest date of
// the characteristics is taken before they are joined to their kinds, as there.
//
// The rows are not made distinct here: assessLoaded leaves out the equal ones of each
// version as DISTINCT would, and with DISTINCT SQLite read the first joined table
// whole for every defect instead of looking the defect up in an index it makes.
//
// `probed` (SQLite): the same defects in one pass over the selection's distinct
// versions and their defects, each defect's marks looked up in the marks' key: the
// marks of no later date (of the same quantity, for the measurements) up to the date.
// The rows are not grouped: a row for each defect and pair of its latest measurement
// and characteristic (either missing), with their grades and the defect's own
// (AssessmentProbedColumns); LoadSelection takes the maxima of each defect's rows and chooses
// its grades as the other form's CASE does. The latest dates grouped for the whole
// selection and joined back, then to the defects through an index SQLite made for the
// join, took 100-145 ms of the statement's processor time for 10,000 structures; the
// marks probed and grouped by SQLite 70-85 ms, of which the grouping (a sorter and
// fourteen maxima a row) some 25.
QString selectionDefectRowsSql(bool probed,
                               const AssessmentProbedColumns& columns = AssessmentProbedColumns(true, false))
{
    const QString owner = inSelection("T");
    auto sameVersion = [](const char* a) {
        return QStringLiteral("%1.I_ZUVO = D.I_ZUVO AND %1.H_I_ZUVO = D.H_I_ZUVO").arg(QLatin1String(a));
    };
    // The parts of the big bridges' elements and of the tunnels' sections.
    const QString parts =
        QStringLiteral(" LEFT OUTER JOIN (SELECT T.I_ZUVO AS I_ZUVO, T.H_I_ZUVO AS H_I_ZUVO, T.N_DET AS N_DET, "
                       "T.C_DET AS C_DET, MAX(NULLIF(T.N_CH, 0)) AS N_CH FROM IPI0.I_BL T WHERE ") +
        owner +
        QStringLiteral(" AND T.DATE_ND <= :aDate AND T.DATE_KD > :aDate GROUP BY T.I_ZUVO, T.H_I_ZUVO, T.N_DET, "
                       "T.C_DET) BP ON ") +
        sameVersion("BP") + QStringLiteral(" AND BP.N_DET = D.N_EL AND BP.C_DET = ") +
        QLatin1String(kBridgeElementKind) +
        QStringLiteral(" LEFT OUTER JOIN (SELECT T.I_ZUVO AS I_ZUVO, T.H_I_ZUVO AS H_I_ZUVO, T.N_DET AS N_DET, "
                       "MAX(T.N_PART) AS N_PART FROM IPI0.I_TONEL_PART T WHERE ") +
        owner +
        QStringLiteral(" AND T.DATE_ND <= :aDate AND T.DATE_KD > :aDate GROUP BY T.I_ZUVO, T.H_I_ZUVO, T.N_DET) "
                       "TP ON ") +
        sameVersion("TP") + QStringLiteral(" AND TP.N_DET = ") + QLatin1String(kTunnelSection);
    // PRZ is read as an expression: as the engine compares it for DISTINCT (SQLite keeps
    // its trailing blanks, PostgreSQL's CHAR does not), so that assessLoaded compares
    // the texts as DISTINCT would.
    const QString head = QStringLiteral("SELECT D.I_ZUVO AS I_ZUVO, D.H_I_ZUVO AS H_I_ZUVO, D.I_DEF AS I_DEF, ");
    if (probed) {
        // The grades of the measurement (XS), of the characteristic (XQ) and of the
        // defect (D), in the columns AssessmentProbedColumns names.
        QString sql = head;
        for (const char* a : {"XS", "XQ", "D"})
            for (size_t c : columns.places)
                sql += QStringLiteral("%1.%2, ").arg(QLatin1String(a), QLatin1String(kGradeNames[c]));
        if (columns.prz)
            sql += QStringLiteral("D.PRZ || '' AS PRZ, ");
        return sql +
               QStringLiteral(
                   "BP.N_CH AS N_PART, TP.N_PART AS N_TPART FROM (SELECT DISTINCT U.I_ZUVO AS "
                   "I_ZUVO, U.H_I_ZUVO AS H_I_ZUVO FROM "
                   "IPI0.I_USER_EXT U WHERE U.USER_ID = :sel_user AND U.MODIFIER = :sel_modifier) U0 CROSS JOIN "
                   "IPI0.I_DEF D INNER JOIN IPI0.I_ZUVO Z ON Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO "
                   // Measurements: those of no later date of their degree's quantity up to the date.
                   "LEFT OUTER JOIN IPI0.I_STEPR TS ON TS.I_ZUVO = D.I_ZUVO AND TS.H_I_ZUVO = D.H_I_ZUVO AND "
                   "TS.I_DEF = D.I_DEF AND TS.DATA <= :aDate LEFT OUTER JOIN IPI0.S_STEPR XS ON XS.C_STEPR = "
                   "TS.C_STEPR AND XS.N_STEPR IS NOT NULL AND NOT EXISTS (SELECT 1 FROM IPI0.I_STEPR T2 INNER JOIN "
                   "IPI0.S_STEPR X2 ON X2.C_STEPR = T2.C_STEPR WHERE T2.I_ZUVO = TS.I_ZUVO AND T2.H_I_ZUVO = "
                   "TS.H_I_ZUVO AND T2.I_DEF = TS.I_DEF AND X2.N_STEPR = XS.N_STEPR AND T2.DATA > TS.DATA AND "
                   "T2.DATA <= :aDate) "
                   // Characteristics: those of the defect's latest date up to the date.
                   "LEFT OUTER JOIN IPI0.I_QUAL TQ ON TQ.I_ZUVO = D.I_ZUVO AND TQ.H_I_ZUVO = D.H_I_ZUVO AND "
                   "TQ.I_DEF = D.I_DEF AND TQ.DATA <= :aDate AND NOT EXISTS (SELECT 1 FROM IPI0.I_QUAL T2 WHERE "
                   "T2.I_ZUVO = TQ.I_ZUVO AND T2.H_I_ZUVO = TQ.H_I_ZUVO AND T2.I_DEF = TQ.I_DEF AND T2.DATA > "
                   "TQ.DATA AND T2.DATA <= :aDate) LEFT OUTER JOIN IPI0.S_QUAL XQ ON XQ.C_QUAL = TQ.C_QUAL") +
               parts + openDefects(QStringLiteral("D.I_ZUVO = U0.I_ZUVO AND D.H_I_ZUVO = U0.H_I_ZUVO"));
    }
    return head + gradeColumns() +
           QStringLiteral("D.PRZ || '' AS PRZ, COALESCE(BP.N_CH, 1) AS N_PART, COALESCE(TP.N_PART, 1) AS N_TPART, ") +
           grade(QStringLiteral("KAT_1991"), QStringLiteral("KATY_1991")) +
           QStringLiteral(" AS KAT_1991 FROM IPI0.I_DEF D "
                          "INNER JOIN IPI0.I_ZUVO Z ON Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO "
                          // Measurements: those of the latest date, not after the date, of their degree's quantity.
                          "LEFT OUTER JOIN ") +
           latestOfSelection(true) + QStringLiteral("S ON S.I_DEF = D.I_DEF AND ") + sameVersion("S") +
           // Characteristics: those of the defect's latest date not after the date.
           QStringLiteral(" LEFT OUTER JOIN ") + latestOfSelection(false) +
           QStringLiteral("Q ON Q.I_DEF = D.I_DEF AND ") + sameVersion("Q") + parts + openDefects(inSelection("D"));
}

// The part counts of every version of a selection, as kBridgeCount and kTunnelCount
// count them for one: the parts at the date counted once for all versions and joined
// (a count per version before, most of the statement's time on PostgreSQL). These
// tables hold the parts of big bridges and tunnels alone, a few rows per structure.
QString selectionCountsSql()
{
    return QStringLiteral(
        "SELECT U.I_ZUVO, U.H_I_ZUVO, COALESCE(B.BL, 0) AS BL, COALESCE(T.TP, 0) AS TP FROM IPI0.I_USER_EXT U "
        "LEFT OUTER JOIN (SELECT B.I_ZUVO AS I_ZUVO, B.H_I_ZUVO AS H_I_ZUVO, COUNT(DISTINCT B.N_CH) AS BL FROM "
        "IPI0.I_BL B WHERE B.DATE_ND <= :aDate AND B.DATE_KD > :aDate GROUP BY B.I_ZUVO, B.H_I_ZUVO) B ON B.I_ZUVO = "
        "U.I_ZUVO AND B.H_I_ZUVO = U.H_I_ZUVO "
        "LEFT OUTER JOIN (SELECT T.I_ZUVO AS I_ZUVO, T.H_I_ZUVO AS H_I_ZUVO, COUNT(*) AS TP FROM IPI0.I_TONEL_PART T "
        "WHERE T.DATE_ND <= :aDate AND T.DATE_KD > :aDate GROUP BY T.I_ZUVO, T.H_I_ZUVO) T ON T.I_ZUVO = U.I_ZUVO AND "
        "T.H_I_ZUVO = U.H_I_ZUVO WHERE U.USER_ID = :sel_user AND U.MODIFIER = :sel_modifier");
}

const char* const kBridgeCount =
    "SELECT COUNT(DISTINCT N_CH) AS isSeparatedBridge FROM IPI0.I_BL WHERE I_ZUVO = :i_zuvo and "
    "h_i_zuvo = :h_i_zuvo AND DATE_ND <= :aDate AND DATE_KD > :aDate";
const char* const kTunnelCount =
    "SELECT COUNT(*) AS isSeparatedTonel FROM IPI0.I_TONEL_PART WHERE I_ZUVO = :i_zuvo and "
    "h_i_zuvo=:h_i_zuvo AND DATE_ND <= :aDate AND DATE_KD > :aDate";

// The score of one set of counts with a base lowered by its worst defect: the worst
// class present sets the base (2.5, 3.5, 4.5; 5 without any) and is not deducted once.
long double loweredScore(std::array<int32_t, 3> c, long double w1, long double w2, long double w3)
{
    long double base = 5.0L;
    if (c[2] >= 1) {
        base = 2.5L;
        --c[2];
    } else if (c[1] >= 1) {
        base = 3.5L;
        --c[1];
    } else if (c[0] >= 1) {
        base = 4.5L;
        --c[0];
    }
    return base - (w1 * c[0] + w2 * c[1] + w3 * c[2]);
}

struct Condition {
    double k = 5.0;
    int32_t q = 5;
};

Condition conditionScore(int method, const std::array<int32_t, 3>& c)
{
    Condition out;
    if (method == kAssessMethod2003) {
        out.k = double(loweredScore(c, 0.05L, 0.2L, 0.4L));
        out.q = out.k <= 2.5 ? 2 : out.k <= 3.5 ? 3 : out.k < 4.5 ? 4 : 5;
    } else if (method == kAssessMethod1991) {
        const long double base = c[2] != 0 ? 2.0L : c[1] >= 1 ? 3.0L : c[0] >= 1 ? 4.0L : 5.0L;
        out.k = double(base - (0.02L * c[0] + 0.1L * c[1]));
        out.q = out.k <= 2.48 ? 2 : out.k <= 3.48 ? 3 : out.k < 5.0 ? 4 : 5;
    }
    return out;
}

}  // namespace

bool IsBridgeProper(const QString& prz)
{
    return Trim(prz).isEmpty();
}

QString AssessmentDefectRowsSql()
{
    return defectRowsSql({});
}

void DefectCounts::add(const DefectGrades& row)
{
    auto count = [](std::array<int32_t, 3>& c, int32_t v) {
        if (v >= 3)
            ++c[2];
        else if (v == 2)
            ++c[1];
        else if (v == 1)
            ++c[0];
    };
    count(category, row.category);
    count(safety, row.b);
    count(repair, row.r);
    maxD = std::max(maxD, row.d);
    maxG = std::max(maxG, row.g);
}

void TallyDefect(AssessmentTallies& tallies, const DefectGrades& row)
{
    tallies.all.add(row);
    if (row.bridgeProper)
        tallies.bridge.add(row);
}

AssessmentResults ComputeScores(int method, const AssessmentTallies& t)
{
    AssessmentResults r;
    r.Kds = 5 - t.all.maxD;
    r.Kdm = 5 - t.bridge.maxD;
    r.Kgs = 5 - t.all.maxG;
    r.Kgm = 5 - t.bridge.maxG;
    const Condition s = conditionScore(method, t.all.category), m = conditionScore(method, t.bridge.category);
    r.Ks = s.k;
    r.Qs = s.q;
    r.Km = m.k;
    r.Qm = m.q;
    r.Kbs = double(loweredScore(t.all.safety, 0.05L, 0.2L, 0.4L));
    r.Kbm = double(loweredScore(t.bridge.safety, 0.05L, 0.2L, 0.4L));
    r.Krs = double(loweredScore(t.all.repair, 0.07L, 0.3L, 0.5L));
    r.Krm = double(loweredScore(t.bridge.repair, 0.07L, 0.3L, 0.5L));
    r.def3 = t.all.category[2];
    r.def3m = t.bridge.category[2];
    return r;
}

void AssessmentResults::takeWorst(const AssessmentResults& p)
{
    Ks = std::min(Ks, p.Ks);
    Km = std::min(Km, p.Km);
    Qs = std::min(Qs, p.Qs);
    Qm = std::min(Qm, p.Qm);
    Kbs = std::min(Kbs, p.Kbs);
    Kbm = std::min(Kbm, p.Kbm);
    Kgs = std::min(Kgs, p.Kgs);
    Kgm = std::min(Kgm, p.Kgm);
    Kds = std::min(Kds, p.Kds);
    Kdm = std::min(Kdm, p.Kdm);
    Krs = std::min(Krs, p.Krs);
    Krm = std::min(Krm, p.Krm);
    def3 += p.def3;
    def3m += p.def3m;
}

Variant AssessmentResults::toArray() const
{
    return Variant::arrayOf({Variant(Ks), Variant(Km), Variant(Qs), Variant(Qm), Variant(Kbs), Variant(Kbm),
                             Variant(Kgs), Variant(Kgm), Variant(Kds), Variant(Kdm), Variant(Krs), Variant(Krm),
                             Variant(def3), Variant(def3m)});
}

TAssessmentModule::TAssessmentModule(TableDataSession& session, bool guide1991)
    : TAssessmentModule([&session](const QString& name) { return session.newQuery(name); }, guide1991)
{
}

TAssessmentModule::TAssessmentModule(const QueryMaker& makeQuery, bool guide1991)
    : guide1991_(guide1991), makeQuery_(makeQuery)
{
    auto make = [this](const char* name, const QString& sql) { return query(name, sql); };
    whole_ = make("QueryAssess_R", defectRowsSql({}));
    tunnelParts_ = make("QueryAssess_T", defectRowsSql(tunnelPartSql()));
    bridgeParts_ = make("QueryAssess_BL", defectRowsSql(bridgePartSql()));
    bridgeCount_ = make("isSeparatedBridge", QString::fromLatin1(kBridgeCount));
    tunnelCount_ = make("isSeparatedTonel", QString::fromLatin1(kTunnelCount));
    probedLatest_ = whole_->connection().engine() == DbEngine::SQLite;
}

TAssessmentModule::~TAssessmentModule() = default;

std::unique_ptr<Query> TAssessmentModule::query(const char* name, const QString& sql) const
{
    std::unique_ptr<Query> q = makeQuery_(QString::fromLatin1(name));
    // Without the 1991 column every text grades by KAT (the alias KATY_1991 stays).
    q->setSql(guide1991_ ? sql
                         : QString(sql).replace(QRegularExpression(QStringLiteral("KAT_1991"),
                                                                   QRegularExpression::CaseInsensitiveOption),
                                                QStringLiteral("KAT")));
    return q;
}

void TAssessmentModule::LoadSelection(int32_t userId, int32_t modifier, TDateTime aDate)
{
    loadSelection(userId, modifier, aDate, false);
}

void TAssessmentModule::LoadSelectionConditions(int32_t userId, int32_t modifier, TDateTime aDate)
{
    // The other form's rows are distinct over every grade (and PRZ), so that a row
    // counts by columns the condition does not read: it reads them all there.
    loadSelection(userId, modifier, aDate, probedLatest_);
}

void TAssessmentModule::loadSelection(int32_t userId, int32_t modifier, TDateTime aDate, bool conditionOnly)
{
    auto& versions = loaded_[int(DateOf(aDate))];
    versions.clear();
    auto bindSelection = [&](Query& q) {
        q.paramByName(QStringLiteral("sel_user")).setValue(Variant(userId));
        q.paramByName(QStringLiteral("sel_modifier")).setValue(Variant(modifier));
        q.paramByName(QStringLiteral("aDate")).setAsDate(DateOf(aDate));
    };
    // Every version of the selection, with its part counts (none left out: a version
    // without defects scores from memory too).
    {
        std::unique_ptr<Query> q = query("QueryAssess_Counts", selectionCountsSql());
        bindSelection(*q);
        for (q->open(); !q->eof(); q->next()) {
            LoadedVersion& v = versions[{q->field(0).asInteger(), q->field(1).asBytes()}];
            v.bridgeParts = q->field(2).asInteger();
            v.tunnelParts = q->field(3).asInteger();
            v.conditionOnly = conditionOnly;
        }
    }
    // Their defect rows: I_ZUVO, H_I_ZUVO, I_DEF, KAT, B_OTS, D_OTS, G_OTS, R_OTS, PRZ,
    // N_PART, N_TPART, KAT_1991; on SQLite each defect's marks, grouped here.
    const AssessmentProbedColumns columns(guide1991_, conditionOnly);
    std::unique_ptr<Query> q = query("QueryAssess_Selection", selectionDefectRowsSql(probedLatest_, columns));
    bindSelection(*q);
    if (probedLatest_) {
        loadProbed(*q, columns, versions);
        return;
    }
    for (q->open(); !q->eof(); q->next()) {
        auto it = versions.find({q->field(0).asInteger(), q->field(1).asBytes()});
        if (it == versions.end())
            continue;  // not possible: the rows are the selection's
        LoadedRow r;
        r.iDef = q->field(2).asInteger();
        static constexpr int kColumns[6] = {3, 4, 5, 6, 7, 11};
        for (int i = 0; i < 6; ++i) {
            const Field& f = q->field(kColumns[i]);
            r.values[size_t(i)] = f.asFloat();
            r.grades[size_t(i)] = f.asInteger();
        }
        const Field& prz = q->field(8);
        r.przNull = prz.isNull();
        r.prz = prz.asString();
        r.bridgePart = q->field(9).asInteger();
        r.tunnelPart = q->field(10).asInteger();
        it->second.rows.push_back(std::move(r));
    }
}

void TAssessmentModule::loadProbed(Query& q, const AssessmentProbedColumns& c,
                                   std::unordered_map<LoadedKey, LoadedVersion, LoadedKeyHash>& versions)
{
    // A value as SQLite's MAX and COALESCE see it: NULL or a number, with the forms the
    // tallies read of it.
    struct Value {
        bool null = true;
        double value = 0;   // as read (asFloat)
        int32_t grade = 0;  // asInteger
        void read(const Field& f)
        {
            null = f.isNull();
            value = null ? 0 : f.asFloat();
            grade = null ? 0 : f.asInteger();
        }
        // MAX over rows: the largest number, NULLs left out.
        void max(const Value& v)
        {
            if (!v.null && (null || v.value > value))
                *this = v;
        }
    };
    // One defect's rows: the maxima of its measurements' and characteristics' grades,
    // its own grades, PRZ and parts.
    struct Marks {
        int32_t iDef = 0;
        std::array<Value, 6> measured, characterised, own;
        Value bridgePart, tunnelPart;
        QString prz;
        bool przNull = false;
    };
    std::unordered_map<LoadedVersion*, std::vector<Marks>> read;
    for (q.open(); !q.eof(); q.next()) {
        auto it = versions.find({q.field(0).asInteger(), q.field(1).asBytes()});
        if (it == versions.end())
            continue;  // not possible: the rows are the selection's
        Marks m;
        m.iDef = q.field(2).asInteger();
        for (int i = 0; i < c.grades(); ++i) {
            const size_t place = c.places[size_t(i)];
            m.measured[place].read(q.field(c.measured() + i));
            m.characterised[place].read(q.field(c.characterised() + i));
            m.own[place].read(q.field(c.own() + i));
        }
        if (c.places.back() != 5) {
            m.measured[5] = m.measured[0];
            m.characterised[5] = m.characterised[0];
            m.own[5] = m.own[0];
        }
        if (c.prz) {
            const Field& prz = q.field(c.przColumn());
            m.przNull = prz.isNull();
            m.prz = prz.asString();
        }
        m.bridgePart.read(q.field(c.bridgePart()));
        m.tunnelPart.read(q.field(c.tunnelPart()));
        read[&it->second].push_back(std::move(m));
    }
    q.close();
    // Each defect's rows folded into one, in the order of the defect numbers (as GROUP BY
    // gave them): the maxima of the measurements (S) and characteristics (Q); a grade S
    // where it is above Q (each NULL taken as 0), else Q, else the defect's own, else 0;
    // a part 1 without one.
    for (auto& [version, rows] : read) {
        std::stable_sort(rows.begin(), rows.end(), [](const Marks& a, const Marks& b) { return a.iDef < b.iDef; });
        for (size_t from = 0; from < rows.size();) {
            Marks m = rows[from];
            size_t to = from + 1;
            for (; to < rows.size() && rows[to].iDef == m.iDef; ++to) {
                for (size_t i = 0; i < 6; ++i) {
                    m.measured[i].max(rows[to].measured[i]);
                    m.characterised[i].max(rows[to].characterised[i]);
                }
                m.bridgePart.max(rows[to].bridgePart);
                m.tunnelPart.max(rows[to].tunnelPart);
            }
            LoadedRow r;
            r.iDef = m.iDef;
            for (size_t i = 0; i < 6; ++i) {
                const Value& s = m.measured[i];
                const Value& c = m.characterised[i];
                const Value zero{false, 0, 0};
                const Value& g = (s.null ? 0 : s.value) > (c.null ? 0 : c.value) ? s
                                 : !c.null                                       ? c
                                 : !m.own[i].null                                ? m.own[i]
                                                                                 : zero;
                r.values[i] = g.value;
                r.grades[i] = g.grade;
            }
            r.przNull = m.przNull;
            r.prz = m.prz;
            r.bridgePart = m.bridgePart.null ? 1 : m.bridgePart.grade;
            r.tunnelPart = m.tunnelPart.null ? 1 : m.tunnelPart.grade;
            version->rows.push_back(std::move(r));
            from = to;
        }
    }
}

std::vector<const TAssessmentModule::LoadedRow*> TAssessmentModule::distinctRows(const LoadedVersion& v,
                                                                                 int (*partOf)(const LoadedRow&))
{
    // The rows as the path's own DISTINCT leaves them: those equal in every column it
    // reads, its part among them, count once. Ordered by part.
    auto key = [](const LoadedRow& r) { return std::tie(r.iDef, r.values, r.przNull, r.prz); };
    std::vector<const LoadedRow*> rows;
    rows.reserve(v.rows.size());
    for (const LoadedRow& r : v.rows)
        rows.push_back(&r);
    std::sort(rows.begin(), rows.end(), [&](const LoadedRow* a, const LoadedRow* b) {
        const int pa = partOf(*a), pb = partOf(*b);
        if (pa != pb)
            return pa < pb;
        return key(*a) < key(*b);
    });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [&](const LoadedRow* a, const LoadedRow* b) {
                               return partOf(*a) == partOf(*b) && key(*a) == key(*b);
                           }),
               rows.end());
    return rows;
}

const TAssessmentModule::LoadedVersion* TAssessmentModule::findLoaded(int32_t zuvoId, const Variant& versionKey,
                                                                      TDateTime aDate, bool conditionOnly) const
{
    if (loaded_.empty() || !versionKey.isArray())
        return nullptr;
    const auto day = loaded_.find(int(DateOf(aDate)));
    if (day == loaded_.end())
        return nullptr;
    const auto v = day->second.find({zuvoId, versionKey.toBytes()});
    return v == day->second.end() || (v->second.conditionOnly && !conditionOnly) ? nullptr : &v->second;
}

AssessmentResults TAssessmentModule::assessLoaded(const LoadedVersion& v) const
{
    // As the queries of one version choose: a divided big bridge by its parts, else a
    // divided tunnel by its parts, else the whole.
    const bool bridge = v.bridgeParts != 0;
    const bool tunnel = !bridge && v.tunnelParts >= 1;
    int (*const partOf)(const LoadedRow&) = bridge   ? +[](const LoadedRow& r) { return r.bridgePart; }
                                            : tunnel ? +[](const LoadedRow& r) { return r.tunnelPart; }
                                                     : +[](const LoadedRow&) { return 0; };
    const std::vector<const LoadedRow*> rows = distinctRows(v, partOf);
    if (!bridge && !tunnel)
        return scoreRows(rows);
    // Each part scores on its own; the whole takes each score's worst. No rows at all
    // still score one empty part.
    AssessmentResults whole;
    size_t from = 0;
    do {
        size_t to = from;
        while (to < rows.size() && partOf(*rows[to]) == partOf(*rows[from]))
            ++to;
        whole.takeWorst(scoreRows({rows.begin() + ptrdiff_t(from), rows.begin() + ptrdiff_t(to)}));
        from = to;
    } while (from < rows.size());
    return whole;
}

AssessmentResults TAssessmentModule::scoreRows(const std::vector<const LoadedRow*>& rows) const
{
    // The category column as gradesOf reads it: the first column of its name.
    const size_t category = categoryField_ == QLatin1String("KAT_1991") ? 5 : 0;
    AssessmentTallies tallies;
    for (const LoadedRow* r : rows) {
        DefectGrades g;
        g.category = r->grades[category];
        g.b = r->grades[1];
        g.d = r->grades[2];
        g.g = r->grades[3];
        g.r = r->grades[4];
        g.bridgeProper = IsBridgeProper(r->prz);
        TallyDefect(tallies, g);
    }
    return ComputeScores(method_, tallies);
}

void TAssessmentModule::setMethod(int method)
{
    method_ = method;
    if (method == kAssessMethod1991)
        categoryField_ = QStringLiteral("KAT_1991");
    else if (method == kAssessMethod2003)
        categoryField_ = QStringLiteral("KAT");
    if (!guide1991_)
        categoryField_ = QStringLiteral("KAT");
}

void TAssessmentModule::bind(Query& q, int32_t zuvoId, const Variant& versionKey) const
{
    q.close();
    SetAdoParamFromVariant(q, QStringLiteral("i_zuvo"), Variant(zuvoId));
    SetAdoParamFromVariant(q, QStringLiteral("h_i_zuvo"),
                           versionKey.isArray() ? Variant::fromBytes(versionKey.toBytes()) : versionKey);
    q.paramByName(QStringLiteral("aDate")).setAsDate(DateOf(assessDate_));
}

int TAssessmentModule::countOf(Query& q, int32_t zuvoId, const Variant& versionKey)
{
    bind(q, zuvoId, versionKey);
    q.open();
    const int n = q.eof() ? 0 : q.field(0).asInteger();
    q.close();
    return n;
}

DefectGrades TAssessmentModule::gradesOf(Query& q) const
{
    DefectGrades g;
    g.category = q.fieldByName(categoryField_).asInteger();
    g.b = q.fieldByName(QStringLiteral("B_OTS")).asInteger();
    g.d = q.fieldByName(QStringLiteral("D_OTS")).asInteger();
    g.g = q.fieldByName(QStringLiteral("G_OTS")).asInteger();
    g.r = q.fieldByName(QStringLiteral("R_OTS")).asInteger();
    g.bridgeProper = IsBridgeProper(q.fieldByName(QStringLiteral("PRZ")).asString());
    return g;
}

AssessmentResults TAssessmentModule::Assess(int32_t zuvoId, const Variant& versionKey, TDateTime aDate, int method)
{
    setMethod(method);
    assessDate_ = aDate;
    if (const LoadedVersion* v = findLoaded(zuvoId, versionKey, aDate)) {
        ++fromSelection_;
        return assessLoaded(*v);
    }
    ++oneByOne_;
    if (countOf(*bridgeCount_, zuvoId, versionKey) != 0)
        return assessParts(*bridgeParts_, zuvoId, versionKey, -1);
    if (countOf(*tunnelCount_, zuvoId, versionKey) < 1)
        return assessWhole(zuvoId, versionKey);
    return assessParts(*tunnelParts_, zuvoId, versionKey, -1);
}

TAssessmentModule::Condition TAssessmentModule::AssessCondition(int32_t zuvoId, const Variant& versionKey,
                                                                TDateTime aDate, int method)
{
    setMethod(method);
    assessDate_ = aDate;
    AssessmentResults r;
    if (const LoadedVersion* v = findLoaded(zuvoId, versionKey, aDate, true)) {
        ++fromSelection_;
        r = assessLoaded(*v);
    } else {
        r = Assess(zuvoId, versionKey, aDate, method);
    }
    return {r.Ks, r.Qs};
}

Variant TAssessmentModule::AssessParts(int32_t zuvoId, const Variant& versionKey, TDateTime aDate, int method)
{
    setMethod(method);
    assessDate_ = aDate;
    if (const LoadedVersion* v = findLoaded(zuvoId, versionKey, aDate)) {
        ++fromSelection_;
        return loadedParts(*v);
    }
    ++oneByOne_;
    const int n = std::max(1, countOf(*bridgeCount_, zuvoId, versionKey));
    Variant parts = Variant::createArray(varVariant, {{1, n}});
    for (int p = 1; p <= n; ++p)
        parts.set(p, assessParts(*bridgeParts_, zuvoId, versionKey, p).toArray());
    return parts;
}

Variant TAssessmentModule::loadedParts(const LoadedVersion& v) const
{
    // As assessParts reads part p alone: its distinct rows scored on their own, and the
    // starting values for a part without rows.
    const int n = std::max(1, v.bridgeParts);
    const std::vector<const LoadedRow*> rows = distinctRows(v, [](const LoadedRow& r) { return r.bridgePart; });
    Variant parts = Variant::createArray(varVariant, {{1, n}});
    auto from = rows.begin();
    for (int p = 1; p <= n; ++p) {
        from = std::find_if(from, rows.end(), [p](const LoadedRow* r) { return r->bridgePart >= p; });
        auto to = std::find_if(from, rows.end(), [p](const LoadedRow* r) { return r->bridgePart != p; });
        AssessmentResults part;
        if (from != to)
            part.takeWorst(scoreRows({from, to}));
        parts.set(p, part.toArray());
        from = to;
    }
    return parts;
}

AssessmentResults TAssessmentModule::assessWhole(int32_t zuvoId, const Variant& versionKey)
{
    Query& q = *whole_;
    bind(q, zuvoId, versionKey);
    q.open();
    AssessmentTallies tallies;
    for (; !q.eof(); q.next())
        TallyDefect(tallies, gradesOf(q));
    q.close();
    return ComputeScores(method_, tallies);
}

AssessmentResults TAssessmentModule::assessParts(Query& q, int32_t zuvoId, const Variant& versionKey, int part)
{
    bind(q, zuvoId, versionKey);
    q.open();
    AssessmentResults whole;
    auto partOf = [&q] { return q.fieldByName(QStringLiteral("N_PART")).asInteger(); };
    if (part != -1) {
        while (!q.eof() && partOf() != part)
            q.next();
        if (q.eof()) {
            q.close();
            return whole;
        }
    }
    // The rows come ordered by part: each run of one part number is one part. An
    // empty result still scores one empty part, which leaves the starting values.
    do {
        const int current = q.eof() ? 0 : partOf();
        AssessmentTallies tallies;
        for (; !q.eof() && partOf() == current; q.next())
            TallyDefect(tallies, gradesOf(q));
        whole.takeWorst(ComputeScores(method_, tallies));
    } while (part == -1 && !q.eof());
    q.close();
    return whole;
}
