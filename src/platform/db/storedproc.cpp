#include "platform/db/storedproc.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"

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

StoredProc::StoredProc(Connection& connection) : DataSet(connection) {}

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

// The statement that calls the procedure, with its parameters bound in order.
QString StoredProc::callSql(QString& original, std::vector<BoundParam>& binds) const
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    if (!name.match(procName_).hasMatch())
        throw EDatabaseError(QStringLiteral("Неверное имя хранимой процедуры: %1").arg(procName_));
    QString body;
    {
        std::lock_guard g(registryLock());
        auto it = registry().find(procName_.toUpper());
        if (it != registry().end())
            body = it->second;
    }
    binds.clear();
    if (!body.isEmpty()) {
        const ParsedSql parsed = parseSqlParams(body);
        Params& ps = const_cast<Params&>(params_);
        for (const QString& n : parsed.names) {
            Param* p = ps.findParam(n);
            if (!p)
                throw EDatabaseError(QStringLiteral("Параметр '%1' не найден").arg(n));
            binds.push_back(BoundParam{p->dataType(), p->value()});
        }
        original = body;
        return parsed.sql;
    }
    if (connection().engine() != DbEngine::PostgreSQL)
        throw EDatabaseError(QStringLiteral("Хранимая процедура %1 не найдена").arg(procName_));
    QStringList args;
    for (const Param& p : params_) {
        binds.push_back(BoundParam{p.dataType(), p.value()});
        args << QStringLiteral("?") + QString::number(binds.size());
    }
    original = procName_ + u'(' + args.join(QStringLiteral(", ")) + u')';
    return original;
}

int StoredProc::execProc()
{
    std::lock_guard g(connection().lock());
    close();
    QString original;
    std::vector<BoundParam> binds;
    QString sql = callSql(original, binds);
    if (original != sql || !sql.startsWith(procName_)) {
        // a registered body
    } else {
        sql = QStringLiteral("SELECT ") + sql;
        original = QStringLiteral("CALL ") + original;
    }
    Connection::ExecRequest req;
    req.sql = sql;
    req.originalSql = original;
    req.params = &binds;
    return connection().run(req).rowsAffected;
}

void StoredProc::doOpen(Fetched& out)
{
    QString original;
    std::vector<BoundParam> binds;
    QString sql = callSql(original, binds);
    if (sql.startsWith(procName_) && original == sql)
        sql = QStringLiteral("SELECT * FROM ") + sql;
    runQuery(sql, original, &binds, out);
}
