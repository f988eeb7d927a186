#include "platform/db/fieldtype.h"

QString fieldTypeName(int type)
{
    static const char* const names[] = {
        "ftUnknown",     "ftString",    "ftSmallint",  "ftInteger",       "ftWord",     "ftBoolean",    "ftFloat",
        "ftCurrency",    "ftBCD",       "ftDate",      "ftTime",          "ftDateTime", "ftBytes",      "ftVarBytes",
        "ftAutoInc",     "ftBlob",      "ftMemo",      "ftGraphic",       "ftFmtMemo",  "ftParadoxOle", "ftDBaseOle",
        "ftTypedBinary", "ftCursor",    "ftFixedChar", "ftWideString",    "ftLargeint", "ftADT",        "ftArray",
        "ftReference",   "ftDataSet",   "ftOraBlob",   "ftOraClob",       "ftVariant",  "ftInterface",  "ftIDispatch",
        "ftGuid",        "ftTimeStamp", "ftFMTBcd",    "ftFixedWideChar", "ftWideMemo",
    };
    if (type < 0 || type > kLastFieldType)
        return QStringLiteral("ftUnknown");
    return QString::fromLatin1(names[type]);
}

bool isStringFieldType(FieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar || t == ftGuid;
}

bool isIntegerFieldType(FieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool isFloatFieldType(FieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

bool isDateFieldType(FieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

bool isBinaryFieldType(FieldType t)
{
    return t == ftBytes || t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftTypedBinary || t == ftOraBlob;
}

bool isMemoFieldType(FieldType t)
{
    return t == ftMemo || t == ftFmtMemo || t == ftWideMemo || t == ftOraClob;
}
