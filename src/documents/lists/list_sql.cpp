#include "documents/lists/list_sql.h"

#include "core/sql/sql_utils.h"

#include <cstring>
#include <vector>

namespace {

const char* const kCurrent = "DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE";

// "A.DATE_ND <= :CURR_DATE AND A.DATE_KD > :CURR_DATE"
QString current(const QString& alias)
{
    return alias + QStringLiteral(".") + QString::fromLatin1(kCurrent).arg(alias);
}

QString schemeOf(const ListKindTable& k)
{
    return k.scheme ? QStringLiteral("CAST(K.%1 AS VARCHAR(60))").arg(QLatin1String(k.scheme))
                    : QStringLiteral("CAST('' AS VARCHAR(60))");
}

QString lengthOf(const ListKindTable& k)
{
    return QStringLiteral("CAST(K.%1 AS DECIMAL(8, 2))").arg(QLatin1String(k.length));
}

QString heightOf(const ListKindTable& k)
{
    return k.height ? QStringLiteral("CAST(K.%1 AS DECIMAL(6, 2))").arg(QLatin1String(k.height))
                    : QStringLiteral("CAST(0 AS DECIMAL(6, 2))");
}

const char* const kPaddedNumber = "SUBSTR('0000000' || I_ZUVO.N_ZUVO, LENGTH(I_ZUVO.N_ZUVO) + 1, 7) AS N_ZUVO1";

// The section of a structure: its station, else the other section of its special
// track code, else its track section.
QStringList sectionJoins(const QString& key = QStringLiteral("I_ZUVO."))
{
    return {
        QStringLiteral("  LEFT OUTER JOIN IC00.H_STAN ST ON (ST.STAN_ID = %1PCHM AND ST.COR_TIP <> 'D' AND ").arg(key) +
            current(QStringLiteral("ST")) + QStringLiteral(")"),
        QStringLiteral("  LEFT OUTER JOIN IPI0.UP_OTHER UO ON (UO.DOR_KOD = %1DOR_KOD AND UO.UP_ID = "
                       "%1SPCSTANP_KOD)")
            .arg(key),
        QStringLiteral("  LEFT OUTER JOIN IC00.H_UP U ON (U.UP_ID = %1UP_ID AND U.COR_TIP <> 'D' AND ").arg(key) +
            current(QStringLiteral("U")) + QStringLiteral(")")};
}

// UP_Q (1 without a section of another owner, else 2) and UP_NAME (the station, else
// the section of another owner, else the stage), over the joins of sectionJoins.
QString placeColumns()
{
    return QStringLiteral("  CASE WHEN UO.NAME IS NULL THEN 1 ELSE 2 END AS UP_Q, COALESCE(ST.NAME, UO.NAME, U.NAME) "
                          "AS UP_NAME,");
}

// The columns of the bridge lists from I_ZUVO onwards, their place `place`.
QStringList bridgeColumns(const ListKindTable& k, const QString& place = placeColumns())
{
    return {QStringLiteral("  I_ZUVO.I_ZUVO, I_ZUVO.N_ZUVO, I_ZUVO.KM, I_ZUVO.PKT, I_ZUVO.M, I_ZUVO.PUT, "
                           "S_ZUVO.N_ZUVO AS ZUVO,"),
            QStringLiteral("  %1 AS CHEMA, I_ZUVO.DAT_EXP, %2 AS DLINA_P,").arg(schemeOf(k), lengthOf(k)), place,
            QStringLiteral("  %1 AS HPR, K.DATE_ND, K.DATE_KD, I_ZUVO.H_I_ZUVO, ").arg(heightOf(k)) +
                QLatin1String(kPaddedNumber)};
}

QStringList structureConditions()
{
    return {QStringLiteral("  AND ") + current(QStringLiteral("K")),
            QStringLiteral("  AND I_ZUVO.I_ZUVO = K.I_ZUVO AND I_ZUVO.H_I_ZUVO = K.H_I_ZUVO AND ") +
                current(QStringLiteral("I_ZUVO")),
            QStringLiteral("  AND I_ZUVO.C_ZUVO = S_ZUVO.C_ZUVO AND ") + current(QStringLiteral("S_ZUVO"))};
}

QStringList unionOf(const std::vector<QStringList>& branches)
{
    QStringList sql;
    for (size_t i = 0; i < branches.size(); ++i) {
        if (i > 0)
            sql << QStringLiteral("UNION ALL");
        sql << branches[i];
    }
    return sql;
}

}  // namespace

const std::vector<ListKindTable>& ListKindTables()
{
    static const std::vector<ListKindTable> kinds = {
        {"IPI0.I_GDP", "CHEMA", "DLINA_P", "HPR"},  {"IPI0.I_ADP", "CXEMA", "L_POL", "H_M"},
        {"IPI0.I_AQUED", "CXEMA", "L_POL", "H_M"},  {"IPI0.I_MOSTTR", "SX", "L_TR", nullptr},
        {"IPI0.I_PEM", "CHEMA", "DLINA_P", "H_NK"}, {"IPI0.I_POD_ST", nullptr, "DL", nullptr},
        {"IPI0.I_PTT", "SX", "LP", nullptr},        {"IPI0.I_TONEL", nullptr, "L_P", nullptr},
        {"IPI0.I_TRUBA", "SX", "L_TR", "H_NAS"},
    };
    return kinds;
}

const ListKindTable& ListKindTableOf(const char* table)
{
    for (const ListKindTable& k : ListKindTables())
        if (std::strcmp(k.table, table) == 0)
            return k;
    return ListKindTables().front();
}

QStringList RegisterListSql(bool scanKinds)
{
    // The unary plus keeps the engine from finding the kind table's rows by the
    // selection's structure, so that it scans the kind table and finds its structures in
    // the selection's index (user, selection, structure) instead.
    const QString join = scanKinds ? QStringLiteral("WHERE +K.I_ZUVO = IL.I_ZUVO AND K.H_I_ZUVO = IL.H_I_ZUVO")
                                   : QStringLiteral("WHERE K.I_ZUVO = IL.I_ZUVO AND K.H_I_ZUVO = IL.H_I_ZUVO");
    std::vector<QStringList> branches;
    for (const ListKindTable& k : ListKindTables()) {
        QStringList b = {
            QStringLiteral("SELECT I_ZUVO.I_ZUVO, I_ZUVO.N_ZUVO, I_ZUVO.KM, I_ZUVO.PKT, I_ZUVO.M, I_ZUVO.PUT, "
                           "S_ZUVO.N_ZUVO AS ZUVO,"),
            QStringLiteral("  %1 AS CHEMA, I_ZUVO.DAT_EXP, %2 AS DLINA_P, I_ZUVO.LOCATION AS UP_NAME, %3 AS HPR,")
                .arg(schemeOf(k), lengthOf(k), heightOf(k)),
            QStringLiteral("  K.DATE_ND, K.DATE_KD, I_ZUVO.H_I_ZUVO, ") + QLatin1String(kPaddedNumber) +
                QStringLiteral(", INV.INV_NUM,"),
            QStringLiteral("  P.SNAME2 AS SNAME, I_ZUVO.N_DIST, I_ZUVO.DOR_KOD, D.NAME AS DOR_NAME, INV.INV_NUM_S"),
            QStringLiteral("FROM IPI0.I_ZUVO I_ZUVO LEFT OUTER JOIN ICP0.H_PODR P ON (") +
                WorkshopMatchSql(QStringLiteral("I_ZUVO"), QStringLiteral("P")) + QStringLiteral(" AND ") +
                current(QStringLiteral("P")) + QStringLiteral("),"),
            QStringLiteral("  %1 K, IPI0.S_ZUVO S_ZUVO, IC00.DOR D,").arg(QLatin1String(k.table)),
            QStringLiteral("  TEMPO.IL_JULY IL LEFT OUTER JOIN IPI0.I_INV_ZUVO INV ON (IL.I_ZUVO=INV.I_ZUVO AND "
                           "IL.H_I_ZUVO=INV.H_I_ZUVO AND ") +
                current(QStringLiteral("INV")) + QStringLiteral(")"),
            join,
        };
        b << structureConditions() << QStringLiteral("  AND D.DOR_KOD = I_ZUVO.DOR_KOD");
        branches.push_back(b);
    }
    return unionOf(branches);
}

namespace {

// The FROM of a bridge list's kind `k`: the structure versions of `structures` (alias
// IL), their rows of the kind's table (K), the structures (I_ZUVO) and their kinds
// (S_ZUVO), current ones, joined in that order.
QStringList kindJoins(const ListKindTable& k, const QString& structures)
{
    return {QStringLiteral("FROM %1 IL").arg(structures),
            QStringLiteral("  INNER JOIN %1 K ON (K.I_ZUVO = IL.I_ZUVO AND K.H_I_ZUVO = IL.H_I_ZUVO AND ")
                    .arg(QLatin1String(k.table)) +
                current(QStringLiteral("K")) + QStringLiteral(")"),
            QStringLiteral("  INNER JOIN IPI0.I_ZUVO I_ZUVO ON (I_ZUVO.I_ZUVO = K.I_ZUVO AND I_ZUVO.H_I_ZUVO = "
                           "K.H_I_ZUVO AND ") +
                current(QStringLiteral("I_ZUVO")) + QStringLiteral(")"),
            QStringLiteral("  INNER JOIN IPI0.S_ZUVO S_ZUVO ON (S_ZUVO.C_ZUVO = I_ZUVO.C_ZUVO AND ") +
                current(QStringLiteral("S_ZUVO")) + QStringLiteral(")")};
}

}  // namespace

QStringList BridgeListSql(const QString& structures, const QString& extraColumns)
{
    std::vector<QStringList> branches;
    for (const ListKindTable& k : ListKindTables()) {
        QStringList b = QStringList{QStringLiteral("SELECT")} + bridgeColumns(k);
        if (!extraColumns.isEmpty())
            b.last() += QStringLiteral(", ") + extraColumns;
        // The structure versions read first, then their kind rows, the structures and
        // their kinds, then the sections: the order PostgreSQL keeps when run in the
        // written join order (planned in 5 ms instead of 13-60 ms for the nine kinds).
        b << kindJoins(k, structures) << sectionJoins();
        branches.push_back(b);
    }
    QStringList sql = unionOf(branches);
    sql << QStringLiteral("ORDER BY 12, 11, 3, 4, 5, 1");
    return sql;
}

QStringList BridgeListSectionsLastSql()
{
    std::vector<QStringList> branches;
    for (const ListKindTable& k : ListKindTables()) {
        // The columns of bridgeColumns with the sections' keys in place of UP_Q and
        // UP_NAME, which the outer statement makes from the sections.
        QStringList b =
            QStringList{QStringLiteral("SELECT")} +
            bridgeColumns(k, QStringLiteral("  I_ZUVO.PCHM AS X_PCHM, I_ZUVO.DOR_KOD AS X_DOR_KOD, "
                                            "I_ZUVO.SPCSTANP_KOD AS X_SPCSTANP_KOD, I_ZUVO.UP_ID AS X_UP_ID,"));
        b << kindJoins(k, QStringLiteral("TEMPO.IL_JULY"));
        branches.push_back(b);
    }
    QStringList sql = {
        QStringLiteral("SELECT B.I_ZUVO, B.N_ZUVO, B.KM, B.PKT, B.M, B.PUT, B.ZUVO, B.CHEMA, B.DAT_EXP, B.DLINA_P,"),
        placeColumns(), QStringLiteral("  B.HPR, B.DATE_ND, B.DATE_KD, B.H_I_ZUVO, B.N_ZUVO1"),
        QStringLiteral("FROM (")};
    sql << unionOf(branches);
    sql << QStringLiteral(") B") << sectionJoins(QStringLiteral("B.X_"))
        << QStringLiteral("ORDER BY 12, 11, 3, 4, 5, 1");
    return sql;
}

QStringList CorridorListSql(const ListKindTable& k, const QString& condition, const QString& extraColumns)
{
    QStringList sql = QStringList{QStringLiteral("SELECT PRI.PRI_TRACK,")} + bridgeColumns(k);
    if (!extraColumns.isEmpty())
        sql.last() += QStringLiteral(", ") + extraColumns;
    sql << QStringLiteral("FROM IPI0.I_ZUVO I_ZUVO") << sectionJoins()
        << QStringLiteral("  , %1 K, IPI0.S_ZUVO S_ZUVO, IPI0.I_ZUVO_PRI PRI").arg(QLatin1String(k.table))
        << QStringLiteral("WHERE PRI.I_ZUVO = I_ZUVO.I_ZUVO AND PRI.H_I_ZUVO = I_ZUVO.H_I_ZUVO AND I_ZUVO.DOR_KOD = "
                          ":DOR_KOD")
        << structureConditions();
    if (!condition.isEmpty())
        sql << QStringLiteral("  AND ") + condition;
    // corridor, section, kilometre, picket, metres
    sql << QStringLiteral("ORDER BY 1, 13, 4, 5, 6, 2");
    return sql;
}

QString MetalSum(const char* owner, int cDet)
{
    return QStringLiteral("(SELECT SUM(V.QUANT) FROM IPI0.I_V_MAT V WHERE V.I_ZUVO = %1.I_ZUVO AND V.H_I_ZUVO = "
                          "%1.H_I_ZUVO AND V.N_DET = %1.N_DET AND V.C_DET = %2 AND V.C_MAT IN (10, 120, 130, 170) AND ")
               .arg(QLatin1String(owner))
               .arg(cDet) +
           current(QStringLiteral("V")) + QStringLiteral(")");
}

QString ConcreteSum(const char* owner, int cDet)
{
    return QStringLiteral("(SELECT SUM(V.QUANT) FROM IPI0.I_V_MAT V WHERE V.I_ZUVO = %1.I_ZUVO AND V.H_I_ZUVO = "
                          "%1.H_I_ZUVO AND V.N_DET = %1.N_DET AND V.C_DET = %2 AND V.C_MAT NOT IN (10, 110, 120, 130, "
                          "170) AND ")
               .arg(QLatin1String(owner))
               .arg(cDet) +
           current(QStringLiteral("V")) + QStringLiteral(")");
}

QStringList SelectionElementsSql(const char* table, const QString& columns, const QString& condition)
{
    QStringList sql = {QStringLiteral("SELECT E.I_ZUVO, E.H_I_ZUVO, E.N_DET, ") + columns,
                       QStringLiteral("FROM TEMPO.IL_JULY IL, %1 E").arg(QLatin1String(table)),
                       QStringLiteral("WHERE E.I_ZUVO = IL.I_ZUVO AND E.H_I_ZUVO = IL.H_I_ZUVO AND ") +
                           current(QStringLiteral("E"))};
    if (!condition.isEmpty())
        sql << QStringLiteral("  AND ") + condition;
    sql << QStringLiteral("ORDER BY 1, 2, 3");
    return sql;
}

QStringList CorridorElementsSql(const char* table, const QString& columns, const QString& condition,
                                const QString& number)
{
    QStringList sql = {QStringLiteral("SELECT E.I_ZUVO, E.H_I_ZUVO, ") + number + QStringLiteral(" AS N_DET, ") +
                           columns,
                       QStringLiteral("FROM IPI0.I_ZUVO Z, %1 E").arg(QLatin1String(table)),
                       QStringLiteral("WHERE E.I_ZUVO = Z.I_ZUVO AND E.H_I_ZUVO = Z.H_I_ZUVO AND Z.DOR_KOD = :DOR_KOD "
                                      "AND ") +
                           current(QStringLiteral("Z")) + QStringLiteral(" AND ") + current(QStringLiteral("E")),
                       QStringLiteral("  AND EXISTS (SELECT 1 FROM IPI0.I_ZUVO_PRI PRI WHERE PRI.I_ZUVO = E.I_ZUVO "
                                      "AND PRI.H_I_ZUVO = E.H_I_ZUVO)")};
    if (!condition.isEmpty())
        sql << QStringLiteral("  AND ") + condition;
    sql << QStringLiteral("ORDER BY 1, 2, 3");
    return sql;
}

QStringList SupportVolumesSql(const char* table, const QString& condition)
{
    return SelectionElementsSql(table, ConcreteSum("E", 30) + QStringLiteral(" AS QUANT"), condition);
}

QStringList SpanVolumesSql(const char* table, const QString& condition)
{
    return SelectionElementsSql(
        table, MetalSum("E", 20) + QStringLiteral(" AS Q_MET, ") + ConcreteSum("E", 20) + QStringLiteral(" AS Q_GB"),
        condition);
}

QStringList CorridorSpanVolumesSql(const char* table, const QString& condition)
{
    return CorridorElementsSql(
        table, MetalSum("E", 20) + QStringLiteral(" AS Q_MET, ") + ConcreteSum("E", 20) + QStringLiteral(" AS Q_GB"),
        condition);
}

QStringList CurrentDefectsSql()
{
    return {
        QStringLiteral("SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, SD.N_DEF, SQ.N_QUAL, SS.N_STEPR, ST.VAL, D.MESTO, D.KAT, "
                       "D.PRZ, SR.N_RAZ, SE.N_ELEM, SG.N_ELEM AS EL2, D.N_EL"),
        // The railway's structures first, then their defects, then what describes them:
        // in that order PostgreSQL, run in the written join order, describes only the
        // railway's defects (left to order the joins itself, it described every defect
        // of the register and dropped the other railways' last).
        QStringLiteral("FROM IPI0.I_ZUVO Z INNER JOIN IPI0.I_DEF D ON (D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = "
                       "Z.H_I_ZUVO)"),
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = D.C_DEF AND ") + CurrentVersionSql("SD") + u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.I_QUAL Q ON (Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND "
                       "Q.I_DEF = D.I_DEF AND Q.N = (SELECT MAX(Q2.N) FROM IPI0.I_QUAL Q2 WHERE Q2.I_ZUVO = D.I_ZUVO "
                       "AND Q2.H_I_ZUVO = D.H_I_ZUVO AND Q2.I_DEF = D.I_DEF AND Q2.DATA = (SELECT MAX(Q3.DATA) FROM "
                       "IPI0.I_QUAL Q3 WHERE Q3.I_ZUVO = D.I_ZUVO AND Q3.H_I_ZUVO = D.H_I_ZUVO AND Q3.I_DEF = D.I_DEF "
                       "AND Q3.DATA <= :CURR_DATE)))"),
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_QUAL SQ ON (SQ.C_QUAL = Q.C_QUAL AND ") + CurrentVersionSql("SQ") +
            u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.I_STEPR ST ON (ST.I_ZUVO = D.I_ZUVO AND ST.H_I_ZUVO = D.H_I_ZUVO AND "
                       "ST.I_DEF = D.I_DEF AND ST.DATA = (SELECT MAX(S2.DATA) FROM IPI0.I_STEPR S2 WHERE S2.I_ZUVO = "
                       "D.I_ZUVO AND S2.H_I_ZUVO = D.H_I_ZUVO AND S2.I_DEF = D.I_DEF AND S2.DATA <= :CURR_DATE))"),
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_STEPR SS ON (SS.C_STEPR = ST.C_STEPR AND ") + CurrentVersionSql("SS") +
            u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_RAZ SR ON (SR.C_RAZ = SS.C_RAZ AND ") + CurrentVersionSql("SR") + u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = D.C_ELEM AND ") + CurrentVersionSql("SE") +
            u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_ELEM SG ON (SG.C_ELEM = D.C_ELEM - MOD(D.C_ELEM, 10000000000) AND ") +
            CurrentVersionSql("SG") + u')',
        QStringLiteral("WHERE Z.DOR_KOD = :DOR_KOD AND ") + CurrentVersionSql("Z"),
        QStringLiteral("  AND D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)"),
        QStringLiteral("ORDER BY 1, 2, 3, 4, 5, 6"),
    };
}

QStringList WeakListDefectsSql(const QString& structures)
{
    QStringList sql = CurrentDefectsSql();
    const qsizetype dates =
        sql.indexOf(QStringLiteral("  AND D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)"));
    Q_ASSERT(dates >= 0);
    sql[dates] = QStringLiteral("  AND (D.C_DEF IN (SELECT W.C_DEF FROM IPI0.I_DEFWEAK W) OR D.C_DEF IN (160, 165, "
                                "1060, 2880)) AND ") +
                 structures;
    return sql;
}

namespace {

const char* const kCurrentDefect = "D.I_ZUVO = PS.I_ZUVO AND D.H_I_ZUVO = PS.H_I_ZUVO AND D.N_EL = PS.N_DET AND "
                                   "D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)";

// The reasons why a composite span (alias PS) is defective, in their order: the text and
// the condition the span meets. They are found at the document's date.
struct SpanReason {
    const char* text;
    QString condition;
};

std::vector<SpanReason> spanReasons()
{
    return {
        {"Категория пролетного строения по грузоподъемности больше 4", QStringLiteral("PS.KATEGOR > 4")},
        {"Недостаточная грузоподъемность пролетного строения",
         QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_DEF D WHERE ") + QLatin1String(kCurrentDefect) +
             QStringLiteral(" AND D.C_DEF IN (2880, 1060))")},
        // Defects of the span's elements that weaken it for its load, at or above the
        // category from which the weak-defect table counts them.
        {"Дефекты пролетных строений, оказывающие влияние на грузоподъемность",
         QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_DEF D, IPI0.I_DEFWEAK W WHERE ") + QLatin1String(kCurrentDefect) +
             QStringLiteral(" AND D.C_ELEM BETWEEN 101030000000000 AND 101039999999999 AND W.N_GROUP = 2 AND W.C_DEF "
                            "= D.C_DEF AND D.KAT >= W.KAT)")},
        // A span overloaded with ballast: a ballast deck of the span thicker than 60 cm
        // on a bridge under a speed restriction that has not been lifted.
        {"Перегруженное балластом пролетное строение",
         QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_MP_B M WHERE M.I_ZUVO = PS.I_ZUVO AND M.H_I_ZUVO = PS.H_I_ZUVO "
                        "AND M.C_DET = 20 AND M.N_DET = PS.N_DET AND (M.HB > 60 OR M.HB1 > 60) AND M.DATE_ND <= "
                        ":CURR_DATE AND M.DATE_KD > :CURR_DATE) AND EXISTS (SELECT 1 FROM IPI0.I_OGR O WHERE "
                        "O.I_ZUVO = PS.I_ZUVO AND O.H_I_ZUVO = PS.H_I_ZUVO AND O.DATE_ND <= :CURR_DATE AND O.DATE_KD > "
                        ":CURR_DATE AND (O.DATE_A IS NULL OR O.DATE_A > :CURR_DATE))")},
        {"Не обеспечена поперечная устойчивость пути",
         QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_DEF D, IPI0.I_QUAL Q WHERE ") + QLatin1String(kCurrentDefect) +
             QStringLiteral(" AND D.C_DEF IN (160, 165) AND Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND "
                            "Q.I_DEF = D.I_DEF AND Q.C_QUAL IN (36, 40) AND Q.DATA = (SELECT MAX(Q2.DATA) FROM "
                            "IPI0.I_QUAL Q2 WHERE Q2.I_ZUVO = D.I_ZUVO AND Q2.H_I_ZUVO = D.H_I_ZUVO AND Q2.I_DEF = "
                            "D.I_DEF AND Q2.DATA <= :CURR_DATE))")},
    };
}

}  // namespace

QString CompositeSpanReasonsColumn(const QString& owner)
{
    // Read with each listed structure, not from a session table the build fills first:
    // a table declared anew at every build made PostgreSQL forget and plan again every
    // statement naming it (the list's own some 4 ms of planning at each build), and a
    // table kept for the session would have to be emptied, which a TRUNCATE does with
    // a new file (the plans made again all the same) and a DELETE with dead rows that
    // nothing vacuums. Each reason once, whichever composite spans of the structure
    // meet it.
    QString reasons;
    for (const SpanReason& r : spanReasons())
        reasons += (reasons.isEmpty() ? QString() : QStringLiteral(" || ' ' || ")) +
                   QStringLiteral("COALESCE(MAX(CASE WHEN ") + r.condition + QStringLiteral(" THEN '") +
                   QString::fromUtf8(r.text) + QStringLiteral("' END), '')");
    return QStringLiteral("(SELECT TRIM(") + reasons +
           QStringLiteral(") FROM IPI0.I_PS PS WHERE PS.I_ZUVO = %1.I_ZUVO AND PS.H_I_ZUVO = %1.H_I_ZUVO AND "
                          "PS.C_MT_PS = 170 AND PS.DATE_ND <= :CURR_DATE AND PS.DATE_KD > :CURR_DATE)")
               .arg(owner);
}

QString MetalAndConcreteSums()
{
    return QStringLiteral("SUM(CASE WHEN V.C_MAT IN (10, 120, 130, 170) THEN V.QUANT END) AS Q_MET, "
                          "SUM(CASE WHEN V.C_MAT NOT IN (10, 110, 120, 130, 170) THEN V.QUANT END) AS Q_GB");
}

QString RailwaysWithStructuresSql()
{
    return QStringLiteral("SELECT D.DOR_KOD, D.NAME FROM IC00.DOR D WHERE EXISTS (SELECT 1 FROM IPI0.I_ZUVO I WHERE "
                          "I.DOR_KOD = D.DOR_KOD) ORDER BY 1");
}
