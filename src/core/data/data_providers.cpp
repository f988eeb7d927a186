#include "core/data/data_providers.h"

#include "core/data/client_dataset.h"
#include "core/data/lookups.h"
#include "core/sql/params.h"
#include "core/sql/params.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "core/sql/query_prep.h"
#include "platform/compress.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/format.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include "core/texts.h"
#include "platform/texts.h"

namespace {

Query& queryOf(TDataSetProvider& p)
{
    auto* q = dynamic_cast<Query*>(p.dataSet());
    if (!q)
        throw EProviderError(textOf(CoreText::DatasetNotAQuery).arg(p.name()));
    return *q;
}

// ---------------------------------------------------------------------------------
// A table read in a client's sort order ("A, B DESC"); the columns are checked to be
// identifiers, the direction to be ASC or DESC.
class SortedTable : public Table {
public:
    using Table::Table;
    void setSortOrder(const QString& order)
    {
        close();
        order_.clear();
        static const QRegularExpression sep(QStringLiteral("[;,]"));
        for (const QString& item : order.split(sep, Qt::SkipEmptyParts)) {
            const QStringList words = item.simplified().split(u' ');
            if (words.isEmpty() || words[0].isEmpty())
                continue;
            if (!IsSqlIdentifier(words[0]) || words.size() > 2 ||
                (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
                 words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0))
                throw EProviderError(textOf(CoreText::BadSortOrder).arg(order));
            order_ << words.join(u' ').toUpper();
        }
    }

protected:
    void doOpen(Fetched& out) override
    {
        if (order_.isEmpty()) {
            Table::doOpen(out);
            return;
        }
        const QString name =
            tableName().contains(u'.') ? tableName().toUpper() : QStringLiteral("IPI0.") + tableName().toUpper();
        const int dot = name.indexOf(u'.');
        if (!IsSqlIdentifier(name.left(dot)) || !IsSqlIdentifier(name.mid(dot + 1)))
            throw EDatabaseError(textOf(PlatformText::BadTableName).arg(tableName()));
        const QString sql =
            QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" ORDER BY ") + order_.join(QStringLiteral(", "));
        runQuery(sql, sql, nullptr, out);
    }

private:
    QStringList order_;
};

// ---------------------------------------------------------------------------------
// Data requests

struct DataRequestPlan {
    bool valid = false;
    int zuvoId = 0;
    bool compress = false;
};

QString sqlDate(SqlContext& sql)
{
    return FormatDateTime(sql.engine().dateFormat, sql.currentDate());
}

// Steps shared by the data request and PrepareDataRequest: the table, the caption
// query's table name, the statement and its parameters. Opens nothing.
DataRequestPlan planDataRequest(TableDataSession& s, Query& q, const Variant& input)
{
    DataRequestPlan plan;
    if (input.isClear() || !input.isArray())
        return plan;
    TableDataHost& host = s.host();
    const int lo = input.lowBound();
    const int n = input.elementCount();
    if (n < 2)
        throw EProviderError(textOf(CoreText::DataRequestIncomplete));
    plan.zuvoId = input.at(lo).toInt();
    const QString tableName = input.at(lo + 1).toString().trimmed();
    const QString condition = n > 2 ? VarToStr(input.at(lo + 2)) : QString();
    // Element 3 is the version key when it is a byte array, otherwise the compression
    // switch; element 4 is the switch of a request that also gives a key.
    Variant versionKey;
    if (n > 3) {
        const Variant e3 = input.at(lo + 3);
        if (e3.isByteArray())
            versionKey = e3;
        else if (!e3.isClear())
            plan.compress = e3.toBool();
    }
    if (n > 4 && !input.at(lo + 4).isClear())
        plan.compress = input.at(lo + 4).toBool();
    q.close();

    // The table, its schema and the key of its captions; the table goes into the
    // statement as a name: it must be one.
    const auto [schema, part, captionKey, session] = RequireClientTable(s.database(), tableName, host.userId());

    Query& meta = s.queryMetaData();
    meta.close();
    meta.paramByName(QStringLiteral("TAB_NAME")).setValue(Variant(captionKey.toUpper()));

    QString sql = QStringLiteral("SELECT * FROM ") + schema + u'.' + part;
    host.sql().setLastSqlInfo(sql + QStringLiteral("\r\n"));

    // Which of the structure and version columns the table has.
    QStringList have;
    {
        auto probe = s.newQuery(QStringLiteral("QueryColumns"));
        if (session) {
            // Session tables are described in IPI0.S_NAMES under their name without
            // the user id.
            probe->setSql(
                QStringLiteral("SELECT CAST(FIELD_NAME AS VARCHAR(18)) AS COLNAME FROM IPI0.S_NAMES "
                               "WHERE TABLE_NAME = :T AND FIELD_NAME IN ('I_ZUVO', 'H_I_ZUVO', 'DATE_ND', 'DATE_KD')"));
            probe->paramByName(QStringLiteral("T")).setValue(Variant(captionKey.toUpper()));
        } else {
            probe->setSql(QStringLiteral(
                "SELECT CAST(COLNAME AS VARCHAR(18)) AS COLNAME FROM SYSCAT.COLUMNS "
                "WHERE TABNAME = :T AND TABSCHEMA = :S AND COLNAME IN ('I_ZUVO', 'H_I_ZUVO', 'DATE_ND', 'DATE_KD')"));
            probe->paramByName(QStringLiteral("T")).setValue(Variant(part));
            probe->paramByName(QStringLiteral("S")).setValue(Variant(schema));
        }
        probe->open();
        for (; !probe->eof(); probe->next())
            have << probe->field(0).asString().trimmed().toUpper();
    }

    const QString date = sqlDate(host.sql());
    QString filter;
    if (have.contains(QLatin1String("I_ZUVO")) && plan.zuvoId >= 0)
        filter += QStringLiteral(" AND I_ZUVO=") + QString::number(plan.zuvoId);
    if (have.contains(QLatin1String("DATE_ND")))
        filter += QStringLiteral(" AND DATE_ND<='") + date + u'\'';
    if (have.contains(QLatin1String("DATE_KD")))
        filter += QStringLiteral(" AND DATE_KD>'") + date + u'\'';
    const bool hasKeyColumn = have.contains(QLatin1String("H_I_ZUVO"));
    if (hasKeyColumn) {
        if (!versionKey.isEmpty())
            filter += QStringLiteral(" AND H_I_ZUVO=:H_I_ZUVO ");
        else
            filter += QStringLiteral(" AND H_I_ZUVO=(SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE ") +
                      QStringLiteral("I_ZUVO=") + QString::number(plan.zuvoId) +
                      QStringLiteral(" AND DATE_ND<=:CURR_DATE AND DATE_KD > :CURR_DATE) ");
    }
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter.mid(5);
    if (!condition.isEmpty())
        sql += (filter.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
    // The table and the condition are the client's.
    q.setClientSql(sql);
    if (hasKeyColumn && !versionKey.isEmpty())
        SetParamByName(q.params(), QStringLiteral("H_I_ZUVO"), versionKey);
    plan.valid = true;
    return plan;
}

Variant packetVariant(const QByteArray& packet, bool compress)
{
    return Variant::fromBytes(compress ? bzipPack(packet) : packet);
}

}  // namespace

Variant DataProviderDataRequest(TableDataSession& s, TDataSetProvider& provider, const Variant& input)
{
    if (input.isClear() || !input.isArray())
        return Variant();
    TableDataHost& host = s.host();
    Query& q = queryOf(provider);
    Query& meta = s.queryMetaData();
    DataRequestPlan plan;
    std::exception_ptr failure;
    try {
        plan = planDataRequest(s, q, input);
        meta.open();
        // The opening hook of a query that has none is run by hand.
        if (!q.hasBeforeOpen())
            QueryBeforeOpen(host.sql(), q);
        q.open();
        // Captions of the described columns become the fields' labels.
        for (meta.first(); !meta.eof(); meta.next()) {
            Field* f = q.findField(meta.fieldByName(QStringLiteral("LAT")).asString().trimmed());
            if (!f)
                continue;
            const QString label = meta.fieldByName(QStringLiteral("CYRR")).asString();
            f->setDisplayLabel(label);
            if (f->displayWidth() < label.size())
                f->setDisplayWidth(int(label.size()) + 1);
        }
        meta.first();
        provider.setTag(plan.zuvoId);
    } catch (...) {
        failure = std::current_exception();
    }

    // The answer is built in any case, also after a failure (the packets of what
    // there is), so that the log shows what would have been sent.
    Variant result = Variant::createArray(varVariant, {{1, 2}});
    try {
        const QByteArray data = q.isActive() ? provider.data() : QByteArray();
        const QByteArray captions = meta.isActive() ? s.provMetaData().data() : QByteArray();
        host.debugLog(textOf(CoreText::SendingData).arg(data.size() - 1).arg(captions.size() - 1));
        host.notifyMonitor();
        result.set(1, packetVariant(data, plan.compress));
        result.set(2, packetVariant(captions, plan.compress));
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    meta.close();
    s.query().close();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

void PrepareDataRequest(TableDataSession& s, const Variant& input, const QString& providerName)
{
    TDataSetProvider& p = s.providers().provider(providerName);
    const DataRequestPlan plan = planDataRequest(s, queryOf(p), input);
    if (plan.valid)
        p.setTag(plan.zuvoId);
}

Variant TableProviderDataRequest(TDataSetProvider& provider, const Variant& input)
{
    DataSet* ds = provider.dataSet();
    if (!ds)
        throw EProviderError(textOf(CoreText::ProviderWithoutDataset).arg(provider.name()));
    ds->close();
    ds->setFilter(VarToStr(input));
    ds->setFiltered(true);
    ds->open();
    ds->first();
    return Variant::fromBytes(provider.data());
}

QString ProviderTableName(TDataSetProvider& provider)
{
    DataSet* ds = provider.dataSet();
    if (auto* t = dynamic_cast<Table*>(ds))
        return t->tableName();
    auto* q = dynamic_cast<Query*>(ds);
    if (!q)
        return QString();
    const QString text = q->sqlText().toUpper();
    const int from = int(text.indexOf(QLatin1String("FROM")));
    if (from < 0)
        return QString();
    const QString rest = text.mid(from + 4).trimmed();
    int end = 0;
    while (end < rest.size()) {
        const QChar ch = rest.at(end);
        if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'_'))
            break;
        ++end;
    }
    const QString name = rest.left(end);
    return name.size() < 5 ? QString() : name;
}

void DataProviderUpdateData(TableDataSession& s, TDataSetProvider& provider, TClientDataSet& delta)
{
    if (provider.tag() == -1)
        return;
    const QString table = ProviderTableName(provider);
    Field* zuvo = delta.findField(QStringLiteral("I_ZUVO"));
    // An empty delta changes nothing and is no event.
    if (table.isEmpty() || !zuvo || delta.isEmpty())
        return;
    const int tag = provider.tag();
    const int kind = tag >= 1001 && tag <= 1030 ? tag : 1030;
    // The structure of the first record; a record without one names no structure.
    Variant ids;
    if (!zuvo->isNull()) {
        ids = Variant::createArray(varVariant, {{1, 1}});
        ids.set(1, Variant(zuvo->asInteger()));
    }
    s.host().logDataChange(delta.packetBytes(), table, kind, ids);
}

void DataProviderAfterApplyUpdates(TableDataSession& s, TDataSetProvider& provider)
{
    if (ProviderTableName(provider).compare(QLatin1String("IPI0.I_PUT_ZUVO"), Qt::CaseInsensitive) == 0 &&
        provider.tag() >= 1)
        s.host().trackDataChanged(provider.tag());
}

// ---------------------------------------------------------------------------------
// Dynamic providers

namespace {

TDataSetProvider& registerProvider(TableDataSession& s, const QString& name, std::unique_ptr<DataSet> ds,
                                   ProviderOptions options, int tag)
{
    auto p = std::make_unique<TDataSetProvider>(name);
    p->setDataSet(std::move(ds));
    p->setOptions(options);
    p->setTag(tag);
    p->setExported(true);
    return s.providers().addDynamic(std::move(p));
}

void hookDataRequest(TableDataSession& s, TDataSetProvider& p)
{
    TableDataSession* session = &s;
    p.setOnDataRequest([session](TDataSetProvider& prov, const Variant& input) {
        return DataProviderDataRequest(*session, prov, input);
    });
    p.setOnUpdateData(
        [session](TDataSetProvider& prov, TClientDataSet& delta) { DataProviderUpdateData(*session, prov, delta); });
}

void hookExecute(TableDataSession& s, TDataSetProvider& p)
{
    SqlContext* context = &s.host().sql();
    p.setBeforeExecute([context](Query& q) { QueryBeforeOpen(*context, q); });
}

}  // namespace

QString ProviderRequest(TableDataSession& s)
{
    auto q = s.newQuery(QStringLiteral("Query"));
    q->setSql(QStringLiteral("SELECT * FROM IPI0.I_MVOD"));
    const QString name = s.providers().randomName(QStringLiteral("Provider"));
    TDataSetProvider& p = registerProvider(
        s, name, std::move(q),
        s.dataProvider().options() + ProviderOptions{poIncFieldProps, poAllowMultiRecordUpdates, poRetainServerOrder},
        0);
    hookDataRequest(s, p);
    hookExecute(s, p);
    TableDataSession* session = &s;
    p.setAfterApplyUpdates([session](TDataSetProvider& prov) { DataProviderAfterApplyUpdates(*session, prov); });
    p.setResolveToDataSet(false);
    p.setUpdateMode(upWhereAll);
    return name;
}

QString ProviderRequestQuery(TableDataSession& s)
{
    auto q = s.newQuery(QStringLiteral("Query"));
    const QString name = s.providers().randomName(QStringLiteral("Provider"));
    TDataSetProvider& p =
        registerProvider(s, name, std::move(q),
                         s.dataProvider().options() + ProviderOptions{poIncFieldProps, poAllowMultiRecordUpdates,
                                                                      poAllowCommandText, poRetainServerOrder},
                         -1);
    hookDataRequest(s, p);
    hookExecute(s, p);
    p.setResolveToDataSet(false);
    return name;
}

QString RequestLiveQueryProvider(TableDataSession& s)
{
    auto q = s.newQuery(QStringLiteral("Query"));
    const QString name = s.providers().randomName(QStringLiteral("Provider"));
    TDataSetProvider& p =
        registerProvider(s, name, std::move(q),
                         s.dataProvider().options() + ProviderOptions{poAllowCommandText, poRetainServerOrder}, 0);
    hookExecute(s, p);
    p.setResolveToDataSet(false);
    return name;
}

namespace {

// ProviderRequest2 and its relatives; `filter`: the filter text of a table, or Empty.
TDataSetProvider& requestNamed(TableDataSession& s, const QString& tableName, const Variant& filter,
                               const QString& sortOrder = QString())
{
    TableDataHost& host = s.host();
    const QString trimmed = tableName.trimmed();
    QString namePart = trimmed.startsWith(u'-') ? trimmed.mid(1, 18) : trimmed;
    QString name = QStringLiteral("Pr_") + namePart + QString::number(QRandomGenerator::global()->bounded(100000));
    if (s.providers().contains(name))
        name = s.providers().randomName(QStringLiteral("Provider"));

    QStringList lookup;
    if (BuildLookupSql(trimmed, lookup, host.railwayCode(), host.sql().currentDate(), host.sql().engine().dateFormat,
                       host.userId(), Variant())) {
        auto q = s.newQuery(QStringLiteral("Query"));
        q->setSql(lookup);
        return registerProvider(s, name, std::move(q), {poReadOnly, poAllowCommandText}, -1);
    }
    // Not a lookup: the IPI0 table of that name, which must exist; the client chose it,
    // so it is read as a client's text.
    RequireTable(s.database(), QStringLiteral("IPI0"), trimmed);
    auto t = std::make_unique<SortedTable>(s.database());
    t->setClientText(true);
    t->setName(QStringLiteral("Table"));
    t->setTableName(QStringLiteral("IPI0.") + trimmed.toUpper());
    t->setEnableBCD(false);
    if (filter.isString()) {
        t->setFilter(filter.toString());
        t->setFiltered(true);
    }
    if (!sortOrder.trimmed().isEmpty())
        t->setSortOrder(sortOrder);
    return registerProvider(s, name, std::move(t), {poAllowCommandText}, -1);
}

}  // namespace

QString ProviderRequest2(TableDataSession& s, const QString& tableName, const Variant& whereClause)
{
    return requestNamed(s, tableName, whereClause).name();
}

QString ProviderRequest3(TableDataSession& s, const QString& tableName, const Variant& whereClause)
{
    TDataSetProvider& p = requestNamed(s, tableName, whereClause);
    if (auto* q = dynamic_cast<Query*>(p.dataSet()))
        return p.name() + u'!' + QString::number(q->paramCount());
    return p.name();
}

QString ProviderRequest4(TableDataSession& s, const QString& tableName, const QString& filterExpression,
                         const QString& sortOrder)
{
    TDataSetProvider& p = requestNamed(s, tableName, Variant(filterExpression), sortOrder);
    DataSet* ds = p.dataSet();
    ds->open();
    return p.name();
}

void FreeProvider(TableDataSession& s, const QString& providerName)
{
    s.providers().release(providerName);
}

void SetProviderParams(TableDataSession& s, const QString& providerName, const Variant& paramsArray)
{
    TDataSetProvider& p = s.providers().provider(providerName);
    Query& q = queryOf(p);
    q.close();
    SetQueryParams(q, paramsArray);
}

void InitProviderParams(TableDataSession& s, const QString& providerName, const Variant& paramTypes)
{
    if (!paramTypes.isArray() || providerName.isEmpty())
        return;
    TDataSetProvider* p = s.providers().find(providerName);
    if (!p)
        return;  // the lookup's failure is dropped
    auto* q = dynamic_cast<Query*>(p->dataSet());
    if (!q)
        return;
    const int lo = paramTypes.lowBound();
    for (int i = lo; i <= paramTypes.highBound() && i - lo < q->paramCount(); ++i) {
        const int type = paramTypes.at(i).toInt();
        if (type < 0 || type > kLastFieldType)
            throw EProviderError(textOf(CoreText::UnknownParamType).arg(type));
        q->param(i - lo).setDataType(FieldType(type));
    }
}

void SetProviderOptions(TableDataSession& s, const QString& providerName, int option, bool reset)
{
    TDataSetProvider& p = s.providers().provider(providerName);
    if (option < 0 || option > kLastProviderOption)
        throw EProviderError(textOf(CoreText::UnknownProviderOption).arg(option));
    ProviderOptions o = reset ? ProviderOptions() : p.options();
    o.include(TProviderOption(option));
    p.setOptions(o);
}

void GetProviderData(TableDataSession& s, const QString& providerName, QString& sql, int& providerTag)
{
    TDataSetProvider* p = s.providers().find(providerName);
    if (!p)
        return;
    if (auto* t = dynamic_cast<Table*>(p->dataSet()))
        sql = t->tableName();
    else if (auto* q = dynamic_cast<Query*>(p->dataSet()))
        sql = q->sqlText();
    providerTag = p->tag();
}

void SetQueryProviderSQL(TableDataSession& s, const QString& sql)
{
    s.query().setClientSql(sql);
}
