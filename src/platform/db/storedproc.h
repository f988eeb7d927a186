#pragma once
// A stored procedure called by name with its parameters in order, in place of the
// platform's ADO stored procedure. On PostgreSQL it calls the database's function
// (its rows, when it returns some, are the dataset's rows); the embedded engine
// has no stored procedures of its own, so there it calls a procedure registered
// with registerProcedure.
#include "platform/db/dataset.h"
#include "platform/db/param.h"

#include <functional>
#include <map>

class StoredProc : public DataSet {
public:
    explicit StoredProc(Connection& connection);
    ~StoredProc() override;

    void setProcName(const QString& name) { procName_ = name; }
    QString procName() const { return procName_; }

    Params& params() { return params_; }
    ParamGroup paramByName(const QString& name) { return params_.paramByName(name); }
    // Adds an input parameter.
    Param& addParam(const QString& name, FieldType type = ftUnknown);

    // Calls the procedure for its effect; returns the rows affected (or -1).
    int execProc();

    // A procedure of the embedded engine: a DB2 statement with :NAME parameters
    // that are filled from the call's parameters by name.
    static void registerProcedure(const QString& name, const QString& db2Sql);

protected:
    void doOpen(Fetched& out) override;

private:
    struct Call {
        QString sql;    // DB2 text with ?N placeholders
        QString shown;  // the text errors and the last-SQL info quote
        std::vector<BoundParam> binds;
        bool registered = false;
    };
    Call prepareCall();

    QString procName_;
    Params params_;
};
