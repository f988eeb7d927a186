#pragma once
// The SQL trace of the debug log: each statement a session or a document module
// opens is written with its parameter values filled in.
#include "platform/db/fieldtype.h"
#include "platform/variant.h"

#include <QString>
#include <vector>

// One parameter of a statement: its name (without ":"), its field type and its value.
struct TraceParam {
    QString name;
    FieldType dataType = ftUnknown;
    Variant value;  // Empty (unassigned) and Null both trace as null
};

// The statement as the trace shows it: each ":NAME" (any letter case, parameters in
// order, plain text: ":ID" also matches the start of ":ID_OLD") replaced by the
// value: null; a string type in single quotes; an integer in decimal; a float in the
// system's format; a date or date-time in single quotes in dateFormat (the session's
// format of SQL date literals); any other type as the value's text. Trimmed, with ";"
// appended unless already there.
QString TraceQueryText(const QString& sql, const std::vector<TraceParam>& params, const QString& dateFormat);

// Writes "<name>: \r\n" and the traced statement to the debug log in mode 1.
void TraceQueryParams(const QString& queryName, const QString& sql, const std::vector<TraceParam>& params,
                      const QString& dateFormat);

class Query;
// The same for a query: its component name, its SQL text and its parameters.
void TraceQueryParams(Query& query, const QString& dateFormat);
