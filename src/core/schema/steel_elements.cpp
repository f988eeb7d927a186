/*
 * Writes SQL condition fragments around the table alias that the caller gives.
 */
#include "core/schema/steel_elements.h"

// The outer parentheses keep the ORs one condition after a caller's AND.
QString PaintingWorks(const QString& alias)
{
    return QStringLiteral("(%1.C_RWORK BETWEEN 1151 AND 1160 OR %1.C_RWORK BETWEEN 2193 AND 2232 OR %1.C_RWORK IN "
                          "(4024, 4025, 4046, 4061))")
        .arg(alias);
}

QString SteelSpansOnlySql(const SteelElementTable& t, QStringView alias)
{
    return t.steelSpansOnly ? QStringLiteral(" AND %1.C_MT_PS IN (10, 170)").arg(alias) : QString();
}
