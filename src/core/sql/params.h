#pragma once
// The one routine through which values reach SQL parameters: the parameter's data
// type is chosen from the variant the value arrives in, then the value is stored.
// Interface operations that take a whole parameter list pass a flat pair array
// [type 0, value 0, type 1, value 1, ...] whose types are the field-type numbers
// of the database layer (FieldType).
#include "platform/db/fieldtype.h"
#include "platform/variant.h"

#include <QString>

class DataSet;
class Params;
class Query;

// The data type SetParamByName chooses for a value of that variant type word, and
// whether the value then travels as adDBDate. Tested bit by bit, first match wins:
// array (0x2000) with mask 0x11 complete: bytes, any other array: blob; 0x100:
// string; 0x08: string (OLE text, and also Boolean, error, dispatch, unknown,
// decimal); mask 0x07: date-time sent as adDBDate; mask 0x05: float; low two bits:
// integer; anything else (empty, null, small integer, single, currency, byte,
// word, 64-bit integer): ftUnknown, meaning "leave the parameter's type as it is".
struct ParamTypeChoice {
    FieldType type = ftUnknown;
    bool dbDate = false;
};
ParamTypeChoice ParamTypeForVariantType(uint16_t varType);

// For every parameter whose name equals Name ignoring case (all occurrences): sets
// the data type by ParamTypeForVariantType, then the value as it is. A name that
// matches no parameter changes nothing and raises nothing.
void SetParamByName(Params& params, const QString& name, const Variant& value);

// SetParamByName on the dataset's parameters (a query or a stored procedure; other
// datasets have none).
void SetAdoParamFromVariant(DataSet& dataSet, const QString& name, const Variant& value);

// Prepares a query for a client's parameter list: its parameters start afresh (no
// type, no value, whatever an earlier statement left in them), then the pairs are
// applied (the query keeps the opening hook it was made with): for i from the array's lower bound while i is
// below its upper bound, step 2, parameter (i+1) div 2 (stopping at the first index
// the query does not have) gets the data type of element i and, unless element i+1
// is Null, its value. A pair array of odd length has its last element ignored; a
// value that is not an array applies nothing. A type element that is not a number
// raises EVariantError; a number outside the field-type enumeration raises
// EDatabaseError.
void SetQueryParams(Query& query, const Variant& pairs);

// The pair-array part of SetQueryParams alone (no reset).
void ApplyParamPairs(Query& query, const Variant& pairs);
