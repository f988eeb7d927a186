#pragma once
// A table read whole, in place of the platform's ADO table: its rows can be
// filtered with an expression in the platform's filter syntax, walked, searched and
// edited.
#include "platform/db/dataset.h"

class Table : public DataSet {
public:
    explicit Table(Connection& connection);
    ~Table() override;

    // "SCHEMA.TABLE", or a bare name for a table of IPI0; SESS./SESSION. prefixes name
    // the session's temporary tables.
    void setTableName(const QString& name);
    QString tableName() const { return tableName_; }

    // The order in which rows are read: a list of columns ("A;B" or "A, B").
    void setIndexFieldNames(const QString& v) { indexFieldNames_ = v; }
    QString indexFieldNames() const { return indexFieldNames_; }

protected:
    void doOpen(Fetched& out) override;
    QString detectUpdateTable() const override;

private:
    QString qualifiedName() const;

    QString tableName_;
    QString indexFieldNames_;
};
