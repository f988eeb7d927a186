#include "core/data/queries.h"

#include "core/data/db_helpers.h"
#include "core/data/lookups.h"
#include "core/data/provider.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "core/sql/sql_dialect.h"
#include "core/sql/names.h"
#include "core/sql/params.h"
#include "core/sql/sql_context.h"
#include "platform/compress.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <mutex>
#include "core/texts.h"
#include "platform/texts.h"

namespace {

// Sets the text of the query (which closes it) and gives its parameters the pairs;
// the query keeps the opening hook it was made with.
void runOn(Query& q, const QString& sql, const Variant& pairs, SqlFrom from = SqlFrom::Client)
{
    if (from == SqlFrom::Client)
        q.setClientSql(sql);
    else
        q.setSql(sql);
    SetQueryParams(q, pairs);
}

// All rows with their field properties, through the provider.
QByteArray fetch(TDataSetProvider& p)
{
    Variant params;
    int recs = 0;
    return p.getRecords(-1, recs, grMetaData | grReset, QString(), params);
}

Variant packet(const QByteArray& bytes, bool compress)
{
    return Variant::fromBytes(compress ? bzipPack(bytes) : bytes);
}

bool isTrue(const Variant& v)
{
    return v.vtype() == varBoolean && v.toBool();
}

// A table name that an operation puts into SQL: "SCHEMA.TABLE" or "TABLE" (schema
// IPI0); it must be a table of the database, or a name of the session schema.
QString checkedTableName(TableDataSession& s, const QString& name)
{
    const QString n = name.trimmed();
    const int dot = n.indexOf(u'.');
    const QString schema = dot < 0 ? QStringLiteral("IPI0") : n.left(dot).toUpper();
    const QString table = (dot < 0 ? n : n.mid(dot + 1)).toUpper();
    if (schema == QLatin1String("SESSION") || schema == QLatin1String("SESS")) {
        if (!IsSqlIdentifier(table))
            throw ESchemaNameError(textOf(PlatformText::BadTableName).arg(name));
        return QStringLiteral("SESSION.") + table;
    }
    RequireTable(s.database(), schema, table);
    return schema + u'.' + table;
}

}  // namespace

void ExecuteSQL(TableDataSession& s, const QString& sql, SqlFrom from)
{
    ExecuteSQLParams(s, sql, Variant(), from);
}

void ExecuteSQLParams(TableDataSession& s, const QString& sql, const Variant& params, SqlFrom from)
{
    Query& q = s.query();
    runOn(q, sql, params, from);
    q.callBeforeOpen();
    q.execSql();
}

Variant GetSQLValue(TableDataSession& s, const QString& sql)
{
    return GetSQLValueParams(s, sql, Variant());
}

Variant GetSQLValueParams(TableDataSession& s, const QString& sql, const Variant& params)
{
    Query& q = s.query();
    const auto closed = qScopeGuard([&q] { q.close(); });
    runOn(q, sql, params);
    return ReadScalar(q);
}

QString GetNSIValue(TableDataSession& s, const QString& nsiName, int numValue, const QString& keyField,
                    const QString& lookField)
{
    Query& q = s.query();
    q.close();
    if (IsIntegerLiteral(nsiName)) {
        bool ok = false;
        const int cls = nsiName.toInt(&ok);
        if (!ok)
            throw ESchemaNameError(textOf(CoreText::BadNsiClass).arg(nsiName));
        q.setSql(QStringLiteral("SELECT OBJECT_KOD, OBJECT_NAME FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = %1 AND "
                                "OBJECT_KOD = %2 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE")
                     .arg(cls)
                     .arg(numValue));
    } else {
        // The dictionary and its two columns go into the text as names: they must be;
        // the client chose them, so the text is read as the client's.
        const QString table = checkedTableName(s, nsiName);
        const int dot = table.indexOf(u'.');
        RequireColumn(s.database(), table.left(dot), table.mid(dot + 1), keyField);
        RequireColumn(s.database(), table.left(dot), table.mid(dot + 1), lookField);
        q.setClientSql(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = %4")
                           .arg(keyField.toUpper(), lookField.toUpper(), table)
                           .arg(numValue));
    }
    QString result;
    try {
        q.open();
        result = q.fieldByName(lookField).asString();
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
    return result;
}

double GetElementValue(TableDataSession& s, int zuvoId, double cElem, int nEl, int nPut)
{
    return s.host().elementValue(zuvoId, cElem, nEl, nPut);
}

Variant QueryExecute(TableDataSession& s, const QString& sql, const Variant& aParams, SqlFrom from)
{
    runOn(s.query(), sql, aParams, from);
    return packet(fetch(s.queryProvider()), isTrue(aParams));
}

Variant QueryExecuteZ(TableDataSession& s, const QString& sql, const Variant& aParams, bool zipResult)
{
    runOn(s.query(), sql, aParams);
    return packet(fetch(s.queryProvider()), zipResult);
}

Variant QueryExecuteSafe(TableDataSession& s, const QString& sql, const Variant& aParams, SqlFrom from)
{
    std::lock_guard lock(s.queryLock());
    auto q = s.newQuery(QStringLiteral("SafeQuery"));
    TDataSetProvider p(QStringLiteral("SafeProvider"));
    p.setExported(false);
    p.setOptions({poIncFieldProps, poRetainServerOrder});
    p.setDataSet(q.get());
    runOn(*q, sql, aParams, from);
    return packet(fetch(p), isTrue(aParams));
}

Variant QueryExecuteUser(TableDataSession& s, const QString& sql, const Variant& zuvo)
{
    if (zuvo.isClear() || !zuvo.isArray())
        return Variant();
    Query& q = s.query();
    q.close();
    s.host().fillUserSelection(zuvo);
    // The rewriting works line by line: a client's text may end its lines with CR LF,
    // LF or CR.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = sql.split(lineEnd);
    s.host().prepareSelectionSql(lines);
    q.setClientSql(lines);
    return Variant::fromBytes(fetch(s.queryProvider()));
}

Variant QueryExecuteLookup(TableDataSession& s, const QString& tableName, const QString& sqlText,
                           const Variant& aParams)
{
    if (tableName.isEmpty())
        return QueryExecute(s, sqlText, aParams);
    TableDataHost& host = s.host();
    QStringList lookup;
    QString text;
    if (BuildLookupSql(TableNameOf(tableName), lookup, host.railwayCode(), host.sql().currentDate(),
                       host.sql().engine().dateFormat, host.userId(), Variant())) {
        text = lookup.join(QStringLiteral("\r\n"));
    } else {
        text = QStringLiteral("SELECT * FROM ") + checkedTableName(s, tableName);
        // A text in aParams is the client's condition.
        if (aParams.isString())
            text += QStringLiteral(" WHERE ") + aParams.toString();
    }
    return QueryExecute(s, text, Variant());
}

QString RewriteForZuvoTable(const QString& sql, const QString& zuvoTable, const QString& baseTable)
{
    if (baseTable.isEmpty())
        return sql;
    auto aliasChar = [](QChar ch) {
        return (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'_';
    };
    QString out;
    QString rest = sql;
    qsizetype p;
    while ((p = rest.indexOf(baseTable)) >= 0) {
        out += rest.left(p);
        rest = rest.mid(p + baseTable.size());
        qsizetype i = 0;
        while (i < rest.size() && !aliasChar(rest.at(i)))
            ++i;
        qsizetype j = i;
        while (j < rest.size() && aliasChar(rest.at(j)))
            ++j;
        const QString alias = rest.mid(i, j - i);
        rest = rest.mid(j);
        out += QStringLiteral(" (SELECT I.* FROM ") + baseTable + QStringLiteral(" I, ") + zuvoTable +
               QStringLiteral(" T") + QStringLiteral("  WHERE I.I_ZUVO=T.I_ZUVO) AS ") + alias + QStringLiteral(" ");
    }
    // What follows the last occurrence belongs to the statement too.
    return out + rest;
}

Variant QueryExecuteZuvo(TableDataSession& s, const QString& sql, const Variant& aParams, const QString& zuvoTable,
                         const QString& baseTable)
{
    checkedTableName(s, zuvoTable);
    checkedTableName(s, baseTable);
    return QueryExecute(s, RewriteForZuvoTable(sql, zuvoTable.trimmed(), baseTable.trimmed()), aParams);
}

QString CreateTempTable(TableDataSession& s, const Variant& zuvo)
{
    s.host().fillUserSelection(zuvo);
    return QString();
}

bool DeleteTempTable(TableDataSession& s, const QString& tableName)
{
    Query& q = s.query();
    q.close();
    q.setSql(QString());
    // Only the caller's own work tables of schema TEMPO are dropped: named as the server
    // names a user's tables, with the user's number at the end (W7 of user 7). Never the
    // shared selection placeholder, another user's table or one of another schema.
    const QString name = tableName.trimmed();
    const QString schema = SchemaPrefixOf(name).chopped(SchemaPrefixOf(name).isEmpty() ? 0 : 1).toUpper();
    const QString table = TableNameOf(name).toUpper();
    if (!IsSqlIdentifier(table))
        throw ESchemaNameError(textOf(PlatformText::BadTableName).arg(tableName));
    const QString user = QString::number(s.host().userId());
    const QString stem = StripTrailingDigits(table);
    if ((!schema.isEmpty() && schema != QLatin1String("TEMPO")) || stem.isEmpty() || table.mid(stem.size()) != user)
        throw ESchemaNameError(textOf(CoreText::NotOwnWorkTable).arg(name, user));
    if (!TableExists(s.database(), QStringLiteral("TEMPO"), table))
        return false;
    q.setSql(QStringLiteral("DROP TABLE TEMPO.") + table);
    try {
        q.execSql();
    } catch (...) {
        q.close();
        q.setSql(QString());
        throw;
    }
    q.close();
    q.setSql(QString());
    return true;
}
