#include "platform/db/storedproc.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/texts.h"

#include <QRegularExpression>

#include <mutex>

namespace {
std::map<QString, QString>& registry()
{
    static std::map<QString, QString> r;
    return r;
}
std::mutex& registryLock()
{
    static std::mutex m;
    return m;
}
}  // namespace

StoredProc::StoredProc(Connection& connection) : DataSet(connection)
{
}

StoredProc::~StoredProc() = default;

Param& StoredProc::addParam(const QString& name, FieldType type)
{
    Param p(name);
    p.setDataType(type);
    params_.add(p);
    return params_[params_.count() - 1];
}

void StoredProc::registerProcedure(const QString& name, const QString& db2Sql)
{
    std::lock_guard g(registryLock());
    registry()[name.toUpper()] = db2Sql;
}

// The statement that calls the procedure, with its parameters bound in order (a
// registered body takes them by name).
StoredProc::Call StoredProc::prepareCall()
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    if (!name.match(procName_).hasMatch())
        throw EDatabaseError(textOf(PlatformText::BadProcName).arg(procName_));
    Call call;
    QString body;
    {
        std::lock_guard g(registryLock());
        auto it = registry().find(procName_.toUpper());
        if (it != registry().end())
            body = it->second;
    }
    if (!body.isEmpty()) {
        const ParsedSql parsed = parseSqlParams(body);
        for (const QString& n : parsed.names) {
            Param* p = params_.findParam(n);
            if (!p)
                throw EDatabaseError(textOf(PlatformText::ParamNotFound).arg(n), body);
            call.binds.push_back(BoundParam{p->dataType(), p->value()});
        }
        call.sql = parsed.sql;
        call.shown = body;
        call.registered = true;
        return call;
    }
    if (connection().engine() != DbEngine::PostgreSQL)
        throw EDatabaseError(textOf(PlatformText::ProcNotFound).arg(procName_));
    QStringList args;
    for (const Param& p : params_) {
        call.binds.push_back(BoundParam{p.dataType(), p.value()});
        args << QStringLiteral("?") + QString::number(call.binds.size());
    }
    call.sql = procName_ + u'(' + args.join(QStringLiteral(", ")) + u')';
    call.shown = QStringLiteral("CALL ") + call.sql;
    return call;
}

int StoredProc::execProc()
{
    std::lock_guard g(connection().lock());
    close();
    Call call = prepareCall();
    Connection::ExecRequest req;
    req.sql =
        call.registered ? call.sql : QStringLiteral("SELECT ") + call.sql + QStringLiteral(" FROM SYSIBM.SYSDUMMY1");
    req.originalSql = call.shown;
    req.params = &call.binds;
    return connection().run(req).rowsAffected;
}

void StoredProc::doOpen(Fetched& out)
{
    Call call = prepareCall();
    const QString sql = call.registered ? call.sql : QStringLiteral("SELECT * FROM ") + call.sql;
    runQuery(sql, call.shown, &call.binds, out, /*readOnly=*/false);
}
