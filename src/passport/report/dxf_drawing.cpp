// DXF drawings through dxflib: the entities a scheme uses (lines, arcs, circles,
// polylines, texts, points) collected, then drawn with QPainter into a recorded picture
// whose longer side is 800 screen pixels, y upwards as the drawing has it.
//
// dxflib trusts its input: a line longer than its buffer makes it read for ever, and
// the counts of vertices, knots and points a drawing declares are what it allocates.
// So the bytes are read through first: every line shorter than that buffer, every
// group code a number, every count the library allocates by within what a drawing
// holds. The library then reads them from a buffer that gives it no more once the
// time limit has passed, and every entity it hands over checks the time too.
#include "passport/report/pictures.h"
#include "passport/report/texts.h"

#include <dxflib/dl_codes.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <streambuf>
#include <vector>

namespace pictures {

namespace {

// Entities beyond this many are not drawn: a scheme has hundreds, and a stored drawing
// of millions would hold the document thread for long.
constexpr size_t kMaxEntities = 200000;
constexpr double kLongerSide = 800;

[[noreturn]] void damaged()
{
    throw EPictureError(textOf(ReportText::DamagedPicture).arg(QStringLiteral("DXF")));
}

// The time the reading may take, from its start.
class Deadline {
public:
    explicit Deadline(int ms) : ms_(ms) { timer_.start(); }
    bool passed() const { return timer_.hasExpired(ms_); }
    [[noreturn]] void raise() const
    {
        throw EPictureTimeout(textOf(ReportText::PictureTimedOut).arg(QStringLiteral("DXF")).arg(ms_));
    }
    void check() const
    {
        if (passed())
            raise();
    }

private:
    QElapsedTimer timer_;
    int ms_;
};

// The bytes as dxflib reads them: a piece at a time, and no more once the time is up
// (the library then meets the end of its stream and stops).
class DeadlineBuffer : public std::streambuf {
public:
    DeadlineBuffer(const QByteArray& bytes, const Deadline& deadline) : bytes_(bytes), deadline_(deadline) { }
    bool stopped() const { return stopped_; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const qsizetype at = next_;
        if (at >= bytes_.size())
            return traits_type::eof();
        if (deadline_.passed()) {
            stopped_ = true;
            return traits_type::eof();
        }
        char* begin = const_cast<char*>(bytes_.constData()) + at;
        const qsizetype n = std::min<qsizetype>(kPiece, bytes_.size() - at);
        setg(begin, begin, begin + n);
        next_ = at + n;
        return traits_type::to_int_type(*begin);
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const qsizetype current = next_ - (egptr() - gptr());
        const qsizetype base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? current : bytes_.size();
        return seekpos(pos_type(off_type(base) + off), std::ios_base::in);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override
    {
        const off_type at = off_type(pos);
        if (at < 0 || at > bytes_.size())
            return pos_type(off_type(-1));
        setg(nullptr, nullptr, nullptr);
        next_ = qsizetype(at);
        return pos;
    }

private:
    static constexpr qsizetype kPiece = 4096;
    const QByteArray& bytes_;
    const Deadline& deadline_;
    qsizetype next_ = 0;
    bool stopped_ = false;
};

// The counts dxflib allocates by: the vertices of a light polyline (group 90), the
// knots, control points and fit points of a spline (72, 73, 74), the vertices of a
// leader (76).
bool allocatingCount(const QByteArray& entity, int code)
{
    if (entity == "LWPOLYLINE")
        return code == 90;
    if (entity == "SPLINE")
        return code == 72 || code == 73 || code == 74;
    if (entity == "LEADER")
        return code == 76;
    return false;
}

// Reads the bytes through as dxflib will (lines ending in a line feed, in pairs of a
// group code and a value); raises for a line the library's buffer cannot take, a
// group code that is no number, or a count it would allocate by beyond Most.
void checkGroups(const QByteArray& bytes, qint64 most, const Deadline& deadline)
{
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    QByteArray entity;
    long code = 0;
    bool isCode = true;
    for (qsizetype lines = 0; at < size; ++lines) {
        if ((lines & 0xFFFF) == 0)
            deadline.check();
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = size;
        // The library reads a line into a buffer of DL_DXF_MAXLINE characters with its end.
        if (end - at > DL_DXF_MAXLINE - 2)
            damaged();
        // The library takes a line as a C string: up to its first zero byte.
        QByteArray text = QByteArray::fromRawData(bytes.constData() + at, end - at);
        if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
            text.truncate(zero);
        text = text.trimmed();
        at = end + 1;
        if (isCode) {
            // A group code: an integer, as the library reads it.
            const QByteArray digits(text.constData(), text.size());
            char* stop = nullptr;
            errno = 0;
            code = std::strtol(digits.constData(), &stop, 10);
            if (digits.isEmpty() || stop != digits.constData() + digits.size() || errno != 0 || code < 0 ||
                code > std::numeric_limits<int>::max())
                damaged();
        } else if (code == 0) {
            entity = QByteArray(text.constData(), text.size());
        } else if (allocatingCount(entity, int(code))) {
            const QByteArray digits(text.constData(), text.size());
            errno = 0;
            const long count = std::strtol(digits.constData(), nullptr, 10);
            if (errno != 0 || count > most || count < std::numeric_limits<int>::min())
                damaged();
        }
        isCode = !isCode;
    }
}

struct Arc {
    double cx, cy, r, a1, a2;  // degrees, counter-clockwise; a full circle 0..360
};
struct Text {
    double x, y, height, angle;
    QString text;
};

class Collector : public DL_CreationAdapter {
public:
    explicit Collector(const Deadline& deadline) : deadline_(deadline) { }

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
    // What the library hands over once per entity or once per point of one, also of
    // the entities not drawn here: each looks at the time now and then.
    void endEntity() override { tick(); }
    void endSection() override { tick(); }
    void addHatch(const DL_HatchData&) override { tick(); }
    void addHatchLoop(const DL_HatchLoopData&) override { tick(); }
    void addHatchEdge(const DL_HatchEdgeData&) override { tick(); }
    void addControlPoint(const DL_ControlPointData&) override { tick(); }
    void addFitPoint(const DL_FitPointData&) override { tick(); }
    void addKnot(const DL_KnotData&) override { tick(); }
    void addLeaderVertex(const DL_LeaderVertexData&) override { tick(); }
    using DL_CreationAdapter::processCodeValuePair;
    void processCodeValuePair(unsigned int, const std::string&) override { tick(); }

    void tick()
    {
        if ((++ticks_ & 0x3FF) == 0)
            deadline_.check();
    }

private:
    const Deadline& deadline_;
    quint64 ticks_ = 0;
};

bool finite(double v)
{
    return std::isfinite(v) && std::abs(v) < 1e12;
}

}  // namespace

Graphic ReadDxf(const QByteArray& bytes, const PictureLimits& limits)
{
    const Deadline deadline(limits.timeoutMs);
    checkGroups(bytes, qint64(kMaxEntities), deadline);
    Collector c(deadline);
    {
        DeadlineBuffer buffer(bytes, deadline);
        std::istream in(&buffer);
        DL_Dxf dxf;
        if (!dxf.in(in, &c))
            damaged();
        if (buffer.stopped())
            deadline.raise();
    }
    deadline.check();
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
        damaged();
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
        // Angles of any size come to a turn (Qt takes them in sixteenths of a degree).
        double sweep = std::fmod(a.a2 - a.a1, 360.0);
        if (sweep <= 0)
            sweep += 360;
        p.drawArc(box, int(std::fmod(a.a1, 360.0) * 16), int(sweep * 16));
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
    // Texts go into the picture as the outlines of their letters: a text kept as text is
    // rendered when the picture is played, at whatever size it then has, and Qt's glyph
    // cache failed (and crashed) on glyphs a fraction of a pixel high.
    QFont font(QStringLiteral("Liberation Sans"));
    size_t drawn = 0;
    for (const Text& t : c.texts) {
        if (!finite(t.x) || !finite(t.y) || !finite(t.height) || t.text.isEmpty())
            continue;
        if ((++drawn & 0xFF) == 0)
            deadline.check();
        font.setPixelSize(int(std::clamp(t.height * k, 1.0, 2000.0)));
        QPainterPath letters;
        letters.addText(QPointF(0, 0), font, t.text);
        p.save();
        p.translate(map(t.x, t.y));
        if (finite(t.angle))
            p.rotate(-t.angle);
        p.fillPath(letters, Qt::black);
        p.restore();
    }
    p.end();
    return g;
}

}  // namespace pictures
