#include "core/data/table_data_session.h"

#include "core/data/data_providers.h"
#include "core/sql/query_prep.h"
#include "platform/db/query.h"
#include "platform/db/table.h"

TableDataSession::TableDataSession(TableDataHost& host) : host_(host)
{
    Connection& c = host_.database();

    query_ = newQuery(QStringLiteral("Query"));
    queryProvider_ = std::make_unique<TDataSetProvider>(QStringLiteral("QueryProvider"));
    queryProvider_->setDataSet(query_.get());
    queryProvider_->setOptions({poIncFieldProps, poRetainServerOrder});

    queryData_ = newQuery(QStringLiteral("QueryData"));
    dataProvider_ = std::make_unique<TDataSetProvider>(QStringLiteral("DataProvider"));
    dataProvider_->setDataSet(queryData_.get());
    dataProvider_->setOptions({poIncFieldProps, poAllowCommandText});
    dataProvider_->setOnDataRequest(
        [this](TDataSetProvider& p, const Variant& input) { return DataProviderDataRequest(*this, p, input); });

    queryMetaData_ = newQuery(QStringLiteral("QueryMetaData"));
    queryMetaData_->setSql(QStringLiteral(
        "SELECT FIELD_SDESC AS CYRR, FIELD_DESC AS FLL, FIELD_NAME AS LAT, NSI_NAME AS TBL, NSI_FIELD AS FIELD, "
        "NSI_LOOK AS LOOK, SPC_COND FROM IPI0.S_NAMES WHERE TABLE_NAME = :TAB_NAME "
        "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE "
        "AND (NSI_NAME IS NULL OR NSI_NAME <> 'НЕ ИСПОЛЬЗУЕТСЯ') ORDER BY FIELD_ID"));
    queryMetaData_->paramByName(QStringLiteral("TAB_NAME")).setDataType(ftString);
    provMetaData_ = std::make_unique<TDataSetProvider>(QStringLiteral("provMetaData"));
    provMetaData_->setDataSet(queryMetaData_.get());
    provMetaData_->setOptions({poReadOnly, poRetainServerOrder});

    // The filtered table reads of the stored form.
    const std::pair<const char*, const char*> tables[] = {
        {"QueryGetZUVOProvider", "IPI0.I_ZUVO"},
        {"INSERT_PUTProvider", "IPI0.I_PUT_ZUVO"},
        {"InsertPREPProvider", "IPI0.I_MVOD"},
    };
    for (const auto& [providerName, tableName] : tables) {
        auto t = std::make_unique<Table>(c);
        t->setTableName(QString::fromLatin1(tableName));
        t->setEnableBCD(false);
        auto p = std::make_unique<TDataSetProvider>(QString::fromLatin1(providerName));
        p->setDataSet(t.get());
        p->setResolveToDataSet(true);
        p->setOnDataRequest(
            [](TDataSetProvider& prov, const Variant& input) { return TableProviderDataRequest(prov, input); });
        tables_.push_back(std::move(t));
        tableProviders_.push_back(std::move(p));
    }

    providers_.addComponent(*dataProvider_);
    providers_.addComponent(*queryProvider_);
    providers_.addComponent(*provMetaData_);
    for (auto& p : tableProviders_)
        providers_.addComponent(*p);
}

TableDataSession::~TableDataSession() = default;

std::unique_ptr<Query> TableDataSession::newQuery(const QString& name)
{
    auto q = std::make_unique<Query>(host_.database());
    q->setName(name);
    q->setEnableBCD(false);
    AttachQueryHook(*q, host_.sql());
    return q;
}

Query& TableDataSession::keptQuery(const QString& key, const QString& name)
{
    std::unique_ptr<Query>& kept = keptQueries_[key];
    if (!kept)
        kept = newQuery(name);
    kept->close();
    return *kept;
}
