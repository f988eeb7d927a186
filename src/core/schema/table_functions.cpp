#include "core/schema/table_functions.h"

#include "core/schema/steel_elements.h"

namespace {

// The steel elements the painting of a selection covers (the rows of the tables of
// kSteelElementTables), each as its kind (C_DET) and its element of the catalogue
// (C_ELEM), valid at ON_DATE in selection (USER_ID, MODIFIER), with at least one row of
// steel (material 10) among its material volumes. `structures` narrows the structures
// of the selection.
QString steelElements(const QString& structures)
{
    QStringList branches;
    for (const SteelElementTable& s : kSteelElementTables)
        branches << QStringLiteral("SELECT Z.I_ZUVO, Z.H_I_ZUVO, %1 AS C_DET, P.N_DET, %2 AS C_ELEM "
                                   "FROM IPI0.I_USER_EXT E, IPI0.I_ZUVO Z, %5 P "
                                   "WHERE E.USER_ID = :USER_ID AND E.MODIFIER = :MODIFIER "
                                   "AND Z.I_ZUVO = E.I_ZUVO AND Z.H_I_ZUVO = E.H_I_ZUVO "
                                   "AND Z.DATE_ND <= :ON_DATE AND Z.DATE_KD > :ON_DATE%3 "
                                   "AND P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO "
                                   "AND P.DATE_ND <= :ON_DATE AND P.DATE_KD > :ON_DATE%4")
                        .arg(s.cDet)
                        .arg(QString::number(s.cElem), structures, SteelSpansOnlySql(s, u"P"),
                             QString::fromLatin1(s.table));
    return QStringLiteral("SELECT DISTINCT D.I_ZUVO, D.H_I_ZUVO, D.C_DET, D.N_DET, D.C_ELEM FROM (") +
           branches.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") D WHERE EXISTS (SELECT 1 FROM IPI0.I_V_MAT V WHERE V.I_ZUVO = D.I_ZUVO "
                          "AND V.H_I_ZUVO = D.H_I_ZUVO AND V.C_DET = D.C_DET AND V.N_DET = D.N_DET AND V.C_MAT = 10 "
                          "AND V.DATE_ND <= :ON_DATE AND V.DATE_KD > :ON_DATE)");
}

// The same steel elements of every distance, each with its structure's distance (PRED_ID)
// after its element of the catalogue. The element tables' current rows (about 19,000 for
// 10,000 structures) are joined first to the distinct steel elements of the volumes (read
// once), and only those with steel to the structure and its selection row: PostgreSQL,
// estimating each table's join to the selection at one row, had looked up the structure of
// every element of the selection and hashed the selection once for each of the eight
// tables, and SQLite had read the whole selection once for each table (the painting
// neglect of summary statement 3 for 10,000 structures, temporary timers: 131-159 ms to
// 86-97 ms on PostgreSQL, 110-142 ms to 98-106 ms on SQLite). The joins are written as
// CROSS JOIN, which keeps SQLite in that order: left to itself it started from the
// selection and built an index of all 19,000 element rows to look each structure's up
// (the elements' part of the statement, 10,000 structures on a warm connection: 82-107
// ms to 67-69 ms). PostgreSQL orders a CROSS JOIN as it orders a list of tables.
QString steelElementsOfEveryDistance()
{
    QStringList branches;
    for (const SteelElementTable& s : kSteelElementTables)
        branches << QStringLiteral("SELECT P.I_ZUVO, P.H_I_ZUVO, %1 AS C_DET, P.N_DET, %2 AS C_ELEM FROM %3 P "
                                   "WHERE P.DATE_ND <= :ON_DATE AND P.DATE_KD > :ON_DATE%4")
                        .arg(s.cDet)
                        .arg(QString::number(s.cElem), QString::fromLatin1(s.table), SteelSpansOnlySql(s, u"P"));
    return QStringLiteral("SELECT DISTINCT D.I_ZUVO, D.H_I_ZUVO, D.C_DET, D.N_DET, D.C_ELEM, Z.PRED_ID FROM (") +
           branches.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") D CROSS JOIN (SELECT DISTINCT V.I_ZUVO, V.H_I_ZUVO, V.C_DET, V.N_DET FROM IPI0.I_V_MAT "
                          "V WHERE V.C_MAT = 10 AND V.DATE_ND <= :ON_DATE AND V.DATE_KD > :ON_DATE) S CROSS JOIN "
                          "IPI0.I_ZUVO Z CROSS JOIN IPI0.I_USER_EXT E "
                          "WHERE S.I_ZUVO = D.I_ZUVO AND S.H_I_ZUVO = D.H_I_ZUVO AND S.C_DET = D.C_DET "
                          "AND S.N_DET = D.N_DET AND Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO "
                          "AND Z.DATE_ND <= :ON_DATE AND Z.DATE_KD > :ON_DATE "
                          "AND E.USER_ID = :USER_ID AND E.MODIFIER = :MODIFIER "
                          "AND E.I_ZUVO = Z.I_ZUVO AND E.H_I_ZUVO = Z.H_I_ZUVO");
}

QString metalDet()
{
    return QStringLiteral("SELECT M.I_ZUVO, M.C_DET, M.N_DET, M.C_ELEM FROM (") + steelElements(QString()) +
           QStringLiteral(") M");
}

// Each steel element of one distance with its tonnes of steel, its repainting period
// (null: the user's default; 999: none needed) and every painting work done on it (its
// date and the tonnes painted; null when none was done). With `everyDistance` the
// elements of every distance of the selection, each row led by its distance (PRED_ID).
QString metalPaint(bool everyDistance)
{
    const QString distance = everyDistance ? QStringLiteral(", D.PRED_ID") : QString();
    return QStringLiteral("SELECT %1V.I_ZUVO, V.C_DET, V.N_DET, V.C_MAT AS MAT_DET, V.QUANT, O.T, R.D_VP, R.VAL FROM ("
                          "SELECT M.I_ZUVO, M.H_I_ZUVO, M.C_DET, M.N_DET, M.C_MAT, D.C_ELEM%2, SUM(M.QUANT) AS QUANT "
                          "FROM (")
               .arg(everyDistance ? QStringLiteral("V.PRED_ID, ") : QString(), distance) +
           (everyDistance ? steelElementsOfEveryDistance()
                          : steelElements(QStringLiteral(" AND Z.PRED_ID = :PRED_ID"))) +
           QStringLiteral(
               ") D, IPI0.I_V_MAT M WHERE M.I_ZUVO = D.I_ZUVO AND M.H_I_ZUVO = D.H_I_ZUVO AND M.C_DET = D.C_DET "
               "AND M.N_DET = D.N_DET AND M.C_MAT = 10 AND M.DATE_ND <= :ON_DATE AND M.DATE_KD > :ON_DATE "
               "GROUP BY M.I_ZUVO, M.H_I_ZUVO, M.C_DET, M.N_DET, M.C_MAT, D.C_ELEM%1) V "
               "LEFT OUTER JOIN IPI0.I_OKR O ON (O.I_ZUVO = V.I_ZUVO AND O.H_I_ZUVO = V.H_I_ZUVO "
               "AND O.C_DET = V.C_DET AND O.N_DET = V.N_DET AND O.DATE_ND <= :ON_DATE AND O.DATE_KD > :ON_DATE) "
               "LEFT OUTER JOIN IPI0.I_RVWORK R ON (R.I_ZUVO = V.I_ZUVO AND R.H_I_ZUVO = V.H_I_ZUVO "
               "AND R.C_ELEM = V.C_ELEM AND R.N_EL = V.N_DET AND R.VAL > 0 "
               "AND R.DATE_ND <= :ON_DATE AND R.DATE_KD > :ON_DATE AND ")
               .arg(distance) +
           PaintingWorks(QStringLiteral("R")) + QStringLiteral(")");
}

}  // namespace

const std::vector<TableFunction>& SchemaTableFunctions()
{
    static const std::vector<TableFunction> functions = {
        {QStringLiteral("IPI0.F_METAL_DET"),
         {QStringLiteral("ON_DATE"), QStringLiteral("USER_ID"), QStringLiteral("MODIFIER")},
         metalDet()},
        {QStringLiteral("IPI0.F_METAL_PAINT"),
         {QStringLiteral("ON_DATE"), QStringLiteral("USER_ID"), QStringLiteral("MODIFIER"), QStringLiteral("PRED_ID")},
         metalPaint(false)},
        {QStringLiteral("IPI0.F_METAL_PAINT_ALL"),
         {QStringLiteral("ON_DATE"), QStringLiteral("USER_ID"), QStringLiteral("MODIFIER")},
         metalPaint(true)},
    };
    return functions;
}

void RegisterSchemaTableFunctions(Connection& connection)
{
    for (const TableFunction& f : SchemaTableFunctions())
        connection.registerTableFunction(f);
}
