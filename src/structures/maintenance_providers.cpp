#include "structures/maintenance_providers.h"

#include "core/data/provider.h"
#include "core/data/table_data_session.h"
#include "platform/db/query.h"

MaintenanceProviders::MaintenanceProviders(TableDataSession& session) : s_(session)
{
    std::unique_ptr<Query> q = s_.newQuery(QStringLiteral("UpdateDATE"));
    q->setSql(QStringLiteral("UPDATE IPI0.I_ZUVO SET DAT_KOR = :CURR_DATE WHERE  I_ZUVO=:I_ZUVO AND DATE_ND <= "
                             ":CURR_DATE AND DATE_KD > :CURR_DATE "));
    auto p = std::make_unique<TDataSetProvider>(QStringLiteral("UpdateDATEProvider"));
    p->setDataSet(q.get());
    // An executed statement is prepared as an opened one: CURR_DATE and the dialect.
    p->setBeforeExecute([](Query& statement) { statement.callBeforeOpen(); });
    queries_.push_back(std::move(q));
    providers_.push_back(std::move(p));
    for (auto& provider : providers_)
        s_.providers().addComponent(*provider);
}

MaintenanceProviders::~MaintenanceProviders()
{
    for (auto& p : providers_)
        s_.providers().removeComponent(p->name());
}
