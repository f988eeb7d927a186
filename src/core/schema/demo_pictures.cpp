/*
 * Draws one small bridge scheme and encodes it in the format DemoSchemePicture is asked for. The
 * raster writers gif, jpeg, pcx and bmp take a palette index from pixel for each point, so they
 * share one image. wmf, dxf and emf instead repeat the geometry as drawing records in their own
 * coordinates, so a change to the drawing in pixel must be carried into those three as well. le16
 * and le32 write the little-endian header fields, and JPEG goes through libjpeg.
 */
#include "core/schema/demo_pictures.h"

#include "platform/compress.h"

#include <jpeglib.h>

#include <cstdio>
#include <vector>

namespace demo_pictures {

// The vector writers also hold literal coordinates that fit this size (34, 340, 120), which do not
// follow a change made here.
constexpr int kWidth = 120, kHeight = 48;
// White, the deck's grey, the water's blue, the piers' brown.
constexpr unsigned char kPalette[4][3] = {{255, 255, 255}, {70, 70, 70}, {60, 120, 210}, {140, 90, 40}};

// Returns an index into kPalette. The tests run in painting order: the piers come before the water
// because they overlap it in rows 34 to 39.
int pixel(int x, int y, int variant)
{
    const int spans = variant % 4 + 1;
    if (y >= 10 && y < 14)
        return 1;
    for (int i = 0; i <= spans; ++i) {
        // Multiplying before dividing keeps the last pier at exactly 112. With variant 2 there are
        // 3 spans and the piers stand at 8, 42, 77 and 112.
        const int pier = 8 + i * (kWidth - 16) / spans;
        if (x >= pier - 2 && x < pier + 2 && y >= 14 && y < 40)
            return 3;
    }
    return y >= 34 ? 2 : 0;
}

void le16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void le32(QByteArray& b, quint32 v)
{
    le16(b, int(v & 0xFFFF));
    le16(b, int(v >> 16));
}

QByteArray gif(int variant)
{
    QByteArray b("GIF89a");
    le16(b, kWidth);
    le16(b, kHeight);
    // The top bit announces the table and the low three bits hold 1, meaning 2^(1+1) = 4 entries,
    // which must match the size of kPalette.
    b.append(char(0x81));  // a global table of 4 colours
    b.append(char(0));
    b.append(char(0));
    for (const auto& c : kPalette)
        b.append(reinterpret_cast<const char*>(c), 3);
    b.append(',');
    le16(b, 0);
    le16(b, 0);
    le16(b, kWidth);
    le16(b, kHeight);
    b.append(char(0));
    // With size 2 the codes 0 to 3 are pixels, 4 clears the dictionary, 5 ends the data, and codes
    // start 3 bits wide.
    b.append(char(2));  // minimum code size
    // Every two pixels after a clear code, so that the codes stay three bits wide.
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    // Packs 3-bit codes low bits first and emits each full byte. The first codes 4, 0, 0 make 9
    // bits: byte 0x04 goes out and one bit stays in acc.
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A decoder adds one dictionary entry per pair of pixels at most, so it never reaches
            // the point where it would expect 4-bit codes.
            if (n++ % 2 == 0)
                put(4);
            put(pixel(x, y, variant));
        }
    put(5);
    // The 8641 codes take 25923 bits, so the last 3 bits need a byte of their own.
    if (bits > 0)
        data.append(char(acc & 0xFF));
    // Image data travels in blocks of at most 255 bytes, each led by its length: 3241 bytes give
    // 12 full blocks and one of 181. The zero byte after the loop ends the chain.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const qsizetype n2 = qMin<qsizetype>(255, data.size() - i);
        b.append(char(n2));
        b.append(data.mid(i, n2));
    }
    b.append(char(0));
    b.append(';');
    return b;
}

QByteArray jpeg(int variant)
{
    std::vector<unsigned char> rgb(size_t(kWidth * kHeight * 3));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[size_t((y * kWidth + x) * 3 + c)] = kPalette[pixel(x, y, variant)][c];
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from null and zero makes libjpeg allocate the buffer itself; it belongs to the
    // caller, hence the free after the copy into b.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that must be set first; the quality then overrides
    // part of them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[size_t(info.next_scanline) * kWidth * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    // out and size are final only after this call, so the bytes are copied later.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray b(reinterpret_cast<const char*>(out), qsizetype(size));
    free(out);
    return b;
}

QByteArray pcx(int variant)
{
    QByteArray b(128, '\0');
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    auto set16 = [&](int at, int v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    // The window holds the last column and row, not the width and height, hence 119 and 47.
    set16(8, kWidth - 1);
    set16(10, kHeight - 1);
    set16(12, 96);
    set16(14, 96);
    b[65] = 1;
    set16(66, kWidth);
    set16(68, 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth;) {
            const int v = pixel(x, y, variant);
            int run = 1;
            // A run stops at the row's end, as each row is coded separately, and at 63, the most
            // that six count bits hold. A white row of 120 becomes FF 00 F9 00, runs of 63 and 57.
            while (x + run < kWidth && run < 63 && pixel(x + run, y, variant) == v)
                ++run;
            // A byte with both top bits set reads as a count, so a single value from 0xC0 up needs
            // a count of 1 before it; smaller single values go bare.
            if (run > 1 || v >= 0xC0)
                b.append(char(0xC0 | run));
            b.append(char(v));
            x += run;
        }
    }
    // The 256-colour palette is the last 769 bytes of the file: this marker, then 768 colour
    // bytes, black beyond the four used.
    b.append(char(12));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            b.append(char(i < 4 ? kPalette[i][c] : 0));
    return b;
}

QByteArray bmp(int variant)
{
    // Rows are padded to a multiple of 4 bytes. At 120 pixels the 360 bytes already fit, so the
    // padding below is empty; the file is 54 + 360 * 48 = 17334 bytes.
    const int row = (kWidth * 3 + 3) / 4 * 4;
    QByteArray b("BM");
    le32(b, quint32(54 + row * kHeight));
    le32(b, 0);
    le32(b, 54);
    le32(b, 40);
    le32(b, kWidth);
    le32(b, kHeight);
    le16(b, 1);
    le16(b, 24);
    le32(b, 0);
    le32(b, quint32(row * kHeight));
    // 3780 pixels per metre is 96 dpi.
    le32(b, 3780);
    le32(b, 3780);
    le32(b, 0);
    le32(b, 0);
    // A positive height in the header means the bottom row comes first; within a pixel the order
    // is blue, green, red.
    for (int y = kHeight - 1; y >= 0; --y) {
        QByteArray line;
        for (int x = 0; x < kWidth; ++x) {
            const auto& c = kPalette[pixel(x, y, variant)];
            line.append(char(c[2]));
            line.append(char(c[1]));
            line.append(char(c[0]));
        }
        line.append(QByteArray(row - line.size(), '\0'));
        b.append(line);
    }
    return b;
}

QByteArray wmf(int variant)
{
    // Records: size in 16-bit words, function, parameters.
    QByteArray records;
    int maxRecord = 0;
    // The three words added are the size (two words) and the function number. maxRecord collects
    // the largest record for the header; here it is the pen's 8 words.
    auto record = [&](int function, std::initializer_list<int> params) {
        const int words = 3 + int(params.size());
        maxRecord = qMax(maxRecord, words);
        le32(records, quint32(words));
        le16(records, function);
        for (int p : params)
            le16(records, p);
    };
    // Red sits in the low byte; records take the value as two words, low then high.
    auto colour = [](int i) { return kPalette[i][0] | kPalette[i][1] << 8 | kPalette[i][2] << 16; };
    record(0x020B, {0, 0});                       // SETWINDOWORG y, x
    record(0x020C, {kHeight * 10, kWidth * 10});  // SETWINDOWEXT height, width
    // The pen takes object slot 0, each brush slot 1 (freed before the next).
    auto brush = [&](int i) {
        const int c = colour(i);
        record(0x02FC, {0, c & 0xFFFF, c >> 16, 0});  // CREATEBRUSHINDIRECT solid
        record(0x012D, {1});                          // SELECTOBJECT
    };
    record(0x02FA, {0, 10, 0, colour(1) & 0xFFFF, colour(1) >> 16});  // CREATEPENINDIRECT
    record(0x012D, {0});
    // The frame of the whole scheme (a reader shows the extent of what is drawn).
    brush(0);
    record(0x041B, {kHeight * 10, kWidth * 10, 0, 0});
    record(0x01F0, {1});
    brush(2);
    record(0x041B, {kHeight * 10, kWidth * 10, 340, 0});  // RECTANGLE bottom, right, top, left
    record(0x01F0, {1});                                  // DELETEOBJECT
    brush(1);
    record(0x041B, {140, kWidth * 10, 100, 0});
    record(0x01F0, {1});
    brush(3);
    const int spans = variant % 4 + 1;
    for (int i = 0; i <= spans; ++i) {
        // Units are tenths of a pixel, and the integer division matches pixel, so the piers fall
        // in the same places.
        const int pier = (8 + i * (kWidth - 16) / spans) * 10;
        record(0x041B, {400, pier + 20, 140, pier - 20});
    }
    record(0x0000, {});  // EOF
    QByteArray b;
    le32(b, 0x9AC6CDD7u);
    le16(b, 0);
    le16(b, 0);
    le16(b, 0);
    le16(b, kWidth * 10);
    le16(b, kHeight * 10);
    le16(b, 960);  // units per inch: the picture is its size at 96 dpi
    le32(b, 0);
    int checksum = 0;
    // The checksum is the XOR of the ten words before it, so it has to be computed once they are
    // all in b.
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint8(b[i]) | quint8(b[i + 1]) << 8;
    le16(b, checksum);
    le16(b, 1);
    le16(b, 9);
    le16(b, 0x0300);
    // The size counts 16-bit words, including the 9 words of this header but not the 22 placeable
    // bytes before it.
    le32(b, quint32(9 + records.size() / 2));
    le16(b, 2);
    le32(b, quint32(maxRecord));
    le16(b, 0);
    return b + records;
}

QByteArray dxf(int variant)
{
    QByteArray b("0\nSECTION\n2\nENTITIES\n");
    // Each value is preceded by a line with its group code: 10 and 20 are the start point, 11 and
    // 21 the end. The y axis points up, so the raster's water line at row 34 becomes 48 - 34 = 14.
    auto line = [&](double x1, double y1, double x2, double y2) {
        b += QStringLiteral("0\nLINE\n8\n0\n10\n%1\n20\n%2\n30\n0\n11\n%3\n21\n%4\n31\n0\n")
                 .arg(x1)
                 .arg(y1)
                 .arg(x2)
                 .arg(y2)
                 .toLatin1();
    };
    line(0, 40, 120, 40);
    line(0, 36, 120, 36);
    const int spans = variant % 4 + 1;
    for (int i = 0; i <= spans; ++i) {
        // 16.0 makes the division floating, so piers are not cut to whole units: 42.67 where pixel
        // has 42.
        const double pier = 8 + i * (kWidth - 16.0) / spans;
        line(pier - 2, 36, pier - 2, 8);
        line(pier + 2, 36, pier + 2, 8);
    }
    line(0, 14, 120, 14);
    b += "0\nCIRCLE\n8\n0\n10\n60\n20\n24\n30\n0\n40\n4\n0\nENDSEC\n0\nEOF\n";
    return b;
}

QByteArray emf(int variant)
{
    // The scheme in pixels: a pen, then a brush per colour, rectangles, the end.
    QByteArray records;
    int count = 0;
    auto record = [&](quint32 type, std::initializer_list<qint32> params) {
        le32(records, type);
        le32(records, quint32(8 + 4 * params.size()));
        for (qint32 v : params)
            le32(records, quint32(v));
        ++count;
    };
    auto colour = [](int i) { return qint32(kPalette[i][0] | kPalette[i][1] << 8 | kPalette[i][2] << 16); };
    record(38, {1, 0, 1, 0, colour(1)});  // CREATEPEN 1: solid, 1 pixel, the deck's grey
    record(37, {1});                      // SELECTOBJECT
    // Rectangles are opaque and later ones cover earlier ones, so the calls go from background to
    // water, deck and piers. Brush 2 is freed each time and its handle reused.
    auto box = [&](int c, int l, int t, int r, int b) {
        record(39, {2, 0, colour(c), 0});  // CREATEBRUSHINDIRECT 2
        record(37, {2});
        record(43, {l, t, r, b});               // RECTANGLE
        record(37, {qint32(0x80000000u | 5)});  // the null brush, so that 2 may go
        record(40, {2});                        // DELETEOBJECT
    };
    box(0, 0, 0, kWidth - 1, kHeight - 1);
    box(2, 0, 34, kWidth - 1, kHeight - 1);
    box(1, 0, 10, kWidth - 1, 14);
    const int spans = variant % 4 + 1;
    for (int i = 0; i <= spans; ++i) {
        const int pier = 8 + i * (kWidth - 16) / spans;
        box(3, pier - 2, 14, pier + 2, 40);
    }
    record(14, {0, 16, 20});  // EOF
    QByteArray b;
    le32(b, 1);  // EMR_HEADER
    le32(b, 88);
    for (qint32 v : {0, 0, kWidth - 1, kHeight - 1, 0, 0, kWidth * 26, kHeight * 26})  // bounds, frame (0.01 mm)
        le32(b, quint32(v));
    le32(b, 0x464D4520u);  // " EMF"
    le32(b, 0x10000);
    // The header's own 88 bytes and its own record are counted too. Variant 0 has 28 records of
    // 480 bytes, giving 568 and 29.
    le32(b, quint32(88 + records.size()));
    le32(b, quint32(count + 1));
    // Handle 0 is reserved, so the pen and the brush make three.
    le16(b, 3);  // handles
    le16(b, 0);
    while (b.size() < 88)
        b.append('\0');
    return b + records;
}

}  // namespace demo_pictures

QByteArray DemoSchemePicture(DemoPictureFormat format, int variant)
{
    using namespace demo_pictures;
    switch (format) {
    case DemoPictureFormat::Gif: return gif(variant);
    case DemoPictureFormat::Jpeg: return jpeg(variant);
    case DemoPictureFormat::Pcx: return pcx(variant);
    case DemoPictureFormat::Bmp: return bmp(variant);
    case DemoPictureFormat::Wmf: return wmf(variant);
    case DemoPictureFormat::Dxf: return dxf(variant);
    case DemoPictureFormat::Emf: return emf(variant);
    case DemoPictureFormat::BzipBmp: return bzipPack(bmp(variant));
    }
    // Reached only for a value outside the enumerators; the result is then empty.
    return {};
}
