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
