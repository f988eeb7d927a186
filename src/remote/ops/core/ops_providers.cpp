// Data providers: the provider requests and settings of the interface, and the
// remote-data calls on a provider addressed by its name (AS_GetRecords,
// AS_ApplyUpdates, AS_DataRequest, AS_GetParams, AS_Execute, AS_GetProviderNames).
#include "core/data/data_providers.h"
#include "core/data/provider.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

TableDataSession& data(DispatchTarget& t)
{
    return static_cast<TZuvoServerApplication&>(t).tableData();
}

TDataSetProvider& provider(DispatchTarget& t, const Variant& name)
{
    return data(t).providers().provider(name.toString());
}

}  // namespace

void registerProviderOperations(OperationRegistry& r)
{
    r.method("ProviderRequest", SessionNeed::Admitted, {},
             [](DispatchTarget& t, std::vector<Variant>&) { return Variant(ProviderRequest(data(t))); });
    r.method("ProviderRequestQuery", SessionNeed::Admitted, {},
             [](DispatchTarget& t, std::vector<Variant>&) { return Variant(ProviderRequestQuery(data(t))); });
    r.method("RequestLiveQueryProvider", SessionNeed::Admitted, {},
             [](DispatchTarget& t, std::vector<Variant>&) { return Variant(RequestLiveQueryProvider(data(t))); });
    r.method("ProviderRequest2", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"WhereClause", ArgType::Any, ArgMode::In, Variant()}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return Variant(ProviderRequest2(data(t), a[0].toString(), a[1]));
             });
    r.method("ProviderRequest3", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"WhereClause", ArgType::Any, ArgMode::In, Variant()}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return Variant(ProviderRequest3(data(t), a[0].toString(), a[1]));
             });
    r.method("ProviderRequest4", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"FilterExpression", ArgType::Text}, {"SortOrder", ArgType::Text}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return Variant(ProviderRequest4(data(t), a[0].toString(), a[1].toString(), a[2].toString()));
             });
    r.procedure("FreeProvider", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    FreeProvider(data(t), a[0].toString());
                    return Variant();
                });
    r.procedure("PrepareDataRequest", SessionNeed::Admitted, {{"Input", ArgType::Any}, {"ProviderName", ArgType::Text}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    PrepareDataRequest(data(t), a[0], a[1].toString());
                    return Variant();
                });
    r.procedure("SetProviderParams", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text}, {"ParamsArray", ArgType::Any}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    SetProviderParams(data(t), a[0].toString(), a[1]);
                    return Variant();
                });
    r.procedure("InitProviderParams", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text}, {"ParamTypes", ArgType::Any}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    InitProviderParams(data(t), a[0].toString(), a[1]);
                    return Variant();
                });
    r.procedure("SetProviderOptions", SessionNeed::Admitted,
                {{"ProvName", ArgType::Text}, {"ProvOpt", ArgType::Integer}, {"Reset", ArgType::Boolean}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    SetProviderOptions(data(t), a[0].toString(), a[1].toInt(), a[2].toBool());
                    return Variant();
                });
    r.procedure("GetProviderData", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text},
                 {"SQL", ArgType::Text, ArgMode::Var},
                 {"ProviderTag", ArgType::Integer, ArgMode::Var}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    QString sql = a[1].toString();
                    int tag = a[2].toInt();
                    GetProviderData(data(t), a[0].toString(), sql, tag);
                    a[1] = Variant(sql);
                    a[2] = Variant(tag);
                    return Variant();
                });
    r.procedure("SetQueryProviderSQL", SessionNeed::Admitted, {{"aSQL", ArgType::Text}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    SetQueryProviderSQL(data(t), a[0].toString());
                    return Variant();
                });

    // The remote-data calls on a provider.
    r.method("AS_GetProviderNames", SessionNeed::Admitted, {}, [](DispatchTarget& t, std::vector<Variant>&) {
        std::vector<Variant> names;
        for (const QString& n : data(t).providers().exportedNames())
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
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 int recs = 0;
                 const QByteArray packet =
                     provider(t, a[0]).getRecords(a[1].toInt(), recs, unsigned(a[3].toInt()), a[4].toString(), a[5]);
                 a[2] = Variant(recs);
                 return Variant::fromBytes(packet);
             });
    r.method("AS_ApplyUpdates", SessionNeed::Admitted,
             {{"ProviderName", ArgType::Text},
              {"Delta", ArgType::Any},
              {"MaxErrors", ArgType::Integer},
              {"ErrorCount", ArgType::Integer, ArgMode::Out},
              {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 int errors = 0;
                 const Variant failed = provider(t, a[0]).applyUpdates(a[1], a[2].toInt(), errors);
                 a[3] = Variant(errors);
                 return failed;
             });
    r.method("AS_DataRequest", SessionNeed::Admitted, {{"ProviderName", ArgType::Text}, {"Data", ArgType::Any}},
             [](DispatchTarget& t, std::vector<Variant>& a) { return provider(t, a[0]).dataRequest(a[1]); });
    r.method("AS_GetParams", SessionNeed::Admitted,
             {{"ProviderName", ArgType::Text}, {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
             [](DispatchTarget& t, std::vector<Variant>& a) { return provider(t, a[0]).getParams(); });
    r.procedure("AS_Execute", SessionNeed::Admitted,
                {{"ProviderName", ArgType::Text},
                 {"CommandText", ArgType::Text},
                 {"Params", ArgType::Any, ArgMode::Var, Variant()},
                 {"OwnerData", ArgType::Any, ArgMode::Var, Variant()}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    provider(t, a[0]).execute(a[1].toString(), a[2]);
                    return Variant();
                });
}
