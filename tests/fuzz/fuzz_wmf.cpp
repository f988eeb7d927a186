// A stored Windows metafile as a card or blank reads it: played by libwmf within the
// pixel limit and the time limit (its status function stops it). Every input is a
// picture within the pixel limit, or a refusal in the system's words.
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
    limits.maxPixels = 1 << 18;
    limits.timeoutMs = 2000;
    // A metafile as stored: its placeable key first, whatever the input begins with.
    QByteArray stored("\xD7\xCD\xC6\x9A", 4);
    stored.append(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const pictures::Graphic g = pictures::GraphicFromBytes(stored, limits);
        if (g.isNull())
            return 0;
        if (qint64(g.size().width()) * g.size().height() > limits.maxPixels)
            std::abort();
        QImage image(32, 32, QImage::Format_RGB32);
        QPainter p(&image);
        g.draw(p, QRectF(0, 0, 32, 32));
    } catch (const pictures::EPictureError&) {
    }
    return 0;
}
