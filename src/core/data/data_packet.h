#pragma once
// Data packets: the self-describing binary form in which providers hand rows to their
// clients, and in which clients send their changes back (a delta is a data packet
// whose rows carry an update status). A packet travels as a byte array, so that the
// compressed form "BZIP0001" applies to it. The byte layout is written down in
// docs/protocol.md, section "Data packets"; this file is its one implementation, with
// the cell codec (packet_cell.h) for the values of single fields.
//
// Writing is streamed (DataPacketWriter: rows are appended one by one, no row is kept
// in memory); reading (DataPacketReader) walks the rows without building a Variant
// per cell unless asked to.
#include "core/data/packet_cell.h"
#include "platform/compress.h"
#include "platform/db/fieldtype.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// The four bytes every packet starts with, and the one format version.
inline constexpr char kDataPacketMagic[] = "ZDPK";
inline constexpr uint16_t kDataPacketVersion = 1;

// Packet flags (header word at offset 6).
enum DataPacketFlag : uint16_t {
    dpDelta = 0x0001,       // rows carry an update status and an unassigned bitmap
    dpFieldProps = 0x0002,  // every field descriptor carries its display properties
    dpReadOnly = 0x0004,    // the provider refuses updates
};

// The update status of a delta row (numbers as the platform's TUpdateStatus).
enum TUpdateStatus : uint8_t {
    usUnmodified = 0,  // the original values of the modified row that follows
    usModified = 1,
    usInserted = 2,
    usDeleted = 3,
};

// Field flags of a descriptor.
enum PacketFieldFlag : uint8_t {
    pfRequired = 0x01,  // the column does not take NULL
    pfReadOnly = 0x02,
    pfHidden = 0x04,      // not shown (the field's Visible is off)
    pfInKey = 0x08,       // part of the key by which rows are found again
    pfCalculated = 0x10,  // computed by the server, not a column
};

// The direction of a parameter (numbers as the platform's TParamType).
enum TParamType : uint8_t { ptUnknown = 0, ptInput = 1, ptOutput = 2, ptInputOutput = 3, ptResult = 4 };

struct PacketField {
    QString name;
    FieldType type = ftUnknown;
    int32_t size = 0;
    uint16_t precision = 0;
    uint8_t flags = 0;
    // Display properties; travel only in packets with dpFieldProps.
    QString displayLabel;  // empty: the field's name
    int32_t displayWidth = 0;
    QString displayFormat;
};

inline PacketField makePacketField(const QString& name, FieldType type, int32_t size = 0, uint8_t flags = 0)
{
    PacketField f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.flags = flags;
    return f;
}

struct PacketParam {
    QString name;
    FieldType type = ftUnknown;  // ftUnknown: the value's own type travels with it
    TParamType paramType = ptInput;
    Variant value;  // Empty, Null or a value
};

using PacketProperties = std::vector<std::pair<QString, QString>>;

class DataPacketWriter {
public:
    DataPacketWriter(uint16_t flags, std::vector<PacketField> fields, const std::vector<PacketParam>& params = {},
                     const PacketProperties& properties = {});

    int fieldCount() const { return int(fields_.size()); }
    const std::vector<PacketField>& fields() const { return fields_; }

    // A row: beginRow, then one call per field in field order, then endRow.
    void beginRow(TUpdateStatus status = usUnmodified);
    void addNull();
    void addUnassigned();  // delta packets only
    // The value converted to the field's type; Null and Empty write Null.
    void addValue(const Variant& v);
    // A present value already in the field's encoding (the fast form for the writers
    // of result sets: see packetcell::fromStore).
    void addCell(const RawCell& c);
    // A value of a byte field whose bytes the caller keeps apart: its length is written,
    // its bytes are left out of this packet. Returns the offset they take in the packet
    // with every such value in its place (TSplicedBytes(finish(), ...) stands for it).
    qsizetype addBytesApart(qsizetype size);
    void endRow();
    // A whole row of a buffered result with a column per field, when each of its cells
    // is null or in its encoding's own stored form (packetcell::storedSize): written in
    // one step, the same bytes as cell by cell. Returns false, with nothing written,
    // when a cell is not (or in a delta packet); the row is then written cell by cell.
    bool addStoreRow(const RowStore& store, int row);

    int rowCount() const { return int(rows_); }
    // Bytes written so far; reserve() makes room for `bytes` in all in one step.
    qsizetype size() const { return used_; }
    void reserve(qsizetype bytes);
    // The finished packet (the writer may not be used after).
    QByteArray finish();

private:
    void checkCell();
    void markBit(size_t bitmapOffset);
    void writeCell(CellEncoding enc, const RawCell& c);
    // `n` bytes of room at the end of what is written; used_ moves on by n.
    char* take(qsizetype n);
    void grow(qsizetype n);

    QByteArray scratch_;  // the bytes of the last text written from a Variant

    std::vector<PacketField> fields_;
    std::vector<CellEncoding> enc_;
    bool delta_ = false;
    // The packet: its first used_ bytes are written, the rest is room for the rows
    // (grown by doubling), so that a cell is written in place rather than appended.
    QByteArray out_;
    qsizetype used_ = 0;
    qsizetype apart_ = 0;  // bytes of the values kept apart so far
    char* buf_ = nullptr;  // out_'s bytes
    int rowCountOffset_ = 0;
    uint32_t rows_ = 0;
    // The row being built.
    bool inRow_ = false;
    int cell_ = 0;
    int rowStart_ = 0;  // offset of the row's bitmaps in out_
    int bitmapBytes_ = 0;
};

class DataPacketReader {
public:
    // Reads the header (fields, parameters, properties). A packet that is not ours or
    // is cut short raises EDataPacketError. The bytes must outlive the reader.
    explicit DataPacketReader(const QByteArray& bytes);

    uint16_t flags() const { return flags_; }
    bool isDelta() const { return flags_ & dpDelta; }
    const std::vector<PacketField>& fields() const { return fields_; }
    const std::vector<PacketParam>& params() const { return params_; }
    const PacketProperties& properties() const { return properties_; }
    QString property(const QString& name) const;
    int fieldIndex(const QString& name) const;  // ignoring case; -1 when none
    uint32_t rowCount() const { return rowCount_; }

    // Moves to the next row; false after the last one.
    bool next();
    TUpdateStatus status() const { return status_; }
    const RawCell& cell(int field) const { return cells_[size_t(field)]; }
    // The cell as a Variant of the field's type; Null for null, Empty for unassigned.
    Variant value(int field) const;

private:
    const char* need(size_t n);
    uint8_t u8();
    uint16_t u16();
    int32_t i32();
    uint32_t u32();
    QString str16();
    QByteArray bytes32();
    void readCell(RawCell& c, CellEncoding enc);
    Variant readValue(CellEncoding enc, FieldType type);
    [[noreturn]] void fail(const QString& what) const;

    const QByteArray& bytes_;
    size_t pos_ = 0;
    uint16_t flags_ = 0;
    std::vector<PacketField> fields_;
    std::vector<CellEncoding> enc_;
    std::vector<PacketParam> params_;
    PacketProperties properties_;
    uint32_t rowCount_ = 0;
    uint32_t rowsRead_ = 0;
    TUpdateStatus status_ = usUnmodified;
    std::vector<RawCell> cells_;
};

// A whole packet decoded into Variants: for small packets (parameters, captions,
// deltas, tests). Rows hold one Variant per field: Null for null, Empty for an
// unassigned delta cell.
struct DataPacket {
    uint16_t flags = 0;
    std::vector<PacketField> fields;
    std::vector<PacketParam> params;
    PacketProperties properties;
    struct Row {
        TUpdateStatus status = usUnmodified;
        std::vector<Variant> values;
    };
    std::vector<Row> rows;

    int fieldIndex(const QString& name) const;
    QByteArray encode() const;
    static DataPacket decode(const QByteArray& bytes);
};

// A packet handed over as a Variant (a byte array, possibly "BZIP0001"-compressed):
// its plain bytes, decompressed up to maxSize (kUseDefaultLimit: the process-wide
// limit of one decompressed value). Raises EDataPacketError for anything else.
QByteArray packetBytesOf(const Variant& v, qint64 maxSize = kUseDefaultLimit);

// The largest decompressed delta a client may send: far below the limit of other
// values, since a delta is a client's few changed rows. 0 restores the built-in one.
inline constexpr qint64 kDefaultMaxDeltaSize = qint64(16) * 1024 * 1024;
qint64 maxDeltaSize();
void setMaxDeltaSize(qint64 bytes);
// True when the bytes start with the packet magic.
bool isDataPacket(const QByteArray& bytes);
