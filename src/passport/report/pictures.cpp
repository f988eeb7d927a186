#include "passport/report/pictures.h"

#include "passport/report/emf_reader.h"
#include "passport/report/pcx_reader.h"
#include "passport/report/report.h"
#include "passport/report/texts.h"
#include "platform/compress.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <cmath>
#include <mutex>

namespace pictures {

// The drawings' readers (dxf_drawing.cpp, wmf_drawing.cpp).
Graphic ReadDxf(const QByteArray& bytes, const PictureLimits& limits);
Graphic ReadWmf(const QByteArray& bytes, const PictureLimits& limits);

namespace {

// Screen pixels per millimetre.
constexpr double kPixelsPerMm = 3.7783375;

std::mutex g_limitsLock;
PictureLimits g_limits;

// Qt's readers show what they could read of a cut picture; a cut picture is a damaged
// one here. Each format's end: a GIF's trailer, a JPEG's end-of-image marker, a bitmap's
// rows as its header counts them.
bool complete(const QByteArray& bytes, const char* format)
{
    if (qstrcmp(format, "gif") == 0)
        return bytes.endsWith(';') || bytes.endsWith(QByteArray(";\0", 2));
    if (qstrcmp(format, "jpeg") == 0)
        return bytes.right(64).contains("\xFF\xD9");
    if (bytes.size() < 54)
        return false;
    auto le32 = [&](int at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16 |
               quint32(quint8(bytes[at + 3])) << 24;
    };
    const quint32 offset = le32(10), width = le32(18), compression = le32(30);
    const qint64 height = qAbs(qint64(qint32(le32(22))));
    const int bits = quint8(bytes[28]) | quint8(bytes[29]) << 8;
    if (compression != 0 && compression != 3)
        return true;  // run-length rows: the reader finds their end itself
    const qint64 stride = (qint64(width) * bits + 31) / 32 * 4;
    // Compared by division: the product of the header's figures may pass 64 bits.
    if (qint64(offset) > bytes.size())
        return false;
    return height == 0 || (stride > 0 && height <= (bytes.size() - qint64(offset)) / stride);
}

QImage readRaster(const QByteArray& bytes, const char* format, const char* name, const PictureLimits& limits)
{
    if (!complete(bytes, format))
        throw EPictureError(textOf(ReportText::DamagedPicture).arg(QString::fromLatin1(name)));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > limits.maxPixels)
        throw EPictureError(textOf(ReportText::PictureTooLarge).arg(size.width()).arg(size.height()));
    // Qt's own allocation limit stays below ours as well (megabytes of the image).
    reader.setAllocationLimit(int(qMin<qint64>(limits.maxPixels * 4 / (1024 * 1024) + 1, 2047)));
    QImage image = reader.read();
    if (image.isNull())
        throw EPictureError(textOf(ReportText::DamagedPicture).arg(QString::fromLatin1(name)));
    return image.convertToFormat(QImage::Format_RGB32);
}

// A drawing's own signature: lines in pairs of a group code and a value, comments
// (group 999) first, then the group code 0 with "SECTION", as every DXF file begins. The
// lines are read with blanks and a carriage return around them left out; at most 63
// comments come first.
bool hasDxfSignature(const QByteArray& bytes)
{
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    auto line = [&](QByteArray& out) {
        if (at >= bytes.size())
            return false;
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        out = bytes.mid(at, end - at).trimmed();
        at = end + 1;
        return true;
    };
    QByteArray code;
    QByteArray value;
    for (int pair = 0; pair < 64; ++pair) {
        if (!line(code) || !line(value))
            return false;
        if (code == "999")
            continue;
        return code == "0" && value == "SECTION";
    }
    return false;
}

}  // namespace

PictureLimits DefaultPictureLimits()
{
    std::lock_guard lock(g_limitsLock);
    return g_limits;
}

void SetDefaultPictureLimits(const PictureLimits& limits)
{
    std::lock_guard lock(g_limitsLock);
    g_limits = limits;
}

PictureFormat SniffFormat(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(64);
    auto at = [&](int from, const char* text) {
        const int n = int(qstrlen(text));
        return head.size() >= from + n && memcmp(head.constData() + from, text, size_t(n)) == 0;
    };
    if (bytes.size() <= 16)
        return PictureFormat::None;
    if (at(0, "GIF"))
        return PictureFormat::Gif;
    if (at(6, "JFIF") || at(6, "EFIF") || at(6, "Exif"))
        return PictureFormat::Jpeg;
    if (quint8(head[0]) == 10 || quint8(head[0]) == 205)
        return PictureFormat::Pcx;
    if (at(0, "BM"))
        return PictureFormat::Bmp;
    if (at(0, "\xD7\xCD\xC6\x9A"))
        return PictureFormat::Wmf;
    if (at(41, "EMF"))
        return PictureFormat::Emf;
    if (at(0, "AC10"))
        return PictureFormat::Dwg;
    if (hasDxfSignature(bytes))
        return PictureFormat::Dxf;
    return PictureFormat::None;
}

QByteArray UnwrapPicture(const QByteArray& stored, const PictureLimits& limits)
{
    if (stored.size() > limits.maxStoredBytes)
        throw EPictureError(textOf(ReportText::StoredPictureTooLarge).arg(stored.size()).arg(limits.maxStoredBytes));
    if (!stored.startsWith("BZIP"))
        return stored;
    try {
        const QByteArray unpacked = bzipUnpack(stored, limits.maxUnpackedBytes);
        // A wrapper of another method than the system's own unpacks to nothing.
        if (unpacked.isEmpty())
            throw EPictureError(textOf(ReportText::DamagedWrapper).arg(QString::fromLatin1(stored.left(8))));
        return unpacked;
    } catch (const EDecompressionError& e) {
        throw EPictureError(textOf(ReportText::DamagedWrapper).arg(e.message()));
    }
}

void Graphic::draw(QPainter& painter, const QRectF& target) const
{
    if (!image.isNull()) {
        painter.drawImage(target, image);
        return;
    }
    if (drawingSize.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / drawingSize.width(), target.height() / drawingSize.height());
    painter.drawPicture(0, 0, drawing);
    painter.restore();
}

Graphic GraphicFromBytes(const QByteArray& stored, const PictureLimits& limits)
{
    const QByteArray bytes = UnwrapPicture(stored, limits);
    Graphic g;
    g.format = SniffFormat(bytes);
    switch (g.format) {
    case PictureFormat::None: break;
    case PictureFormat::Gif: g.image = readRaster(bytes, "gif", "GIF", limits); break;
    case PictureFormat::Jpeg: g.image = readRaster(bytes, "jpeg", "JPEG", limits); break;
    case PictureFormat::Bmp: g.image = readRaster(bytes, "bmp", "BMP", limits); break;
    case PictureFormat::Pcx: g.image = ReadPcx(bytes, limits.maxPixels); break;
    case PictureFormat::Wmf: g = ReadWmf(bytes, limits); break;
    case PictureFormat::Dxf:
        // A drawing that cannot be loaded is no picture; one whose reading took longer
        // than the limit says so.
        try {
            g = ReadDxf(bytes, limits);
        } catch (const EPictureTimeout&) {
            throw;
        } catch (const EPictureError&) {
            g = Graphic();
        }
        break;
    case PictureFormat::Emf: g = ReadEmf(bytes, limits); break;
    case PictureFormat::Dwg: throw EPictureError(textOf(ReportText::UnsupportedPicture).arg(QStringLiteral("DWG")));
    }
    return g;
}

QByteArray GraphicToJpeg(const Graphic& graphic, const QRect& rect, int quality)
{
    if (graphic.isNull())
        return {};
    QImage bitmap(rect.width() + 1, rect.height() + 1, QImage::Format_RGB32);
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::white);
    {
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // The last column and row keep the bitmap's colour.
        graphic.draw(p, QRectF(0, 0, bitmap.width() - 1, bitmap.height() - 1));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "JPEG", quality);
    return bytes;
}

QByteArray LoadNoPicture()
{
    // A crossed-out camera of 320 x 320 pixels, drawn and encoded once per process.
    static const QByteArray bytes = [] {
        QImage image(320, 320, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 90), 10));
        p.drawRoundedRect(QRectF(55, 105, 210, 140), 18, 18);
        p.drawEllipse(QPointF(160, 175), 47, 47);
        p.fillRect(QRectF(115, 80, 60, 25), QColor(90, 90, 90));
        p.setPen(QPen(QColor(178, 34, 34), 16, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(45, 45), QPointF(275, 275));
        p.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return jpeg;
    }();
    return bytes;
}

QByteArray BlobToJpeg(const QByteArray& stored, QString* notice, qint64 maxJpegBytes, const PictureLimits& limits)
{
    Graphic g;
    try {
        g = GraphicFromBytes(stored, limits);
    } catch (const EPictureError& e) {
        if (notice)
            *notice = e.message();
        return LoadNoPicture();
    }
    if (g.isNull())
        return LoadNoPicture();
    // Each pass aims at the size allowed: the scale follows the square root of the ratio,
    // so the pixel area follows the ratio. The first pass is capped at the pixel limit.
    const QSize size = g.size();
    double scale = 1.0;
    const double area = double(size.width()) * size.height();
    if (area > limits.maxPixels)
        scale = std::sqrt(limits.maxPixels / area);
    QByteArray jpeg;
    for (int pass = 0; pass < 32; ++pass) {
        const int w = qMax(1, int(std::nearbyint(size.width() * scale)));
        const int h = qMax(1, int(std::nearbyint(size.height() * scale)));
        jpeg = GraphicToJpeg(g, QRect(0, 0, w, h), 100);
        if (jpeg.isEmpty() || jpeg.size() <= maxJpegBytes)
            break;
        scale *= std::sqrt(double(maxJpegBytes) / jpeg.size());
    }
    if (jpeg.isEmpty() || jpeg.size() > maxJpegBytes)
        return LoadNoPicture();
    return jpeg;
}

QString PutPictureOnBand(report::Image& control, const QByteArray& stored, double pageWidthMm, double bandTopPixels,
                         const PictureLimits& limits)
{
    const double limit = std::nearbyint(pageWidthMm * kPixelsPerMm - 40 - bandTopPixels);
    Graphic g;
    QString notice;
    try {
        g = GraphicFromBytes(stored, limits);
    } catch (const EPictureError& e) {
        notice = e.message();
    }
    if (g.isNull()) {
        control.image = QImage();
        control.picture = QPicture();
        return notice;
    }
    const double h = g.size().height() / kPixelsPerMm;
    const double w = g.size().width() / kPixelsPerMm;
    const double s1 = limit > h ? 1 : limit / h;
    const double s2 = w > 180 ? 180 / w : 1;
    const double s = qMin(s1, s2);
    control.center = true;
    if (s < 1) {
        control.stretch = true;
        control.rect.setHeight(h * s);
        control.rect.setWidth(w * s);
        const int left = int(680 - control.rect.width() * kPixelsPerMm) / 2;
        control.rect.moveLeft(left / kPixelsPerMm);
    } else {
        control.stretch = false;
        control.rect.setHeight(h);
        control.rect.setWidth(180);
    }
    if (!g.image.isNull()) {
        control.image = g.image;
        control.picture = QPicture();
    } else {
        // A drawing is shown as rendered at its own size.
        QImage rendered(g.size(), QImage::Format_RGB32);
        rendered.fill(Qt::white);
        QPainter p(&rendered);
        g.draw(p, QRectF(QPointF(0, 0), QSizeF(g.size())));
        p.end();
        control.image = rendered;
    }
    return {};
}

}  // namespace pictures
