// DXF drawings through dxflib: the entities a scheme uses (lines, arcs, circles,
// polylines, texts, points) collected, then drawn with QPainter into a recorded picture
// whose longer side is 800 screen pixels, y upwards as the drawing has it.
#include "passport/report/pictures.h"
#include "passport/report/texts.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace pictures {

namespace {

// Entities beyond this many are not drawn: a scheme has hundreds, and a stored drawing
// of millions would hold the document thread for long.
constexpr size_t kMaxEntities = 200000;
constexpr double kLongerSide = 800;

struct Arc {
    double cx, cy, r, a1, a2;  // degrees, counter-clockwise; a full circle 0..360
};
struct Text {
    double x, y, height, angle;
    QString text;
};

class Collector : public DL_CreationAdapter {
public:
    std::vector<QLineF> lines;
    std::vector<Arc> arcs;
    std::vector<std::vector<QPointF>> polylines;
    std::vector<bool> closed;
    std::vector<Text> texts;
    size_t count = 0;

    bool full() const { return count >= kMaxEntities; }
    void addLine(const DL_LineData& d) override
    {
        if (!full() && ++count)
            lines.emplace_back(d.x1, d.y1, d.x2, d.y2);
    }
    void addPoint(const DL_PointData& d) override
    {
        if (!full() && ++count)
            lines.emplace_back(d.x, d.y, d.x, d.y);
    }
    void addArc(const DL_ArcData& d) override
    {
        if (!full() && ++count)
            arcs.push_back({d.cx, d.cy, d.radius, d.angle1, d.angle2});
    }
    void addCircle(const DL_CircleData& d) override
    {
        if (!full() && ++count)
            arcs.push_back({d.cx, d.cy, d.radius, 0, 360});
    }
    void addPolyline(const DL_PolylineData& d) override
    {
        if (full())
            return;
        ++count;
        polylines.emplace_back();
        closed.push_back(d.flags & 1);
    }
    void addVertex(const DL_VertexData& d) override
    {
        if (!polylines.empty() && !full() && ++count)
            polylines.back().emplace_back(d.x, d.y);
    }
    void addText(const DL_TextData& d) override
    {
        if (!full() && ++count)
            texts.push_back({d.ipx, d.ipy, d.height, d.angle, QString::fromStdString(d.text)});
    }
    void addMText(const DL_MTextData& d) override
    {
        if (!full() && ++count)
            texts.push_back({d.ipx, d.ipy, d.height, d.angle, QString::fromStdString(d.text)});
    }
};

bool finite(double v)
{
    return std::isfinite(v) && std::abs(v) < 1e12;
}

}  // namespace

Graphic ReadDxf(const QByteArray& bytes, const PictureLimits& limits)
{
    Collector c;
    {
        std::istringstream in(bytes.toStdString());
        DL_Dxf dxf;
        if (!dxf.in(in, &c))
            throw EPictureError(textOf(ReportText::DamagedPicture).arg(QStringLiteral("DXF")));
    }
    // The extents of what is drawn.
    double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
    auto take = [&](double x, double y) {
        if (!finite(x) || !finite(y))
            return;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (const QLineF& l : c.lines) {
        take(l.x1(), l.y1());
        take(l.x2(), l.y2());
    }
    for (const Arc& a : c.arcs) {
        take(a.cx - a.r, a.cy - a.r);
        take(a.cx + a.r, a.cy + a.r);
    }
    for (const auto& p : c.polylines)
        for (const QPointF& v : p)
            take(v.x(), v.y());
    for (const Text& t : c.texts)
        take(t.x, t.y);
    if (minX > maxX)
        throw EPictureError(textOf(ReportText::DamagedPicture).arg(QStringLiteral("DXF")));
    const double spanX = std::max(maxX - minX, 1e-9), spanY = std::max(maxY - minY, 1e-9);
    const double k = kLongerSide / std::max(spanX, spanY);
    Graphic g;
    g.format = PictureFormat::Dxf;
    g.drawingSize = QSize(std::max(1, int(std::ceil(spanX * k))), std::max(1, int(std::ceil(spanY * k))));
    if (qint64(g.drawingSize.width()) * g.drawingSize.height() > limits.maxPixels)
        throw EPictureError(textOf(ReportText::PictureTooLarge).arg(g.drawingSize.width()).arg(g.drawingSize.height()));
    auto map = [&](double x, double y) { return QPointF((x - minX) * k, (maxY - y) * k); };

    QPainter p(&g.drawing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    for (const QLineF& l : c.lines)
        if (finite(l.x1()) && finite(l.y1()) && finite(l.x2()) && finite(l.y2()))
            p.drawLine(map(l.x1(), l.y1()), map(l.x2(), l.y2()));
    for (const Arc& a : c.arcs) {
        if (!finite(a.cx) || !finite(a.cy) || !finite(a.r) || !finite(a.a1) || !finite(a.a2))
            continue;
        const QPointF centre = map(a.cx, a.cy);
        const QRectF box(centre.x() - a.r * k, centre.y() - a.r * k, 2 * a.r * k, 2 * a.r * k);
        double sweep = std::fmod(a.a2 - a.a1, 360.0);
        if (sweep <= 0)
            sweep += 360;
        p.drawArc(box, int(a.a1 * 16), int(sweep * 16));
    }
    for (size_t i = 0; i < c.polylines.size(); ++i) {
        QPolygonF polygon;
        for (const QPointF& v : c.polylines[i])
            if (finite(v.x()) && finite(v.y()))
                polygon << map(v.x(), v.y());
        if (c.closed[i])
            p.drawPolygon(polygon);
        else
            p.drawPolyline(polygon);
    }
    for (const Text& t : c.texts) {
        if (!finite(t.x) || !finite(t.y) || !finite(t.height) || t.text.isEmpty())
            continue;
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(std::clamp(int(t.height * k), 1, 2000));
        p.setFont(f);
        p.save();
        p.translate(map(t.x, t.y));
        if (finite(t.angle))
            p.rotate(-t.angle);
        p.drawText(QPointF(0, 0), t.text);
        p.restore();
    }
    p.end();
    return g;
}

}  // namespace pictures
