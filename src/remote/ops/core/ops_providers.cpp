// Data providers: the provider requests and settings of the interface, and the
// remote-data calls on a provider addressed by its name (AS_GetRecords,
// AS_ApplyUpdates, AS_DataRequest, AS_GetParams, AS_Execute, AS_GetProviderNames).
#include "core/data/data_providers.h"
#include "core/data/provider.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

// Offers a session's data providers under remote names, in two groups. The first forwards to free
// functions on the TableDataSession. The second, with the AS_ prefix, lists the exported names or
// finds one TDataSetProvider by name and calls it directly. Both start from data(), so they work
// on the same session object. AS_ApplyUpdates and AS_Execute ask for an editor's session, the
// others for an admitted one.
TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

// The lookup is made afresh for each call and gives a reference, not a copy, so a call acts on the
// session's own provider. Callers have no null to test for, which means an unknown name must be
// dealt with inside the lookup.
TDataSetProvider& provider(TZuvoServerApplication& s, const QString& name)
{
    return data(s).providers().provider(name);
}

}  // namespace

void registerProviderOperations(OperationRegistry& r)
{
    r.method("ProviderRequest", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& s) { return ProviderRequest(data(s)); });
    r.method("ProviderRequestQuery", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& s) { return ProviderRequestQuery(data(s)); });
    r.method("RequestLiveQueryProvider", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& s) { return RequestLiveQueryProvider(data(s)); });
    // WhereClause has an empty Variant as its default, so a call may send the table name alone.
    // The handler cannot tell that case from an empty Variant sent on purpose.
    r.method("ProviderRequest2", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"WhereClause", ArgType::Any, ArgMode::In, Variant()}},
             [](TZuvoServerApplication& s, const QString& tableName, const Variant& whereClause) {
                 return ProviderRequest2(data(s), tableName, whereClause);
             });
    r.method("ProviderRequest3", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"WhereClause", ArgType::Any, ArgMode::In, Variant()}},
             [](TZuvoServerApplication& s, const QString& tableName, const Variant& whereClause) {
                 return ProviderRequest3(data(s), tableName, whereClause);
             });
    // Filter and sort order are two separate texts without defaults, in contrast to the single
    // optional clause of ProviderRequest2 and ProviderRequest3.
    r.method("ProviderRequest4", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"FilterExpression", ArgType::Text}, {"SortOrder", ArgType::Text}},
             [](TZuvoServerApplication& s, const QString& tableName, const QString& filter, const QString& sortOrder) {
                 return ProviderRequest4(data(s), tableName, filter, sortOrder);
             });
    r.procedure("FreeProvider", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& providerName) { FreeProvider(data(s), providerName); });
    // Input comes first and the provider name second, the reverse of SetProviderParams and
    // InitProviderParams. The lambda has to keep this order.
    r.procedure("PrepareDataRequest", SessionNeed::Admitted, {{"Input", ArgType::Any}, {"ProviderName", ArgType::Text}},
                [](TZuvoServerApplication& s, const Variant& input, const QString& providerName) {
                    PrepareDataRequest(data(s), input, providerName);
                });
    r.procedure("SetProviderParams", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text}, {"ParamsArray", ArgType::Any}},
                [](TZuvoServerApplication& s, const QString& providerName, const Variant& params) {
                    SetProviderParams(data(s), providerName, params);
                });
    r.procedure("InitProviderParams", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text}, {"ParamTypes", ArgType::Any}},
                [](TZuvoServerApplication& s, const QString& providerName, const Variant& paramTypes) {
                    InitProviderParams(data(s), providerName, paramTypes);
                });
    r.procedure("SetProviderOptions", SessionNeed::Admitted,
                {{"ProvName", ArgType::Text}, {"ProvOpt", ArgType::Integer}, {"Reset", ArgType::Boolean}},
                [](TZuvoServerApplication& s, const QString& providerName, int options, bool reset) {
                    SetProviderOptions(data(s), providerName, options, reset);
                });
    // A procedure has no result, so the answers travel back through SQL and ProviderTag. As Var
    // arguments they also carry the caller's values in, unlike the Out arguments further down.
    r.procedure("GetProviderData", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text},
                 {"SQL", ArgType::Text, ArgMode::Var},
                 {"ProviderTag", ArgType::Integer, ArgMode::Var}},
                [](TZuvoServerApplication& s, const QString& providerName, QString& sql, int& tag) {
                    GetProviderData(data(s), providerName, sql, tag);
                });
    // This setter takes no provider name, so the called function has to settle which provider is
    // meant from the session alone.
    r.procedure("SetQueryProviderSQL", SessionNeed::Admitted, {{"aSQL", ArgType::Text}},
                [](TZuvoServerApplication& s, const QString& sql) { SetQueryProviderSQL(data(s), sql); });

    // The remote-data calls on a provider.
    r.method("AS_GetProviderNames", SessionNeed::Admitted, {}, [](TZuvoServerApplication& s) {
        // arrayOf takes Variants, so each name is wrapped first. The reply keeps the order of
        // exportedNames(), and a session that exports nothing passes an empty vector.
        std::vector<Variant> names;
        for (const QString& n : data(s).providers().exportedNames())
            names.emplace_back(n);
        return Variant::arrayOf(names);
    });
    // The last four arguments have defaults, so the shortest call sends ProviderName and Count.
    // Params is passed on as writable, which lets the provider change the values the caller gets
    // back. OwnerData is accepted, but its parameter is unnamed and the handler neither reads nor
    // changes it.
    r.method("AS_GetRecords", SessionNeed::Admitted,
             {{"ProviderName", ArgType::Text},
              {"Count", ArgType::Integer},
              {"RecsOut", ArgType::Integer, ArgMode::Out},
              {"Options", ArgType::Integer, ArgMode::In, Variant(0)},
              {"CommandText", ArgType::Text, ArgMode::In, Variant(QString())},
              {"Params", ArgType::Any, ArgMode::Var, Variant()},
              {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
             [](TZuvoServerApplication& s, const QString& providerName, int count, int& recsOut, int options,
                const QString& commandText, Variant& params, Variant&) {
                 // An Out argument brings no value in. Setting it before the lookup gives
                 // getRecords a defined start, and 0 stands if the count is never written.
                 recsOut = 0;
                 // The cast keeps the bits of Options, so a set top bit survives as a flag: with a
                 // 32-bit int, -1 becomes 4294967295. The bytes of the record packet are then
                 // wrapped as one Variant.
                 return Variant::fromBytes(
                     provider(s, providerName).getRecords(count, recsOut, unsigned(options), commandText, params));
             });
    // Delta is read only for the handler. What the provider returns is the result of the call, and
    // the number of errors comes back separately in ErrorCount.
    r.method("AS_ApplyUpdates", SessionNeed::Editor,
             {{"ProviderName", ArgType::Text},
              {"Delta", ArgType::Any},
              {"MaxErrors", ArgType::Integer},
              {"ErrorCount", ArgType::Integer, ArgMode::Out},
              {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
             [](TZuvoServerApplication& s, const QString& providerName, const Variant& delta, int maxErrors,
                int& errorCount, Variant&) {
                 // Zeroed for the same reason as RecsOut: if applyUpdates leaves the count alone,
                 // the caller reads 0 and not a stray value.
                 errorCount = 0;
                 return provider(s, providerName).applyUpdates(delta, maxErrors, errorCount);
             });
    // The provider's answer is returned to the client, whereas PrepareDataRequest hands its input
    // over and returns nothing.
    r.method("AS_DataRequest", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}, {"Data", ArgType::Any}},
             [](TZuvoServerApplication& s, const QString& providerName, const Variant& input) {
                 return provider(s, providerName).dataRequest(input);
             });
    r.method("AS_GetParams", SessionNeed::Admitted,
             {{"ProviderName", ArgType::Text}, {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
             [](TZuvoServerApplication& s, const QString& providerName, Variant&) {
                 return provider(s, providerName).getParams();
             });
    // There is no result, so values can only come back through Params, which execute receives as
    // writable. CommandText has no default here, although AS_GetRecords lets it be left out.
    r.procedure("AS_Execute", SessionNeed::Editor,
                {{"ProviderName", ArgType::Text},
                 {"CommandText", ArgType::Text},
                 {"Params", ArgType::Any, ArgMode::Var, Variant()},
                 {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
                [](TZuvoServerApplication& s, const QString& providerName, const QString& commandText, Variant& params,
                   Variant&) { provider(s, providerName).execute(commandText, params); });
}
