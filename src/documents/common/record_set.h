#pragma once
// The document record set: what every document delivers, one record per sheet, card
// page or book document. Its ten fields are fixed in name and order (DocName, DocKind,
// DocData, PageSetup, VPageBreaks, HPageBreaks, ZuvoArray, ParentDocName, I_ZUVO,
// H_I_ZUVO); it travels as a data packet, compressed ("BZIP0001") as the result of a
// document job. Sheets go into DocData from memory, never through files.
#include "core/data/data_packet.h"
#include "platform/compress.h"
#include "platform/exception.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// "XLGrid": a record whose DocData holds a sheet's stored form.
inline constexpr const char* kDocKindXLGrid = "XLGrid";

struct TDocRecord {
    QString DocName;  // cut to 128 characters when written
    QString DocKind;  // cut to 10 characters
    std::optional<QByteArray> DocData;
    std::optional<QByteArray> PageSetup;  // 42 bytes when set
    std::optional<QByteArray> VPageBreaks;
    std::optional<QByteArray> HPageBreaks;
    std::optional<QByteArray> ZuvoArray;
    std::optional<QString> ParentDocName;
    std::optional<int32_t> I_ZUVO;
    std::optional<QByteArray> H_I_ZUVO;  // at most 13 bytes
};

class TDocRecordSet {
public:
    static constexpr int kNameSize = 128;
    static constexpr int kKindSize = 10;
    static constexpr int kVersionKeySize = 13;

    // DefineDocDatasetFields: the ten field descriptors, in order.
    static std::vector<PacketField> Fields();

    // A new record at the end; it is the current record until the next Append.
    TDocRecord& Append();
    TDocRecord& Current();
    int RecordCount() const { return int(records_.size()); }
    const std::vector<TDocRecord>& Records() const { return records_; }

    // The set as a data packet, and back. A packet whose fields are not the ten of the
    // record set raises EDataPacketError.
    QByteArray ToPacket() const;
    static TDocRecordSet FromPacket(const QByteArray& packet);
    // The same packet with the records' documents standing apart in it (their bytes, as
    // the records hold them, are not copied in): the form a job packs.
    TSplicedBytes ToSplicedPacket() const;

private:
    std::vector<TDocRecord> records_;
};
