// Database metadata questions of the query and filter editors.
#include "core/data/metadata.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

}  // namespace

void registerMetadataOperations(OperationRegistry& r)
{
    r.method("GetColumnDetails", SessionNeed::Admitted, {{"TABNAME", ArgType::Text}, {"OPTIONS", ArgType::Integer}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return GetColumnDetails(data(s), a[0].toString(), a[1].toInt());
             });
    r.method(
        "FieldsCompatible", SessionNeed::Admitted,
        {{"aTable", ArgType::Text}, {"aField", ArgType::Text}, {"bTable", ArgType::Text}, {"bField", ArgType::Text}},
        [](TZuvoServerApplication& s, std::vector<Variant>& a) {
            return Variant(
                FieldsCompatible(data(s), a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString()));
        });
    r.method("ValidExpression", SessionNeed::Admitted,
             {{"aTable", ArgType::Text},
              {"aField", ArgType::Text},
              {"aOperator", ArgType::Text},
              {"aExpression", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(
                     ValidExpression(data(s), a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString()));
             });
    r.method("ValidAgregateFunction", SessionNeed::Admitted,
             {{"TABNAME", ArgType::Text}, {"fldName", ArgType::Text}, {"fnName", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(ValidAgregateFunction(data(s), a[0].toString(), a[1].toString(), a[2].toString()));
             });
}
