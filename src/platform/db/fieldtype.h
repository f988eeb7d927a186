#pragma once
// The logical data types of fields and parameters. The numbers are those of the
// platform's field-type enumeration: clients send them in parameter pair arrays and
// data packets carry them, so they must never be renumbered.
#include <QString>

enum FieldType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftParadoxOle = 19,
    ftDBaseOle = 20,
    ftTypedBinary = 21,
    ftCursor = 22,
    ftFixedChar = 23,
    ftWideString = 24,
    ftLargeint = 25,
    ftADT = 26,
    ftArray = 27,
    ftReference = 28,
    ftDataSet = 29,
    ftOraBlob = 30,
    ftOraClob = 31,
    ftVariant = 32,
    ftInterface = 33,
    ftIDispatch = 34,
    ftGuid = 35,
    ftTimeStamp = 36,
    ftFMTBcd = 37,
    ftFixedWideChar = 38,
    ftWideMemo = 39,
};

constexpr int kLastFieldType = ftWideMemo;

// The platform's name of a field type ("ftInteger", ...); "ftUnknown" for numbers
// outside the enumeration.
QString fieldTypeName(int type);

// Groups of types, as the data layer treats them.
bool isStringFieldType(FieldType t);   // ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftGuid
bool isIntegerFieldType(FieldType t);  // ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint
bool isFloatFieldType(FieldType t);    // ftFloat, ftCurrency, ftBCD, ftFMTBcd
bool isDateFieldType(FieldType t);     // ftDate, ftTime, ftDateTime, ftTimeStamp
bool isBinaryFieldType(FieldType t);   // ftBytes, ftVarBytes, ftBlob, ftGraphic, ftTypedBinary, ftOraBlob
bool isMemoFieldType(FieldType t);     // ftMemo, ftFmtMemo, ftWideMemo, ftOraClob
