// The document record set: its ten fields, and records through the data packet.
#include "documents/common/record_set.h"

#include <gtest/gtest.h>

// Checks that a document record set keeps its records when written to a data packet and read back.
// The field list comes first, since the packet is positional. Filled sets then go through ToPacket
// and FromPacket, and through ToSplicedPacket, whose joined bytes must equal a packet built by
// hand with DataPacketWriter. Last, a packet with other fields must be refused. Each test builds
// its own sets and shares nothing with the others.
TEST(RecordSet, TenFieldsInTheirOrder)
{
    QStringList names;
    for (const PacketField& f : TDocRecordSet::Fields())
        names << f.name;
    // The order matters as much as the names: the hand-written packet further down adds its values
    // by position, with no field names to match them.
    EXPECT_EQ(names, (QStringList{"DocName", "DocKind", "DocData", "PageSetup", "VPageBreaks", "HPageBreaks",
                                  "ZuvoArray", "ParentDocName", "I_ZUVO", "H_I_ZUVO"}));
    // A set with no record is a valid packet with all ten fields.
    const DataPacket empty = DataPacket::decode(TDocRecordSet().ToPacket());
    EXPECT_EQ(empty.fields.size(), 10u);
    EXPECT_TRUE(empty.rows.empty());
}

TEST(RecordSet, RecordsTravelWithTheirNullsAndCutTexts)
{
    TDocRecordSet set;
    TDocRecord& sheet = set.Append();
    // Longer than the field holds: of these 200 letters the first 128 come back. The limit counts
    // characters, not UTF-8 bytes, of which this letter takes two.
    sheet.DocName = QString(200, u'Я');
    sheet.DocKind = QStringLiteral("ExcelTempl");
    sheet.DocData = QByteArray("TPF0", 4);
    sheet.PageSetup = QByteArray(42, '\x01');
    sheet.VPageBreaks = QByteArray::fromHex("1a0002000000");  // a list without breaks
    TDocRecord& card = set.Append();
    card.DocName = QStringLiteral("Карточка №7");
    card.DocKind = QStringLiteral("КЭЛ.1");
    card.I_ZUVO = 7;
    card.H_I_ZUVO = QByteArray(13, '\x07');

    const TDocRecordSet back = TDocRecordSet::FromPacket(set.ToPacket());
    // Stops the test here on a wrong count, as the indexing below would otherwise run past the
    // end.
    ASSERT_EQ(back.RecordCount(), 2);
    const TDocRecord& a = back.Records()[0];
    EXPECT_EQ(a.DocName, QString(128, u'Я'));
    EXPECT_EQ(a.DocKind, QStringLiteral("ExcelTempl"));
    EXPECT_EQ(a.PageSetup, QByteArray(42, '\x01'));
    EXPECT_EQ(a.VPageBreaks, QByteArray::fromHex("1a0002000000"));
    // A field never set has to come back as no value, distinct from an empty one.
    EXPECT_FALSE(a.HPageBreaks.has_value());
    EXPECT_FALSE(a.I_ZUVO.has_value());
    const TDocRecord& b = back.Records()[1];
    EXPECT_FALSE(b.PageSetup.has_value());
    EXPECT_FALSE(b.DocData.has_value());
    EXPECT_EQ(b.I_ZUVO, 7);
    EXPECT_EQ(b.H_I_ZUVO, QByteArray(13, '\x07'));
}

// The packet a job packs: the documents stand apart in it, the records' own bytes (never
// copied), at the places where the packet written value by value holds them.
TEST(RecordSet, DocumentsStandApartInThePacket)
{
    TDocRecordSet set;
    const QByteArray first(100000, 'a'), second("TPF0 sheet");
    set.Append().DocData = first;
    set.Append().DocName = QStringLiteral("без документа");
    TDocRecord& last = set.Append();
    last.DocData = second;
    last.PageSetup = QByteArray(42, '\x02');

    const TSplicedBytes spliced = set.ToSplicedPacket();
    // Three records but two inserts: the middle one has no DocData, and the 42 bytes of PageSetup
    // stay inline.
    ASSERT_EQ(spliced.Inserts().size(), 2u);
    // Compares addresses, not contents: equal bytes in another buffer would mean the document had
    // been copied.
    EXPECT_EQ(spliced.Inserts()[0].bytes.constData(), set.Records()[0].DocData->constData());
    EXPECT_EQ(spliced.Inserts()[1].bytes.constData(), set.Records()[2].DocData->constData());

    DataPacketWriter w(0, TDocRecordSet::Fields());
    for (const TDocRecord& r : set.Records()) {
        w.beginRow();
        w.addValue(r.DocName);
        w.addValue(r.DocKind);
        w.addValue(r.DocData ? Variant::fromBytes(*r.DocData) : Variant::null());
        w.addValue(r.PageSetup ? Variant::fromBytes(*r.PageSetup) : Variant::null());
        // Four values are written above, so six nulls complete the ten fields, from VPageBreaks to
        // H_I_ZUVO.
        for (int i = 0; i < 6; ++i)
            w.addNull();
        w.endRow();
    }
    const QByteArray whole = w.finish();
    EXPECT_EQ(spliced.Joined(), whole);
    // An insert's position counts from the start of the joined packet, so the second one's
    // includes the 100000 bytes of the first.
    for (const TSplicedBytes::Insert& i : spliced.Inserts())
        EXPECT_EQ(whole.mid(i.at, i.bytes.size()), i.bytes);
    const TDocRecordSet back = TDocRecordSet::FromPacket(spliced.Joined());
    ASSERT_EQ(back.RecordCount(), 3);
    EXPECT_EQ(back.Records()[0].DocData, first);
    EXPECT_FALSE(back.Records()[1].DocData.has_value());
    EXPECT_EQ(back.Records()[2].DocData, second);

    // Only a byte field's value stands apart.
    DataPacketWriter text(0, {makePacketField("N", ftString, 10)});
    text.beginRow();
    EXPECT_THROW(text.addBytesApart(3), EDataPacketError);
}

TEST(RecordSet, AnotherPacketIsNotARecordSet)
{
    // Well formed as a packet, but with a single integer field, so the refusal comes from its
    // fields and not from broken bytes.
    DataPacketWriter w(0, {makePacketField("N", ftInteger)});
    EXPECT_THROW(TDocRecordSet::FromPacket(w.finish()), EDataPacketError);
}
