#include "core/data/client_dataset.h"

#include "platform/db/field.h"
#include "platform/db/rowstore.h"

TClientDataSet::TClientDataSet(Connection& connection) : DataSet(connection)
{
    setName(QStringLiteral("ClientDataSet"));
}

TClientDataSet::TClientDataSet() : detail::DetachedConnectionHolder{std::make_unique<Connection>()}, DataSet(*detached)
{
    setName(QStringLiteral("ClientDataSet"));
}

TClientDataSet::~TClientDataSet()
{
    // The base closes before the detached connection (a member of an earlier base)
    // goes away.
    close();
}

void TClientDataSet::setData(const Variant& data)
{
    loadFromBytes(packetBytesOf(data));
}

void TClientDataSet::loadFromBytes(const QByteArray& bytes)
{
    close();
    bytes_ = packetBytesOf(Variant::fromBytes(bytes));
    open();
    applyFieldProperties();
    first();
}

void TClientDataSet::doOpen(Fetched& out)
{
    DataPacketReader r(bytes_);
    flags_ = r.flags();
    delta_ = r.isDelta();
    packetFields_ = r.fields();
    params_ = r.params();
    properties_ = r.properties();

    const int n = int(packetFields_.size());
    std::vector<CellEncoding> enc;
    enc.reserve(size_t(n));
    out.columns.clear();
    out.columns.reserve(size_t(n));
    for (const PacketField& f : packetFields_) {
        ColumnDesc c;
        c.name = f.name;
        c.type = f.type;
        c.size = f.size;
        c.precision = f.precision;
        c.notNull = f.flags & pfRequired;
        enc.push_back(cellEncodingOf(f.type));
        // Values of types without a column form are kept as their text.
        if (enc.back() == CellEncoding::Tagged)
            c.type = ftWideString;
        out.columns.push_back(std::move(c));
    }

    auto rows = std::make_unique<RowStore>(n);
    rows->reserveRows(int(r.rowCount()));
    bitmapBytes_ = (n + 7) / 8;
    status_.clear();
    unassigned_.clear();
    if (delta_) {
        status_.reserve(r.rowCount());
        unassigned_.reserve(size_t(r.rowCount()) * size_t(bitmapBytes_));
    }
    while (r.next()) {
        const int row = rows->appendRow();
        if (delta_) {
            status_.push_back(uint8_t(r.status()));
            unassigned_.resize(unassigned_.size() + size_t(bitmapBytes_), 0);
        }
        for (int c = 0; c < n; ++c) {
            const RawCell& cell = r.cell(c);
            if (cell.state == RawCell::Unassigned) {
                unassigned_[size_t(row) * size_t(bitmapBytes_) + size_t(c / 8)] |= uint8_t(1u << (c % 8));
                continue;
            }
            if (cell.state == RawCell::Null)
                continue;  // rows start as nulls
            packetcell::toStore(*rows, row, c, cell, enc[size_t(c)], packetFields_[size_t(c)].type);
        }
    }
    out.rows = std::move(rows);
}

void TClientDataSet::applyFieldProperties()
{
    const bool props = flags_ & dpFieldProps;
    for (size_t i = 0; i < packetFields_.size(); ++i) {
        const PacketField& pf = packetFields_[i];
        Field* f = findField(pf.name);
        if (!f)
            continue;
        f->setRequired(pf.flags & pfRequired);
        f->setReadOnly(pf.flags & pfReadOnly);
        f->setVisible(!(pf.flags & pfHidden));
        if (props) {
            if (!pf.displayLabel.isEmpty())
                f->setDisplayLabel(pf.displayLabel);
            if (pf.displayWidth > 0)
                f->setDisplayWidth(pf.displayWidth);
            f->setDisplayFormat(pf.displayFormat);
        }
    }
}

int TClientDataSet::storeRow() const
{
    return isActive() ? currentRow() : -1;
}

TUpdateStatus TClientDataSet::updateStatus() const
{
    const int r = storeRow();
    if (!delta_ || r < 0 || size_t(r) >= status_.size())
        return usUnmodified;
    return TUpdateStatus(status_[size_t(r)]);
}

bool TClientDataSet::isAssigned(const Field& f) const
{
    const int r = storeRow();
    if (r < 0)
        return false;
    if (!delta_)
        return true;
    const int c = f.index();
    if (c >= int(packetFields_.size()))
        return true;
    return !(unassigned_[size_t(r) * size_t(bitmapBytes_) + size_t(c / 8)] & (1u << (c % 8)));
}

Variant TClientDataSet::newValue(const Field& f) const
{
    return isAssigned(f) ? f.value() : Variant();
}

Variant TClientDataSet::oldValue(const Field& f) const
{
    const int r = storeRow();
    if (r < 0)
        return Variant::null();
    if (delta_ && r > 0 && status_[size_t(r)] == usModified && status_[size_t(r - 1)] == usUnmodified)
        return cellValue(f, r - 1, false);
    return f.value();
}
