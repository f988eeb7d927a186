#include "core/data/client_dataset.h"
#include "core/data/delta.h"
#include "platform/compress.h"
#include "platform/db/field.h"

#include <gtest/gtest.h>

namespace {

QByteArray bridgesPacket()
{
    DataPacket p;
    p.flags = dpFieldProps;
    PacketField id = makePacketField(QStringLiteral("I_ZUVO"), ftInteger, 0, pfRequired);
    id.displayLabel = QStringLiteral("Код ЗУВО");
    id.displayWidth = 9;
    p.fields.push_back(id);
    p.fields.push_back(makePacketField(QStringLiteral("N_ZUVO"), ftString, 7));
    p.fields.push_back(makePacketField(QStringLiteral("DATE_ND"), ftDate));
    PacketField hidden = makePacketField(QStringLiteral("H_I_ZUVO"), ftBytes, 13, pfHidden);
    p.fields.push_back(hidden);
    const QByteArray key(13, '\x01');
    p.rows.push_back(
        {usUnmodified,
         {Variant(100001), Variant(QStringLiteral("12")), Variant::fromDate(40000), Variant::fromBytes(key)}});
    p.rows.push_back({usUnmodified, {Variant(100002), Variant::null(), Variant::fromDate(41000), Variant::null()}});
    p.rows.push_back(
        {usUnmodified, {Variant(100003), Variant(QStringLiteral("мост")), Variant::null(), Variant::null()}});
    return p.encode();
}

}  // namespace

TEST(ClientDataSet, LoadsWalksAndLocates)
{
    TClientDataSet cds;
    cds.loadFromBytes(bridgesPacket());
    ASSERT_TRUE(cds.isActive());
    EXPECT_EQ(cds.recordCount(), 3);
    EXPECT_EQ(cds.fieldCount(), 4);
    EXPECT_EQ(cds.fieldByName(QStringLiteral("I_ZUVO")).asInteger(), 100001);
    EXPECT_EQ(cds.fieldByName(QStringLiteral("DATE_ND")).value(), Variant::fromDate(40000));
    EXPECT_EQ(cds.fieldByName(QStringLiteral("H_I_ZUVO")).asBytes(), QByteArray(13, '\x01'));
    cds.next();
    EXPECT_TRUE(cds.fieldByName(QStringLiteral("N_ZUVO")).isNull());
    cds.next();
    cds.next();
    EXPECT_TRUE(cds.eof());

    ASSERT_TRUE(cds.locate(QStringLiteral("N_ZUVO"), Variant(QStringLiteral("МОСТ")), loCaseInsensitive));
    EXPECT_EQ(cds.fieldByName(QStringLiteral("I_ZUVO")).asInteger(), 100003);
    EXPECT_FALSE(cds.locate(QStringLiteral("I_ZUVO"), Variant(5)));
    EXPECT_EQ(cds.fieldByName(QStringLiteral("I_ZUVO")).asInteger(), 100003);  // stays

    // Field properties come from the packet.
    EXPECT_EQ(cds.fieldByName(QStringLiteral("I_ZUVO")).displayLabel(), QStringLiteral("Код ЗУВО"));
    EXPECT_EQ(cds.fieldByName(QStringLiteral("I_ZUVO")).displayWidth(), 9);
    EXPECT_TRUE(cds.fieldByName(QStringLiteral("I_ZUVO")).required());
    EXPECT_FALSE(cds.fieldByName(QStringLiteral("H_I_ZUVO")).visible());
    EXPECT_FALSE(cds.isDelta());
    EXPECT_EQ(cds.updateStatus(), usUnmodified);
}

TEST(ClientDataSet, LoadsTheCompressedFormAndRefusesOtherBytes)
{
    TClientDataSet cds;
    cds.setData(Variant::fromBytes(bzipPack(bridgesPacket())));
    EXPECT_EQ(cds.recordCount(), 3);
    EXPECT_THROW(cds.loadFromBytes(QByteArray("garbage")), EDataPacketError);
    EXPECT_FALSE(cds.isActive());
}

TEST(ClientDataSet, AnEmptyPacketOpensWithItsFields)
{
    DataPacket p;
    p.fields.push_back(makePacketField(QStringLiteral("A"), ftInteger));
    TClientDataSet cds;
    cds.loadFromBytes(p.encode());
    EXPECT_TRUE(cds.isActive());
    EXPECT_EQ(cds.recordCount(), 0);
    EXPECT_TRUE(cds.eof());
    EXPECT_NE(cds.findField(QStringLiteral("A")), nullptr);
}

TEST(ClientDataSet, AnswersWhatADeltaRecordCarries)
{
    std::vector<PacketField> fields = {makePacketField(QStringLiteral("I_ZUVO"), ftInteger),
                                       makePacketField(QStringLiteral("UBB"), ftFloat),
                                       makePacketField(QStringLiteral("NAL"), ftSmallint)};
    DeltaBuilder b(fields);
    b.addModified({Variant(7), Variant(1.5), Variant(1)}, {{QStringLiteral("UBB"), Variant(2.5)}});
    b.addInserted({Variant(8), Variant(3.0), Variant::null()});
    b.addDeleted({Variant(9), Variant(4.0), Variant(0)});

    TClientDataSet delta;
    delta.loadFromBytes(b.finish());
    ASSERT_TRUE(delta.isDelta());
    Field& id = delta.fieldByName(QStringLiteral("I_ZUVO"));
    Field& ubb = delta.fieldByName(QStringLiteral("UBB"));
    Field& nal = delta.fieldByName(QStringLiteral("NAL"));

    struct Expect {
        TUpdateStatus status;
        Variant idNew, ubbNew, ubbOld, nalNew;
    };
    const std::vector<Expect> rows = {
        {usUnmodified, Variant(7), Variant(1.5), Variant(1.5), Variant(1)},
        {usModified, Variant(), Variant(2.5), Variant(1.5), Variant()},
        {usInserted, Variant(8), Variant(3.0), Variant(3.0), Variant::null()},
        {usDeleted, Variant(9), Variant(4.0), Variant(4.0), Variant(0)},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(delta.eof());
        EXPECT_EQ(delta.updateStatus(), rows[i].status);
        EXPECT_EQ(delta.newValue(id), rows[i].idNew);
        EXPECT_EQ(delta.newValue(ubb), rows[i].ubbNew);
        EXPECT_EQ(delta.oldValue(ubb), rows[i].ubbOld);
        EXPECT_EQ(delta.newValue(nal), rows[i].nalNew);
        delta.next();
    }
    // The modified record's unchanged fields have no new value but keep the old one.
    delta.first();
    delta.next();
    EXPECT_FALSE(delta.isAssigned(id));
    EXPECT_EQ(delta.oldValue(id), Variant(7));
}
