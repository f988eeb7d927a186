// Database metadata questions of the query and filter editors.
#include "core/data/metadata.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

// Binds four schema questions to remote names and answers them with free functions that work on
// the TableDataSession of the calling server object. Each entry pairs a name and an argument list
// with a lambda whose parameters follow that list in order and type, so the two must be changed
// together. data() runs inside the lambda, at call time, so registration itself needs no server
// object.
TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

}  // namespace

void registerMetadataOperations(OperationRegistry& r)
{
    r.method("GetColumnDetails", SessionNeed::Admitted, {{"TABNAME", ArgType::Text}, {"OPTIONS", ArgType::Integer}},
             [](TZuvoServerApplication& s, const QString& table, int options) {
                 return GetColumnDetails(data(s), table, options);
             });
    // All four arguments are text, so a swapped pair would still compile. The order table, field,
    // table, field has to be the same in the list, the lambda and the call.
    r.method(
        "FieldsCompatible", SessionNeed::Admitted,
        {{"aTable", ArgType::Text}, {"aField", ArgType::Text}, {"bTable", ArgType::Text}, {"bField", ArgType::Text}},
        [](TZuvoServerApplication& s, const QString& aTable, const QString& aField, const QString& bTable,
           const QString& bField) { return FieldsCompatible(data(s), aTable, aField, bTable, bField); });
    r.method("ValidExpression", SessionNeed::Admitted,
             {{"aTable", ArgType::Text},
              {"aField", ArgType::Text},
              {"aOperator", ArgType::Text},
              {"aExpression", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& table, const QString& field, const QString& op,
                const QString& expression) { return ValidExpression(data(s), table, field, op, expression); });
    r.method("ValidAgregateFunction", SessionNeed::Admitted,
             {{"TABNAME", ArgType::Text}, {"fldName", ArgType::Text}, {"fnName", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& table, const QString& field, const QString& function) {
                 return ValidAgregateFunction(data(s), table, field, function);
             });
}
