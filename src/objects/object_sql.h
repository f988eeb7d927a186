#pragma once
// The statements of the automation objects on their session's connection: every value
// a bound parameter, every query opened through the session's hook (its current date
// for :CURR_DATE). Shared by the experts and the inspections.
#include "core/data/db_helpers.h"
#include "core/data/table_data_session.h"
#include "platform/db/query.h"

#include <functional>
#include <memory>

namespace object_sql {

// The first value of a statement; Null when it reads no row.
Variant scalar(TableDataSession& s, const QString& sql, const SqlParams& params = {});
// A statement without rows; returns the rows affected.
int execute(TableDataSession& s, const QString& sql, const SqlParams& params = {});
// COUNT(*) of a statement (0 for Null).
int count(TableDataSession& s, const QString& sql, const SqlParams& params = {});

// Each row of a statement.
template <class F> void eachRow(TableDataSession& s, const QString& sql, const SqlParams& params, F f)
{
    std::unique_ptr<Query> q = s.newQuery();
    q->setSql(sql);
    BindParams(*q, params);
    q->open();
    for (q->first(); !q->eof(); q->next())
        f(*q);
    q->close();
}

// Inserts a row under the next free id (MAX + 1, read by maxSql): when another session
// took that id between the read and the insert, the primary key refuses it and the
// next one is read again. Runs inside the caller's transaction (a savepoint per try).
// Returns the id the row got.
int insertWithNewId(TableDataSession& s, const QString& maxSql, const std::function<void(int)>& insert);

}  // namespace object_sql
