/*
 * Holds the result of a query in memory as a row store, gives it a cursor, lookup and filtering,
 * and writes single-row edits back to the table it came from. Opening fetches columns and rows,
 * builds the fields, computes calculated cells, applies the filter and stands on the first record.
 * The cursor counts visible rows, and currentRow turns it into a row of the store. An edit lives
 * in a separate one-row buffer; post sends it to the database first and copies it into the store
 * afterwards. Cursor moves post a pending edit before they act, so a failing post also stops the
 * move.
 */
#include "platform/db/dataset.h"

#include "platform/db/column_names.h"
#include "platform/db/connection.h"
#include "platform/db/dbdate.h"
#include "platform/db/client_errors.h"
#include "platform/db/dberror.h"
#include "platform/db/driver.h"
#include "platform/db/filterexpr.h"
#include "platform/db/rowstore.h"
#include "platform/texts.h"

#include <algorithm>
#include <cmath>

// Display settings of one field, kept by name while the dataset is closed. A width of 0 means the
// default for the type, so close stores a width only if it differs from that default.
struct DataSet::FieldMemo {
    QString name;
    QString label;
    int width = 0;
    QString format;
    bool visible = true;
    bool readOnly = false;
    bool required = false;
};

DataSet::Fetched::Fetched() = default;
DataSet::Fetched::~Fetched() = default;

namespace {

Variant textToNumber(const QString& s, FieldType t)
{
    bool ok = false;
    const QString v = s.trimmed();
    if (isIntegerFieldType(t)) {
        const qlonglong i = v.toLongLong(&ok);
        if (ok)
            return Variant(i);
    }
    const double d = QString(v).replace(u',', u'.').toDouble(&ok);
    if (ok)
        return Variant(d);
    return Variant(s);
}

// A cell as the field's type presents it.
Variant readCell(const RowStore& s, int r, int c, FieldType t)
{
    // The tag says how the cell is stored, which may differ from the field's type, so what follows
    // converts from one to the other. Null is settled first and holds for every type.
    const CellTag tag = s.tag(r, c);
    if (tag == CellTag::Null)
        return Variant::null();
    // Fractions are cut toward zero, not rounded: a double of -2.7 gives -2, and a currency of
    // 2.75, stored as 2.75 times kScale, gives 2 by integer division.
    auto asInt = [&]() -> int64_t {
        switch (tag) {
        case CellTag::Int: return s.intAt(r, c);
        case CellTag::Double:
        case CellTag::Date: return int64_t(std::trunc(s.doubleAt(r, c)));
        case CellTag::Currency: return s.intAt(r, c) / Currency::kScale;
        case CellTag::Text: return textToNumber(s.textAt(r, c), ftLargeint).toInt64();
        default: return 0;
        }
    };
    auto asDouble = [&]() -> double {
        switch (tag) {
        case CellTag::Int: return double(s.intAt(r, c));
        case CellTag::Double:
        case CellTag::Date: return s.doubleAt(r, c);
        case CellTag::Currency: return double(s.intAt(r, c)) / Currency::kScale;
        case CellTag::Text: return textToNumber(s.textAt(r, c), ftFloat).toDouble();
        default: return 0;
        }
    };
    switch (t) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftGuid:
    case ftOraClob:
        // Numbers stored in a text field are written out, doubles with up to 15 significant
        // digits, so that 0.1 reads as 0.1 and not with its binary tail.
        switch (tag) {
        case CellTag::Text:
        case CellTag::Bytes: return Variant(s.textAt(r, c));
        case CellTag::Int: return Variant(QString::number(s.intAt(r, c)));
        case CellTag::Double: return Variant(QString::number(s.doubleAt(r, c), 'g', 15));
        case CellTag::Currency: return Variant(QString::number(double(s.intAt(r, c)) / Currency::kScale, 'g', 19));
        case CellTag::Date: return Variant(dbdate::toIsoDateTime(s.doubleAt(r, c)));
        default: return Variant::null();
        }
    case ftSmallint: return Variant::fromSmallint(int16_t(asInt()));
    case ftWord: return Variant::fromWord(uint16_t(asInt()));
    case ftInteger:
    case ftAutoInc: return Variant(int32_t(asInt()));
    case ftLargeint: return Variant(static_cast<long long>(asInt()));
    case ftBoolean: return Variant(asInt() != 0);
    case ftFloat:
    case ftFMTBcd:
    case ftCurrency: return Variant(asDouble());
    // Currency and integer cells are carried over as scaled integers and avoid a trip through
    // double, which could lose digits in large amounts.
    case ftBCD:
        if (tag == CellTag::Currency)
            return Variant(Currency::fromRaw(s.intAt(r, c)));
        if (tag == CellTag::Int)
            return Variant(Currency::fromRaw(s.intAt(r, c) * Currency::kScale));
        return Variant(Currency::fromDouble(asDouble()));
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        if (tag == CellTag::Date || tag == CellTag::Double)
            return Variant::fromDate(s.doubleAt(r, c));
        // Text that does not parse as an ISO date is returned as text, so the caller still sees
        // what was stored instead of a made-up date.
        if (tag == CellTag::Text) {
            TDateTime v;
            if (dbdate::parseIso(s.dataAt(r, c), s.lengthAt(r, c), v))
                return Variant::fromDate(v);
            return Variant(s.textAt(r, c));
        }
        return Variant::fromDate(asDouble());
    }
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftOraBlob:
        if (tag == CellTag::Bytes || tag == CellTag::Text)
            return Variant::fromBytes(s.bytesAt(r, c));
        // A cell stored as a number or date is first rendered as text by the string branch, and
        // the UTF-8 bytes of that text are the result.
        return Variant::fromBytes(readCell(s, r, c, ftString).toString().toUtf8());
    // For a type not listed above the storage tag alone decides what kind of value comes out.
    default:
        switch (tag) {
        case CellTag::Int: return Variant(static_cast<long long>(s.intAt(r, c)));
        case CellTag::Double: return Variant(s.doubleAt(r, c));
        case CellTag::Date: return Variant::fromDate(s.doubleAt(r, c));
        case CellTag::Currency: return Variant(Currency::fromRaw(s.intAt(r, c)));
        case CellTag::Bytes: return Variant::fromBytes(s.bytesAt(r, c));
        default: return Variant(s.textAt(r, c));
        }
    }
}

// Stores a value converted to the field's type.
void storeCell(RowStore& s, int r, int c, const Field& f, const Variant& v)
{
    // A clear value becomes null whatever the type, so the conversions below see only real values.
    if (v.isClear()) {
        s.setNull(r, c);
        return;
    }
    const FieldType t = f.dataType();
    try {
        // Bytes put into a text field are read as UTF-8, the reverse of what the binary branch
        // below does with text.
        if (isStringFieldType(t) || isMemoFieldType(t)) {
            s.setText(r, c, v.isByteArray() ? QString::fromUtf8(v.toBytes()) : v.toString());
        } else if (isIntegerFieldType(t)) {
            const int64_t i = v.toInt64();
            // The store takes 64-bit integers, and readCell later narrows them with a cast, so a
            // value out of range must be refused here. For ftWord 65535 passes and 65536 throws;
            // ftLargeint needs no check.
            if ((t == ftSmallint && (i < -32768 || i > 32767)) || (t == ftWord && (i < 0 || i > 65535)) ||
                ((t == ftInteger || t == ftAutoInc) && (i < INT32_MIN || i > INT32_MAX)))
                throw EDatabaseError(textOf(PlatformText::FieldValueOutOfRange).arg(i).arg(f.fieldName()));
            s.setInt(r, c, i);
        } else if (t == ftBoolean) {
            s.setInt(r, c, v.toBool() ? 1 : 0);
        } else if (t == ftBCD) {
            s.setCurrency(r, c, v.toCurrency().raw);
        } else if (isFloatFieldType(t)) {
            s.setDouble(r, c, v.toDouble());
        } else if (isDateFieldType(t)) {
            s.setDate(r, c, v.toDate());
        } else if (isBinaryFieldType(t)) {
            s.setBytes(r, c, v.isArray() ? v.toBytes() : v.toString().toUtf8());
        } else {
            s.setText(r, c, v.toString());
        }
    } catch (const EDatabaseError&) {
        // Passed on unchanged, so that the out-of-range message above is not wrapped in the
        // general bad-value one.
        throw;
    } catch (const Exception& e) {
        // Conversion errors of the value do not know the field, so they are rethrown with its name
        // and the original error attached.
        throw EDatabaseError(textOf(PlatformText::BadFieldValue).arg(f.fieldName(), ClientErrorText(e)), QString(), e);
    }
}

// Two clear values count as equal and a clear one differs from any other. writeBack relies on this
// to see a column being set to null or filled from null as a change.
bool sameValue(const Variant& a, const Variant& b)
{
    if (a.isClear() || b.isClear())
        return a.isClear() == b.isClear();
    return a == b;
}

// Splits at semicolons, trims blanks and drops empty parts: "ID; NAME;" gives ID and NAME.
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(u';'))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

}  // namespace

DataSet::DataSet(Connection& connection) : conn_(&connection)
{
}

// Defined here because destroying memo_ needs the complete FieldMemo, which only this source file
// defines.
DataSet::~DataSet() = default;

// -- opening ---------------------------------------------------------------------

void DataSet::open()
{
    if (isActive())
        return;
    // The lock is held until the function returns, so the beforeOpen_ and afterOpen_ handlers and
    // the calculation of fields also run under it.
    std::lock_guard g(conn_->lock());
    if (beforeOpen_)
        beforeOpen_(*this);
    Fetched f;
    doOpen(f);
    opened(f);
}

// Opens several datasets with their reads handed to the connection as one batch. Sets already
// open, or listed twice, are skipped. All data is fetched before the first set becomes active, so
// a failing read leaves every one of them closed.
void DataSet::openTogether(const std::vector<DataSet*>& sets)
{
    std::vector<DataSet*> closed;
    for (DataSet* s : sets)
        if (!s->isActive() && std::find(closed.begin(), closed.end(), s) == closed.end())
            closed.push_back(s);
    if (closed.empty())
        return;
    // The first closed set chooses the connection that is locked and batched on. A set of another
    // connection takes the doOpen way below.
    Connection& conn = *closed.front()->conn_;
    std::lock_guard g(conn.lock());
    for (DataSet* s : closed)
        s->callBeforeOpen();
    std::vector<Fetched> fetched(closed.size());
    // Sized up front because a request refers to its parameters by pointer: a vector that grew
    // later would move them and leave earlier requests pointing at freed memory.
    std::vector<std::vector<BoundParam>> params(closed.size());
    std::vector<Connection::ExecRequest> reads;
    std::vector<size_t> readOf;  // the set of each read
    for (size_t i = 0; i < closed.size(); ++i) {
        Connection::ExecRequest req;
        // A set that cannot express its opening as one read is opened by its own doOpen at once,
        // ahead of the batch.
        if (closed[i]->conn_ == &conn && closed[i]->openingRead(req, params[i])) {
            reads.push_back(std::move(req));
            readOf.push_back(i);
        } else {
            closed[i]->doOpen(fetched[i]);
        }
    }
    std::vector<Connection::ExecResult> results = conn.runReads(reads);
    for (size_t k = 0; k < results.size(); ++k) {
        if (!results[k].hasRows)
            throw EDatabaseError(textOf(PlatformText::NoResultSet), reads[k].originalSql);
        // Results come in the order of the reads, not of the sets. If the second of three sets
        // went through doOpen, readOf is {0, 2} and the second result belongs to fetched[2].
        fetched[readOf[k]].columns = std::move(results[k].columns);
        fetched[readOf[k]].rows = std::move(results[k].rows);
    }
    for (size_t i = 0; i < closed.size(); ++i)
        closed[i]->opened(fetched[i]);
}

// The common end of both ways of opening. It takes the rows over from f, and state_ must be Browse
// before the steps below, since first() demands an active dataset.
void DataSet::opened(Fetched& f)
{
    if (!f.rows)
        throw EDatabaseError(textOf(PlatformText::NoResultSet));
    rows_ = std::move(f.rows);
    buildFields(f.columns);
    state_ = DataSetState::Browse;
    // The table rows are written back to is read from the text, and its key columns
    // asked of the catalogue, only when a row is first edited, posted or deleted (or
    // a field's key flag is read), never for a read-only open.
    updateTable_.clear();
    updateTableKnown_ = false;
    keyFields_.clear();
    keysKnown_ = false;
    // Calculated cells are filled for all rows before the filter runs, because a filter expression
    // may refer to them.
    if (!calcDefs_.empty() && onCalcFields_)
        for (int r = 0; r < rows_->rowCount(); ++r)
            calcRow(r);
    // A filter that fails on the new rows must not leave the dataset half open, so it is closed
    // before the error goes on.
    try {
        rebuildVisible();
    } catch (...) {
        close();
        throw;
    }
    first();
    if (afterOpen_)
        afterOpen_(*this);
}

// Puts the dataset's own settings into a request. The parameters are passed on as a pointer, so
// the caller's vector has to live until the request has run.
Connection::ExecRequest DataSet::readRequest(const QString& db2Sql, const QString& originalSql,
                                             const std::vector<BoundParam>* params, bool readOnly) const
{
    Connection::ExecRequest req;
    req.sql = db2Sql;
    req.originalSql = originalSql;
    req.params = params;
    req.wantRows = true;
    req.enableBCD = enableBCD_;
    // Asks for one more column per calculated field. buildFields numbers those fields after the
    // data columns and counts on this room in the store.
    req.extraColumns = int(calcDefs_.size());
    req.singleStatement = true;
    req.readOnly = readOnly;
    req.clientText = clientText_;
    return req;
}

void DataSet::runQuery(const QString& db2Sql, const QString& originalSql, const std::vector<BoundParam>* params,
                       Fetched& out, bool readOnly)
{
    const Connection::ExecRequest req = readRequest(db2Sql, originalSql, params, readOnly);
    Connection::ExecResult res = conn_->run(req);
    if (!res.hasRows)
        throw EDatabaseError(textOf(PlatformText::NoResultSet), originalSql);
    out.columns = std::move(res.columns);
    out.rows = std::move(res.rows);
}

// Builds the fields anew for each opening and lays the remembered display settings over the
// defaults. Pointers to fields of an earlier opening are invalid afterwards.
void DataSet::buildFields(const std::vector<ColumnDesc>& columns)
{
    fields_.clear();
    auto memoFor = [this](const QString& name) -> const FieldMemo* {
        for (const FieldMemo& m : memo_)
            if (sameColumnName(m.name, name))
                return &m;
        return nullptr;
    };
    auto add = [&](const QString& name, FieldType type, int size, int precision, FieldKind kind, int column) -> Field& {
        std::unique_ptr<Field> f(new Field);
        f->ds_ = this;
        f->name_ = name;
        f->type_ = type;
        // The type tests are answered once here and kept as flags, so that reading a cell need not
        // repeat them.
        f->textType_ = isStringFieldType(type) || isMemoFieldType(type);
        f->binaryType_ = isBinaryFieldType(type);
        f->dateType_ = isDateFieldType(type);
        f->size_ = size;
        f->precision_ = precision;
        f->kind_ = kind;
        f->index_ = int(fields_.size());
        f->column_ = column;
        f->width_ = defaultDisplayWidth(type, size, precision);
        if (const FieldMemo* m = memoFor(name)) {
            f->label_ = m->label;
            if (m->width > 0)
                f->width_ = m->width;
            f->format_ = m->format;
            f->visible_ = m->visible;
            f->readOnly_ = m->readOnly;
            f->required_ = m->required;
        }
        fields_.push_back(std::move(f));
        return *fields_.back();
    };
    // A size set by setTextFieldSize wins over the one the database reports, but only for string
    // types; memos keep the reported size.
    auto sizeOf = [this](const ColumnDesc& col) {
        if (isStringFieldType(col.type))
            for (const auto& [name, size] : textSizes_)
                if (sameColumnName(name, col.name))
                    return size;
        return col.size;
    };
    // Counts the columns of the store. With three data columns and two calculated fields, the data
    // take 0 to 2 and the calculated ones 3 and 4, in the order they were added.
    int c = 0;
    for (const ColumnDesc& col : columns) {
        Field& f = add(col.name, col.type, sizeOf(col), col.precision, FieldKind::Data, c++);
        f.baseSchema_ = col.baseSchema;
        f.baseTable_ = col.baseTable;
        f.baseColumn_ = col.baseColumn;
        // A not-null column makes the field required even if the remembered setting says
        // otherwise.
        f.required_ = f.required_ || col.notNull;
    }
    for (const auto& [name, def] : calcDefs_)
        add(name, def.first, def.second, 0, FieldKind::Calculated, c++);
}

void DataSet::close()
{
    if (!isActive())
        return;
    // Display settings stay with the dataset, as persistent fields kept them.
    memo_.clear();
    for (const auto& f : fields_) {
        FieldMemo m;
        m.name = f->name_;
        m.label = f->label_;
        // Storing 0 for an unchanged width lets the next opening work out a fresh default if the
        // column's size has changed by then.
        m.width = f->width_ != defaultDisplayWidth(f->type_, f->size_, f->precision_) ? f->width_ : 0;
        m.format = f->format_;
        m.visible = f->visible_;
        m.readOnly = f->readOnly_;
        m.required = f->required_;
        memo_.push_back(m);
    }
    fields_.clear();
    rows_.reset();
    editBuf_.reset();
    visible_.clear();
    allVisible_ = true;
    pos_ = -1;
    eof_ = bof_ = true;
    state_ = DataSetState::Inactive;
}

// Posts a pending edit, reads everything again and returns to the same record number, which may by
// then be another row. If the new result is shorter than that, the cursor stays on the first
// record.
void DataSet::refresh()
{
    checkActive();
    checkBrowse();
    const int rec = recNo();
    close();
    open();
    if (rec > 0 && rec <= recordCount())
        setRecNo(rec);
}

// -- fields ----------------------------------------------------------------------

Field& DataSet::field(int i) const
{
    if (i < 0 || i >= int(fields_.size()))
        throw EDatabaseError(textOf(PlatformText::FieldIndexOutOfRange).arg(i));
    return *fields_[size_t(i)];
}

// Returns null if no field has the name, and the first match if several do. fieldByName is the
// variant that throws.
Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : fields_)
        if (sameColumnName(f->name_, name))
            return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw EDatabaseError(textOf(PlatformText::FieldNotFound).arg(name));
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto& f : fields_)
        out << f->name_;
    return out;
}

// One name gives the plain value, several give an array in the order of the names, which is the
// shape locate and lookup expect for their key values.
Variant DataSet::fieldValues(const QString& names) const
{
    const QStringList list = splitNames(names);
    if (list.size() == 1)
        return fieldByName(list[0]).value();
    std::vector<Variant> vals;
    for (const QString& n : list)
        vals.push_back(fieldByName(n).value());
    return Variant::arrayOf(vals);
}

void DataSet::addCalculatedField(const QString& name, FieldType type, int size)
{
    // Refused while open, because the store received its number of columns when the data was read.
    if (isActive())
        throw EDatabaseError(textOf(PlatformText::DatasetOpen));
    calcDefs_.emplace_back(name, std::make_pair(type, size));
}

void DataSet::setTextFieldSize(const QString& name, int size)
{
    if (isActive())
        throw EDatabaseError(textOf(PlatformText::DatasetOpen));
    for (auto& [known, declared] : textSizes_)
        if (sameColumnName(known, name)) {
            declared = size;
            return;
        }
    textSizes_.emplace_back(name, size);
}

// Runs the handler for one row of the store. While state_ is CalcFields, readRow directs reads to
// that row and setFieldValue lets calculated fields, and no others, be written straight into it.
void DataSet::calcRow(int storeRow)
{
    if (!onCalcFields_ || calcDefs_.empty())
        return;
    const DataSetState saved = state_;
    calcStoreRow_ = storeRow;
    state_ = DataSetState::CalcFields;
    try {
        // Old results are cleared first, so a field the handler does not set this time ends up
        // null and not stale.
        for (const auto& f : fields_)
            if (f->isCalculated())
                rows_->setNull(storeRow, f->column_);
        onCalcFields_(*this);
    } catch (...) {
        state_ = saved;
        calcStoreRow_ = -1;
        throw;
    }
    state_ = saved;
    calcStoreRow_ = -1;
}

// Turns the cursor into a row of the store, or -1 if there is none. With a filter that shows rows
// 2, 5 and 9, position 1 means row 5.
int DataSet::currentRow() const
{
    if (!rows_ || pos_ < 0)
        return -1;
    if (allVisible_)
        return pos_ < rows_->rowCount() ? pos_ : -1;
    return pos_ < int(visible_.size()) ? visible_[size_t(pos_)] : -1;
}

// The row field reads should use now. The value -2 stands for the edit buffer and is understood by
// cellValue and readSourceOther, so it must not be used as an index.
int DataSet::readRow() const
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return -2;
    if (state_ == DataSetState::CalcFields)
        return calcStoreRow_;
    return currentRow();
}

Variant DataSet::cellValue(const Field& f, int storeRow, bool old) const
{
    if (!rows_)
        return Variant::null();
    // With old set the edit buffer is passed over, so the caller has to give a real row of the
    // store; -2 would then yield null.
    if (!old && editBuf_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert) && storeRow == -2)
        return readCell(*editBuf_, 0, f.column_, f.type_);
    if (storeRow < 0 || storeRow >= rows_->rowCount())
        return Variant::null();
    return readCell(*rows_, storeRow, f.column_, f.type_);
}

// Hands out the store and row to read from, so a caller can reach the cell without building a
// Variant. On a null result, row may hold no useful value.
const RowStore* DataSet::readSourceOther(int& row) const
{
    if (!rows_)
        return nullptr;
    const int storeRow = readRow();
    if (storeRow == -2) {
        row = 0;
        return editBuf_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert) ? editBuf_.get() : nullptr;
    }
    if (storeRow < 0 || storeRow >= rows_->rowCount())
        return nullptr;
    row = storeRow;
    return rows_.get();
}

void DataSet::setFieldValue(Field& f, const Variant& v)
{
    // During calculation values go directly into the store; they are derived, so no edit and no
    // write to the database is involved.
    if (state_ == DataSetState::CalcFields) {
        if (!f.isCalculated())
            throw EDatabaseError(textOf(PlatformText::NotEditing));
        storeCell(*rows_, calcStoreRow_, f.column_, f, v);
        return;
    }
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw EDatabaseError(textOf(PlatformText::NotEditing));
    if (f.readOnly_ && !f.isCalculated())
        throw EDatabaseError(textOf(PlatformText::FieldReadOnly).arg(f.fieldName()));
    // Only the buffer changes here. The stored row keeps the old values until post, and writeBack
    // compares the two to find what changed.
    storeCell(*editBuf_, 0, f.column_, f, v);
}

// -- walking ---------------------------------------------------------------------

void DataSet::checkActive() const
{
    if (!isActive())
        throw EDatabaseError(textOf(PlatformText::DatasetClosed));
}

// If post throws, the error passes through the calling cursor move, and the dataset stays in the
// edit state with its buffer intact.
void DataSet::checkBrowse()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        post();
}

int DataSet::recordCount() const
{
    if (!rows_)
        return 0;
    return allVisible_ ? rows_->rowCount() : int(visible_.size());
}

// Does no range check, so callers pass only a position they have already tested.
void DataSet::setPos(int visibleIndex)
{
    pos_ = visibleIndex;
    bof_ = eof_ = false;
}

void DataSet::first()
{
    checkActive();
    checkBrowse();
    const int n = recordCount();
    // On an empty dataset there is no position, and both ends are reported at once, so a loop
    // running until eof does not start.
    pos_ = n > 0 ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
}

void DataSet::last()
{
    checkActive();
    checkBrowse();
    const int n = recordCount();
    pos_ = n - 1;
    eof_ = true;
    bof_ = n == 0;
}

void DataSet::next()
{
    checkActive();
    checkBrowse();
    const int n = recordCount();
    if (pos_ + 1 < n) {
        ++pos_;
        bof_ = eof_ = false;
    } else {
        // The cursor stays on the last record and only the flag changes. With three records, the
        // third next() from the first leaves the position at 2 and sets eof_.
        eof_ = true;
        if (n == 0)
            bof_ = true;
    }
}

void DataSet::prior()
{
    checkActive();
    checkBrowse();
    if (pos_ > 0) {
        --pos_;
        bof_ = eof_ = false;
    } else {
        bof_ = true;
        if (recordCount() == 0)
            eof_ = true;
    }
}

// Returns how far the cursor really went, negative for backwards. From the first of three records,
// moveBy(5) makes two moves, and the third attempt sets eof and ends the loop, so the result is 2.
int DataSet::moveBy(int n)
{
    int moved = 0;
    while (n > 0 && !eof()) {
        const int before = pos_;
        next();
        if (pos_ != before)
            ++moved;
        --n;
    }
    while (n < 0 && !bof()) {
        const int before = pos_;
        prior();
        if (pos_ != before)
            --moved;
        ++n;
    }
    return moved;
}

int DataSet::recNo() const
{
    if (state_ == DataSetState::Insert)
        return -1;
    return recordCount() == 0 || pos_ < 0 ? -1 : pos_ + 1;
}

void DataSet::setRecNo(int n)
{
    checkActive();
    checkBrowse();
    const int count = recordCount();
    if (count == 0)
        return;
    // Out-of-range numbers go to the nearest end: with ten records 0 leads to the first and 99 to
    // the tenth.
    setPos(std::clamp(n, 1, count) - 1);
}

// A bookmark is a row of the store, not a cursor position, so it still means the same row after
// the filter changes. Inserting or deleting rows before it shifts the numbering.
int DataSet::bookmark() const
{
    return currentRow();
}

void DataSet::gotoBookmark(int b)
{
    checkActive();
    checkBrowse();
    if (allVisible_) {
        if (b >= 0 && b < recordCount()) {
            setPos(b);
            return;
        }
    } else {
        // With a filter the row has to be searched among the visible ones; a row that is filtered
        // out counts as not found.
        for (size_t i = 0; i < visible_.size(); ++i) {
            if (visible_[i] == b) {
                setPos(int(i));
                return;
            }
        }
    }
    throw EDatabaseError(textOf(PlatformText::RecordNotFound));
}

// -- locate ------------------------------------------------------------------------

bool DataSet::keyMatches(int storeRow, const std::vector<Field*>& fields, const std::vector<Variant>& values,
                         LocateOptions options) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = *fields[i];
        const Variant& key = values[i];
        const Variant cell = readCell(*rows_, storeRow, f.column_, f.type_);
        // Null matches only null, even for a partial key, and the remaining fields are still
        // compared.
        if (key.isClear() || cell.isClear()) {
            if (key.isClear() != cell.isClear())
                return false;
            continue;
        }
        try {
            if (isStringFieldType(f.type_) || isMemoFieldType(f.type_)) {
                QString a = cell.toString();
                // Fixed-length columns come padded with blanks, so a cell of "AB   " must match
                // the key "AB". The key itself is compared as given.
                if (f.type_ == ftFixedChar)
                    while (a.endsWith(u' '))
                        a.chop(1);
                const QString b = VarToStr(key);
                const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // With loPartialKey the key has to be the beginning of the cell: "Ann" finds
                // "Anna", but not the other way round.
                if ((options & loPartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                    return false;
            } else if (isBinaryFieldType(f.type_)) {
                if (cell.toBytes() != (key.isArray() ? key.toBytes() : key.toString().toUtf8()))
                    return false;
            } else if (isDateFieldType(f.type_)) {
                TDateTime k;
                if (key.isString()) {
                    // Text keys are tried as ISO dates first, and only then by the value's own
                    // conversion.
                    if (!dbdate::parseIso(key.toString(), k))
                        k = key.toDate();
                } else {
                    k = key.toDate();
                }
                // Dates count days as doubles and rarely agree to the last bit, so anything within
                // half a millisecond counts as equal; a day has 86400000 milliseconds.
                if (std::fabs(cell.toDate() - k) > 0.5 / 86400000.0)
                    return false;
            } else if (f.type_ == ftBoolean) {
                if (cell.toBool() != key.toBool())
                    return false;
            } else {
                // Text keys go through textToNumber, so "12,5" finds 12.5. The comparison is made
                // in double for all numeric types.
                const double k = key.isString() ? textToNumber(key.toString(), f.type_).toDouble() : key.toDouble();
                if (cell.toDouble() != k)
                    return false;
            }
        } catch (const Exception&) {
            return false;  // a key that does not convert matches nothing
        }
    }
    return true;
}

// Returns a position among the visible rows, not a row of the store, or -1. It compares row by row
// from the top, so the first match wins and the cost grows with the number of rows.
int DataSet::locateRow(const QString& keyFields, const Variant& keyValues, LocateOptions options) const
{
    const QStringList names = splitNames(keyFields);
    if (names.isEmpty())
        throw EDatabaseError(textOf(PlatformText::NoLocateFields));
    std::vector<Field*> fields;
    for (const QString& n : names)
        fields.push_back(&fieldByName(n));
    std::vector<Variant> values;
    // A single field takes its key either plain or as an array of one element. A byte array is one
    // value here, not a list of keys.
    if (names.size() == 1 && !(keyValues.isArray() && !keyValues.isByteArray() && keyValues.elementCount() == 1)) {
        values.push_back(keyValues);
    } else {
        if (!keyValues.isArray() || keyValues.elementCount() != int(names.size()))
            throw EDatabaseError(textOf(PlatformText::LocateValueCount));
        for (int i = 0; i < int(names.size()); ++i)
            values.push_back(keyValues.at(keyValues.lowBound() + i));
    }
    const int n = recordCount();
    for (int i = 0; i < n; ++i) {
        const int row = allVisible_ ? i : visible_[size_t(i)];
        if (keyMatches(row, fields, values, options))
            return i;
    }
    return -1;
}

bool DataSet::locate(const QString& keyFields, const Variant& keyValues, LocateOptions options)
{
    checkActive();
    checkBrowse();
    const int i = locateRow(keyFields, keyValues, options);
    if (i < 0)
        return false;
    setPos(i);
    return true;
}

// Unlike locate it neither moves the cursor nor posts. It reads the stored rows, so values of a
// pending edit are not seen, and it compares exactly, without options.
Variant DataSet::lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields)
{
    checkActive();
    const int i = locateRow(keyFields, keyValues, 0);
    if (i < 0)
        return Variant::null();
    const int row = allVisible_ ? i : visible_[size_t(i)];
    const QStringList names = splitNames(resultFields);
    if (names.size() == 1) {
        const Field& f = fieldByName(names[0]);
        return readCell(*rows_, row, f.column_, f.type_);
    }
    std::vector<Variant> vals;
    for (const QString& n : names) {
        const Field& f = fieldByName(n);
        vals.push_back(readCell(*rows_, row, f.column_, f.type_));
    }
    return Variant::arrayOf(vals);
}

// -- filter ------------------------------------------------------------------------

void DataSet::setFilter(const QString& expression)
{
    if (expression == filterText_)
        return;
    filterText_ = expression;
    filterExpr_.reset();
    // A blank expression leaves no filter object, and rebuildVisible then shows all rows even with
    // filtering switched on.
    if (!expression.trimmed().isEmpty())
        filterExpr_ = FilterExpression::parse(expression);
    if (isActive() && filtered_) {
        rebuildVisible();
        first();
    }
}

void DataSet::setFiltered(bool v)
{
    if (v == filtered_)
        return;
    filtered_ = v;
    if (isActive()) {
        // A pending edit is posted before the visible rows are rebuilt, because its place is found
        // through the current position.
        checkBrowse();
        rebuildVisible();
        first();
    }
}

void DataSet::setFilterOptions(FilterOptions o)
{
    filterOptions_ = o;
    if (isActive() && filtered_) {
        rebuildVisible();
        first();
    }
}

// Needs a parsed and bound expression; rebuildVisible sees to both before calling it.
bool DataSet::rowMatchesFilter(int storeRow)
{
    return filterExpr_->matches(*this, storeRow, filterOptions_);
}

void DataSet::rebuildVisible()
{
    visible_.clear();
    // Without an active filter visible_ stays empty and positions are used directly as rows of the
    // store, so code that reads visible_ must check this flag first.
    allVisible_ = !(filtered_ && filterExpr_);
    if (allVisible_ || !rows_)
        return;
    filterExpr_->bind(*this);
    const int n = rows_->rowCount();
    // Rows are added in ascending order. post depends on that when it finds the place of a row by
    // binary search.
    for (int r = 0; r < n; ++r)
        if (rowMatchesFilter(r))
            visible_.push_back(r);
}

// -- editing -------------------------------------------------------------------------

const QString& DataSet::updateTableName() const
{
    // The separate flag lets an empty answer be remembered too, so the text of a read-only dataset
    // is not examined again and again.
    if (!updateTableKnown_ && isActive()) {
        updateTable_ = detectUpdateTable();
        updateTableKnown_ = true;
    }
    return updateTable_;
}

// Says only that a table was recognised. The catalogue is not asked here, so ensureKeyFields may
// still refuse the edit that follows.
bool DataSet::canModify() const
{
    return isActive() && !updateTableName().isEmpty();
}

QString DataSet::updateTable() const
{
    return updateTableName();
}

void DataSet::edit()
{
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    // With no record to change, editing turns into inserting the first one.
    if (recordCount() == 0) {
        insert();
        return;
    }
    if (!canModify())
        throw EDatabaseError(textOf(PlatformText::ReadOnlyDataset));
    // May throw, and therefore runs before the buffer and the state are touched: a refused edit
    // leaves the dataset browsing.
    ensureKeyFields();
    editBuf_ = std::make_unique<RowStore>(rows_->columnCount());
    editBuf_->appendRow();
    editBuf_->copyRow(0, *rows_, currentRow());
    state_ = DataSetState::Edit;
}

void DataSet::append()
{
    checkActive();
    checkBrowse();
    if (!canModify())
        throw EDatabaseError(textOf(PlatformText::ReadOnlyDataset));
    ensureKeyFields();
    editBuf_ = std::make_unique<RowStore>(rows_->columnCount());
    editBuf_->appendRow();
    // The cursor is not moved, so cancel returns to the same record, and post can still tell which
    // one was current.
    appending_ = true;
    state_ = DataSetState::Insert;
}

// Differs from append only in this flag: post puts the row before the current record instead of at
// the end.
void DataSet::insert()
{
    append();
    appending_ = false;
}

void DataSet::cancel()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        editBuf_.reset();
        state_ = DataSetState::Browse;
    }
}

void DataSet::post()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    const bool inserting = state_ == DataSetState::Insert;
    // Checks only fields that belong to a column of a table. The check comes before any SQL, so a
    // missing value costs no round trip and the user can go on editing.
    for (const auto& f : fields_)
        if (f->required_ && !f->isCalculated() && !f->baseColumn_.isEmpty() && editBuf_->isNull(0, f->column_))
            throw EDatabaseError(textOf(PlatformText::FieldRequired).arg(f->displayLabel()));
    // The database comes first. If it refuses, the store is unchanged and the buffer remains, so
    // the edit can be corrected and posted again or cancelled.
    writeBack(inserting);
    int storeRow;
    if (inserting) {
        const int cur = currentRow();
        storeRow = (appending_ || cur < 0) ? rows_->rowCount() : cur;
        rows_->insertRow(storeRow);
        // Rows from the insertion point on move down by one, and the visible list must follow.
        // With {2, 5, 9} and a row inserted at 5 it becomes {2, 6, 10}, and the search below adds
        // 5 to give {2, 5, 6, 10}.
        if (!allVisible_)
            for (int& v : visible_)
                if (v >= storeRow)
                    ++v;
    } else {
        storeRow = currentRow();
    }
    rows_->copyRow(storeRow, *editBuf_, 0);
    editBuf_.reset();
    state_ = DataSetState::Browse;
    // Calculated fields are worked out from the stored row, so this has to follow the copy and the
    // return to Browse.
    calcRow(storeRow);
    if (allVisible_) {
        setPos(storeRow);
    } else {
        // The posted row stays visible until the filter is applied again.
        auto it = std::lower_bound(visible_.begin(), visible_.end(), storeRow);
        if (it == visible_.end() || *it != storeRow)
            it = visible_.insert(it, storeRow);
        setPos(int(it - visible_.begin()));
    }
}

void DataSet::deleteRecord()
{
    checkActive();
    // A new record that was never posted exists only in the buffer, so dropping it is all there is
    // to do.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    cancel();
    if (recordCount() == 0)
        throw EDatabaseError(textOf(PlatformText::DatasetEmpty));
    if (!canModify())
        throw EDatabaseError(textOf(PlatformText::ReadOnlyDataset));
    const int row = currentRow();
    // Delete in the database by the row's key.
    std::vector<BoundParam> params;
    QStringList where;
    ensureKeyFields();
    for (int ki : keyFields_) {
        const Field& f = *fields_[size_t(ki)];
        const Variant v = readCell(*rows_, row, f.column_, f.type_);
        // In SQL a comparison with NULL by "=" is never true, so a null key value needs its own
        // form and takes no parameter. The parameter is added before its number is formed, which
        // makes the numbers start at 1.
        if (v.isClear()) {
            where << f.baseColumn_ + QStringLiteral(" IS NULL");
        } else {
            params.push_back(BoundParam{f.type_, v});
            where << f.baseColumn_ + QStringLiteral(" = ?") + QString::number(params.size());
        }
    }
    Connection::ExecRequest req;
    req.sql =
        QStringLiteral("DELETE FROM ") + updateTable_ + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    req.originalSql = req.sql;
    req.params = &params;
    // No affected row means the record was changed or deleted elsewhere. The store is altered only
    // after this test, so it keeps the row on failure.
    if (conn_->run(req).rowsAffected == 0)
        throw EDatabaseError(textOf(PlatformText::RowNotFoundForUpdate), req.sql);
    rows_->removeRow(row);
    if (!allVisible_) {
        // The deleted row leaves the list and later ones move up by one: {2, 5, 9} without row 5
        // becomes {2, 8}.
        visible_.erase(visible_.begin() + pos_);
        for (int& v : visible_)
            if (v > row)
                --v;
    }
    const int n = recordCount();
    // The cursor now stands on the record that followed the deleted one. If that was the last, it
    // steps back to the new last record, or to -1 when none is left.
    if (pos_ >= n)
        pos_ = n - 1;
    bof_ = n == 0;
    eof_ = n == 0;
}

// The key flags are set by ensureKeyFields, so the first question after opening may cost a
// catalogue query; later ones use the stored flag.
bool DataSet::fieldInKey(const Field& field)
{
    if (isActive() && !updateTableName().isEmpty()) {
        try {
            ensureKeyFields();
        } catch (const EDatabaseError&) {
            // Not a table after all: nothing is a key of it.
        }
    }
    return field.inKey_;
}

// The columns edited rows are found by: the table's primary key when the dataset
// reads all of it, otherwise every column read (blobs and memos left out). Looked
// up once per opening, at the first need. A name the catalogue cannot answer for
// (a view of the engine, ...) leaves the dataset read-only.
void DataSet::ensureKeyFields()
{
    if (keysKnown_)
        return;
    if (updateTableName().isEmpty())
        throw EDatabaseError(textOf(PlatformText::ReadOnlyDataset));
    // A qualified name such as S.T is split into schema S and table T; a plain name passes an
    // empty schema.
    const QStringList parts = updateTable_.split(u'.');
    QStringList pk;
    try {
        pk = conn_->primaryKey(parts.size() > 1 ? parts[0] : QString(), parts.last());
    } catch (const EDatabaseError&) {
        // Clearing the name while updateTableKnown_ stays set makes canModify answer false until
        // the next opening, without asking the catalogue again.
        updateTable_.clear();
        keysKnown_ = true;
        throw EDatabaseError(textOf(PlatformText::ReadOnlyDataset));
    }
    keysKnown_ = true;
    keyFields_.clear();
    for (const QString& k : pk) {
        bool found = false;
        for (const auto& f : fields_)
            if (!f->isCalculated() && f->baseColumn_ == k) {
                keyFields_.push_back(f->index_);
                found = true;
                break;
            }
        // A partial key could match several rows. If the key is A and B and only A was read, A is
        // dropped as well and the fallback below takes over.
        if (!found) {
            keyFields_.clear();
            break;
        }
    }
    // Flags are set before the fallback fills the list, so columns that merely help to find the
    // row are not reported as key fields.
    for (int k : keyFields_)
        fields_[size_t(k)]->inKey_ = true;
    if (keyFields_.empty())
        for (const auto& f : fields_)
            if (!f->isCalculated() && !f->baseColumn_.isEmpty() && !isMemoFieldType(f->type_) && f->type_ != ftBlob)
                keyFields_.push_back(f->index_);
}

// Sends the buffer to the database as one INSERT or UPDATE and leaves the store alone; post
// updates that once this returns without an error.
void DataSet::writeBack(bool inserting)
{
    if (updateTableName().isEmpty())
        throw EDatabaseError(textOf(PlatformText::ReadOnlyDataset));
    std::vector<BoundParam> params;
    QString sql;
    if (inserting) {
        QStringList cols, vals;
        for (const auto& f : fields_) {
            // Null cells are left out of the INSERT, so the database can fill in its own column
            // defaults.
            if (f->isCalculated() || f->baseColumn_.isEmpty() || editBuf_->isNull(0, f->column_))
                continue;
            params.push_back(BoundParam{f->type_, readCell(*editBuf_, 0, f->column_, f->type_)});
            cols << f->baseColumn_;
            vals << QStringLiteral("?") + QString::number(params.size());
        }
        if (cols.isEmpty())
            throw EDatabaseError(textOf(PlatformText::NoValuesToAppend));
        sql = QStringLiteral("INSERT INTO ") + updateTable_ + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
              QStringLiteral(") VALUES (") + vals.join(QStringLiteral(", ")) + u')';
    } else {
        const int row = currentRow();
        QStringList sets;
        for (const auto& f : fields_) {
            if (f->isCalculated() || f->baseColumn_.isEmpty())
                continue;
            const Variant nv = readCell(*editBuf_, 0, f->column_, f->type_);
            const Variant ov = readCell(*rows_, row, f->column_, f->type_);
            // Only changed columns go into the UPDATE, so changes made elsewhere to other columns
            // are not overwritten with the values read earlier.
            if (sameValue(nv, ov))
                continue;
            params.push_back(BoundParam{f->type_, nv});
            sets << f->baseColumn_ + QStringLiteral(" = ?") + QString::number(params.size());
        }
        // Nothing changed, so no statement is sent, and post finishes as after a successful write.
        if (sets.isEmpty())
            return;
        ensureKeyFields();
        QStringList where;
        for (int ki : keyFields_) {
            const Field& f = *fields_[size_t(ki)];
            // The row is searched by its stored values, not the edited ones, so changing a key
            // column still finds it. Numbering continues after the SET part: two changed columns
            // and one key give "SET A = ?1, B = ?2 WHERE ID = ?3".
            const Variant v = readCell(*rows_, row, f.column_, f.type_);
            if (v.isClear()) {
                where << f.baseColumn_ + QStringLiteral(" IS NULL");
            } else {
                params.push_back(BoundParam{f.type_, v});
                where << f.baseColumn_ + QStringLiteral(" = ?") + QString::number(params.size());
            }
        }
        sql = QStringLiteral("UPDATE ") + updateTable_ + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    Connection::ExecRequest req;
    req.sql = sql;
    req.originalSql = sql;
    req.params = &params;
    const int affected = conn_->run(req).rowsAffected;
    // An UPDATE that hits nothing means the row no longer has the values it was read with, and the
    // error keeps post from storing the edit locally.
    if (!inserting && affected == 0)
        throw EDatabaseError(textOf(PlatformText::RowNotFoundForUpdate), sql);
}
