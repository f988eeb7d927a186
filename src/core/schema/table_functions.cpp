#include "core/schema/table_functions.h"

namespace {

// Steel is material 10 of the material volumes.
const char16_t kMetalDet[] =
    u"SELECT DISTINCT V.I_ZUVO, V.C_DET, V.N_DET, V.C_DET AS C_ELEM "
    u"FROM IPI0.I_USER_EXT E, IPI0.I_ZUVO Z, IPI0.I_V_MAT V "
    u"WHERE E.USER_ID = :USER_ID AND E.MODIFIER = :MODIFIER "
    u"AND Z.I_ZUVO = E.I_ZUVO AND Z.H_I_ZUVO = E.H_I_ZUVO AND Z.DATE_ND <= :ON_DATE AND Z.DATE_KD > :ON_DATE "
    u"AND V.I_ZUVO = Z.I_ZUVO AND V.H_I_ZUVO = Z.H_I_ZUVO AND V.C_MAT = 10 "
    u"AND V.DATE_ND <= :ON_DATE AND V.DATE_KD > :ON_DATE";

// The painting works: their codes in the works catalogue, on the element's kind
// (C_ELEM of a work is the kind * 10^10 plus the element's own code) and number.
const char16_t kMetalPaint[] =
    u"SELECT V.I_ZUVO, V.C_DET, V.N_DET, V.C_MAT AS MAT_DET, V.QUANT, NULLIF(0, 0) AS T, R.D_VP, R.VAL "
    u"FROM (SELECT M.I_ZUVO, M.C_DET, M.N_DET, M.C_MAT, SUM(M.QUANT) AS QUANT "
    u"FROM IPI0.I_USER_EXT E, IPI0.I_ZUVO Z, IPI0.I_V_MAT M "
    u"WHERE E.USER_ID = :USER_ID AND E.MODIFIER = :MODIFIER "
    u"AND Z.I_ZUVO = E.I_ZUVO AND Z.H_I_ZUVO = E.H_I_ZUVO AND Z.PRED_ID = :PRED_ID "
    u"AND Z.DATE_ND <= :ON_DATE AND Z.DATE_KD > :ON_DATE "
    u"AND M.I_ZUVO = Z.I_ZUVO AND M.H_I_ZUVO = Z.H_I_ZUVO AND M.C_MAT = 10 "
    u"AND M.DATE_ND <= :ON_DATE AND M.DATE_KD > :ON_DATE "
    u"GROUP BY M.I_ZUVO, M.C_DET, M.N_DET, M.C_MAT) V "
    u"LEFT OUTER JOIN IPI0.I_RVWORK R ON (R.I_ZUVO = V.I_ZUVO AND R.N_EL = V.N_DET "
    u"AND R.C_ELEM BETWEEN V.C_DET * 10000000000 AND V.C_DET * 10000000000 + 9999999999 AND R.VAL > 0 "
    u"AND (R.C_RWORK BETWEEN 1151 AND 1160 OR R.C_RWORK BETWEEN 2193 AND 2232 "
    u"OR R.C_RWORK IN (4024, 4025, 4046, 4061)))";

}  // namespace

const std::vector<TableFunction>& SchemaTableFunctions()
{
    static const std::vector<TableFunction> functions = {
        {QStringLiteral("IPI0.F_METAL_DET"),
         {QStringLiteral("ON_DATE"), QStringLiteral("USER_ID"), QStringLiteral("MODIFIER")},
         QString::fromUtf16(kMetalDet)},
        {QStringLiteral("IPI0.F_METAL_PAINT"),
         {QStringLiteral("ON_DATE"), QStringLiteral("USER_ID"), QStringLiteral("MODIFIER"), QStringLiteral("PRED_ID")},
         QString::fromUtf16(kMetalPaint)},
    };
    return functions;
}

void RegisterSchemaTableFunctions(Connection& connection)
{
    for (const TableFunction& f : SchemaTableFunctions())
        connection.registerTableFunction(f);
}
