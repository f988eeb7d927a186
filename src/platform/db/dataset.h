#pragma once
// The common part of queries, tables and stored procedures: a buffered result
// that can be walked, searched, filtered, edited and read field by field, as the
// platform's datasets offered it.
//
// Walking: after open() the dataset stands on its first row. next() on the last
// row sets eof() and stays there; prior() on the first sets bof(). recNo() counts
// from 1 (-1 on an empty dataset). With a filter on, only matching rows are seen.
//
// Editing (rows of a single table read with its key): edit()/append()/insert(),
// Field::setValue, post() writes the row back (UPDATE by the old key values,
// INSERT), deleteRecord() deletes it; cancel() drops the changes.
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/field.h"
#include "platform/db/fieldtype.h"
#include "platform/db/rowstore.h"
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Connection;
class RowStore;
struct ColumnDesc;
struct BoundParam;
class FilterExpression;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using LocateOptions = unsigned;

enum FilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using FilterOptions = unsigned;

class DataSet {
public:
    using Hook = std::function<void(DataSet&)>;

    explicit DataSet(Connection& connection);
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    Connection& connection() const { return *conn_; }
    // The component name (quoted in logs and error reports).
    QString name() const { return name_; }
    void setName(const QString& v) { name_ = v; }

    // Opening runs the BeforeOpen hook, then the statement, then fills calculated
    // fields row by row. Raises EDatabaseError when the engine refuses.
    void open();
    // Opens those of `sets` not open yet, as open() opens each, their statements run
    // together when they are reads of one connection (Connection::runReads: on
    // PostgreSQL one round trip for all of them): first every BeforeOpen hook in their
    // order, then the statements, then for each in order its calculated fields and its
    // AfterOpen hook, so that a calculation may read the sets before its own. A
    // statement that fails opens none of them.
    static void openTogether(const std::vector<DataSet*>& sets);
    void close();
    bool isActive() const { return state_ != DataSetState::Inactive; }
    void setActive(bool v) { v ? open() : close(); }
    // Re-reads the rows (keeps the position by row number where possible).
    void refresh();
    DataSetState state() const { return state_; }

    void setBeforeOpen(Hook h) { beforeOpen_ = std::move(h); }
    void setAfterOpen(Hook h) { afterOpen_ = std::move(h); }
    bool hasBeforeOpen() const { return bool(beforeOpen_); }
    const Hook& beforeOpen() const { return beforeOpen_; }
    // Runs the BeforeOpen hook, when one is set, as open() does (for statements that
    // are executed rather than opened).
    void callBeforeOpen()
    {
        if (beforeOpen_)
            beforeOpen_(*this);
    }
    // DECIMAL columns as BCD (Currency values, the default) or as floating point.
    void setEnableBCD(bool v) { enableBCD_ = v; }
    bool enableBCD() const { return enableBCD_; }
    // The dataset's statement holds words of a client (its text, a condition, a table
    // it chose): it runs as clients' texts run (Connection::ExecRequest::clientText).
    // A query's whole new text (Query::setSql) is the server's own again.
    void setClientText(bool v) { clientText_ = v; }
    bool clientText() const { return clientText_; }

    // Walking.
    void first();
    void next();
    void prior();
    void last();
    // Moves by n rows (negative: back); returns how many rows it moved.
    int moveBy(int n);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const;
    void setRecNo(int n);
    int recordCount() const;
    // A bookmark is the row's place in the buffer; valid until the rows change.
    int bookmark() const;
    void gotoBookmark(int b);

    // Locate: the first row whose fields (names separated by ";") equal the values
    // (a single value, or a variant array with one value per field). Moves there and
    // returns true; stays and returns false when no row matches.
    bool locate(const QString& keyFields, const Variant& keyValues, LocateOptions options = 0);
    // The values of resultFields (";"-separated: a variant array) in the row that
    // locate would find, without moving; Null when none matches.
    Variant lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields);

    // Fields.
    int fieldCount() const { return int(fields_.size()); }
    Field& field(int i) const;
    // Raises EDatabaseError "Поле 'NAME' не найдено" when missing; names ignore case.
    Field& fieldByName(const QString& name) const;
    Field* findField(const QString& name) const;
    QStringList fieldNames() const;
    // Values of several fields (";"-separated) as a variant array; one field: its value.
    Variant fieldValues(const QString& names) const;

    // Calculated fields: declared before open, filled by the hook for every row (the
    // hook sets them with Field::setValue).
    void addCalculatedField(const QString& name, FieldType type, int size = 0);
    void setOnCalcFields(Hook h) { onCalcFields_ = std::move(h); }
    // The size a text field of the result has whatever its column says (the declared
    // size of a form's field object); values are kept whole. Set before open.
    void setTextFieldSize(const QString& name, int size);

    // Filter in the platform's filter syntax, applied to the rows when filtered is on.
    void setFilter(const QString& expression);
    QString filter() const { return filterText_; }
    void setFiltered(bool v);
    bool filtered() const { return filtered_; }
    void setFilterOptions(FilterOptions o);
    FilterOptions filterOptions() const { return filterOptions_; }

    // Editing.
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void deleteRecord();
    // Whether rows can be written back (a single table with known columns).
    bool canModify() const;
    // The table edited rows are written to ("SCHEMA.TABLE"); empty when none.
    QString updateTable() const;
    // Whether the field is part of the key rows are written back by (Field::inKey).
    bool fieldInKey(const Field& field);

protected:
    // Runs the dataset's statement and returns its rows (subclasses).
    struct Fetched;
    virtual void doOpen(Fetched& out) = 0;
    // The table that edits go to, when the dataset reads a single table.
    virtual QString detectUpdateTable() const { return {}; }
    // Opening reads: one statement, in a read-only transaction; a stored procedure
    // whose rows are read may still write, and says so with readOnly false.
    void runQuery(const QString& db2Sql, const QString& originalSql, const std::vector<BoundParam>* params,
                  Fetched& out, bool readOnly = true);
    // The read that runQuery sends (`params` kept by the caller while it runs).
    Connection::ExecRequest readRequest(const QString& db2Sql, const QString& originalSql,
                                        const std::vector<BoundParam>* params, bool readOnly = true) const;
    // The read doOpen would run, when it is one read another could be sent with
    // (openTogether); `params` keeps its values. False (the default): the dataset opens
    // by doOpen.
    virtual bool openingRead(Connection::ExecRequest& req, std::vector<BoundParam>& params)
    {
        Q_UNUSED(req);
        Q_UNUSED(params);
        return false;
    }

public:
    // For Field.
    const RowStore* rows() const { return rows_.get(); }
    int currentRow() const;  // row in the store; -1 when none
    // The row fields read now: the edit buffer (-2), the row being calculated, or
    // the current row.
    int readRow() const;
    Variant cellValue(const Field& f, int storeRow, bool old) const;
    // The store and the row in it that fields read now (as readRow() chooses);
    // nullptr when there is none, and every field reads Null. Browsing all rows, the
    // case of every read loop, is answered here without a call.
    const RowStore* readSource(int& row) const
    {
        if (state_ == DataSetState::Browse && allVisible_ && pos_ >= 0 && rows_ && pos_ < rows_->rowCount()) {
            row = pos_;
            return rows_.get();
        }
        return readSourceOther(row);
    }
    void setFieldValue(Field& f, const Variant& v);

private:
    struct FieldMemo;

    const RowStore* readSourceOther(int& row) const;

    // The rest of opening once the statement's rows are read.
    void opened(Fetched& f);
    void buildFields(const std::vector<ColumnDesc>& columns);
    void calcRow(int storeRow);
    void rebuildVisible();
    bool rowMatchesFilter(int storeRow);
    void setPos(int visibleIndex);
    void checkActive() const;
    void checkBrowse();
    void writeBack(bool inserting);
    void ensureKeyFields();
    bool keyMatches(int storeRow, const std::vector<Field*>& fields, const std::vector<Variant>& values,
                    LocateOptions options) const;
    int locateRow(const QString& keyFields, const Variant& keyValues, LocateOptions options) const;

    Connection* conn_;
    QString name_;
    DataSetState state_ = DataSetState::Inactive;
    Hook beforeOpen_;
    Hook afterOpen_;
    Hook onCalcFields_;
    bool enableBCD_ = true;
    bool clientText_ = false;

    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<FieldMemo> memo_;  // display settings kept across re-opens
    std::vector<std::pair<QString, std::pair<FieldType, int>>> calcDefs_;
    std::vector<std::pair<QString, int>> textSizes_;  // setTextFieldSize
    std::unique_ptr<RowStore> rows_;
    std::unique_ptr<RowStore> editBuf_;  // the row being edited or inserted
    std::vector<int> visible_;           // store rows seen through the filter
    bool allVisible_ = true;
    int pos_ = -1;  // index into the seen rows
    bool eof_ = true;
    bool bof_ = true;
    bool appending_ = false;

    QString filterText_;
    bool filtered_ = false;
    FilterOptions filterOptions_ = 0;
    std::unique_ptr<FilterExpression> filterExpr_;

    // The table rows are written back to, read from the text at its first need.
    const QString& updateTableName() const;
    mutable QString updateTable_;
    mutable bool updateTableKnown_ = false;
    std::vector<int> keyFields_;
    bool keysKnown_ = false;  // keyFields_ and the fields' key flags are looked up
    int calcStoreRow_ = -1;
};

// What doOpen hands back.
struct DataSet::Fetched {
    std::vector<ColumnDesc> columns;
    std::unique_ptr<RowStore> rows;
    Fetched();
    ~Fetched();
};
