#include "core/schema/steel_elements.h"

QString SteelSpansOnlySql(const SteelElementTable& t, QStringView alias)
{
    return t.steelSpansOnly ? QStringLiteral(" AND %1.C_MT_PS IN (10, 170)").arg(alias) : QString();
}
