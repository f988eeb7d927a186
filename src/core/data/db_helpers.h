#pragma once
// Small statement helpers of the users module and the change log: every value goes
// in as a bound :NAME parameter, never into the SQL text.
#include "platform/variant.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class Connection;
class Query;

using SqlParams = std::vector<std::pair<QString, Variant>>;

// Sets the parameters (every occurrence of each name) of a query.
void BindParams(Query& query, const SqlParams& params);

// Opens a query whose text and parameters are set and returns the first column of its
// first row (Null when it reads no row or no column); the query is closed after, also
// when it fails. Every scalar read goes through here.
Variant ReadScalar(Query& query);

// The first column of the first row of a SELECT; Null when it reads no row.
// `prepare` runs on the query before it opens (the owner's hook).
Variant SelectValue(Connection& c, const QString& sql, const SqlParams& params = {},
                    const std::function<void(Query&)>& prepare = {});

// Runs a statement that reads no rows; returns the rows affected.
int ExecuteStatement(Connection& c, const QString& sql, const SqlParams& params = {},
                     const std::function<void(Query&)>& prepare = {});

// Runs an INSERT whose new id is MAX + 1 of the table, computed in the statement
// itself. Two sessions that insert at the same moment can still meet on one id on a
// database that runs statements side by side; the loser's statement fails on the
// primary key and is run again (up to `attempts` times).
void InsertWithNewId(Connection& c, const QString& sql, const SqlParams& params, int attempts = 20);

// The failure is a primary-key or unique-constraint conflict.
bool IsKeyConflict(const QString& engineMessage);

// The operating-system id of the calling thread: session rows keep it, and rows being
// written carry it negated until they are complete.
qint64 CurrentThreadOsId();
