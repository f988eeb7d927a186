/*
 * Keeps document records in memory and converts them to and from a data packet. Writing goes
 * through ToSplicedPacket, which leaves the document bytes outside the packet's own buffer;
 * ToPacket only joins that result into one array. Reading checks the packet's fields against
 * Fields() before it takes a row. Both directions address fields by position, so Fields(), the row
 * writer and the row reader must change together.
 */
#include "documents/common/record_set.h"

#include "documents/texts.h"
#include "platform/variant.h"

namespace {

const char* const kFieldNames[] = {"DocName",     "DocKind",   "DocData",       "PageSetup", "VPageBreaks",
                                   "HPageBreaks", "ZuvoArray", "ParentDocName", "I_ZUVO",    "H_I_ZUVO"};

Variant bytesOrNull(const std::optional<QByteArray>& b)
{
    return b ? Variant::fromBytes(*b) : Variant::null();
}

// A clear value gives an unset optional, so a null written by bytesOrNull is read back as unset
// and not as an empty array.
std::optional<QByteArray> bytesOf(const Variant& v)
{
    if (v.isClear())
        return std::nullopt;
    return v.toBytes();
}

}  // namespace

std::vector<PacketField> TDocRecordSet::Fields()
{
    return {
        makePacketField(kFieldNames[0], ftString, kNameSize),
        makePacketField(kFieldNames[1], ftString, kKindSize),
        makePacketField(kFieldNames[2], ftBlob),
        makePacketField(kFieldNames[3], ftBytes, 42),
        makePacketField(kFieldNames[4], ftBlob),
        makePacketField(kFieldNames[5], ftBlob),
        makePacketField(kFieldNames[6], ftBlob),
        makePacketField(kFieldNames[7], ftString, kNameSize),
        makePacketField(kFieldNames[8], ftInteger),
        makePacketField(kFieldNames[9], ftVarBytes, kVersionKeySize),
    };
}

// The reference points into the vector: a later Append may move the records and leave it dangling,
// so fill one record before appending the next.
TDocRecord& TDocRecordSet::Append()
{
    records_.emplace_back();
    return records_.back();
}

TDocRecord& TDocRecordSet::Current()
{
    if (records_.empty())
        throw Exception(textOf(DocText::NoCurrentRecord));
    return records_.back();
}

QByteArray TDocRecordSet::ToPacket() const
{
    return ToSplicedPacket().Joined();
}

TSplicedBytes TDocRecordSet::ToSplicedPacket() const
{
    DataPacketWriter w(0, Fields());
    // Room for the records' bytes at once, but for their documents, which stand apart.
    qsizetype bytes = 0;
    // An estimate for the reserve only: a 42-byte PageSetup adds 42 + 8 = 50, and the fixed share
    // of each record for its texts is 2 * (128 * 2 + 16) = 544.
    for (const TDocRecord& r : records_)
        for (const auto* b : {&r.PageSetup, &r.VPageBreaks, &r.HPageBreaks, &r.ZuvoArray, &r.H_I_ZUVO})
            bytes += *b ? b->value().size() + 8 : 0;
    w.reserve(w.size() + bytes + qsizetype(records_.size()) * 2 * (kNameSize * 2 + 16) + 64);
    std::vector<TSplicedBytes::Insert> documents;
    for (const TDocRecord& r : records_) {
        w.beginRow();
        // Texts longer than their field are cut to it, as a string field does.
        w.addValue(r.DocName.left(kNameSize));
        w.addValue(r.DocKind.left(kKindSize));
        // Only the length goes to the writer here; its result is kept with the bytes so that they
        // can be joined in later.
        if (r.DocData)
            documents.push_back({w.addBytesApart(r.DocData->size()), *r.DocData});
        else
            w.addNull();
        w.addValue(bytesOrNull(r.PageSetup));
        w.addValue(bytesOrNull(r.VPageBreaks));
        w.addValue(bytesOrNull(r.HPageBreaks));
        w.addValue(bytesOrNull(r.ZuvoArray));
        w.addValue(r.ParentDocName ? Variant(r.ParentDocName->left(kNameSize)) : Variant::null());
        w.addValue(r.I_ZUVO ? Variant(*r.I_ZUVO) : Variant::null());
        w.addValue(r.H_I_ZUVO ? Variant::fromBytes(r.H_I_ZUVO->left(kVersionKeySize)) : Variant::null());
        w.endRow();
    }
    return TSplicedBytes(w.finish(), std::move(documents));
}

TDocRecordSet TDocRecordSet::FromPacket(const QByteArray& packet)
{
    DataPacketReader r(packet);
    const std::vector<PacketField> expected = Fields();
    bool same = r.fields().size() == expected.size();
    // The count is compared first, so the loop never indexes past a shorter field list. Names and
    // types must match in order; declared sizes are not compared.
    for (size_t i = 0; same && i < expected.size(); ++i)
        same = r.fields()[i].name == expected[i].name && r.fields()[i].type == expected[i].type;
    if (!same)
        throw EDataPacketError(textOf(DocText::NotARecordSet));
    TDocRecordSet set;
    while (r.next()) {
        TDocRecord& rec = set.Append();
        const Variant name = r.value(0), kind = r.value(1), parent = r.value(7), id = r.value(8);
        // Name and kind are not optional in the record, so a null in either becomes an empty text.
        rec.DocName = name.isClear() ? QString() : name.toString();
        rec.DocKind = kind.isClear() ? QString() : kind.toString();
        rec.DocData = bytesOf(r.value(2));
        rec.PageSetup = bytesOf(r.value(3));
        rec.VPageBreaks = bytesOf(r.value(4));
        rec.HPageBreaks = bytesOf(r.value(5));
        rec.ZuvoArray = bytesOf(r.value(6));
        if (!parent.isClear())
            rec.ParentDocName = parent.toString();
        if (!id.isClear())
            rec.I_ZUVO = id.toInt();
        rec.H_I_ZUVO = bytesOf(r.value(9));
    }
    return set;
}
