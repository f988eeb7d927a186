// The one little-endian reader and writer: the bytes of every width, the bounds of
// the reader, and the pointer forms that the stream and packet formats use.
#include "platform/binary_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks BinaryWriter, BinaryReader and the byteorder functions against fixed little-endian bytes
// and against one another. The writer appends to the QByteArray it was given, so a test inspects
// that array directly or hands it to a reader. The bytes carry no type marks, so reads must repeat
// the order and widths of the writes.
QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

TEST(BinaryIo, WriterPutsTheLowByteFirst)
{
    QByteArray out;
    BinaryWriter w(out);
    w.u8(0xAB);
    w.u16(0x1234);
    w.i16(-2);
    w.u32(0x89ABCDEF);
    // -100000 is 0xFFFE7960 in two's complement, hence 60 79 fe ff below.
    w.i32(-100000);
    w.u64(0x0102030405060708ull);
    w.i64(std::numeric_limits<int64_t>::min());
    w.f32(1.5f);
    w.f64(-2.25);
    EXPECT_EQ(out.toHex(), hex("ab"
                               "3412"
                               "feff"
                               "efcdab89"
                               "6079feff"
                               "0807060504030201"
                               "0000000000000080"
                               "0000c03f"
                               "00000000000002c0")
                               .toHex());
}

TEST(BinaryIo, ReaderReadsWhatTheWriterWrote)
{
    QByteArray out;
    BinaryWriter w(out);
    w.i8(-7);
    w.u16(0xFFFF);
    w.i16(std::numeric_limits<int16_t>::min());
    w.i32(std::numeric_limits<int32_t>::min());
    w.u32(0xFFFFFFFFu);
    w.i64(-1234567890123ll);
    w.u64(0xFEDCBA9876543210ull);
    w.f32(-0.0f);
    w.f64(std::numeric_limits<double>::denorm_min());
    w.f64(std::nan(""));

    BinaryReader r(out);
    EXPECT_EQ(r.i8(), -7);
    EXPECT_EQ(r.u16(), 0xFFFF);
    EXPECT_EQ(r.i16(), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(r.i32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.u32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.i64(), -1234567890123ll);
    EXPECT_EQ(r.u64(), 0xFEDCBA9876543210ull);
    // Kept in a variable because a read moves the position and two checks need the value: -0.0f
    // equals 0.0f, so only signbit shows that the sign survived.
    const float negativeZero = r.f32();
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(r.f64(), std::numeric_limits<double>::denorm_min());
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(r.f64()));
    EXPECT_TRUE(r.atEnd());
}

TEST(BinaryIo, ReaderRefusesToReadPastTheEnd)
{
    const QByteArray three = hex("010203");
    BinaryReader r(three);
    EXPECT_THROW(r.u32(), EReadError);
    EXPECT_EQ(r.pos(), 0) << "a refused read moves nothing";
    EXPECT_EQ(r.u16(), 0x0201);
    // One byte is left here; the refusals up to the u8 below must leave it unread.
    EXPECT_THROW(r.u16(), EReadError);
    EXPECT_THROW(r.bytes(2), EReadError);
    EXPECT_THROW(r.bytes(-1), EReadError);
    EXPECT_EQ(r.u8(), 3);
    EXPECT_THROW(r.u8(), EReadError);
    EXPECT_THROW(r.seek(4), EReadError);
    EXPECT_THROW(BinaryReader(three, 4), EReadError);
}

TEST(BinaryIo, PatchesOverwriteEarlierBytesInPlace)
{
    QByteArray out;
    BinaryWriter w(out);
    w.u32(0);
    w.u16(0);
    w.u8(9);
    // Offsets count from the start of the array: 0 to 3 become feffffff, 4 and 5 become efbe, and
    // the 09 at 6 stays.
    w.patchI32(0, -2);
    w.patchU16(4, 0xBEEF);
    EXPECT_EQ(out.toHex(), QByteArray("feffffffefbe09"));
}

TEST(BinaryIo, PointerFormsAgreeWithTheReaderAndWriter)
{
    char b[8];
    byteorder::storeLE<uint32_t>(b, 0xA1B2C3D4u);
    EXPECT_EQ(QByteArray(b, 4).toHex(), QByteArray("d4c3b2a1"));
    EXPECT_EQ(byteorder::loadLE<uint32_t>(b), 0xA1B2C3D4u);
    // Bytes b2 a1 have the top bit set, so the result is -24142; without the cast the expected
    // value would be the int 41394.
    EXPECT_EQ(byteorder::loadLE<int16_t>(b + 2), int16_t(0xA1B2));

    byteorder::storeLE<double>(b, 0.1);
    QByteArray viaWriter;
    BinaryWriter(viaWriter).f64(0.1);
    EXPECT_EQ(QByteArray(b, 8), viaWriter);
    EXPECT_EQ(byteorder::loadLE<double>(viaWriter.constData()), 0.1);

    // The leading 78 is the 'x', which shows that appending keeps what was there.
    QByteArray appended("x");
    byteorder::appendLE<int64_t>(appended, -2);
    EXPECT_EQ(appended.toHex(), QByteArray("78feffffffffffffff"));
}

}  // namespace
