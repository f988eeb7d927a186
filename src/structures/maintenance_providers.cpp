/*
 * Builds two providers over data sets of the session, one executing an UPDATE and one serving a
 * filtered table, and registers them for as long as this object lives. The object owns both sides,
 * while each provider only points to its data set.
 */
#include "structures/maintenance_providers.h"

#include "core/data/provider.h"
#include "core/data/table_data_session.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/variant.h"

MaintenanceProviders::MaintenanceProviders(TableDataSession& session) : s_(session)
{
    std::unique_ptr<Query> q = s_.newQuery(QStringLiteral("UpdateDATE"));
    q->setSql(QStringLiteral("UPDATE IPI0.I_ZUVO SET DAT_KOR = :CURR_DATE WHERE  I_ZUVO=:I_ZUVO AND DATE_ND <= "
                             ":CURR_DATE AND DATE_KD > :CURR_DATE "));
    auto p = std::make_unique<TDataSetProvider>(QStringLiteral("UpdateDATEProvider"));
    p->setDataSet(q.get());
    // An executed statement is prepared as an opened one: CURR_DATE and the dialect.
    p->setBeforeExecute([](Query& statement) { statement.callBeforeOpen(); });
    // Moving the unique_ptr does not move the query, so the pointer given to the provider stays
    // valid. dataSets_ is declared before providers_ and is therefore destroyed after it.
    dataSets_.push_back(std::move(q));
    providers_.push_back(std::move(p));

    // The photos of one defect: the filter is made of the two numbers, never of a text.
    auto photos = std::make_unique<Table>(s_.database());
    photos->setName(QStringLiteral("I_FOTODEF"));
    photos->setTableName(QStringLiteral("IPI0.I_FOTODEF"));
    photos->setEnableBCD(false);
    auto photoProvider = std::make_unique<TDataSetProvider>(QStringLiteral("I_FOTODEFProvider"));
    photoProvider->setDataSet(photos.get());
    photoProvider->setOnDataRequest([](TDataSetProvider& provider, const Variant& input) {
        if (input.isArray() && input.elementCount() >= 2) {
            DataSet& table = *provider.dataSet();
            // The caller's array may start at 0 or 1, so both numbers are read relative to its
            // lower bound. An input with fewer than two elements leaves the table and its filter
            // untouched.
            const int lo = input.lowBound();
            table.close();
            // The defect's number is the table's I_DEF.
            table.setFilter(
                QStringLiteral("I_ZUVO=%1 AND I_DEF = %2").arg(input.at(lo).toInt()).arg(input.at(lo + 1).toInt()));
            table.setFiltered(true);
            table.open();
        }
        return Variant(false);
    });
    dataSets_.push_back(std::move(photos));
    providers_.push_back(std::move(photoProvider));
    for (auto& provider : providers_)
        s_.providers().addComponent(*provider);
}

MaintenanceProviders::~MaintenanceProviders()
{
    // Runs before the members are destroyed, so the session drops its entries while the providers
    // still exist.
    for (auto& p : providers_)
        s_.providers().removeComponent(p->name());
}
