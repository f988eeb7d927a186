/*
 * Turns the bytes of an enhanced metafile into a Graphic by replaying its records with a QPainter
 * that records into the graphic's picture. The header gives the size and origin; then each record
 * is checked against its declared size, acted on or skipped, and left by that size. Mapping
 * records rebuild the painter's transform, object records fill a table from which pens and brushes
 * are selected, and drawing records use whatever is selected at that moment, so record order
 * matters. Only an end record yields a result; malformed data ends in EPictureError.
 */
#include "passport/report/emf_reader.h"

#include "passport/report/texts.h"

#include <QPainter>

#include <map>

namespace pictures {

namespace {

// Records and objects beyond these are not read: a scheme has hundreds.
constexpr quint32 kMaxRecords = 1'000'000;
// Bounds the index a create record may name, which also bounds how many objects the table can
// hold.
constexpr quint32 kMaxObjects = 65535;

[[noreturn]] void damaged()
{
    throw EPictureError(textOf(ReportText::DamagedPicture).arg(QStringLiteral("EMF")));
}

// Reads little-endian numbers at byte offsets and raises for a read past the end. It keeps a
// reference, so the bytes must outlive it.
class Reader {
public:
    explicit Reader(const QByteArray& b) : b_(b) { }
    // Subtracting n from the size avoids an overflow in at + n. With 100 bytes, four bytes at 98
    // are refused because 98 > 96.
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= b_.size() - n; }
    quint32 u32(qsizetype at) const
    {
        if (!has(at, 4))
            damaged();
        // The casts to quint8 keep a byte of 0x80 or more from being sign-extended into the higher
        // bits.
        return quint32(quint8(b_[at])) | quint32(quint8(b_[at + 1])) << 8 | quint32(quint8(b_[at + 2])) << 16 |
               quint32(quint8(b_[at + 3])) << 24;
    }
    qint32 i32(qsizetype at) const { return qint32(u32(at)); }
    qint16 i16(qsizetype at) const
    {
        if (!has(at, 2))
            damaged();
        return qint16(quint16(quint8(b_[at])) | quint16(quint8(b_[at + 1])) << 8);
    }
    QColor colour(qsizetype at) const
    {
        const quint32 c = u32(at);
        // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
        // ignored.
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }

private:
    const QByteArray& b_;
};

// Pens and brushes share one index space, so one type serves both; the flag tells which value
// counts.
struct Object {
    bool pen = false;
    QPen penValue;
    QBrush brushValue;
};

}  // namespace

Graphic ReadEmf(const QByteArray& bytes, const PictureLimits& limits)
{
    const Reader r(bytes);
    // The header: type 1, its size, the bounds in device units, " EMF" at byte 40.
    if (r.u32(0) != 1 || r.u32(40) != 0x464D4520u)
        damaged();
    const qint32 left = r.i32(8), top = r.i32(12), right = r.i32(16), bottom = r.i32(20);
    // The bounds include both edges, so left 0 and right 99 make a width of 100. The 64-bit type
    // keeps the difference of two 32-bit values from overflowing.
    const qint64 width = qint64(right) - left + 1, height = qint64(bottom) - top + 1;
    if (width <= 0 || height <= 0)
        damaged();
    if (width * height > limits.maxPixels)
        throw EPictureError(textOf(ReportText::PictureTooLarge).arg(width).arg(height));

    Graphic g;
    g.format = PictureFormat::Emf;
    g.drawingSize = QSize(int(width), int(height));
    QPainter p(&g.drawing);
    p.setRenderHint(QPainter::Antialiasing);
    // The bounds' corner is the picture's origin.
    p.translate(-left, -top);
    QPointF windowOrg(0, 0), viewportOrg(0, 0);
    QSizeF windowExt(0, 0), viewportExt(0, 0);
    // Builds the whole transform anew, so mapping records may come in any order. Qt applies the
    // last step first: with window origin 10, window extent 200, viewport extent 100 and the other
    // offsets zero, x = 50 becomes (50 - 10) * 0.5 = 20. A zero extent leaves the scale out,
    // avoiding a division by zero.
    auto applyMapping = [&] {
        QTransform t;
        t.translate(-left, -top);
        t.translate(viewportOrg.x(), viewportOrg.y());
        if (!windowExt.isEmpty() && !viewportExt.isEmpty())
            t.scale(viewportExt.width() / windowExt.width(), viewportExt.height() / windowExt.height());
        t.translate(-windowOrg.x(), -windowOrg.y());
        p.setTransform(t);
    };
    std::map<quint32, Object> objects;
    QPointF current;
    qsizetype at = 0;
    // Starts at the header itself, whose type 1 falls to the default case and is passed over by
    // its size.
    for (quint32 n = 0; n < kMaxRecords; ++n) {
        const quint32 type = r.u32(at);
        const quint32 size = r.u32(at + 4);
        // The minimum of 8 covers type and size, and also guarantees that each pass moves forward.
        if (size < 8 || size % 4 != 0 || !r.has(at, qsizetype(size)))
            damaged();
        const qsizetype data = at + 8;
        // Checks the record's own size; the reader alone would let a short record take its fields
        // from the next one.
        auto need = [&](qsizetype n2) {
            if (qsizetype(size) < 8 + n2)
                damaged();
        };
        switch (type) {
        case 14:  // EOF
            // Recording is finished before the graphic is returned.
            p.end();
            return g;
        case 9:   // SETWINDOWEXTEX
        case 11:  // SETVIEWPORTEXTEX
            need(8);
            (type == 9 ? windowExt : viewportExt) = QSizeF(r.i32(data), r.i32(data + 4));
            applyMapping();
            break;
        case 10:  // SETWINDOWORGEX
        case 12:  // SETVIEWPORTORGEX
            need(8);
            (type == 10 ? windowOrg : viewportOrg) = QPointF(r.i32(data), r.i32(data + 4));
            applyMapping();
            break;
        case 38: {  // CREATEPEN: index, style, width, colour
            need(20);
            const quint32 index = r.u32(data);
            if (index >= kMaxObjects)
                damaged();
            Object o;
            o.pen = true;
            const quint32 style = r.u32(data + 4) & 0xF;
            // Style 5 draws nothing; the others become solid lines at least 1 wide, so a width of
            // 0 gives 1. The width is a pair of numbers of which the first is used, hence the
            // colour at offset 16.
            o.penValue = style == 5 ? QPen(Qt::NoPen) : QPen(r.colour(data + 16), qMax(1, r.i32(data + 8)));
            objects[index] = o;
            break;
        }
        case 39: {  // CREATEBRUSHINDIRECT: index, style, colour, hatch
            need(16);
            const quint32 index = r.u32(data);
            if (index >= kMaxObjects)
                damaged();
            Object o;
            o.brushValue = r.u32(data + 4) == 1 ? QBrush(Qt::NoBrush) : QBrush(r.colour(data + 8));
            objects[index] = o;
            break;
        }
        case 37: {  // SELECTOBJECT
            need(4);
            const quint32 index = r.u32(data);
            // The high bit marks a stock object: 0x80000005 is number 5, the null brush. Numbers
            // not listed, like unknown indices in the table, leave the selection unchanged.
            if (index & 0x80000000u) {
                // Stock objects: the white brush, the null brush and pen, the black pen.
                const quint32 stock = index & 0x7FFFFFFFu;
                if (stock == 0)
                    p.setBrush(Qt::white);
                else if (stock == 5)
                    p.setBrush(Qt::NoBrush);
                else if (stock == 4)
                    p.setBrush(Qt::black);
                else if (stock == 7)
                    p.setPen(Qt::black);
                else if (stock == 8)
                    p.setPen(Qt::NoPen);
            } else if (const auto it = objects.find(index); it != objects.end()) {
                if (it->second.pen)
                    p.setPen(it->second.penValue);
                else
                    p.setBrush(it->second.brushValue);
            }
            break;
        }
        case 40:  // DELETEOBJECT
            need(4);
            // The painter holds its own copy of a selected pen or brush, so deleting the entry
            // does not disturb later drawing.
            objects.erase(r.u32(data));
            break;
        case 27:  // MOVETOEX
            need(8);
            current = QPointF(r.i32(data), r.i32(data + 4));
            break;
        case 54: {  // LINETO
            need(8);
            const QPointF to(r.i32(data), r.i32(data + 4));
            p.drawLine(current, to);
            current = to;
            break;
        }
        case 42:    // ELLIPSE
        case 43: {  // RECTANGLE
            need(16);
            const QRectF box(QPointF(r.i32(data), r.i32(data + 4)), QPointF(r.i32(data + 8), r.i32(data + 12)));
            if (type == 42)
                p.drawEllipse(box);
            else
                p.drawRect(box);
            break;
        }
        case 3:     // POLYGON
        case 4:     // POLYLINE
        case 86:    // POLYGON16
        case 87: {  // POLYLINE16: bounds, count, points
            need(20);
            const quint32 count = r.u32(data + 16);
            const bool small = type >= 86;
            const qsizetype pointBytes = small ? 4 : 8;
            // The check of 20 bytes above makes size at least 28, so the subtraction cannot wrap.
            // A record of 60 bytes has room for 32 / 8 = 4 wide points or 8 small ones. Dividing
            // avoids overflow, and the limit comes before the reserve.
            if (count > (size - 28) / quint32(pointBytes))
                damaged();
            QPolygonF points;
            points.reserve(qsizetype(count));
            for (quint32 i = 0; i < count; ++i) {
                const qsizetype pt = data + 20 + qsizetype(i) * pointBytes;
                points << (small ? QPointF(r.i16(pt), r.i16(pt + 2)) : QPointF(r.i32(pt), r.i32(pt + 4)));
            }
            if (type == 3 || type == 86)
                p.drawPolygon(points);
            else
                p.drawPolyline(points);
            break;
        }
        default: break;  // a record schemes do not need
        }
        at += qsizetype(size);
    }
    // Reached when the record limit runs out before an end record; no partial picture is returned.
    damaged();
}

}  // namespace pictures
