#include "core/data/data_packet.h"

#include "core/texts.h"
#include "platform/binary_io.h"
#include "platform/compress.h"
#include "platform/variant_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

using byteorder::appendLE;
using byteorder::loadLE;

void putStr16(QByteArray& out, const QString& s)
{
    const QByteArray u = s.toUtf8();
    if (u.size() > 0xFFFF)
        throw EDataPacketError(textOf(CoreText::PacketNameTooLong).arg(s.left(64)));
    appendLE<uint16_t>(out, uint16_t(u.size()));
    out.append(u);
}

void putBytes32(QByteArray& out, const char* data, qsizetype len)
{
    appendLE<uint32_t>(out, uint32_t(len));
    out.append(data, len);
}

QString typeText(FieldType t)
{
    return fieldTypeName(int(t));
}

}  // namespace

// ---------------------------------------------------------------------------------
// Writer

DataPacketWriter::DataPacketWriter(uint16_t flags, std::vector<PacketField> fields,
                                   const std::vector<PacketParam>& params, const PacketProperties& properties)
    : fields_(std::move(fields)), delta_(flags & dpDelta)
{
    if (fields_.size() > 0xFFFF)
        throw EDataPacketError(textOf(CoreText::PacketTooManyFields).arg(fields_.size()));
    if (params.size() > 0xFFFF || properties.size() > 0xFFFF)
        throw EDataPacketError(textOf(CoreText::PacketTooManyParams));
    enc_.reserve(fields_.size());
    for (const PacketField& f : fields_) {
        if (int(f.type) < 0 || int(f.type) > 0xFF)
            throw EDataPacketError(textOf(CoreText::PacketBadFieldType).arg(f.name));
        enc_.push_back(cellEncodingOf(f.type));
    }
    bitmapBytes_ = int((fields_.size() + 7) / 8);

    out_.reserve(256);
    out_.append(kDataPacketMagic, 4);
    appendLE<uint16_t>(out_, kDataPacketVersion);
    appendLE<uint16_t>(out_, flags);
    appendLE<uint16_t>(out_, uint16_t(fields_.size()));
    const bool props = flags & dpFieldProps;
    for (const PacketField& f : fields_) {
        putStr16(out_, f.name);
        appendLE<uint8_t>(out_, uint8_t(f.type));
        appendLE<uint8_t>(out_, f.flags);
        appendLE<int32_t>(out_, f.size);
        appendLE<uint16_t>(out_, f.precision);
        if (props) {
            putStr16(out_, f.displayLabel);
            appendLE<int32_t>(out_, f.displayWidth);
            putStr16(out_, f.displayFormat);
        }
    }
    appendLE<uint16_t>(out_, uint16_t(params.size()));
    for (const PacketParam& p : params) {
        putStr16(out_, p.name);
        appendLE<uint8_t>(out_, uint8_t(p.type));
        appendLE<uint8_t>(out_, uint8_t(p.paramType));
        if (p.value.isEmpty()) {
            appendLE<uint8_t>(out_, 2);
        } else if (p.value.isNull()) {
            appendLE<uint8_t>(out_, 1);
        } else {
            appendLE<uint8_t>(out_, 0);
            const CellEncoding enc = cellEncodingOf(p.type);
            packetcell::append(out_, enc, packetcell::fromVariant(p.value, enc, scratch_));
        }
    }
    appendLE<uint16_t>(out_, uint16_t(properties.size()));
    for (const auto& [name, value] : properties) {
        putStr16(out_, name);
        const QByteArray u = value.toUtf8();
        putBytes32(out_, u.constData(), u.size());
    }
    rowCountOffset_ = int(out_.size());
    appendLE<uint32_t>(out_, 0);
    used_ = out_.size();
    buf_ = out_.data();
}

void DataPacketWriter::grow(qsizetype n)
{
    out_.resize(std::max(used_ + n, out_.size() * 2));
    buf_ = out_.data();
}

char* DataPacketWriter::take(qsizetype n)
{
    if (used_ + n > out_.size())
        grow(n);
    char* p = buf_ + used_;
    used_ += n;
    return p;
}

void DataPacketWriter::reserve(qsizetype bytes)
{
    if (bytes > out_.size()) {
        out_.resize(bytes);
        buf_ = out_.data();
    }
}

void DataPacketWriter::beginRow(TUpdateStatus status)
{
    if (inRow_)
        throw EDataPacketError(textOf(CoreText::PacketRowUnfinished));
    inRow_ = true;
    cell_ = 0;
    if (delta_)
        *take(1) = char(status);
    rowStart_ = int(used_);
    // Null bitmap, then (delta) the unassigned bitmap; both start cleared.
    const qsizetype bitmaps = qsizetype(bitmapBytes_) * (delta_ ? 2 : 1);
    std::memset(take(bitmaps), 0, size_t(bitmaps));
}

void DataPacketWriter::markBit(size_t bitmapOffset)
{
    buf_[bitmapOffset + size_t(cell_ / 8)] |= char(1 << (cell_ % 8));
}

void DataPacketWriter::addNull()
{
    checkCell();
    markBit(size_t(rowStart_));
    ++cell_;
}

void DataPacketWriter::addUnassigned()
{
    checkCell();
    if (!delta_)
        throw EDataPacketError(textOf(CoreText::UnassignedOnlyInDelta));
    markBit(size_t(rowStart_ + bitmapBytes_));
    ++cell_;
}

void DataPacketWriter::checkCell()
{
    if (!inRow_)
        throw EDataPacketError(textOf(CoreText::PacketValueOutsideRow));
    if (cell_ >= int(fields_.size()))
        throw EDataPacketError(textOf(CoreText::PacketExtraValue));
}

void DataPacketWriter::addValue(const Variant& v)
{
    if (v.isClear()) {
        addNull();
        return;
    }
    checkCell();
    try {
        const CellEncoding enc = enc_[size_t(cell_)];
        writeCell(enc, packetcell::fromVariant(v, enc, scratch_));
    } catch (const EVariantError& e) {
        throw EDataPacketError(
            textOf(CoreText::PacketValueTypeMismatch)
                .arg(fields_[size_t(cell_)].name, typeText(fields_[size_t(cell_)].type), e.message()));
    }
    ++cell_;
}

void DataPacketWriter::writeCell(CellEncoding enc, const RawCell& c)
{
    packetcell::write(take(packetcell::encodedSize(enc, c)), enc, c);
}

void DataPacketWriter::addCell(const RawCell& c)
{
    checkCell();
    writeCell(enc_[size_t(cell_)], c);
    ++cell_;
}

bool DataPacketWriter::addStoreRow(const RowStore& store, int row)
{
    if (inRow_)
        throw EDataPacketError(textOf(CoreText::PacketRowUnfinished));
    const int n = int(enc_.size());
    if (delta_ || store.columnCount() != n)
        return false;
    const RowStore::RowCells cells = store.cells(row);
    const CellEncoding* enc = enc_.data();
    qsizetype need = bitmapBytes_;
    for (int c = 0; c < n; ++c) {
        if (cells.tag(c) == CellTag::Null)
            continue;
        const int size = packetcell::storedSize(cells, c, enc[c]);
        if (size < 0)
            return false;
        need += size;
    }
    char* p = take(need);
    char* const bitmap = p;
    std::memset(bitmap, 0, size_t(bitmapBytes_));
    p += bitmapBytes_;
    for (int c = 0; c < n; ++c) {
        if (cells.tag(c) == CellTag::Null)
            bitmap[c / 8] |= char(1 << (c % 8));
        else
            p = packetcell::write(p, enc[c], packetcell::storedCell(cells, c, enc[c]));
    }
    ++rows_;
    return true;
}

qsizetype DataPacketWriter::addBytesApart(qsizetype size)
{
    checkCell();
    const size_t cell = size_t(cell_);
    if (enc_[cell] != CellEncoding::Bytes)
        throw EDataPacketError(
            textOf(CoreText::PacketValueTypeMismatch).arg(fields_[cell].name, typeText(fields_[cell].type), QString()));
    byteorder::storeLE<uint32_t>(take(sizeof(uint32_t)), uint32_t(size));
    const qsizetype at = used_ + apart_;
    apart_ += size;
    ++cell_;
    return at;
}

void DataPacketWriter::endRow()
{
    if (!inRow_)
        throw EDataPacketError(textOf(CoreText::PacketRowNotStarted));
    if (cell_ != int(fields_.size()))
        throw EDataPacketError(textOf(CoreText::PacketRowValueCount).arg(cell_).arg(fields_.size()));
    inRow_ = false;
    ++rows_;
}

QByteArray DataPacketWriter::finish()
{
    if (inRow_)
        throw EDataPacketError(textOf(CoreText::PacketRowUnfinished));
    out_.resize(used_);
    byteorder::storeLE<uint32_t>(out_.data() + rowCountOffset_, rows_);
    return std::move(out_);
}

// ---------------------------------------------------------------------------------
// Reader

DataPacketReader::DataPacketReader(const QByteArray& bytes) : bytes_(bytes)
{
    if (bytes_.size() < 8 || std::memcmp(bytes_.constData(), kDataPacketMagic, 4) != 0)
        fail(textOf(CoreText::PacketNoSignature));
    pos_ = 4;
    const uint16_t version = u16();
    if (version != kDataPacketVersion)
        fail(textOf(CoreText::PacketVersionUnsupported).arg(version));
    flags_ = u16();
    const uint16_t fieldCount = u16();
    const bool props = flags_ & dpFieldProps;
    // Room for the descriptors is taken only when the packet can hold them: a
    // descriptor is at least its name's length, type, flags, size and precision (and
    // with properties the label's and format's lengths and the width).
    const size_t minField = props ? 18 : 10;
    if (size_t(fieldCount) * minField > size_t(bytes_.size()) - size_t(pos_))
        fail(textOf(CoreText::PacketFieldCountMismatch).arg(fieldCount));
    fields_.reserve(fieldCount);
    for (int i = 0; i < fieldCount; ++i) {
        PacketField f;
        f.name = str16();
        f.type = FieldType(u8());
        f.flags = u8();
        f.size = i32();
        f.precision = u16();
        if (props) {
            f.displayLabel = str16();
            f.displayWidth = i32();
            f.displayFormat = str16();
        }
        fields_.push_back(std::move(f));
        enc_.push_back(cellEncodingOf(fields_.back().type));
    }
    const uint16_t paramCount = u16();
    for (int i = 0; i < paramCount; ++i) {
        PacketParam p;
        p.name = str16();
        p.type = FieldType(u8());
        const uint8_t pt = u8();
        if (pt > ptResult)
            fail(textOf(CoreText::PacketUnknownParamKind).arg(pt));
        p.paramType = TParamType(pt);
        const uint8_t state = u8();
        if (state == 0)
            p.value = readValue(cellEncodingOf(p.type), p.type);
        else if (state == 1)
            p.value = Variant::null();
        else if (state != 2)
            fail(textOf(CoreText::PacketUnknownParamState).arg(state));
        params_.push_back(std::move(p));
    }
    const uint16_t propCount = u16();
    for (int i = 0; i < propCount; ++i) {
        QString name = str16();
        QString value = QString::fromUtf8(bytes32());
        properties_.emplace_back(std::move(name), std::move(value));
    }
    rowCount_ = u32();
    // Every row takes at least its bitmaps (and the status byte of a delta): a count
    // that the remaining bytes cannot hold is a damaged packet, not a reason to loop.
    const size_t minRow = size_t((fieldCount + 7) / 8) * (isDelta() ? 2 : 1) + (isDelta() ? 1 : 0);
    if (minRow == 0 ? rowCount_ != 0 : uint64_t(rowCount_) * minRow > uint64_t(bytes_.size()) - pos_)
        fail(textOf(CoreText::PacketRowCountMismatch).arg(rowCount_));
    cells_.resize(fields_.size());
}

void DataPacketReader::fail(const QString& what) const
{
    throw EDataPacketError(textOf(CoreText::PacketBadFormat).arg(what));
}

const char* DataPacketReader::need(size_t n)
{
    if (n > size_t(bytes_.size()) - pos_)
        fail(textOf(CoreText::PacketTruncated).arg(pos_));
    const char* p = bytes_.constData() + pos_;
    pos_ += n;
    return p;
}

uint8_t DataPacketReader::u8()
{
    return uint8_t(*need(1));
}
uint16_t DataPacketReader::u16()
{
    return loadLE<uint16_t>(need(2));
}
int32_t DataPacketReader::i32()
{
    return loadLE<int32_t>(need(4));
}
uint32_t DataPacketReader::u32()
{
    return loadLE<uint32_t>(need(4));
}

QString DataPacketReader::str16()
{
    const uint16_t n = u16();
    const char* p = need(n);
    return QString::fromUtf8(p, n);
}

QByteArray DataPacketReader::bytes32()
{
    const uint32_t n = u32();
    const char* p = need(n);
    return QByteArray(p, qsizetype(n));
}

// Reads the bytes of one present cell of the given encoding into `c`.
void DataPacketReader::readCell(RawCell& c, CellEncoding enc)
{
    const int width = packetcell::fixedWidth(enc);
    if (width > 0) {
        packetcell::decodeFixed(need(size_t(width)), enc, c);
        return;
    }
    c.state = RawCell::Value;
    c.len = int(u32());
    if (c.len < 0)
        fail(textOf(CoreText::PacketBadValueLength));
    c.p = need(size_t(c.len));
}

Variant DataPacketReader::readValue(CellEncoding enc, FieldType type)
{
    RawCell c;
    readCell(c, enc);
    try {
        return packetcell::toVariant(c, enc, type);
    } catch (const Exception& e) {
        fail(e.message());
    }
}

bool DataPacketReader::next()
{
    if (rowsRead_ >= rowCount_)
        return false;
    ++rowsRead_;
    if (isDelta()) {
        const uint8_t s = u8();
        if (s > usDeleted)
            fail(textOf(CoreText::PacketUnknownRowStatus).arg(s));
        status_ = TUpdateStatus(s);
    }
    const size_t nb = (fields_.size() + 7) / 8;
    const unsigned char* nulls = reinterpret_cast<const unsigned char*>(need(nb));
    const unsigned char* unassigned = isDelta() ? reinterpret_cast<const unsigned char*>(need(nb)) : nullptr;
    for (size_t i = 0; i < fields_.size(); ++i) {
        RawCell& c = cells_[i];
        const unsigned bit = 1u << (i % 8);
        if (unassigned && (unassigned[i / 8] & bit)) {
            c.state = RawCell::Unassigned;
            continue;
        }
        if (nulls[i / 8] & bit) {
            c.state = RawCell::Null;
            continue;
        }
        readCell(c, enc_[i]);
    }
    return true;
}

Variant DataPacketReader::value(int field) const
{
    return packetcell::toVariant(cells_[size_t(field)], enc_[size_t(field)], fields_[size_t(field)].type);
}

QString DataPacketReader::property(const QString& name) const
{
    for (const auto& [k, v] : properties_)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

int DataPacketReader::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------
// Whole packets

int DataPacket::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QByteArray DataPacket::encode() const
{
    DataPacketWriter w(flags, fields, params, properties);
    for (const Row& r : rows) {
        if (r.values.size() != fields.size())
            throw EDataPacketError(textOf(CoreText::PacketRowValueCount).arg(r.values.size()).arg(fields.size()));
        w.beginRow(r.status);
        for (const Variant& v : r.values) {
            if (v.isEmpty() && (flags & dpDelta))
                w.addUnassigned();
            else
                w.addValue(v);
        }
        w.endRow();
    }
    return w.finish();
}

DataPacket DataPacket::decode(const QByteArray& bytes)
{
    DataPacketReader r(bytes);
    DataPacket p;
    p.flags = r.flags();
    p.fields = r.fields();
    p.params = r.params();
    p.properties = r.properties();
    p.rows.reserve(r.rowCount());
    while (r.next()) {
        Row row;
        row.status = r.status();
        row.values.reserve(p.fields.size());
        for (int i = 0; i < int(p.fields.size()); ++i)
            row.values.push_back(r.value(i));
        p.rows.push_back(std::move(row));
    }
    return p;
}

bool isDataPacket(const QByteArray& bytes)
{
    return bytes.size() >= 4 && std::memcmp(bytes.constData(), kDataPacketMagic, 4) == 0;
}

namespace {
std::atomic<qint64> g_maxDeltaSize{kDefaultMaxDeltaSize};
}

qint64 maxDeltaSize()
{
    return g_maxDeltaSize.load(std::memory_order_relaxed);
}

void setMaxDeltaSize(qint64 bytes)
{
    g_maxDeltaSize.store(bytes > 0 ? bytes : kDefaultMaxDeltaSize, std::memory_order_relaxed);
}

QByteArray packetBytesOf(const Variant& v, qint64 maxSize)
{
    if (!v.isByteArray())
        throw EDataPacketError(textOf(CoreText::PacketNotBytes).arg(VarTypeAsText(v.vtype())));
    QByteArray b = v.toBytes();
    if (b.startsWith(QByteArrayView(kBzipSignature, kBzipSignatureSize)))
        b = bzipUnpack(b, maxSize);
    return b;
}
