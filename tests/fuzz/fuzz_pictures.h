// What the fuzz targets of stored pictures share: the application their texts are drawn
// with, and a picture read as a card or blank reads it and drawn.
#pragma once

#include "passport/report/pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace fuzz_pictures {

// Texts are drawn with the application's fonts.
inline void startApplication(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
}

// Reads `stored` as it is stored; a picture read must be within the pixel limit and is
// drawn into a square of `side` pixels. A refusal in the system's words is an answer too.
inline void readAndDraw(const QByteArray& stored, const pictures::PictureLimits& limits, int side)
{
    try {
        const pictures::Graphic g = pictures::GraphicFromBytes(stored, limits);
        if (g.isNull())
            return;
        if (qint64(g.size().width()) * g.size().height() > limits.maxPixels)
            std::abort();
        QImage image(side, side, QImage::Format_RGB32);
        QPainter p(&image);
        g.draw(p, QRectF(0, 0, side, side));
    } catch (const pictures::EPictureError&) {
    }
}

}  // namespace fuzz_pictures
