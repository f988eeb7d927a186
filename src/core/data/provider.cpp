#include "core/data/provider.h"

#include "core/data/client_dataset.h"
#include "core/data/delta.h"
#include "core/texts.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/rowstore.h"
#include "platform/db/table.h"

#include <algorithm>

TDataSetProvider::TDataSetProvider(QString name) : name_(std::move(name))
{
}

TDataSetProvider::~TDataSetProvider() = default;

void TDataSetProvider::setDataSet(DataSet* ds)
{
    ownedDataSet_.reset();
    dataSet_ = ds;
}

void TDataSetProvider::setDataSet(std::unique_ptr<DataSet> ds)
{
    dataSet_ = ds.get();
    ownedDataSet_ = std::move(ds);
}

namespace {

DataSet& requireDataSet(const TDataSetProvider& p)
{
    if (!p.dataSet())
        throw EProviderError(textOf(CoreText::ProviderWithoutDataset).arg(p.name()));
    return *p.dataSet();
}

}  // namespace

// ---------------------------------------------------------------------------------
// Packets of datasets

std::vector<PacketField> packetFieldsOf(const DataSet& ds, bool withProperties)
{
    std::vector<PacketField> out;
    out.reserve(size_t(ds.fieldCount()));
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field& f = ds.field(i);
        PacketField p;
        p.name = f.fieldName();
        p.type = f.dataType();
        p.size = f.size();
        p.precision = uint16_t(f.precision());
        if (f.required())
            p.flags |= pfRequired;
        if (f.readOnly())
            p.flags |= pfReadOnly;
        if (!f.visible())
            p.flags |= pfHidden;
        if (f.inKey())
            p.flags |= pfInKey;
        if (f.isCalculated())
            p.flags |= pfCalculated;
        if (withProperties) {
            p.displayLabel = f.displayLabel();
            p.displayWidth = f.displayWidth();
            p.displayFormat = f.displayFormat();
        }
        out.push_back(std::move(p));
    }
    return out;
}

int writeDataSetRows(DataPacketWriter& w, DataSet& ds, int count)
{
    int written = 0;
    const int n = ds.fieldCount();
    std::vector<Field*> fields;
    std::vector<CellEncoding> enc;
    fields.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        fields.push_back(&ds.field(i));
        enc.push_back(cellEncodingOf(ds.field(i).dataType()));
    }
    // The buffered cells are read directly when the dataset's fields are its result's
    // columns one to one (no calculated fields); a cell whose stored form is not the
    // field's own goes through the field's value.
    const RowStore* store = ds.rows();
    const bool direct = store && store->columnCount() == n &&
                        std::none_of(fields.begin(), fields.end(), [](Field* f) { return f->isCalculated(); });
    const qsizetype before = w.size();
    while (!ds.eof() && (count < 0 || written < count)) {
        const int r = direct ? ds.currentRow() : -1;
        // A row whose cells are all in their stored form goes in one step; any other
        // cell by cell, each cell from the store where it can be.
        if (r < 0 || !w.addStoreRow(*store, r)) {
            w.beginRow();
            for (int c = 0; c < n; ++c) {
                if (r >= 0) {
                    if (store->isNull(r, c)) {
                        w.addNull();
                        continue;
                    }
                    RawCell cell;
                    if (packetcell::fromStore(*store, r, c, enc[size_t(c)], cell)) {
                        w.addCell(cell);
                        continue;
                    }
                }
                w.addValue(fields[size_t(c)]->value());
            }
            w.endRow();
        }
        ++written;
        // Room for the rest at the size of the first row, so that a large packet is
        // not copied again and again while it grows.
        if (written == 1) {
            const qsizetype rowBytes = w.size() - before;
            const qsizetype rest = qsizetype(count < 0 ? ds.recordCount() : std::min(count, ds.recordCount()));
            w.reserve(w.size() + rowBytes * rest * 5 / 4);
        }
        ds.next();
    }
    return written;
}

QByteArray dataSetToPacket(DataSet& ds, bool withProperties, uint16_t extraFlags)
{
    if (!ds.isActive())
        ds.open();
    ds.first();
    DataPacketWriter w(uint16_t((withProperties ? dpFieldProps : 0) | extraFlags), packetFieldsOf(ds, withProperties));
    writeDataSetRows(w, ds, -1);
    return w.finish();
}

// ---------------------------------------------------------------------------------
// Parameters

Variant paramsToVariant(Query& q)
{
    const int n = q.paramCount();
    if (n == 0)
        return Variant();
    Variant out = Variant::createArray(varVariant, {{0, n - 1}});
    for (int i = 0; i < n; ++i) {
        const Param& p = q.param(i);
        out.set(i, Variant::arrayOf({Variant(p.name()), p.value(), Variant(int(p.dataType())), Variant(int(ptInput))}));
    }
    return out;
}

void applyParamsVariant(Query& q, const Variant& params)
{
    if (!params.isArray() || params.elementCount() == 0)
        return;
    for (int i = params.lowBound(); i <= params.highBound(); ++i) {
        const Variant item = params.at(i);
        if (!item.isArray() || item.highBound() - item.lowBound() < 1)
            throw EProviderError(textOf(CoreText::ParamNotATriple).arg(i));
        const int lo = item.lowBound();
        const ParamGroup group = q.paramByName(item.at(lo).toString());
        if (item.highBound() >= lo + 2 && !item.at(lo + 2).isClear())
            group.setDataType(FieldType(item.at(lo + 2).toInt()));
        group.setValue(item.at(lo + 1));
    }
}

// ---------------------------------------------------------------------------------
// Provider calls

void TDataSetProvider::applyCommandText(const QString& commandText)
{
    if (!options_.has(poAllowCommandText))
        throw EProviderError(textOf(CoreText::ProviderRefusesCommandText).arg(name_));
    DataSet& ds = requireDataSet(*this);
    ds.close();
    // The client's text, or the table it names: read as a client's text.
    if (auto* q = dynamic_cast<Query*>(&ds)) {
        q->setClientSql(commandText);
    } else if (auto* t = dynamic_cast<Table*>(&ds)) {
        t->setTableName(commandText.trimmed());
        t->setClientText(true);
    } else {
        throw EProviderError(textOf(CoreText::DatasetRefusesCommandText).arg(name_));
    }
}

QByteArray TDataSetProvider::getRecords(int count, int& recsOut, unsigned options, const QString& commandText,
                                        Variant& params)
{
    DataSet& ds = requireDataSet(*this);
    bool reset = (options & grReset) || !ds.isActive();
    if (!commandText.isEmpty()) {
        applyCommandText(commandText);
        reset = true;
    }
    auto* q = dynamic_cast<Query*>(&ds);
    if (q && params.isArray() && params.elementCount() > 0) {
        q->close();
        applyParamsVariant(*q, params);
        reset = true;
    }
    if (reset) {
        ds.close();
        ds.open();
    }
    const bool props = (options & grMetaData) && options_.has(poIncFieldProps);
    uint16_t flags = props ? dpFieldProps : 0;
    if (options_.has(poReadOnly))
        flags |= dpReadOnly;
    std::vector<PacketParam> packetParams;
    if ((options & grMetaData) && q) {
        for (int i = 0; i < q->paramCount(); ++i) {
            const Param& p = q->param(i);
            packetParams.push_back({p.name(), p.dataType(), ptInput, p.value()});
        }
    }
    DataPacketWriter w(flags, packetFieldsOf(ds, props), packetParams);
    recsOut = count == 0 ? 0 : writeDataSetRows(w, ds, count);
    if (q)
        params = paramsToVariant(*q);
    return w.finish();
}

QByteArray TDataSetProvider::data()
{
    DataSet& ds = requireDataSet(*this);
    return dataSetToPacket(ds, options_.has(poIncFieldProps), options_.has(poReadOnly) ? dpReadOnly : 0);
}

QString TDataSetProvider::updateTableName() const
{
    if (!updateTable_.isEmpty())
        return updateTable_;
    DataSet& ds = requireDataSet(*this);
    QString table = ds.updateTable();
    if (table.isEmpty()) {
        if (auto* t = dynamic_cast<Table*>(&ds))
            table = t->tableName().contains(u'.') ? t->tableName() : QStringLiteral("IPI0.") + t->tableName();
        else if (auto* q = dynamic_cast<Query*>(&ds))
            table = singleTableOfSelect(q->sqlText());
    }
    return table.toUpper();
}

Variant TDataSetProvider::applyUpdates(const Variant& delta, int maxErrors, int& errorCount)
{
    errorCount = 0;
    if (options_.has(poReadOnly))
        throw EProviderError(textOf(CoreText::ProviderReadOnly).arg(name_));
    DataSet& ds = requireDataSet(*this);
    const QByteArray bytes = packetBytesOf(delta, maxDeltaSize());
    const DataPacket packet = DataPacket::decode(bytes);
    if (!(packet.flags & dpDelta))
        throw EProviderError(textOf(CoreText::NotADeltaFor).arg(name_));
    const QString table = appliedByHandler_ && onUpdateData_ ? QString() : updateTableName();
    if (table.isEmpty() && !(appliedByHandler_ && onUpdateData_))
        throw EProviderError(textOf(CoreText::NoUpdateTable).arg(name_));

    // What the update handler writes (the change log) and the changes themselves go
    // into one transaction: a rolled-back delta leaves no log of itself.
    Transaction tx(ds.connection(), /*onlyIfNone=*/true);
    if (onUpdateData_) {
        TClientDataSet cds(ds.connection());
        cds.loadFromBytes(bytes);
        onUpdateData_(*this, cds);
        if (appliedByHandler_) {
            tx.commit();
            if (afterApplyUpdates_)
                afterApplyUpdates_(*this);
            return Variant::null();
        }
    }
    DeltaResolver resolver(ds.connection(), table, updateMode_, options_);
    Variant errors = resolver.apply(packet, maxErrors, errorCount);
    if (resolver.aborted())
        tx.rollback();
    else
        tx.commit();
    if (afterApplyUpdates_)
        afterApplyUpdates_(*this);
    return errors;
}

Variant TDataSetProvider::dataRequest(const Variant& input)
{
    if (!onDataRequest_)
        return Variant::null();
    return onDataRequest_(*this, input);
}

Variant TDataSetProvider::getParams()
{
    DataSet& ds = requireDataSet(*this);
    if (auto* q = dynamic_cast<Query*>(&ds))
        return paramsToVariant(*q);
    return Variant();
}

void TDataSetProvider::execute(const QString& commandText, Variant& params)
{
    DataSet& ds = requireDataSet(*this);
    if (!commandText.isEmpty())
        applyCommandText(commandText);
    auto* q = dynamic_cast<Query*>(&ds);
    if (!q)
        throw EProviderError(textOf(CoreText::DatasetRunsNoCommands).arg(name_));
    q->close();
    applyParamsVariant(*q, params);
    if (beforeExecute_)
        beforeExecute_(*q);
    q->execSql();
    params = paramsToVariant(*q);
}
