// Database metadata questions of the query and filter editors.
#include "core/data/metadata.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

TableDataSession& data(DispatchTarget& t)
{
    return static_cast<TZuvoServerApplication&>(t).tableData();
}

}  // namespace

void registerMetadataOperations(OperationRegistry& r)
{
    r.method("GetColumnDetails", SessionNeed::Admitted, {{"TABNAME", ArgType::Text}, {"OPTIONS", ArgType::Integer}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return GetColumnDetails(data(t), a[0].toString(), a[1].toInt());
             });
    r.method(
        "FieldsCompatible", SessionNeed::Admitted,
        {{"aTable", ArgType::Text}, {"aField", ArgType::Text}, {"bTable", ArgType::Text}, {"bField", ArgType::Text}},
        [](DispatchTarget& t, std::vector<Variant>& a) {
            return Variant(
                FieldsCompatible(data(t), a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString()));
        });
    r.method("ValidExpression", SessionNeed::Admitted,
             {{"aTable", ArgType::Text},
              {"aField", ArgType::Text},
              {"aOperator", ArgType::Text},
              {"aExpression", ArgType::Text}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return Variant(
                     ValidExpression(data(t), a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString()));
             });
    r.method("ValidAgregateFunction", SessionNeed::Admitted,
             {{"TABNAME", ArgType::Text}, {"fldName", ArgType::Text}, {"fnName", ArgType::Text}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return Variant(ValidAgregateFunction(data(t), a[0].toString(), a[1].toString(), a[2].toString()));
             });
}
