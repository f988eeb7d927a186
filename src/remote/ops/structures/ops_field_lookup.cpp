// The allowed values of a coded field.
#include "core/data/table_data_session.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/field_lookup.h"

void registerFieldLookupOperations(OperationRegistry& r)
{
    // Both arguments are text and the field comes before the table: exchanging them in the list,
    // the lambda or the call would still compile.
    r.method("GetLookupData", SessionNeed::Admitted, {{"field", ArgType::Text}, {"table", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& field, const QString& table) {
                 return GetLookupData(s.module<TableDataSession>(), field, table);
             });
}
