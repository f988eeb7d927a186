#pragma once
// The delta: a data packet (flag dpDelta) of the changes a client made to the rows a
// provider gave it. Each row carries an update status:
//   inserted   - the new record with all its values;
//   deleted    - the record as the client read it;
//   modified   - two rows: first the record as read (status unmodified), then the
//                same record with the changed fields' new values and every other
//                field unassigned.
// DeltaBuilder writes such a packet; DeltaResolver writes one back to a table with
// SQL statements whose values are all bound as parameters.
#include "core/data/data_packet.h"
#include "core/data/provider.h"

#include <QHash>
#include <QStringList>

class Connection;

class DeltaBuilder {
public:
    explicit DeltaBuilder(std::vector<PacketField> fields);

    // Values in field order.
    void addInserted(const std::vector<Variant>& values);
    void addDeleted(const std::vector<Variant>& original);
    // original: every field; changes: field name -> new value (Null allowed).
    void addModified(const std::vector<Variant>& original, const QHash<QString, Variant>& changes);

    QByteArray finish();

private:
    void addRow(TUpdateStatus s, const std::vector<Variant>& values);
    DataPacketWriter w_;
    std::vector<PacketField> fields_;
};

// Writes a delta to one table of the connection.
class DeltaResolver {
public:
    // table: "SCHEMA.TABLE" (the provider's update table).
    DeltaResolver(Connection& connection, QString table, TUpdateMode mode, ProviderOptions options);

    // Applies every record in order inside a transaction of its own (or inside the
    // connection's open transaction, which then stays the caller's to end). Returns the
    // packet of failed records (RECNO from 1 over the delta rows, UPDATE_STATUS,
    // MESSAGE) or Null. When maxErrors is not -1 and more records fail, the records
    // applied so far are rolled back (when the transaction is ours) and the walk stops.
    Variant apply(const DataPacket& delta, int maxErrors, int& errorCount);
    // The last apply stopped because too many records failed.
    bool aborted() const { return aborted_; }

    // The table's columns (upper case) and key, as read from the database.
    const QStringList& columns();
    const QStringList& keyColumns();

private:
    struct Statement {
        QString sql;
        std::vector<Variant> params;
        bool checkSingleRow = false;  // count the rows first (a table without a key)
        QString countSql;
        std::vector<Variant> countParams;
    };
    void describeTable();
    bool usableInWhere(int column) const;
    void addWhere(Statement& st, const DataPacket& delta, const DataPacket::Row& original,
                  const DataPacket::Row* changed) const;
    void refuseValuesWithoutColumn(const DataPacket& delta) const;
    Statement buildStatement(const DataPacket& delta, size_t rowIndex) const;
    void run(const Statement& st);

    Connection& c_;
    QString table_;
    TUpdateMode mode_;
    ProviderOptions options_;
    bool described_ = false;
    QStringList columns_;
    std::vector<FieldType> columnTypes_;
    QStringList key_;
    std::vector<int> fieldColumn_;
    bool aborted_ = false;  // per field of the delta being applied: its column or -1
};

// The fields of the packet of failed records.
std::vector<PacketField> updateErrorFields();
