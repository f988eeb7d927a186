#pragma once
// The provider operations of the server object: dynamic providers made on a
// client's request, their configuration and release, and the data request that turns
// (structure id, table, condition) into the current rows of that structure with a
// packet of the table's field captions.
#include "platform/variant.h"

#include <QString>

class TableDataSession;
class TDataSetProvider;
class TClientDataSet;
class Query;

// ProviderRequest: a query provider for data requests; returns its name.
QString ProviderRequest(TableDataSession& s);
// ProviderRequestQuery: a query provider for the client's own command texts that never
// logs changes.
QString ProviderRequestQuery(TableDataSession& s);
// RequestLiveQueryProvider: a bare query provider for the client's command texts.
QString RequestLiveQueryProvider(TableDataSession& s);
// ProviderRequest2: a read-only provider over a named lookup, or a provider over the
// IPI0 table of that name filtered by WhereClause (a text); returns its name.
QString ProviderRequest2(TableDataSession& s, const QString& tableName, const Variant& whereClause);
// ProviderRequest3: as ProviderRequest2; over a lookup the name is followed by "!" and
// the number of the lookup query's parameters.
QString ProviderRequest3(TableDataSession& s, const QString& tableName, const Variant& whereClause);
// ProviderRequest4: as ProviderRequest2 with a filter expression; the dataset is opened
// and read in SortOrder.
QString ProviderRequest4(TableDataSession& s, const QString& tableName, const QString& filterExpression,
                         const QString& sortOrder);
// FreeProvider: releases a dynamic provider (with its dataset) or a table module;
// an empty or unknown name does nothing.
void FreeProvider(TableDataSession& s, const QString& providerName);
// PrepareDataRequest: prepares the provider's query as a data request would, without
// opening it; provMetaData then reads the captions of that table.
void PrepareDataRequest(TableDataSession& s, const Variant& input, const QString& providerName);
// SetProviderParams: the provider's query parameters from a pair array.
void SetProviderParams(TableDataSession& s, const QString& providerName, const Variant& paramsArray);
// InitProviderParams: only the data types of the provider's query parameters; a
// provider that cannot be found is no error.
void InitProviderParams(TableDataSession& s, const QString& providerName, const Variant& paramTypes);
// SetProviderOptions: adds the option with that ordinal (after emptying the options
// when reset is set).
void SetProviderOptions(TableDataSession& s, const QString& providerName, int option, bool reset);
// GetProviderData: the provider's table name or query text, and its tag; both stay as
// given for a name that is not registered.
void GetProviderData(TableDataSession& s, const QString& providerName, QString& sql, int& providerTag);
// SetQueryProviderSQL: the text of the scratch query behind QueryProvider.
void SetQueryProviderSQL(TableDataSession& s, const QString& sql);

// The handlers of the providers.
// OnDataRequest of DataProvider and of the dynamic query providers: input is
// [structure id, table name, condition (optional), version key or compression switch
// (optional), compression switch (optional)]; the result is [1..2] = the rows with
// field properties, the caption packet (byte arrays, compressed when asked).
Variant DataProviderDataRequest(TableDataSession& s, TDataSetProvider& provider, const Variant& input);
// OnUpdateData of the same providers: the change log of posted changes.
void DataProviderUpdateData(TableDataSession& s, TDataSetProvider& provider, TClientDataSet& delta);
// AfterApplyUpdates of the ProviderRequest providers.
void DataProviderAfterApplyUpdates(TableDataSession& s, TDataSetProvider& provider);
// OnDataRequest of the three table providers: the table filtered by the input text.
Variant TableProviderDataRequest(TDataSetProvider& provider, const Variant& input);

// The table a provider posts to: a table dataset's name, or the name after the first
// "FROM" of a query's text (letters A-Z, digits, "." and "_"); empty when shorter than
// five characters.
QString ProviderTableName(TDataSetProvider& provider);
