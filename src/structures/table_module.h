#pragma once
// TTableDataModule: read and write access to any application table without a module
// written for that table. Its one provider is registered with the server object under
// a name of the caller's choosing (the tree operation draws "Drovider" + a number). A
// data request on it names a table; the module reads the table's field descriptions
// from IPI0.S_NAMES, reads the rows of the structures in its own selection (and, for
// versioned tables, of the current version), labels the columns with their captions
// and answers the rows together with the descriptions. Changes a client applies
// through the provider go to that table only, and are written to the change log.
//
// Each module keeps its own selection of structures (a selection number of its own,
// which no other selection of the user holds when the module is made): making or
// freeing a module never touches the selections of the user's other modules, jobs or
// sessions.
#include "core/data/provider_registry.h"
#include "modules/data_module.h"

#include <QString>

#include <memory>

class TableDataSession;
class Query;
class TClientDataSet;

class TTableDataModule : public TDocDataModule, public ProviderModule {
public:
    // Create and DataModuleCreate: the provider named providerName (not yet in the
    // session's list: the caller registers the module), a selection number of its own,
    // the texts of its queries prepared for the user's selection.
    TTableDataModule(TableDataSession& session, const QString& providerName);
    // DataModuleDestroy: the module's own selection rows are deleted.
    ~TTableDataModule() override;

    TDataSetProvider* provider() override { return provider_.get(); }
    const QString& ProviderName() const { return providerName_; }

    // The list of tables the tree and history operations open (CURR_DATE set by the
    // module's hook), and the row-count template of the tree: lines "SELECT ...",
    // "FROM", "", the table line (3), the selection line, the WHERE lines and the date
    // line (7).
    Query& QueryTree() { return *queryTree_; }
    Query& QueryRecords() { return *queryRecords_; }
    // The provider's dataset and the field descriptions of the last request.
    Query& DataQuery() { return *query_; }
    Query& QueryMetaData() { return *queryMetaData_; }

    // The table the last data request read ("SCHEMA.TABLE"); empty before one.
    const QString& RequestedTable() const { return table_; }

    // OnDataRequest: input [.., table name]; answers [1..2] = the rows with field
    // properties, the field descriptions. Anything but an array answers nothing.
    Variant DataProviderDataRequest(const Variant& input);
    // OnUpdateData: one table-edit event for the structures of the delta, its records
    // in the change log (while it is on) and the structures' score stamps.
    void DataProviderUpdateData(TClientDataSet& delta);

    // The selection number the moment of creation gives: the last (at most nine)
    // digits of the day fraction written with fifteen significant digits; 0 when they
    // are not a number.
    static int32_t SelectionNumberOf(TDateTime moment);

private:
    void chooseSelectionNumber();

    TableDataSession& session_;
    QString providerName_;
    std::unique_ptr<Query> queryTree_;
    std::unique_ptr<Query> queryRecords_;
    std::unique_ptr<Query> query_;
    std::unique_ptr<Query> queryMetaData_;
    std::unique_ptr<TDataSetProvider> provider_;
    std::unique_ptr<TDataSetProvider> provMeta_;
    QString schema_;
    QString table_;
};

// The tree operation's module: a new table module under a free name "Drovider<n>",
// given the session's date, registered in the session's list of providers.
TTableDataModule& CreateTableModule(TableDataSession& session);
// The table module registered under that name; nullptr when the name is free or names
// a provider that is no table module.
TTableDataModule* FindTableModule(TableDataSession& session, const QString& providerName);
