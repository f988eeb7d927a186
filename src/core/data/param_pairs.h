#pragma once
// Parameter pair arrays: [type 0, value 0, type 1, value 1, ...] applied to a query's
// parameters in order (types: the field-type numbers of the database layer).
#include "platform/variant.h"

class Query;
class TableDataHost;

// SetQueryParams of the object: re-reads the query's parameters from its text (no
// type, no value), gives it the host's opening hook and applies the pairs
// (ApplyParamPairs): for i from the lower bound while below the upper bound, in
// steps of 2, parameter (i+1) div 2 gets the type of element i and, unless element
// i+1 is Null, its value; the walk stops at the first parameter the query does not
// have. A value that is not an array applies nothing; a type that is not a number
// raises EVariantError.
void SetQueryParamPairs(TableDataHost& host, Query& q, const Variant& pairs);
