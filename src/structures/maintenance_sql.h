#pragma once
// The statements of the structure-data maintenance (track data, new structures,
// versions, history): every one runs on the session's connection through a query made
// by the session, so that :CURR_DATE, the dialect and LastSqlInfo are set as for any
// other statement of the session. Values are always bound, never written into the text.
#include "core/data/db_helpers.h"
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <memory>

class Query;
class TableDataSession;

namespace maint {

// A query of the session with the text and the parameters set, opened.
std::unique_ptr<Query> openQuery(TableDataSession& s, const QString& sql, const SqlParams& params = {});
// The first column of the first row; Null when the statement reads no row.
Variant readValue(TableDataSession& s, const QString& sql, const SqlParams& params = {});
// Runs a statement that reads no rows; the rows affected.
int execute(TableDataSession& s, const QString& sql, const SqlParams& params = {});

// A list of ids as clients send it ("1, 2,3"): each item must be an integer; the
// empty list gives none. Raises EMaintenanceError naming the list otherwise.
std::vector<int> parseIdList(const QString& text, const QString& what);
// The ids written back as an IN list of the SQL text ("0" for none): numbers that we
// wrote ourselves, never a client's text.
QString inList(const std::vector<int>& ids);

// A value as a parameter: Empty counts as Null.
Variant paramValue(const Variant& v);
// Null, Empty and 0 count as no value (Null); anything else as it is.
Variant positiveOrNull(const Variant& v);

}  // namespace maint
