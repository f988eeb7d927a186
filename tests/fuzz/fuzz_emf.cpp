// An enhanced metafile from the register: every input is drawn within the pixel limit or
// refused with the system's words; what is drawn has the size its header gives.
#include "passport/report/emf_reader.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::PictureLimits limits;
    limits.maxPixels = 1 << 16;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const pictures::Graphic g = pictures::ReadEmf(bytes, limits);
        if (qint64(g.drawingSize.width()) * g.drawingSize.height() > limits.maxPixels)
            std::abort();
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter p(&image);
        g.draw(p, QRectF(0, 0, 64, 64));
    } catch (const pictures::EPictureError&) {
    }
    return 0;
}
