// The pictures stored in the register: sniffing in its order, every stored format of
// the demo data read and turned into a JPEG of the request's size rule, the PCX reader,
// the placement on a card's band, and a table of broken and hostile pictures that all
// end in the placeholder.
#include "core/schema/demo_pictures.h"
#include "passport/report/pcx_reader.h"
#include "passport/report/pictures.h"
#include "passport/report/report.h"
#include "platform/compress.h"
#include "support/qt_fonts_app.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <future>
#include <malloc.h>
#include <thread>

#include <gtest/gtest.h>

namespace picture_tests {

using namespace pictures;

QByteArray bytesOf(const char* text, int size)
{
    QByteArray b(text);
    b.resize(size, 'x');
    return b;
}

QImage jpegImage(const QByteArray& jpeg)
{
    return QImage::fromData(jpeg, "JPEG");
}

QByteArray bmpOf(const QImage& image)
{
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return b;
}

TEST(Pictures, FormatsAreTestedInTheirOrder)
{
    QByteArray jfif("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    QByteArray exif("\xFF\xD8\xFF\xE1\x00\x10"
                    "Exif",
                    10);
    QByteArray placeable("\xD7\xCD\xC6\x9A", 4);
    QByteArray emf(48, '\0');
    emf.replace(40, 4, " EMF");
    const std::pair<QByteArray, PictureFormat> cases[] = {
        {bytesOf("GIF89a", 40), PictureFormat::Gif},
        {bytesOf(jfif.constData(), 40).replace(0, 10, jfif), PictureFormat::Jpeg},
        {QByteArray(exif).append(QByteArray(30, 'x')), PictureFormat::Jpeg},
        {QByteArray(1, '\x0A').append(QByteArray(30, 'x')), PictureFormat::Pcx},
        {QByteArray(1, '\xCD').append(QByteArray(30, 'x')), PictureFormat::Pcx},
        {bytesOf("BM", 40), PictureFormat::Bmp},
        {QByteArray(placeable).append(QByteArray(30, 'x')), PictureFormat::Wmf},
        {emf, PictureFormat::Emf},
        {bytesOf("AC1015", 40), PictureFormat::Dwg},
        {bytesOf("0\nSECTION\n2\nENTITIES", 40), PictureFormat::Dxf},
        {bytesOf("GIF89a", 16), PictureFormat::None},  // 16 bytes or fewer
        {QByteArray(), PictureFormat::None},
        // GIF comes before PCX: a GIF never starts with 10; "BM" after the JPEG test.
        {bytesOf("GIF", 17), PictureFormat::Gif},
    };
    for (const auto& [bytes, format] : cases)
        EXPECT_EQ(SniffFormat(bytes), format) << bytes.left(12).toHex().toStdString();
}

struct DemoCase {
    DemoPictureFormat format;
    PictureFormat read;
    QSize size;  // pixels of the graphic
};

TEST(Pictures, EveryDemoFormatBecomesARequestsJpeg)
{
    const DemoCase cases[] = {
        {DemoPictureFormat::Gif, PictureFormat::Gif, {120, 48}},
        {DemoPictureFormat::Jpeg, PictureFormat::Jpeg, {120, 48}},
        {DemoPictureFormat::Pcx, PictureFormat::Pcx, {120, 48}},
        {DemoPictureFormat::Bmp, PictureFormat::Bmp, {120, 48}},
        {DemoPictureFormat::BzipBmp, PictureFormat::Bmp, {120, 48}},
        {DemoPictureFormat::Wmf, PictureFormat::Wmf, {120, 48}},
        {DemoPictureFormat::Dxf, PictureFormat::Dxf, {800, 214}},
        {DemoPictureFormat::Emf, PictureFormat::Emf, {120, 48}},  // 120 x 32 drawn at 800 wide
    };
    for (const DemoCase& c : cases) {
        SCOPED_TRACE(int(c.format));
        const QByteArray stored = DemoSchemePicture(c.format, 2);
        const Graphic g = GraphicFromBytes(stored);
        ASSERT_FALSE(g.isNull());
        EXPECT_EQ(g.format, c.read);
        EXPECT_EQ(g.size(), c.size);
        QString notice;
        const QByteArray jpeg = BlobToJpeg(stored, &notice);
        EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        EXPECT_NE(jpeg, LoadNoPicture());
        EXPECT_LE(jpeg.size(), 512000);
        const QImage image = jpegImage(jpeg);
        ASSERT_FALSE(image.isNull());
        // Rendered at its own size on a bitmap one pixel wider and taller.
        EXPECT_EQ(image.size(), c.size + QSize(1, 1));
        if (c.read == PictureFormat::Dxf)
            continue;
        // The scheme's water is blue at the bottom, its deck dark, the sky white; the
        // last column keeps the bitmap's white.
        const QRgb water = image.pixel(60, 44);
        EXPECT_GT(qBlue(water), 150);
        EXPECT_LT(qRed(water), 120);
        EXPECT_LT(qGray(image.pixel(60, 12)), 110);
        EXPECT_GT(qGray(image.pixel(60, 3)), 230);
        EXPECT_GT(qGray(image.pixel(120, 44)), 230);
    }
    // The DXF drawing: its deck lines lie across the whole width.
    const QImage drawing = jpegImage(BlobToJpeg(DemoSchemePicture(DemoPictureFormat::Dxf, 2)));
    int dark = 0;
    for (int x = 0; x < 800; ++x)
        for (int y = 0; y < 10; ++y)
            dark += qGray(drawing.pixel(x, y)) < 128;
    EXPECT_GT(dark, 700);
}

TEST(Pictures, AJpegTooLargeIsRenderedAgainSmallerUntilItFits)
{
    // Noise does not compress: the first rendering takes far more than the limit.
    QImage noise(600, 400, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    const QByteArray stored = bmpOf(noise);
    const Graphic g = GraphicFromBytes(stored);
    const qint64 first = GraphicToJpeg(g, QRect(0, 0, 600, 400), 100).size();
    // A limit of a quarter of the first rendering: half the width and the height.
    const QByteArray jpeg = BlobToJpeg(stored, nullptr, first / 4);
    EXPECT_LE(jpeg.size(), first / 4);
    const QImage image = jpegImage(jpeg);
    EXPECT_LE(image.width(), 302);
    EXPECT_GE(image.width(), 250);
    EXPECT_NEAR(double(image.width()) / image.height(), 1.5, 0.05);
    // Within the limit of the requests the same picture is rendered once, at its size.
    EXPECT_EQ(jpegImage(BlobToJpeg(stored)).size(),
              first <= 512000 ? QSize(601, 401) : jpegImage(BlobToJpeg(stored)).size());
}

TEST(Pictures, BrokenAndHostilePicturesEndInThePlaceholder)
{
    PictureLimits limits;
    limits.maxUnpackedBytes = 1024 * 1024;
    limits.maxPixels = 4'000'000;
    limits.maxStoredBytes = 2 * 1024 * 1024;
    const QByteArray gif = DemoSchemePicture(DemoPictureFormat::Gif, 1);
    const QByteArray pcx = DemoSchemePicture(DemoPictureFormat::Pcx, 1);
    const QByteArray bmp = DemoSchemePicture(DemoPictureFormat::Bmp, 1);
    const QByteArray wmf = DemoSchemePicture(DemoPictureFormat::Wmf, 1);
    QByteArray hugePcx = pcx;
    hugePcx[8] = hugePcx[9] = hugePcx[10] = hugePcx[11] = char(0xFF);  // 65536 x 65536
    QByteArray hugeBmp = bmp;
    hugeBmp.replace(18, 8, QByteArray("\x00\x00\x01\x00\x00\x00\x01\x00", 8));  // 65536 x 65536
    QByteArray pcxOddPlanes = pcx;
    pcxOddPlanes[65] = 7;
    QByteArray pcxNoPalette = pcx;
    pcxNoPalette[pcx.size() - 769] = 0;
    const QByteArray emf = DemoSchemePicture(DemoPictureFormat::Emf, 1);
    QByteArray hugeEmf = emf;
    hugeEmf.replace(16, 8, QByteArray("\xFF\xFF\x00\x00\xFF\xFF\x00\x00", 8));  // 65536 x 65536
    QByteArray longRecordEmf = emf;
    longRecordEmf.replace(92, 4, QByteArray("\x00\x00\x01\x00", 4));  // the first record 65536 bytes long
    // A POLYLINE16 record of 28 bytes that says it holds a million points.
    QByteArray manyPointsEmf = emf.left(88);
    manyPointsEmf += QByteArray("\x57\x00\x00\x00\x1C\x00\x00\x00", 8) + QByteArray(16, '\0') +
                     QByteArray("\x40\x42\x0F\x00", 4) + QByteArray("\x0E\x00\x00\x00\x14\x00\x00\x00", 8) +
                     QByteArray(12, '\0');
    const QByteArray bomb = bzipPack(QByteArray(8 * 1024 * 1024, '\0'));  // 8 MB of zeros in a few KB
    struct Case {
        const char* name;
        QByteArray stored;
        bool notice;
    };
    const Case cases[] = {
        {"ten bytes", QByteArray(10, 'G'), false},
        {"empty", QByteArray(), false},
        {"cut GIF", gif.left(40), true},
        {"cut PCX", pcx.left(300), true},
        {"PCX of huge dimensions", hugePcx, true},
        {"PCX of seven planes", pcxOddPlanes, true},
        {"PCX without its palette", pcxNoPalette, true},
        {"cut BMP", bmp.left(100), true},
        {"BMP of huge dimensions", hugeBmp, true},
        {"cut metafile", wmf.left(30), true},
        {"JPEG signature only", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01", 18), true},
        {"BZIP bomb", bomb, true},
        {"BZIP wrapper of garbage", QByteArray("BZIP0001").append(QByteArray(100, 'z')), true},
        {"BZIP of another method", QByteArray("BZIPLZMA").append(QByteArray(100, 'z')), true},
        {"stored picture above the limit", QByteArray(3 * 1024 * 1024, 'x'), true},
        {"cut EMF", DemoSchemePicture(DemoPictureFormat::Emf, 0).left(200), true},
        {"EMF of huge bounds", hugeEmf, true},
        {"EMF with a record past its end", longRecordEmf, true},
        {"EMF with a polyline of more points than its record", manyPointsEmf, true},
        {"DWG", bytesOf("AC1015", 200), true},
        {"text that is no drawing", bytesOf("Схема моста утеряна", 60), false},
    };
    for (const Case& c : cases) {
        QString notice;
        EXPECT_EQ(BlobToJpeg(c.stored, &notice, 512000, limits), LoadNoPicture()) << c.name;
        EXPECT_EQ(!notice.isEmpty(), c.notice) << c.name << ": " << notice.toStdString();
    }
    EXPECT_EQ(decompressionInFlight(), 0);
}

// Bytes of no known format are no picture: a drawing is DXF only by its own signature, a
// pair of group code and value "0" and "SECTION" first (after comments of group 999).
TEST(Pictures, OnlyTheGroupCodesOfADrawingMakeItDxf)
{
    const std::pair<QByteArray, PictureFormat> cases[] = {
        {"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", PictureFormat::Dxf},
        {"  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n", PictureFormat::Dxf},
        {"999\nсхема моста, выгружена из САПР\n0\nSECTION\n2\nENTITIES\n", PictureFormat::Dxf},
        {"\xEF\xBB\xBF"
         "0\nSECTION\n2\nENTITIES\n0\nEOF\n",
         PictureFormat::Dxf},
        {"Схема моста утеряна, восстановить по проекту", PictureFormat::None},
        {"0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n", PictureFormat::None},
        {"0\nSECTIONS\n2\nENTITIES\n0\nEOF\n", PictureFormat::None},
        {"SECTION\n0\n2\nENTITIES\n0\nEOF\n", PictureFormat::None},
        {QByteArray(2048, 'A'), PictureFormat::None},
    };
    for (const auto& [bytes, format] : cases)
        EXPECT_EQ(SniffFormat(bytes), format) << bytes.left(40).toStdString();
}

// A stored picture of 2 KB that is no known format, one "line" of it longer than 1 KB:
// no picture, at once (it was read as a drawing whose reading never ended).
TEST(Pictures, UnknownBytesWithALongLineEndInThePlaceholder)
{
    QByteArray stored = QByteArray("Z").repeated(1500) + "\n" + QByteArray("0\n").repeated(274);
    ASSERT_EQ(stored.size(), 2049);
    std::promise<std::pair<QByteArray, QString>> done;
    std::future<std::pair<QByteArray, QString>> result = done.get_future();
    std::thread reader([stored, &done] {
        QString notice;
        const QByteArray jpeg = BlobToJpeg(stored, &notice);
        done.set_value({jpeg, notice});
    });
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the reading did not end";
        reader.detach();  // it never will; the process ends it
        return;
    }
    reader.join();
    const auto [jpeg, notice] = result.get();
    EXPECT_EQ(jpeg, LoadNoPicture());
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
}

QByteArray dxfEntities(const QByteArray& entities)
{
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// A little-endian placeable Windows metafile of Count filled rectangles over its whole
// window of 4000 x 3000 units (400 x 300 pixels).
QByteArray wmfOfRectangles(int count)
{
    auto le16 = [](QByteArray& b, int v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    auto le32 = [&](QByteArray& b, quint32 v) {
        le16(b, int(v & 0xFFFF));
        le16(b, int(v >> 16));
    };
    QByteArray records;
    auto record = [&](int function, std::initializer_list<int> params) {
        le32(records, quint32(3 + params.size()));
        le16(records, function);
        for (int p : params)
            le16(records, p);
    };
    record(0x020B, {0, 0});
    record(0x020C, {3000, 4000});
    record(0x02FC, {0, 0x00FF, 0, 0});  // a red solid brush
    record(0x012D, {0});
    for (int i = 0; i < count; ++i)
        record(0x041B, {3000, 4000, 0, 0});
    record(0x0000, {});
    QByteArray b;
    le32(b, 0x9AC6CDD7u);
    for (int v : {0, 0, 0, 4000, 3000, 960})
        le16(b, v);
    le32(b, 0);
    int checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint8(b[i]) | quint8(b[i + 1]) << 8;
    le16(b, checksum);
    for (int v : {1, 9, 0x0300})
        le16(b, v);
    le32(b, quint32(9 + records.size() / 2));
    le16(b, 1);
    le32(b, 7);
    le16(b, 0);
    return b + records;
}

// The metafile with the largest record its header names set to Words.
QByteArray largestRecord(QByteArray wmf, quint32 words)
{
    for (int i = 0; i < 4; ++i)
        wmf[22 + 12 + i] = char((words >> (8 * i)) & 0xFF);
    return wmf;
}

// The metafile with its placeable header's box set to Left, Top, Right, Bottom.
QByteArray placeableBox(QByteArray wmf, int left, int top, int right, int bottom)
{
    const int sides[] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) {
        wmf[6 + 2 * i] = char(sides[i] & 0xFF);
        wmf[7 + 2 * i] = char((sides[i] >> 8) & 0xFF);
    }
    return wmf;
}

// The drawings' readers run within the limits: a DXF line longer than its reader's
// buffer, counts of vertices and points far beyond what a drawing holds, and drawings
// whose reading takes longer than the time limit (a hatch whose edges every later hatch
// repeats; a metafile of many rectangles) end in the placeholder, the last ones with a
// notice that says why.
TEST(Pictures, DrawingsAreReadWithinTheLimits)
{
    PictureLimits limits;
    limits.timeoutMs = 300;
    const QByteArray edge = "72\n1\n10\n0\n20\n0\n11\n1\n21\n1\n";
    const QByteArray hatches =
        dxfEntities("0\nHATCH\n93\n1\n" + edge.repeated(20000) + QByteArray("0\nHATCH\n").repeated(50000));
    struct Case {
        const char* name;
        QByteArray stored;
        QString notice;
    };
    const Case cases[] = {
        {"a line of 2,000 characters",
         dxfEntities("0\nLINE\n8\n" + QByteArray(2000, 'x') + "\n10\n0\n20\n0\n11\n5\n21\n5\n"), QString()},
        {"a polyline of a billion vertices", dxfEntities("0\nLWPOLYLINE\n90\n1000000000\n10\n0\n20\n0\n"), QString()},
        {"a polyline of a count past 32 bits", dxfEntities("0\nLWPOLYLINE\n90\n8589934597\n10\n0\n20\n0\n"), QString()},
        {"a spline of two billion control points", dxfEntities("0\nSPLINE\n73\n2000000000\n74\n2000000000\n"),
         QString()},
        {"a leader of a billion vertices", dxfEntities("0\nLEADER\n76\n1000000000\n10\n0\n20\n0\n"), QString()},
        {"a spline whose name a zero byte ends", dxfEntities(QByteArray("0\nSPLINE\0\x08\n74\n2000000000\n", 25)),
         QString()},
        {"hatches that repeat 20,000 edges 50,000 times", hatches,
         "Рисунок в формате DXF не прочитан за отведенное время (300 мс)"},
        {"a metafile of 300,000 rectangles", wmfOfRectangles(300000),
         "Рисунок в формате WMF не прочитан за отведенное время (300 мс)"},
        {"a metafile whose header names a record of 4 GB", largestRecord(wmfOfRectangles(2), 0x7FFFFFFF),
         "Рисунок в формате WMF поврежден"},
        {"a metafile with a record longer than its header allows", largestRecord(wmfOfRectangles(2), 5),
         "Рисунок в формате WMF поврежден"},
        {"a metafile whose box is 32,768 units high", placeableBox(wmfOfRectangles(2), 0, -8192, 1200, 24576),
         "Рисунок в формате WMF поврежден"},
        {"a metafile whose box is inside out", placeableBox(wmfOfRectangles(2), 4000, 3000, 0, 0),
         "Рисунок в формате WMF поврежден"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString notice;
        EXPECT_EQ(BlobToJpeg(c.stored, &notice, 512000, limits), LoadNoPicture());
        EXPECT_EQ(notice, c.notice);
    }
    // On a drawing a billionth of a unit wide, a text 1000 units high comes out at the
    // largest pixel size, and an arc's angles of a hundred billion degrees come to a turn.
    QString text;
    EXPECT_NE(
        BlobToJpeg(dxfEntities("0\nLINE\n10\n0\n20\n0\n11\n0.000000001\n21\n0\n0\nTEXT\n10\n0\n20\n0\n40\n"
                               "1000\n1\nmost\n0\nARC\n10\n0\n20\n0\n40\n0.0000000001\n50\n100000000000\n51\n5\n"),
                   &text, 512000, limits),
        LoadNoPicture());
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    // Within the limits the same readers draw: a metafile of ten rectangles, red.
    QString notice;
    const QImage red = jpegImage(BlobToJpeg(wmfOfRectangles(10), &notice, 512000, limits));
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    ASSERT_FALSE(red.isNull());
    EXPECT_GT(qRed(red.pixel(200, 150)), 200);
    EXPECT_LT(qGreen(red.pixel(200, 150)), 60);
}

// A metafile read gives back what the library took for it: its image of 400 x 300
// pixels (480,000 bytes) stayed allocated after every reading.
TEST(Pictures, AMetafileReadGivesBackItsMemory)
{
    const QByteArray wmf = wmfOfRectangles(2);
    ASSERT_NE(BlobToJpeg(wmf), LoadNoPicture());
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 40; ++i)
        GraphicFromBytes(wmf);
    EXPECT_LT(mallinfo2().uordblks, before + 4 * 1024 * 1024) << "40 readings keep their images";
}

TEST(Pictures, ThePcxReaderReadsItsDepths)
{
    // The demo's 8-bit picture against its BMP twin.
    const QImage fromPcx = ReadPcx(DemoSchemePicture(DemoPictureFormat::Pcx, 3), 1'000'000);
    const QImage fromBmp = GraphicFromBytes(DemoSchemePicture(DemoPictureFormat::Bmp, 3)).image;
    EXPECT_EQ(fromPcx, fromBmp);
    // 24-bit colour in three planes, and 1 bit in one plane, 2 x 2 pixels, unencoded.
    auto header = [](int bits, int planes, int bytesPerLine) {
        QByteArray h(128, '\0');
        h[0] = 10;
        h[1] = 5;
        h[2] = 0;
        h[3] = char(bits);
        h[8] = 1;
        h[10] = 1;
        h[65] = char(planes);
        h[66] = char(bytesPerLine);
        return h;
    };
    const QByteArray rgb = header(8, 3, 2) + QByteArray("\xFF\x00"
                                                        "\x00\x00"
                                                        "\x00\x00"  // row 0: R, G, B planes
                                                        "\x00\x00"
                                                        "\x00\xFF"
                                                        "\xFF\x00",
                                                        12);
    const QImage colour = ReadPcx(rgb, 100);
    EXPECT_EQ(colour.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(colour.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(colour.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(colour.pixel(1, 1), qRgb(0, 255, 0));
    const QImage mono = ReadPcx(header(1, 1, 2) + QByteArray("\x80\x00\x40\x00", 4), 100);
    EXPECT_EQ(mono.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mono.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(mono.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_THROW(ReadPcx(header(1, 1, 2) + QByteArray("\x80", 1), 100), EPictureError);
    EXPECT_THROW(ReadPcx(header(8, 3, 2), 3), EPictureError);  // 4 pixels over a limit of 3
}

TEST(Pictures, APictureIsScaledToItsBand)
{
    // 200 x 100 mm on a band whose limit is 283: 0.9 of it, stretched, centred.
    const double px = 3.7783375;
    report::Image control;
    control.rect = QRectF(5, 0, 10, 10);
    QImage wide(qRound(200 * px), qRound(100 * px), QImage::Format_RGB32);
    wide.fill(Qt::gray);
    const double bandTop = 210 * px - 40 - 283;
    EXPECT_EQ(PutPictureOnBand(control, bmpOf(wide), 210, bandTop), QString());
    EXPECT_TRUE(control.stretch);
    EXPECT_TRUE(control.center);
    EXPECT_NEAR(control.rect.height(), 90, 0.1);
    EXPECT_NEAR(control.rect.width(), 180, 0.01);
    EXPECT_NEAR(control.rect.left(), 0, 0.01);
    EXPECT_FALSE(control.image.isNull());
    // 100 x 50 mm: its own size in a control 180 mm wide, centred.
    QImage small(qRound(100 * px), qRound(50 * px), QImage::Format_RGB32);
    small.fill(Qt::gray);
    EXPECT_EQ(PutPictureOnBand(control, bmpOf(small), 210, bandTop), QString());
    EXPECT_FALSE(control.stretch);
    EXPECT_NEAR(control.rect.height(), 50, 0.1);
    EXPECT_EQ(control.rect.width(), 180);
    // No picture clears the control; a broken one too, and says why.
    EXPECT_EQ(PutPictureOnBand(control, QByteArray(5, 'x'), 210, bandTop), QString());
    EXPECT_TRUE(control.image.isNull());
    control.image = small;
    EXPECT_FALSE(
        PutPictureOnBand(control, DemoSchemePicture(DemoPictureFormat::Gif, 0).left(50), 210, bandTop).isEmpty());
    EXPECT_TRUE(control.image.isNull());
}

TEST(Pictures, ThePlaceholderIsOneJpegOf320Pixels)
{
    const QByteArray placeholder = LoadNoPicture();
    EXPECT_EQ(placeholder, LoadNoPicture());
    EXPECT_EQ(jpegImage(placeholder).size(), QSize(320, 320));
    EXPECT_EQ(BlobToJpeg(QByteArray(10, 'x')), placeholder);
    EXPECT_TRUE(GraphicToJpeg(Graphic(), QRect(0, 0, 10, 10), 80).isEmpty());
}

}  // namespace picture_tests
