#include "core/data/db_helpers.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QScopeGuard>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

void BindParams(Query& query, const SqlParams& params)
{
    for (const auto& [name, value] : params)
        query.paramByName(name).setValue(value);
}

namespace {

// The statement's text and parameters set, then the owner's hook run on it.
void prepareStatement(Query& q, const QString& sql, const SqlParams& params, const std::function<void(Query&)>& prepare)
{
    q.setSql(sql);
    BindParams(q, params);
    if (prepare)
        prepare(q);
}

}  // namespace

Variant SelectValue(Connection& c, const QString& sql, const SqlParams& params,
                    const std::function<void(Query&)>& prepare)
{
    Query q(c);
    prepareStatement(q, sql, params, prepare);
    return ReadScalar(q);
}

Variant ReadScalar(Query& query)
{
    const auto closed = qScopeGuard([&query] { query.close(); });
    query.open();
    return query.isEmpty() || query.fieldCount() == 0 ? Variant::null() : query.field(0).value();
}

int ExecuteStatement(Connection& c, const QString& sql, const SqlParams& params,
                     const std::function<void(Query&)>& prepare)
{
    Query q(c);
    prepareStatement(q, sql, params, prepare);
    return q.execSql();
}

bool IsKeyConflict(const QString& engineMessage)
{
    const QString m = engineMessage.toLower();
    return m.contains(QLatin1String("unique")) || m.contains(QLatin1String("duplicate key")) ||
           m.contains(QStringLiteral("уникальн")) || m.contains(QStringLiteral("повторяющееся значение"));
}

void InsertWithNewId(Connection& c, const QString& sql, const SqlParams& params, int attempts)
{
    for (int attempt = 1;; ++attempt) {
        try {
            ExecuteStatement(c, sql, params);
            return;
        } catch (const EDatabaseError& e) {
            // Inside a transaction of the client's the failed statement may have ended
            // the transaction on the server side (PostgreSQL): the failure is the
            // caller's then, not something to run again.
            if (attempt >= attempts || c.inTransaction() || !IsKeyConflict(e.message()))
                throw;
            QThread::usleep(200 * attempt);
        }
    }
}

qint64 CurrentThreadOsId()
{
    return qint64(::syscall(SYS_gettid));
}
