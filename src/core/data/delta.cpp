#include "core/data/delta.h"

#include "core/texts.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDelta, "zuvo.data.delta")

// ---------------------------------------------------------------------------------
// DeltaBuilder

DeltaBuilder::DeltaBuilder(std::vector<PacketField> fields) : w_(dpDelta, fields), fields_(std::move(fields))
{
}

void DeltaBuilder::addRow(TUpdateStatus s, const std::vector<Variant>& values)
{
    if (values.size() != fields_.size())
        throw EDataPacketError(textOf(CoreText::DeltaRowValueCount).arg(values.size()).arg(fields_.size()));
    w_.beginRow(s);
    for (const Variant& v : values) {
        if (v.isEmpty() && s == usModified)
            w_.addUnassigned();
        else
            w_.addValue(v);
    }
    w_.endRow();
}

void DeltaBuilder::addInserted(const std::vector<Variant>& values)
{
    addRow(usInserted, values);
}

void DeltaBuilder::addDeleted(const std::vector<Variant>& original)
{
    addRow(usDeleted, original);
}

void DeltaBuilder::addModified(const std::vector<Variant>& original, const QHash<QString, Variant>& changes)
{
    addRow(usUnmodified, original);
    std::vector<Variant> changed(fields_.size());
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        bool found = false;
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].name.compare(it.key(), Qt::CaseInsensitive) == 0) {
                // Null stays Null; an Empty new value would read as "unchanged".
                changed[i] = it.value().isEmpty() ? Variant::null() : it.value();
                found = true;
            }
        }
        if (!found)
            throw EDataPacketError(textOf(CoreText::DeltaFieldMissing).arg(it.key()));
    }
    addRow(usModified, changed);
}

QByteArray DeltaBuilder::finish()
{
    return w_.finish();
}

// ---------------------------------------------------------------------------------
// DeltaResolver

std::vector<PacketField> updateErrorFields()
{
    return {makePacketField(QStringLiteral("RECNO"), ftInteger),
            makePacketField(QStringLiteral("UPDATE_STATUS"), ftInteger),
            makePacketField(QStringLiteral("MESSAGE"), ftWideString, 1024)};
}

namespace {

// Long values take no part in finding a row again: they cannot be compared on every
// engine, and the key or the other columns find the row.
bool isLongValueType(FieldType t)
{
    return t == ftBlob || t == ftMemo || t == ftGraphic || t == ftFmtMemo || t == ftWideMemo || t == ftOraBlob ||
           t == ftOraClob || t == ftTypedBinary || t == ftParadoxOle || t == ftDBaseOle;
}

class ERecordError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace

DeltaResolver::DeltaResolver(Connection& connection, QString table, TUpdateMode mode, ProviderOptions options)
    : c_(connection), table_(table.toUpper()), mode_(mode), options_(options)
{
}

void DeltaResolver::describeTable()
{
    if (described_)
        return;
    // The table name is the provider's own (its dataset's), never a client's text.
    Query q(c_);
    q.setParamCheck(false);
    q.setSql(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table_));
    q.open();
    for (int i = 0; i < q.fieldCount(); ++i) {
        columns_ << q.field(i).fieldName().toUpper();
        columnTypes_.push_back(q.field(i).dataType());
    }
    q.close();
    const int dot = table_.indexOf(u'.');
    key_ = c_.primaryKey(dot < 0 ? QStringLiteral("IPI0") : table_.left(dot), dot < 0 ? table_ : table_.mid(dot + 1));
    described_ = true;
}

const QStringList& DeltaResolver::columns()
{
    describeTable();
    return columns_;
}

const QStringList& DeltaResolver::keyColumns()
{
    describeTable();
    return key_;
}

bool DeltaResolver::usableInWhere(int column) const
{
    return column >= 0 && !isLongValueType(columnTypes_[size_t(column)]);
}

void DeltaResolver::addWhere(Statement& st, const DataPacket& delta, const DataPacket::Row& original,
                             const DataPacket::Row* changed) const
{
    const std::vector<int>& col = fieldColumn_;
    QStringList conds;
    std::vector<Variant> params;
    auto add = [&](size_t i) {
        const Variant& v = original.values[i];
        const QString name = columns_[col[i]];
        const FieldType t = columnTypes_[size_t(col[i])];
        if (v.isClear()) {
            conds << name + QStringLiteral(" IS NULL");
        } else if (t == ftFixedChar || t == ftFixedWideChar) {
            // A fixed-width text reads padded with blanks, and one engine keeps it
            // without them: compare both without the trailing blanks.
            QString text = v.toString();
            while (text.endsWith(u' '))
                text.chop(1);
            conds << QStringLiteral("RTRIM(") + name + QStringLiteral(") = ?");
            params.push_back(Variant(text));
        } else {
            conds << name + QStringLiteral(" = ?");
            params.push_back(v);
        }
    };
    const bool haveKey = !key_.isEmpty();
    for (size_t i = 0; i < delta.fields.size(); ++i) {
        if (!usableInWhere(col[i]))
            continue;
        const bool inKey = haveKey && key_.contains(columns_[col[i]]);
        bool use = false;
        switch (haveKey ? mode_ : upWhereAll) {
        case upWhereAll: use = true; break;
        case upWhereKeyOnly: use = inKey; break;
        case upWhereChanged: use = inKey || (changed && !changed->values[i].isEmpty()); break;
        }
        if (use)
            add(i);
    }
    if (conds.isEmpty())
        throw ERecordError(textOf(CoreText::NoRecordCondition).arg(table_));
    const QString where = QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    st.sql += where;
    st.params.insert(st.params.end(), params.begin(), params.end());
    // With the whole key in the condition at most one row can match; without a key,
    // count first so that a statement never touches several rows unasked.
    if (!haveKey && !options_.has(poAllowMultiRecordUpdates)) {
        st.checkSingleRow = true;
        st.countSql = QStringLiteral("SELECT COUNT(*) FROM ") + table_ + where;
        st.countParams = params;
    }
}

DeltaResolver::Statement DeltaResolver::buildStatement(const DataPacket& delta, size_t r) const
{
    const std::vector<int>& col = fieldColumn_;
    const DataPacket::Row& row = delta.rows[r];
    Statement st;
    switch (row.status) {
    case usInserted: {
        if (options_.has(poDisableInserts))
            throw ERecordError(textOf(CoreText::InsertForbidden));
        QStringList names;
        QStringList marks;
        for (size_t i = 0; i < delta.fields.size(); ++i) {
            if (col[i] < 0 || row.values[i].isClear())
                continue;
            names << columns_[col[i]];
            marks << QStringLiteral("?");
            st.params.push_back(row.values[i]);
        }
        if (names.isEmpty())
            throw ERecordError(textOf(CoreText::NewRecordEmpty));
        st.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table_, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        break;
    }
    case usDeleted:
        if (options_.has(poDisableDeletes))
            throw ERecordError(textOf(CoreText::DeleteForbidden));
        st.sql = QStringLiteral("DELETE FROM ") + table_;
        addWhere(st, delta, row, nullptr);
        break;
    case usModified: {
        if (options_.has(poDisableEdits))
            throw ERecordError(textOf(CoreText::ModifyForbidden));
        if (r == 0 || delta.rows[r - 1].status != usUnmodified)
            throw ERecordError(textOf(CoreText::ModifyWithoutOriginal));
        const DataPacket::Row& original = delta.rows[r - 1];
        QStringList sets;
        for (size_t i = 0; i < delta.fields.size(); ++i) {
            if (col[i] < 0 || row.values[i].isEmpty())
                continue;
            if (row.values[i].isNull()) {
                sets << columns_[col[i]] + QStringLiteral(" = NULL");
            } else {
                sets << columns_[col[i]] + QStringLiteral(" = ?");
                st.params.push_back(row.values[i]);
            }
        }
        if (sets.isEmpty())
            return st;  // nothing of the table changes
        st.sql = QStringLiteral("UPDATE %1 SET %2").arg(table_, sets.join(QStringLiteral(", ")));
        addWhere(st, delta, original, &row);
        break;
    }
    case usUnmodified: break;  // the original values of the next record
    }
    return st;
}

void DeltaResolver::run(const Statement& st)
{
    if (st.sql.isEmpty())
        return;
    if (st.checkSingleRow) {
        Query q(c_);
        q.setParamCheck(false);
        // Positional markers become :P1.. parameters of the counting query.
        QString sql = st.countSql;
        int n = 0;
        qsizetype pos = 0;
        while ((pos = sql.indexOf(u'?', pos)) >= 0) {
            const QString name = QStringLiteral(":P%1").arg(++n);
            sql.replace(pos, 1, name);
            pos += name.size();
        }
        q.setParamCheck(true);
        // The rows and the table are the client's: read as a client's text.
        q.setClientSql(sql);
        for (int i = 0; i < n; ++i)
            q.paramByName(QStringLiteral("P%1").arg(i + 1)).setValue(st.countParams[size_t(i)]);
        q.open();
        const int count = q.field(0).asInteger();
        q.close();
        if (count == 0)
            throw ERecordError(textOf(CoreText::RecordChangedByOther));
        if (count > 1)
            throw ERecordError(textOf(CoreText::ModifyAffectsMany).arg(count));
    }
    // What the client sent is written with the client's rights on the table (the
    // administrator's tables are his alone), and whatever the table runs on a write
    // runs with them too.
    const int affected = c_.executeForClient(st.sql, st.params);
    if (st.sql.startsWith(QLatin1String("INSERT")))
        return;
    if (affected == 0)
        throw ERecordError(textOf(CoreText::RecordChangedByOther));
    if (affected > 1 && !options_.has(poAllowMultiRecordUpdates))
        throw ERecordError(textOf(CoreText::ModifyAffectsMany).arg(affected));
}

// A field that is not a column of the table may travel along (the server's own
// calculated fields, a column of a joined table the client did not touch); but a value
// the client wants written into it cannot be stored anywhere. Skipping it would lose
// the client's change without a word: the whole delta is refused before anything of
// it is applied.
void DeltaResolver::refuseValuesWithoutColumn(const DataPacket& delta) const
{
    for (size_t i = 0; i < delta.fields.size(); ++i) {
        if (fieldColumn_[i] >= 0 || (delta.fields[i].flags & pfCalculated))
            continue;
        for (const DataPacket::Row& row : delta.rows) {
            const Variant& v = row.values[i];
            const bool written =
                (row.status == usInserted && !v.isClear()) || (row.status == usModified && !v.isEmpty());
            if (written)
                throw EProviderError(textOf(CoreText::DeltaFieldNotInTable).arg(delta.fields[i].name, table_));
        }
    }
}

Variant DeltaResolver::apply(const DataPacket& delta, int maxErrors, int& errorCount)
{
    errorCount = 0;
    if (!(delta.flags & dpDelta))
        throw EProviderError(textOf(CoreText::NotADelta));
    describeTable();

    // Only the delta's fields that are columns of the table take part: the names a
    // client sends never reach the SQL text unless the table has such a column.
    fieldColumn_.clear();
    for (const PacketField& f : delta.fields)
        fieldColumn_.push_back(int(columns_.indexOf(f.name.toUpper())));
    refuseValuesWithoutColumn(delta);

    DataPacketWriter errors(0, updateErrorFields());
    Transaction tx(c_, /*onlyIfNone=*/true);
    aborted_ = false;
    // A failed statement leaves the transaction usable on both engines (the database
    // layer runs each statement of a transaction under a savepoint of its own).
    for (size_t r = 0; r < delta.rows.size(); ++r) {
        QString sql;
        try {
            const Statement st = buildStatement(delta, r);
            sql = st.sql;
            run(st);
        } catch (const Exception& e) {
            ++errorCount;
            // The statement without its values: a delta may carry any column, secrets too.
            qCWarning(lcDelta).noquote() << textOf(CoreText::DeltaRowNotSaved).arg(r + 1).arg(table_, e.message(), sql);
            errors.beginRow();
            errors.addValue(Variant(int(r + 1)));
            errors.addValue(Variant(int(delta.rows[r].status)));
            errors.addValue(Variant(e.message()));
            errors.endRow();
            if (maxErrors != -1 && errorCount > maxErrors) {
                aborted_ = true;
                break;
            }
        }
    }
    if (aborted_)
        tx.rollback();
    else
        tx.commit();
    if (errorCount == 0)
        return Variant::null();
    return Variant::fromBytes(errors.finish());
}
