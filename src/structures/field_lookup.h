#pragma once
// The allowed values of a coded field (GetLookupData): the field's description in
// IPI0.S_NAMES names its dictionary (NSI_NAME: a table, or a class number of
// IC00.H_DIC_OBJECTS), the key field (NSI_FIELD) and the text field (NSI_LOOK); the
// answer is a data packet of (VALUE, REMARK) read from that dictionary.
#include "platform/variant.h"

#include <QString>

class TableDataSession;

// The packet, or Null when the field has no text field described. Raises
// ESchemaNameError when the field or table is no name, or when the description names a
// dictionary, key or text field the database lacks.
Variant GetLookupData(TableDataSession& s, const QString& field, const QString& table);
// The statement that reads the values, as GetLookupData runs it (empty for Null).
QString LookupDataSql(TableDataSession& s, const QString& field, const QString& table);
