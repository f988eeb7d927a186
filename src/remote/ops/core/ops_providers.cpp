// Data providers: the provider requests and settings of the interface, and the
// remote-data calls on a provider addressed by its name (AS_GetRecords,
// AS_ApplyUpdates, AS_DataRequest, AS_GetParams, AS_Execute, AS_GetProviderNames).
#include "core/data/data_providers.h"
#include "core/data/provider.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

TableDataSession& data(TZuvoServerApplication& s)
{
    return s.module<TableDataSession>();
}

TDataSetProvider& provider(TZuvoServerApplication& s, const Variant& name)
{
    return data(s).providers().provider(name.toString());
}

}  // namespace

void registerProviderOperations(OperationRegistry& r)
{
    r.method("ProviderRequest", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) { return Variant(ProviderRequest(data(s))); });
    r.method("ProviderRequestQuery", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& s, std::vector<Variant>&) { return Variant(ProviderRequestQuery(data(s))); });
    r.method(
        "RequestLiveQueryProvider", SessionNeed::Admitted, {},
        [](TZuvoServerApplication& s, std::vector<Variant>&) { return Variant(RequestLiveQueryProvider(data(s))); });
    r.method("ProviderRequest2", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"WhereClause", ArgType::Any, ArgMode::In, Variant()}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(ProviderRequest2(data(s), a[0].toString(), a[1]));
             });
    r.method("ProviderRequest3", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"WhereClause", ArgType::Any, ArgMode::In, Variant()}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(ProviderRequest3(data(s), a[0].toString(), a[1]));
             });
    r.method("ProviderRequest4", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"FilterExpression", ArgType::Text}, {"SortOrder", ArgType::Text}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(ProviderRequest4(data(s), a[0].toString(), a[1].toString(), a[2].toString()));
             });
    r.procedure("FreeProvider", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    FreeProvider(data(s), a[0].toString());
                    return Variant();
                });
    r.procedure("PrepareDataRequest", SessionNeed::Admitted, {{"Input", ArgType::Any}, {"ProviderName", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    PrepareDataRequest(data(s), a[0], a[1].toString());
                    return Variant();
                });
    r.procedure("SetProviderParams", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text}, {"ParamsArray", ArgType::Any}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    SetProviderParams(data(s), a[0].toString(), a[1]);
                    return Variant();
                });
    r.procedure("InitProviderParams", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text}, {"ParamTypes", ArgType::Any}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    InitProviderParams(data(s), a[0].toString(), a[1]);
                    return Variant();
                });
    r.procedure("SetProviderOptions", SessionNeed::Admitted,
                {{"ProvName", ArgType::Text}, {"ProvOpt", ArgType::Integer}, {"Reset", ArgType::Boolean}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    SetProviderOptions(data(s), a[0].toString(), a[1].toInt(), a[2].toBool());
                    return Variant();
                });
    r.procedure("GetProviderData", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text},
                 {"SQL", ArgType::Text, ArgMode::Var},
                 {"ProviderTag", ArgType::Integer, ArgMode::Var}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    QString sql = a[1].toString();
                    int tag = a[2].toInt();
                    GetProviderData(data(s), a[0].toString(), sql, tag);
                    a[1] = Variant(sql);
                    a[2] = Variant(tag);
                    return Variant();
                });
    r.procedure("SetQueryProviderSQL", SessionNeed::Admitted, {{"aSQL", ArgType::Text}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    SetQueryProviderSQL(data(s), a[0].toString());
                    return Variant();
                });

    // The remote-data calls on a provider.
    r.method("AS_GetProviderNames", SessionNeed::Admitted, {}, [](TZuvoServerApplication& s, std::vector<Variant>&) {
        std::vector<Variant> names;
        for (const QString& n : data(s).providers().exportedNames())
            names.emplace_back(n);
        return Variant::arrayOf(names);
    });
    r.method("AS_GetRecords", SessionNeed::Admitted,
             {{"ProviderName", ArgType::Text},
              {"Count", ArgType::Integer},
              {"RecsOut", ArgType::Integer, ArgMode::Out},
              {"Options", ArgType::Integer, ArgMode::In, Variant(0)},
              {"CommandText", ArgType::Text, ArgMode::In, Variant(QString())},
              {"Params", ArgType::Any, ArgMode::Var, Variant()},
              {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 int recs = 0;
                 const QByteArray packet =
                     provider(s, a[0]).getRecords(a[1].toInt(), recs, unsigned(a[3].toInt()), a[4].toString(), a[5]);
                 a[2] = Variant(recs);
                 return Variant::fromBytes(packet);
             });
    r.method("AS_ApplyUpdates", SessionNeed::Admitted,
             {{"ProviderName", ArgType::Text},
              {"Delta", ArgType::Any},
              {"MaxErrors", ArgType::Integer},
              {"ErrorCount", ArgType::Integer, ArgMode::Out},
              {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 int errors = 0;
                 const Variant failed = provider(s, a[0]).applyUpdates(a[1], a[2].toInt(), errors);
                 a[3] = Variant(errors);
                 return failed;
             });
    r.method("AS_DataRequest", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}, {"Data", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) { return provider(s, a[0]).dataRequest(a[1]); });
    r.method("AS_GetParams", SessionNeed::Admitted,
             {{"ProviderName", ArgType::Text}, {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) { return provider(s, a[0]).getParams(); });
    r.procedure("AS_Execute", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text},
                 {"CommandText", ArgType::Text},
                 {"Params", ArgType::Any, ArgMode::Var, Variant()},
                 {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    provider(s, a[0]).execute(a[1].toString(), a[2]);
                    return Variant();
                });
}
