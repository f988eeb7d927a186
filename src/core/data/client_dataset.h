#pragma once
// A client dataset inside the server: loads a data packet (or a delta), walks it,
// locates rows and reads fields like any other dataset. Record checks position one on
// the record a client sent; the change log walks a provider's delta with it.
//
// For a delta the dataset also answers what the platform's client dataset answered
// of a delta record: its update status, the new value of a field (Empty when the
// record does not change that field) and its old value (for a modified record: the
// value in the record of original values that precedes it).
//
// The dataset is read-only: its rows are never written back to the database.
#include "core/data/data_packet.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <memory>

namespace detail {
// Holds a connection that no statement ever runs on, for client datasets made
// without one (the dataset base needs a connection to belong to).
struct DetachedConnectionHolder {
    std::unique_ptr<Connection> detached;
};
}  // namespace detail

class TClientDataSet : private detail::DetachedConnectionHolder, public DataSet {
public:
    // A dataset of the given session (its lock is the connection's lock).
    explicit TClientDataSet(Connection& connection);
    // A dataset of its own, belonging to no session.
    TClientDataSet();
    ~TClientDataSet() override;

    // Loads a packet (plain bytes, or the compressed "BZIP0001" form) and opens the
    // dataset on its first row. Raises EDataPacketError for bytes that are not a
    // packet.
    void loadFromBytes(const QByteArray& bytes);
    // The same from a byte-array variant (the platform's Data property).
    void setData(const Variant& data);
    // The packet as loaded (plain bytes).
    const QByteArray& packetBytes() const { return bytes_; }

    bool isDelta() const { return delta_; }
    // The current record's update status (usUnmodified outside a delta).
    TUpdateStatus updateStatus() const;
    // Whether the current record carries a value (also Null) for the field; false for
    // the fields that a modified delta record does not change.
    bool isAssigned(const Field& f) const;
    // The field's value in the current record when assigned, otherwise Empty.
    Variant newValue(const Field& f) const;
    // The field's original value: in a modified delta record the value in the record
    // of original values before it; otherwise the value in the current record.
    Variant oldValue(const Field& f) const;

    const std::vector<PacketField>& packetFields() const { return packetFields_; }
    const std::vector<PacketParam>& packetParams() const { return params_; }
    const PacketProperties& packetProperties() const { return properties_; }
    uint16_t packetFlags() const { return flags_; }

protected:
    void doOpen(Fetched& out) override;

private:
    int storeRow() const;
    void applyFieldProperties();

    QByteArray bytes_;
    uint16_t flags_ = 0;
    bool delta_ = false;
    std::vector<PacketField> packetFields_;
    std::vector<PacketParam> params_;
    PacketProperties properties_;
    // Per row of the store: update status, and one bit per field set when unassigned.
    std::vector<uint8_t> status_;
    std::vector<uint8_t> unassigned_;
    int bitmapBytes_ = 0;
};
