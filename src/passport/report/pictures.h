#pragma once
// The pictures and drawings stored in the register's blob columns (a structure's scheme,
// IPI0.I_CXEMA.CXEMA, among others), in whatever format the client stored them: GIF,
// JPEG, PCX or BMP pictures, Windows metafiles (WMF, EMF), CAD drawings (DXF, DWG), any
// of them possibly wrapped in the "BZIP" compressed form.
//
// The bytes come from clients: every reader checks its bounds, and the limits below
// (settings Limits/MaxPictureSize, MaxPictureUnpacked, MaxPicturePixels and
// PictureTimeout) cap what a picture may take, in bytes, pixels and time. A picture that
// cannot be read within them gives the placeholder picture and a notice in the system's
// words, never a failure of the card or blank that shows it.
//
// GIF, JPEG and BMP are read by Qt's image readers, PCX and EMF by readers of our own
// (pcx_reader.h, emf_reader.h), WMF by libwmf, DXF by dxflib (drawn with QPainter); the
// last two within the time limit, and DXF only once its lines, group codes and counts
// are known to be sound. DWG has no reader on Debian: such a picture shows the
// placeholder with a notice.
#include "platform/exception.h"

#include <QByteArray>
#include <QImage>
#include <QPicture>
#include <QRect>
#include <QSizeF>
#include <QString>

namespace report {
class Image;
}

namespace pictures {

// A stored picture that cannot be shown; the text says why.
ZUVO_DECLARE_EXCEPTION(EPictureError, Exception)
// A stored picture whose reading took longer than its limit.
ZUVO_DECLARE_EXCEPTION(EPictureTimeout, EPictureError)

enum class PictureFormat { None, Gif, Jpeg, Pcx, Bmp, Wmf, Emf, Dwg, Dxf };

struct PictureLimits {
    qint64 maxStoredBytes = qint64(32) * 1024 * 1024;    // bytes of a stored picture
    qint64 maxUnpackedBytes = qint64(64) * 1024 * 1024;  // after its "BZIP" wrapper
    qint64 maxPixels = 25'000'000;                       // of a picture read or rendered
    int timeoutMs = 10'000;                              // the reading of a drawing (DXF, WMF)
};
// The process's limits (from the server's settings at start).
PictureLimits DefaultPictureLimits();
void SetDefaultPictureLimits(const PictureLimits& limits);

// The format of unwrapped bytes by their first 64: 16 bytes or fewer are no picture;
// "GIF"; "JFIF", "EFIF" or "Exif" at byte 6; a first byte 10 or 205 (PCX); "BM"; a
// placeable metafile's key 0x9AC6CDD7 (WMF) or "EMF" at bytes 41-43; "AC10" (DWG);
// a drawing's own signature of group codes (DXF: after comments of group 999, the
// first pair of lines is the group code 0 and "SECTION"); anything else is no picture.
PictureFormat SniffFormat(const QByteArray& bytes);
// The bytes of a stored picture without its "BZIP" wrapper (the bytes as stored when it
// has none). Raises EPictureError for a stored picture above the limits, a damaged
// wrapper, or one that unpacks beyond them.
QByteArray UnwrapPicture(const QByteArray& stored, const PictureLimits& limits);

// A picture read: a raster image, or a drawing with its size in screen pixels.
struct Graphic {
    QImage image;
    QPicture drawing;
    QSize drawingSize;
    PictureFormat format = PictureFormat::None;

    bool isNull() const { return image.isNull() && drawingSize.isEmpty(); }
    QSize size() const { return image.isNull() ? drawingSize : image.size(); }
    // Paints the graphic stretched into the rectangle.
    void draw(QPainter& painter, const QRectF& target) const;
};

// The stored picture read. A null graphic for no picture (16 bytes or fewer, bytes of no
// known format, or a DXF that cannot be read); EPictureError for one that is damaged,
// too large, of a format without a reader here (DWG), or whose reading takes longer
// than the limit (EPictureTimeout).
Graphic GraphicFromBytes(const QByteArray& stored, const PictureLimits& limits = DefaultPictureLimits());

// The graphic drawn stretched on a white bitmap of (rect.width() + 1) x (rect.height()
// + 1) pixels, into its rectangle (0, 0)-(width - 1, height - 1), as JPEG bytes of the
// quality (1..100); empty for a null graphic.
QByteArray GraphicToJpeg(const Graphic& graphic, const QRect& rect, int quality);

// The placeholder picture: a JPEG of 320 x 320 pixels, the same bytes every time.
QByteArray LoadNoPicture();

// The stored picture as a JPEG of at most maxJpegBytes (512,000 for the documentation
// service's requests), rendered at quality 100 and made smaller until it fits; the
// placeholder when there is no picture or it cannot be read, with the reason in notice.
QByteArray BlobToJpeg(const QByteArray& stored, QString* notice = nullptr, qint64 maxJpegBytes = 512000,
                      const PictureLimits& limits = DefaultPictureLimits());

// Shows a stored picture on a card's image control: scaled to fit the page (its limit:
// the page width in screen pixels less 40 and the band's top, bandTopPixels) and 180 mm
// wide at most, centred; the control is cleared when there is no picture. A picture
// that cannot be read is cleared too, with the reason in the result (empty when none).
QString PutPictureOnBand(report::Image& image, const QByteArray& stored, double pageWidthMm, double bandTopPixels,
                         const PictureLimits& limits = DefaultPictureLimits());

}  // namespace pictures
