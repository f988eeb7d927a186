// A stored DXF drawing as a card or blank reads it: its wrapper unpacked, its format
// told, its group codes read through and then by dxflib within the limits of bytes,
// pixels and time. Every input is a picture of the pixel limit, no picture, or a
// refusal in the system's words; none allocates by the counts it declares nor reads
// for ever.
#include "passport/report/pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

// Texts are drawn with the application's fonts.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::PictureLimits limits;
    limits.maxStoredBytes = 1 << 20;
    limits.maxUnpackedBytes = 1 << 20;
    limits.maxPixels = 1 << 20;
    limits.timeoutMs = 2000;
    const QByteArray stored(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const pictures::Graphic g = pictures::GraphicFromBytes(stored, limits);
        if (g.isNull())
            return 0;
        const QSize s = g.size();
        if (qint64(s.width()) * s.height() > limits.maxPixels)
            std::abort();
        QImage image(48, 48, QImage::Format_RGB32);
        QPainter p(&image);
        g.draw(p, QRectF(0, 0, 48, 48));
    } catch (const pictures::EPictureError&) {
    }
    return 0;
}
