/*
 * Builds the SQL fragments and the display texts that the inspection reports put together for a
 * defect line. The query functions return pieces, not whole statements, where a join or a
 * condition is shared, so they rely on common aliases: DEF is the defect, Q and SQ its quality, T
 * and SS its step. The joins attach every dated quality and step row, and the latest-rows
 * condition then narrows them, so a statement that uses the joins needs that condition too if it
 * wants one date. The text functions work on values already read and touch no database.
 */
#include "documents/acts/report_rules.h"
#include "core/sql/sql_utils.h"

#include "modules/data_module.h"
#include "platform/format.h"

ReportCategoryScheme ChooseReportCategoryScheme(TDocDataModule& module, bool guide1991)
{
    ReportCategoryScheme s;
    if (Round(module.GetUserPref(1, 1.0)) != 1) {
        s.methodYear = 1991;
        s.field = QStringLiteral("KAT_1991");
    }
    // The column falls back on its own: with another preference and no 1991 column, methodYear
    // stays 1991 while the field read is KAT.
    if (!guide1991)
        s.field = QStringLiteral("KAT");
    return s;
}

QString ReportSql(const QString& sql, bool guide1991)
{
    QString out = sql;
    if (!guide1991)
        out.replace(QStringLiteral("KAT_1991"), QStringLiteral("KAT"), Qt::CaseInsensitive);
    return out;
}

// The larger of the quality's and the step's category wins, a null counting as 0 in the
// comparison: 2 and 3 give 3, 2 and null give 2. When both are null the ELSE branch yields null,
// so the defect's own column is taken, and 1 when that is null as well.
QString ReportCategorySql(const char* column)
{
    return QStringLiteral("COALESCE(CASE WHEN COALESCE(SQ.%1, 0) > COALESCE(SS.%1, 0) THEN SQ.%1 ELSE SS.%1 END, "
                          "DEF.%1, 1)")
        .arg(QLatin1String(column));
}

QString ReportGradeJoinsSql()
{
    // Outer joins keep a defect that has no quality or no step. The dictionaries' date conditions
    // stand in the ON clauses for the same reason: in a WHERE they would drop such a defect.
    return QStringLiteral("LEFT OUTER JOIN IPI0.I_QUAL Q ON (Q.I_ZUVO = DEF.I_ZUVO AND Q.H_I_ZUVO = DEF.H_I_ZUVO AND "
                          "Q.I_DEF = DEF.I_DEF) LEFT OUTER JOIN IPI0.S_QUAL SQ ON (SQ.C_QUAL = Q.C_QUAL AND ") +
           CurrentVersionSql("SQ") +
           QStringLiteral(
               ") LEFT OUTER JOIN IPI0.I_STEPR T ON (T.I_ZUVO = DEF.I_ZUVO AND T.H_I_ZUVO = DEF.H_I_ZUVO AND "
               "T.I_DEF = DEF.I_DEF) LEFT OUTER JOIN IPI0.S_STEPR SS ON (SS.C_STEPR = T.C_STEPR AND ") +
           CurrentVersionSql("SS") + u')';
}

QString ReportDefectJoinsSql()
{
    // The top-level element is found by clearing the last ten digits of the code: 101010203040506
    // becomes 10101, then 101010000000000. The unit's join comes last because it refers to SS,
    // which the grade joins introduce.
    return QStringLiteral("LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = DEF.C_DEF AND ") + CurrentVersionSql("SD") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = DEF.C_ELEM AND ") +
           CurrentVersionSql("SE") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_ELEM EL2 ON (CAST((DEF.C_ELEM / 10000000000) AS INTEGER) * "
                          "10000000000 = EL2.C_ELEM AND ") +
           CurrentVersionSql("EL2") + QStringLiteral(") ") + ReportGradeJoinsSql() +
           QStringLiteral(" LEFT OUTER JOIN IPI0.S_RAZ RAZ ON (RAZ.C_RAZ = SS.C_RAZ AND ") + CurrentVersionSql("RAZ") +
           u')';
}

namespace {

// The defect's latest quality rows up to the date (alias Q), as a condition.
QString latestQualitySql()
{
    // The null branch admits a defect without quality rows. One whose rows are all later than the
    // date has no maximum, so the comparison is unknown and its rows are dropped.
    return QStringLiteral("(Q.DATA IS NULL OR Q.DATA = (SELECT MAX(XQ.DATA) FROM IPI0.I_QUAL XQ WHERE XQ.I_ZUVO = "
                          "DEF.I_ZUVO AND XQ.H_I_ZUVO = DEF.H_I_ZUVO AND XQ.I_DEF = DEF.I_DEF AND XQ.DATA <= "
                          ":CURR_DATE))");
}

// The step rows chosen (alias T): the latest step date among the defect's step rows up
// to the date, or among those of the row's step name.
QString latestStepsSql(ReportSteps steps)
{
    // Both variants end where the next condition may follow directly, one in AND and the other in
    // WHERE, so the shared text after them fits either.
    const QString sameName = steps == ReportSteps::LatestOfEachName
                                 ? QStringLiteral(", IPI0.S_STEPR XN WHERE XN.C_STEPR = XS.C_STEPR AND ") +
                                       CurrentVersionSql("XN") + QStringLiteral(" AND XN.N_STEPR = SS.N_STEPR AND")
                                 : QStringLiteral(" WHERE");
    return QStringLiteral("(T.DATA IS NULL OR T.DATA = (SELECT MAX(XS.DATA) FROM IPI0.I_STEPR XS") + sameName +
           QStringLiteral(" XS.I_ZUVO = DEF.I_ZUVO AND XS.H_I_ZUVO = DEF.H_I_ZUVO AND XS.I_DEF = DEF.I_DEF AND "
                          "XS.DATA <= :CURR_DATE))");
}

}  // namespace

QString ReportLatestRowsSql(ReportSteps steps)
{
    return latestQualitySql() + QStringLiteral(" AND ") + latestStepsSql(steps);
}

QString ReportLatestRowsEstimatedSql(ReportSteps steps)
{
    return QStringLiteral("COALESCE(") + latestQualitySql() + QStringLiteral(", 1 = 0) AND COALESCE(") +
           latestStepsSql(steps) + QStringLiteral(", 1 = 0)");
}

QString ReportWorksSql()
{
    // DISTINCT merges works of a defect that agree in name, volume and unit. The order keeps a
    // defect's works together, sorted by name.
    return QStringLiteral("SELECT DISTINCT W.I_ZUVO, W.I_DEF, SR.N_RWORK, R.VAL, RAZ.N_RAZ FROM TEMPO.IL_JULY I, "
                          "IPI0.I_WORKDEF W, IPI0.I_RWORK R, IPI0.S_RWORK SR, IPI0.S_RAZ RAZ WHERE W.I_ZUVO = I.I_ZUVO "
                          "AND W.H_I_ZUVO = I.H_I_ZUVO AND ") +
           CurrentVersionSql("W") + QStringLiteral(" AND ") + CurrentVersionSql("R") +
           QStringLiteral(" AND R.I_ZUVO = W.I_ZUVO AND R.H_I_ZUVO = W.H_I_ZUVO AND R.I_RWORK = W.I_RWORK AND "
                          "R.C_RWORK = SR.C_RWORK AND SR.C_RAZ = RAZ.C_RAZ AND ") +
           CurrentVersionSql("SR") + QStringLiteral(" AND ") + CurrentVersionSql("RAZ") +
           QStringLiteral(" ORDER BY 1, 2, 3");
}

QString ReportStructuresSql(const char* a, bool selection)
{
    return (selection ? QStringLiteral("EXISTS (SELECT 1 FROM TEMPO.IL_JULY IL WHERE IL.I_ZUVO = %1.I_ZUVO)")
                      : QStringLiteral("%1.I_ZUVO = :I_ZUVO"))
        .arg(QLatin1String(a));
}

QString ReportTrackSql(bool selection)
{
    // A main track's number goes before a station track's; a station track without a number is
    // shown by its two ends, as "3-5". The purpose comes from the station track's dictionary
    // entry, and a track without one reads "главный".
    return QStringLiteral(
               "SELECT COALESCE(PUTGL.NOM, COALESCE(PUTST.NOM, PUTST.N || '-' || PUTST.K)) AS NOM, "
               "COALESCE(B.OBJECT_NAME, 'главный') AS SPC, COALESCE(PUTGL.PUTGL_ID, PUTST.PUTST_ID) AS "
               "ID_PUT, PI.I_ZUVO FROM IPI0.I_PUT_ZUVO PI LEFT OUTER JOIN IC01.PH_PUTGL PUTGL ON (PUTGL.PUTGL_ID = "
               "PI.PUTGL_ID AND ") +
           CurrentVersionSql("PUTGL") +
           QStringLiteral(") LEFT OUTER JOIN ICP0.H_PUTST PUTST ON (PUTST.PUTST_ID = PI.PUTST_ID AND ") +
           CurrentVersionSql("PUTST") +
           QStringLiteral(") LEFT OUTER JOIN IC00.H_DIC_OBJECTS B ON (PUTST.ID_TRA = B.OBJECT_ID AND B.CLASS_ID = 33 "
                          "AND ") +
           CurrentVersionSql("B") + QStringLiteral(") WHERE ") + ReportStructuresSql("PI", selection) +
           QStringLiteral(" AND ") + CurrentVersionSql("PI") + QStringLiteral(" ORDER BY 4, 2, 1, 3");
}

QString ReportWorksText(const std::vector<ReportWork>& works)
{
    QString text;
    for (const ReportWork& w : works) {
        text += QStringLiteral(", ") + w.name;
        if (!w.volume.isClear() && w.volume.toDouble() > 0)
            text += QStringLiteral(" (") + VarToStr(w.volume) + QStringLiteral(" x ") + w.unit + u')';
    }
    // Each work was added with a leading ", ", so the first two characters go; with no works the
    // text is empty and stays so.
    return text.mid(2);
}

QString ReportCategoryText(int category, const QString& mark)
{
    return QString::number(category) + mark;
}

QString ReportValuePiece(const Variant& step, const Variant& value, const Variant& unit)
{
    // A null becomes an empty text, so a row without a step or value still gives ", =", which
    // ReportValuesText recognises and hides.
    auto text = [](const Variant& v) { return v.isClear() ? QString() : VarToStr(v); };
    return QStringLiteral(", ") + text(step) + u'=' + text(value) + text(unit);
}

QString ReportValuesText(const QString& pieces)
{
    const QString text = pieces.mid(2);
    return text == QLatin1String("=") ? QString() : text;
}

bool ReportElementOnTrack(double code)
{
    // Both ends of each range belong to it. The codes have 15 digits and stay below 2 to the 53rd,
    // so a double holds them exactly and the comparisons are exact.
    return (code >= 101010000000000.0 && code <= 101011000000000.0) ||
           (code >= 101030000000000.0 && code <= 101040000000000.0) ||
           (code >= 111010000000000.0 && code <= 111010200000000.0);
}

QString ReportGroupHeading(const QString& el2, const Variant& nEl, const Variant& elem, const QString* trackNom,
                           const QString* trackPurpose)
{
    QString text = el2;
    if (!nEl.isClear())
        text += QStringLiteral(", №") + QString::number(nEl.toInt());
    // The track is added only when both of its texts are given and the element is known, so a
    // caller leaves it out by passing null pointers. A full heading reads like "Пролетное
    // строение, №2, путь 1 (главный)".
    if (trackNom && trackPurpose && !elem.isClear() && ReportElementOnTrack(elem.toDouble()))
        text += QStringLiteral(", путь ") + *trackNom + QStringLiteral(" (") + *trackPurpose + u')';
    return text;
}
