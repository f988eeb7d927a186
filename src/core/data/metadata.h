#pragma once
// Catalogue questions of the client's query and filter editors: the columns of a
// table that must be filled, whether two columns can be compared, whether a value
// fits a column with an operator, and whether an aggregate applies to a column.
// The answers come from SYSCAT.COLUMNS (client names are bound as values, never put
// into the text) and fixed rules over DB2 type names.
#include "platform/variant.h"

#include <QString>

class TableDataSession;

// The NOT NULL columns of a table ("SCHEMA.TABLE", schema IPI0 by default) as an
// array 1..n of texts in column order; Empty when there are none. options is not used.
Variant GetColumnDetails(TableDataSession& s, const QString& tabName, int options);
bool FieldsCompatible(TableDataSession& s, const QString& aTable, const QString& aField, const QString& bTable,
                      const QString& bField);
bool ValidExpression(TableDataSession& s, const QString& aTable, const QString& aField, const QString& aOperator,
                     const QString& aExpression);
bool ValidAgregateFunction(TableDataSession& s, const QString& tabName, const QString& fldName, const QString& fnName);

// The rules alone, over catalogue type names.
bool TypesCompatible(const QString& typeA, const QString& typeB);
bool ExpressionFitsType(const QString& typeName, const QString& op, const QString& expression);
bool AggregateFitsType(const QString& typeName, const QString& function);
