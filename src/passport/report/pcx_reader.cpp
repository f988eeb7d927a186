/*
 * Turns the bytes of a PCX file into a 32-bit RGB image. The header's figures are checked first,
 * because the later indexing relies on them. A palette is then chosen, and each scan line is
 * unpacked into one reused buffer, from which that row's pixels are put together. A failure
 * throws, so the caller gets a whole picture or none.
 */
#include "passport/report/pcx_reader.h"

#include "passport/report/pictures.h"
#include "passport/report/texts.h"

#include <vector>

namespace pictures {

namespace {

[[noreturn]] void damaged()
{
    throw EPictureError(textOf(ReportText::DamagedPicture).arg(QStringLiteral("PCX")));
}

quint16 le16(const QByteArray& b, int at)
{
    // The low byte comes first: 0x80 then 0x02 gives 0x0280, which is 640. The caller must have
    // made sure that at + 1 lies within the bytes.
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}

}  // namespace

QImage ReadPcx(const QByteArray& bytes, qint64 maxPixels)
{
    constexpr int kHeader = 128;
    if (bytes.size() < kHeader || (quint8(bytes[0]) != 0x0A && quint8(bytes[0]) != 0xCD))
        damaged();
    const int encoding = quint8(bytes[2]);
    const int bits = quint8(bytes[3]);
    const int xMin = le16(bytes, 4), yMin = le16(bytes, 6), xMax = le16(bytes, 8), yMax = le16(bytes, 10);
    const int planes = quint8(bytes[65]);
    const int bytesPerLine = le16(bytes, 66);
    if (encoding > 1 || xMax < xMin || yMax < yMin)
        damaged();
    // Both corners belong to the picture, hence the 1 added: 0 to 639 is 640 pixels.
    const qint64 width = qint64(xMax) - xMin + 1;
    const qint64 height = qint64(yMax) - yMin + 1;
    if (width * height > maxPixels)
        throw EPictureError(textOf(ReportText::PictureTooLarge).arg(width).arg(height));
    const bool supported = (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) ||
                           (bits == 1 && planes >= 2 && planes <= 4) || (bits == 8 && planes == 3);
    if (!supported)
        throw EPictureError(textOf(ReportText::UnsupportedPicture).arg(QStringLiteral("PCX")));
    // One plane's line must hold the whole width, or the pixel loop would read past the buffer: 10
    // pixels of 1 bit need 2 bytes.
    if (qint64(bytesPerLine) * 8 < width * bits || bytesPerLine == 0)
        damaged();

    // The palette: 16 colours in the header, or 256 after a byte 12 at the end.
    QList<QRgb> palette;
    for (int i = 0; i < 16; ++i)
        palette << qRgb(quint8(bytes[16 + 3 * i]), quint8(bytes[17 + 3 * i]), quint8(bytes[18 + 3 * i]));
    const bool palette256 = bits == 8 && planes == 1;
    qsizetype end = bytes.size();
    if (palette256) {
        if (bytes.size() < kHeader + 769 || quint8(bytes[bytes.size() - 769]) != 12)
            damaged();
        // The pixel data stops at the palette's marker, so palette bytes are not unpacked as
        // pixels.
        end = bytes.size() - 769;
        palette.clear();
        for (int i = 0; i < 256; ++i) {
            const qsizetype at = bytes.size() - 768 + 3 * i;
            palette << qRgb(quint8(bytes[at]), quint8(bytes[at + 1]), quint8(bytes[at + 2]));
        }
    } else if (bits == 1 && planes == 1) {
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    }

    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        throw EPictureError(textOf(ReportText::PictureTooLarge).arg(width).arg(height));
    const qsizetype lineBytes = qsizetype(bytesPerLine) * planes;
    std::vector<quint8> line(static_cast<size_t>(lineBytes));
    qsizetype pos = kHeader;
    for (int y = 0; y < height; ++y) {
        // One scan line: all planes, run-length encoded (a run may not cross lines here,
        // which the writers of the format keep; a longer run is cut at the line's end).
        qsizetype filled = 0;
        while (filled < lineBytes) {
            if (pos >= end)
                damaged();
            quint8 c = quint8(bytes[pos++]);
            int count = 1;
            // Both top bits set mark a run: 0xC5, 0x07 gives five bytes of 7. A count of 0 writes
            // nothing but still moves pos on, so the loop ends.
            if (encoding == 1 && (c & 0xC0) == 0xC0) {
                count = c & 0x3F;
                if (pos >= end)
                    damaged();
                c = quint8(bytes[pos++]);
            }
            for (; count > 0 && filled < lineBytes; --count)
                line[size_t(filled++)] = c;
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bits == 8 && planes == 3) {
                out[x] = qRgb(line[size_t(x)], line[size_t(bytesPerLine + x)], line[size_t(2 * bytesPerLine + x)]);
                continue;
            }
            int index = 0;
            if (planes == 1) {
                // The leftmost pixel sits in the highest bits: with 2 bits each, pixel 5 starts at
                // bit 10, so byte 1 is shifted right by 4 and masked with 3.
                const int bit = x * bits;
                const quint8 b = line[size_t(bit / 8)];
                index = (b >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            } else {
                // Plane p gives bit p of the index: ones in planes 0 and 2 make colour 5.
                for (int p = 0; p < planes; ++p)
                    index |= ((line[size_t(p * bytesPerLine + x / 8)] >> (7 - x % 8)) & 1) << p;
            }
            out[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
        }
    }
    return image;
}

}  // namespace pictures
