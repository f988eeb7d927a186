/*
 * Runs single SQL statements, each through a query of its own, and inserts rows under new ids,
 * starting over with a freshly read id when the key is already taken.
 */
#include "objects/object_sql.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"

namespace object_sql {

// How often a new id is tried again after another session took it meanwhile.
constexpr int kIdAttempts = 20;

Variant scalar(TableDataSession& s, const QString& sql, const SqlParams& params)
{
    std::unique_ptr<Query> q = s.newQuery();
    q->setSql(sql);
    BindParams(*q, params);
    return ReadScalar(*q);
}

int execute(TableDataSession& s, const QString& sql, const SqlParams& params)
{
    std::unique_ptr<Query> q = s.newQuery();
    q->setSql(sql);
    BindParams(*q, params);
    return q->execSql();
}

int count(TableDataSession& s, const QString& sql, const SqlParams& params)
{
    const Variant v = scalar(s, sql, params);
    // A result without a value counts as 0.
    return v.isClear() ? 0 : v.toInt();
}

int insertWithNewId(TableDataSession& s, const QString& maxSql, const std::function<void(int)>& insert)
{
    for (int attempt = 1;; ++attempt) {
        const int id = scalar(s, maxSql).toInt();
        // Each attempt has its own transaction, so insert may run repeatedly and must tolerate
        // that.
        Transaction attemptTx(s.database());
        try {
            insert(id);
            attemptTx.commit();
            return id;
        } catch (const EDatabaseError& e) {
            attemptTx.rollback();
            // Other database errors leave at once; the twentieth key conflict does too.
            if (attempt >= kIdAttempts || !IsKeyConflict(e.message()))
                throw;
        }
    }
}

}  // namespace object_sql
