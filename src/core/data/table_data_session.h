#pragma once
// The table-data state of one server object: its providers (`Providers`), the
// components its stored form declared for table data (the scratch query `Query` and
// `QueryProvider`, `DataProvider`, the caption query and `provMetaData`, the three
// table providers), the lock of QueryExecuteSafe and the structure-id buffers. The
// server object owns one and hands it, with itself as host, to the operations of
// providers, queries, metadata, preferences and buffers.
#include "core/data/provider_registry.h"
#include "core/data/table_data_host.h"
#include "core/data/zuvo_buffer.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class Connection;
class Query;
class Table;

class TableDataSession {
public:
    explicit TableDataSession(TableDataHost& host);
    ~TableDataSession();
    TableDataSession(const TableDataSession&) = delete;
    TableDataSession& operator=(const TableDataSession&) = delete;

    TableDataHost& host() const { return host_; }
    Connection& database() const { return host_.database(); }
    ProviderRegistry& providers() { return providers_; }

    // The scratch query of the query operations, with its provider.
    Query& query() { return *query_; }
    TDataSetProvider& queryProvider() { return *queryProvider_; }
    // The options template of the dynamic providers (itself a data-request provider).
    TDataSetProvider& dataProvider() { return *dataProvider_; }
    // Field captions of a table: QueryMetaData (parameter TAB_NAME) and its provider.
    Query& queryMetaData() { return *queryMetaData_; }
    TDataSetProvider& provMetaData() { return *provMetaData_; }

    // QueryLock: serialises QueryExecuteSafe.
    std::recursive_mutex& queryLock() { return queryLock_; }
    ZuvoBufferList& zuvoBuffers() { return buffers_; }

    // A new query on the object's connection: DECIMAL as floating point, the
    // object's opening hook attached.
    std::unique_ptr<Query> newQuery(const QString& name = QString());
    // A query the object keeps under `key` for its whole life, made by newQuery (named
    // `name`) at its first use: a module's own queries, whose texts are then parsed once
    // rather than at every call. Closed when handed out.
    Query& keptQuery(const QString& key, const QString& name);

private:
    TableDataHost& host_;
    ProviderRegistry providers_;
    std::unique_ptr<Query> query_;
    std::unique_ptr<TDataSetProvider> queryProvider_;
    std::unique_ptr<Query> queryData_;
    std::unique_ptr<TDataSetProvider> dataProvider_;
    std::unique_ptr<Query> queryMetaData_;
    std::unique_ptr<TDataSetProvider> provMetaData_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::map<QString, std::unique_ptr<Query>> keptQueries_;
    std::vector<std::unique_ptr<TDataSetProvider>> tableProviders_;
    std::recursive_mutex queryLock_;
    ZuvoBufferList buffers_;
};
