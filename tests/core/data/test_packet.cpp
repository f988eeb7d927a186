#include "core/data/data_packet.h"
#include "core/data/delta.h"
#include "platform/compress.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

DataPacket onePacket(FieldType type, const Variant& value, int size = 0)
{
    DataPacket p;
    p.fields.push_back(makePacketField(QStringLiteral("F"), type, size));
    p.rows.push_back({usUnmodified, {value}});
    return p;
}

}  // namespace

// The byte layout of docs/protocol.md, section "Data packets", on two small packets.
TEST(DataPacket, GoldenBytesOfAPlainPacket)
{
    DataPacket p;
    p.fields.push_back(makePacketField(QStringLiteral("A"), ftInteger));
    p.rows.push_back({usUnmodified, {Variant(5)}});
    EXPECT_EQ(p.encode().toHex(' '),
              hex("5A44504B 0100 0000 0100"      // magic, version 1, flags, 1 field
                  "0100 41 03 00 00000000 0000"  // "A", ftInteger, no flags, size 0, precision 0
                  "0000 0000 01000000"           // no parameters, no properties, 1 row
                  "00 05000000")                 // null bitmap, 5
                  .toHex(' '));
}

TEST(DataPacket, GoldenBytesOfADeltaWithFieldProperties)
{
    DataPacket p;
    p.flags = dpDelta | dpFieldProps;
    PacketField a = makePacketField(QStringLiteral("A"), ftSmallint, 0, pfRequired | pfInKey);
    a.displayLabel = QStringLiteral("Я");
    a.displayWidth = 3;
    p.fields.push_back(a);
    p.fields.push_back(makePacketField(QStringLiteral("B"), ftWideString, 10));
    p.rows.push_back({usModified, {Variant(), Variant(QStringLiteral("Я"))}});
    EXPECT_EQ(p.encode().toHex(' '),
              hex("5A44504B 0100 0300 0200"
                  "0100 41 02 09 00000000 0000 0200 D0AF 03000000 0000"  // A, label "Я", width 3, no format
                  "0100 42 18 00 0A000000 0000 0000 00000000 0000"       // B, ftWideString(10)
                  "0000 0000 01000000"
                  "01 00 01 02000000 D0AF")  // modified; no nulls; A unassigned; B = "Я"
                  .toHex(' '));
}

TEST(DataPacket, EveryEncodingKeepsItsValue)
{
    struct Case {
        FieldType type;
        Variant value;
        Variant expected;
    };
    const QByteArray key = QByteArray::fromHex("00112233445566778899AABBCC");
    const std::vector<Case> cases = {
        {ftSmallint, Variant(-32768), Variant(-32768)},
        {ftWord, Variant(65535), Variant(65535)},
        {ftInteger, Variant(-7), Variant(-7)},
        {ftAutoInc, Variant(123), Variant(123)},
        {ftLargeint, Variant(static_cast<long long>(9007199254740993LL)),
         Variant(static_cast<long long>(9007199254740993LL))},
        {ftBoolean, Variant(true), Variant(true)},
        {ftFloat, Variant(0.1), Variant(0.1)},
        {ftCurrency, Variant(12.5), Variant(12.5)},
        {ftBCD, Variant(Currency::fromRaw(123456)), Variant(Currency::fromRaw(123456))},
        {ftDate, Variant::fromDate(45366.0), Variant::fromDate(45366.0)},
        {ftDateTime, Variant::fromDate(45366.75), Variant::fromDate(45366.75)},
        {ftString, Variant(QStringLiteral("Мост через р. Обь")), Variant(QStringLiteral("Мост через р. Обь"))},
        {ftMemo, Variant(QString(70000, u'ж')), Variant(QString(70000, u'ж'))},
        {ftBytes, Variant::fromBytes(key), Variant::fromBytes(key)},
        {ftBlob, Variant::fromBytes(QByteArray(3, '\0')), Variant::fromBytes(QByteArray(3, '\0'))},
        {ftVariant, Variant::arrayOf({Variant(1), Variant(QStringLiteral("a"))}),
         Variant::arrayOf({Variant(1), Variant(QStringLiteral("a"))})},
        {ftInteger, Variant::null(), Variant::null()},
        {ftString, Variant(QString()), Variant(QString())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fieldTypeName(c.type).toStdString() + " " + c.value.debugText().toStdString());
        const DataPacket back = DataPacket::decode(onePacket(c.type, c.value).encode());
        ASSERT_EQ(back.rows.size(), 1u);
        EXPECT_EQ(back.rows[0].values[0], c.expected);
        EXPECT_EQ(back.rows[0].values[0].vtype(), c.expected.vtype());
    }
}

TEST(DataPacket, ValuesConvertToTheFieldTypeOrFail)
{
    // A text that reads as a number fits an integer field; a number beyond the field's
    // range does not.
    EXPECT_EQ(DataPacket::decode(onePacket(ftInteger, Variant(QStringLiteral("42"))).encode()).rows[0].values[0],
              Variant(42));
    EXPECT_THROW(onePacket(ftSmallint, Variant(70000)).encode(), EDataPacketError);
    EXPECT_THROW(onePacket(ftInteger, Variant(QStringLiteral("мост"))).encode(), EDataPacketError);
}

TEST(DataPacket, ParametersPropertiesAndFieldPropertiesTravel)
{
    DataPacket p;
    p.flags = dpFieldProps | dpReadOnly;
    PacketField f = makePacketField(QStringLiteral("N_ZUVO"), ftString, 7, pfHidden | pfReadOnly);
    f.displayLabel = QStringLiteral("№");
    f.displayWidth = 8;
    f.displayFormat = QStringLiteral("0.00");
    p.fields.push_back(f);
    p.params.push_back({QStringLiteral("CURR_DATE"), ftDate, ptInput, Variant::fromDate(45000)});
    p.params.push_back({QStringLiteral("EMPTY"), ftUnknown, ptOutput, Variant()});
    p.params.push_back({QStringLiteral("NULL"), ftInteger, ptInputOutput, Variant::null()});
    p.params.push_back({QStringLiteral("ANY"), ftUnknown, ptInput, Variant(2.5)});
    p.properties.push_back({QStringLiteral("TABLE"), QStringLiteral("IPI0.I_ZUVO")});

    const DataPacket back = DataPacket::decode(p.encode());
    EXPECT_EQ(back.flags, p.flags);
    ASSERT_EQ(back.fields.size(), 1u);
    EXPECT_EQ(back.fields[0].displayLabel, QStringLiteral("№"));
    EXPECT_EQ(back.fields[0].displayWidth, 8);
    EXPECT_EQ(back.fields[0].displayFormat, QStringLiteral("0.00"));
    EXPECT_EQ(back.fields[0].flags, pfHidden | pfReadOnly);
    EXPECT_EQ(back.fields[0].size, 7);
    ASSERT_EQ(back.params.size(), 4u);
    EXPECT_EQ(back.params[0].value, Variant::fromDate(45000));
    EXPECT_TRUE(back.params[1].value.isEmpty());
    EXPECT_EQ(back.params[1].paramType, ptOutput);
    EXPECT_TRUE(back.params[2].value.isNull());
    EXPECT_EQ(back.params[3].value, Variant(2.5));
    ASSERT_EQ(back.properties.size(), 1u);
    EXPECT_EQ(back.properties[0].second, QStringLiteral("IPI0.I_ZUVO"));
    EXPECT_TRUE(back.rows.empty());
}

TEST(DataPacket, DeltaRowsKeepStatusAndUnassignedCells)
{
    std::vector<PacketField> fields = {makePacketField(QStringLiteral("I_ZUVO"), ftInteger, 0, pfInKey),
                                       makePacketField(QStringLiteral("V"), ftFloat),
                                       makePacketField(QStringLiteral("S"), ftString, 10)};
    DeltaBuilder b(fields);
    b.addModified({Variant(1), Variant(2.5), Variant(QStringLiteral("x"))}, {{QStringLiteral("v"), Variant::null()}});
    b.addInserted({Variant(2), Variant::null(), Variant(QStringLiteral("y"))});
    b.addDeleted({Variant(3), Variant(1.0), Variant::null()});
    const DataPacket d = DataPacket::decode(b.finish());
    ASSERT_TRUE(d.flags & dpDelta);
    ASSERT_EQ(d.rows.size(), 4u);
    EXPECT_EQ(d.rows[0].status, usUnmodified);
    EXPECT_EQ(d.rows[1].status, usModified);
    EXPECT_TRUE(d.rows[1].values[0].isEmpty());  // unchanged: unassigned
    EXPECT_TRUE(d.rows[1].values[1].isNull());   // changed to Null
    EXPECT_TRUE(d.rows[1].values[2].isEmpty());
    EXPECT_EQ(d.rows[2].status, usInserted);
    EXPECT_EQ(d.rows[3].status, usDeleted);
    EXPECT_TRUE(d.rows[3].values[2].isNull());
    EXPECT_THROW(b.addModified({Variant(1), Variant(1.0), Variant()}, {{QStringLiteral("NOPE"), Variant(1)}}),
                 EDataPacketError);
}

TEST(DataPacket, DamagedPacketsAreRefusedWithAClearError)
{
    const QByteArray good = onePacket(ftString, Variant(QStringLiteral("abc"))).encode();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray badVersion = good;
    badVersion[4] = 9;
    QByteArray hugeCount = good;
    // The row count sits right before the single row (bitmap + 4-byte length + "abc").
    const int rowCountAt = int(good.size()) - 8 - 4;
    hugeCount[rowCountAt + 3] = char(0x7F);
    QByteArray hugeText = good;
    hugeText[int(good.size()) - 4] = char(0xFF);
    const std::vector<Case> cases = {
        {"empty", QByteArray()},  {"not ours", QByteArray("PK\x03\x04 something else")},
        {"version", badVersion},  {"cut", good.left(good.size() - 2)},
        {"row count", hugeCount}, {"text length", hugeText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DataPacket::decode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EDataPacketError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Неверный формат пакета данных"))) << e.what();
        }
    }
}

// A header that announces more field descriptors than the packet has bytes for is
// refused from the count alone, before any room is taken for the descriptors.
TEST(DataPacket, FieldCountBeyondThePacketIsRefusedBeforeReading)
{
    const struct {
        uint16_t flags;
        uint16_t fields;
        int tail;  // bytes after the header
    } cases[] = {{0, 0xFFFF, 0}, {0, 3, 29}, {dpFieldProps, 2, 35}, {dpDelta, 0x8000, 64}};
    for (const auto& c : cases) {
        QByteArray bytes("ZDPK\x01\x00", 6);
        bytes.append(char(c.flags & 0xFF)).append(char(c.flags >> 8));
        bytes.append(char(c.fields & 0xFF)).append(char(c.fields >> 8));
        bytes.append(QByteArray(c.tail, '\0'));
        SCOPED_TRACE(c.fields);
        try {
            DataPacket::decode(bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EDataPacketError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("число полей %1 не соответствует").arg(c.fields)))
                << e.what();
        }
    }
}

TEST(DataPacket, WriterRefusesMisshapenRows)
{
    DataPacketWriter w(0, {makePacketField(QStringLiteral("A"), ftInteger)});
    EXPECT_THROW(w.addValue(Variant(1)), EDataPacketError);  // outside a row
    w.beginRow();
    EXPECT_THROW(w.addUnassigned(), EDataPacketError);  // not a delta
    w.addValue(Variant(1));
    EXPECT_THROW(w.addValue(Variant(2)), EDataPacketError);  // one value too many
    w.endRow();
    w.beginRow();
    EXPECT_THROW(w.endRow(), EDataPacketError);  // one value short
}

TEST(DataPacket, CompressedFormIsReadLikeThePlainOne)
{
    const QByteArray plain = onePacket(ftInteger, Variant(7)).encode();
    EXPECT_EQ(packetBytesOf(Variant::fromBytes(bzipPack(plain))), plain);
    EXPECT_EQ(packetBytesOf(Variant::fromBytes(plain, 1)), plain);
    EXPECT_THROW(packetBytesOf(Variant(QStringLiteral("text"))), EDataPacketError);
}

// The delta example of docs/protocol.md.
TEST(DataPacket, GoldenBytesOfTheDocumentedDelta)
{
    DeltaBuilder b(
        {makePacketField(QStringLiteral("I_ZUVO"), ftInteger), makePacketField(QStringLiteral("UBB"), ftFloat)});
    b.addModified({Variant(100001), Variant(1.5)}, {{QStringLiteral("UBB"), Variant(2.5)}});
    EXPECT_EQ(b.finish().toHex(' '), hex("5A44504B 0100 0100 0200"
                                         "0600 495F5A55564F 03 00 00000000 0000"
                                         "0300 554242 06 00 00000000 0000"
                                         "0000 0000 02000000"
                                         "00 00 00 A1860100 000000000000F83F"
                                         "01 00 01 0000000000000440")
                                         .toHex(' '));
}

// A buffered result's row written in one step (addStoreRow) gives the bytes the same
// row gives cell by cell; a row with a cell out of its encoding's own form is refused
// with nothing written, and so is every row of a delta.
TEST(DataPacket, StoreRowsWrittenWholeAsCellByCell)
{
    const std::vector<FieldType> types = {ftSmallint, ftWord, ftInteger, ftLargeint, ftBoolean,
                                          ftFloat,    ftBCD,  ftDate,    ftString,   ftBytes};
    std::vector<PacketField> fields;
    for (size_t i = 0; i < types.size(); ++i)
        fields.push_back(makePacketField(QStringLiteral("F%1").arg(i), types[i]));
    RowStore store(int(types.size()));
    auto full = [&](RowStore::RowWriter& w) {
        w.setInt(0, -32768);
        w.setInt(1, 65535);
        w.setInt(2, 2147483647);
        w.setInt(3, -9007199254740993LL);
        w.setInt(4, 5);  // any number is true
        w.setDouble(5, 0.1);
        w.setCurrency(6, 123456);
        w.setDate(7, 45366.0);
        w.setUtf8(8, "Мост", 8);
        w.setBytes(9, "\x00\x01\x02", 3);
    };
    {
        RowStore::RowWriter w = store.appendRowWriter();  // every cell present
        full(w);
    }
    store.appendRowWriter();  // every cell null
    {
        RowStore::RowWriter w = store.appendRowWriter();  // nulls in both bytes of the bitmap
        w.setInt(1, 0);
        w.setUtf8(8, "", 0);
    }
    {
        RowStore::RowWriter w = store.appendRowWriter();  // a smallint out of its range
        full(w);
        w.setInt(0, 40000);
    }
    {
        RowStore::RowWriter w = store.appendRowWriter();  // a DECIMAL held as a double
        full(w);
        w.setDouble(6, 12.5);
    }
    DataPacketWriter whole(0, fields), byCell(0, fields);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(whole.addStoreRow(store, r)) << r;
        byCell.beginRow();
        for (int c = 0; c < store.columnCount(); ++c) {
            RawCell cell;
            if (store.isNull(r, c))
                byCell.addNull();
            else if (packetcell::fromStore(store, r, c, cellEncodingOf(types[size_t(c)]), cell))
                byCell.addCell(cell);
            else
                ADD_FAILURE() << r << " " << c;
        }
        byCell.endRow();
    }
    const qsizetype written = whole.size();
    EXPECT_FALSE(whole.addStoreRow(store, 3));
    EXPECT_FALSE(whole.addStoreRow(store, 4));
    EXPECT_EQ(whole.size(), written);
    EXPECT_EQ(whole.rowCount(), 3);
    const QByteArray bytes = whole.finish();
    EXPECT_EQ(bytes.toHex(), byCell.finish().toHex());
    const DataPacket back = DataPacket::decode(bytes);
    ASSERT_EQ(back.rows.size(), 3u);
    EXPECT_EQ(back.rows[0].values[3], Variant(static_cast<long long>(-9007199254740993LL)));
    EXPECT_EQ(back.rows[0].values[4], Variant(true));
    EXPECT_EQ(back.rows[0].values[8], Variant(QStringLiteral("Мост")));
    EXPECT_TRUE(back.rows[1].values[9].isNull());
    EXPECT_EQ(back.rows[2].values[1], Variant(0));
    EXPECT_EQ(back.rows[2].values[8], Variant(QString()));
    EXPECT_TRUE(back.rows[2].values[9].isNull());

    DataPacketWriter delta(dpDelta, fields);
    EXPECT_FALSE(delta.addStoreRow(store, 0));
}
