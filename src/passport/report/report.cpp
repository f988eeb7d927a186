/*
 * Lays out a report of bands and controls on pages and records each page as a QPicture. Positions
 * are kept in millimetres and turned into report units only when something is measured or painted.
 * Prepare runs a Layout, which walks the bands in the order title, detail, summary, pulls rows
 * from the data sources and breaks pages. For each band it first asks the controls for the height
 * they need, then has them paint themselves through the page's shared painter. Both steps fetch
 * the control's text, so they have to agree on it.
 */
#include "passport/report/report.h"

#include "passport/report/texts.h"
#include "platform/clock.h"
#include "platform/db/dataset.h"
#include "platform/exception.h"
#include "platform/format.h"

#include <QFontMetricsF>
#include <QPainter>

namespace report {

// What a control paints with: the page's painter in report units.
struct PaintContext {
    QPainter& painter;
};

namespace {

// Screen pixels per millimetre: the size of a picture that is not stretched.
constexpr double kPixelsPerMm = 3.7783375;

double units(double mm)
{
    return mm * kUnitsPerMm;
}

QRectF unitsRect(const QRectF& mm)
{
    return QRectF(units(mm.x()), units(mm.y()), units(mm.width()), units(mm.height()));
}

// The font as the page draws it: its size in report units, not in the device's points,
// so that a recorded page plays back alike at every resolution.
QFont drawingFont(const QFont& font)
{
    QFont f(font);
    // A font sized in pixels reports a point size of -1 and is taken as 10 points. A 10-point font
    // is 10 * 25.4 / 72 = 3.53 mm high before the change to report units.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    f.setPixelSize(qMax(1, qRound(points * 25.4 / 72 * kUnitsPerMm)));
    f.setKerning(false);
    return f;
}

Qt::Alignment alignmentFlags(HAlign a)
{
    switch (a) {
    case HAlign::Left: return Qt::AlignLeft;
    case HAlign::Right: return Qt::AlignRight;
    case HAlign::Center: return Qt::AlignHCenter;
    }
    return Qt::AlignLeft;
}

}  // namespace

// ---- data sources -----------------------------------------------------------------

void DataSetSource::first()
{
    ds_.first();
}

void DataSetSource::next()
{
    ds_.next();
}

bool DataSetSource::eof() const
{
    // A data set that is not open counts as being at its end, so the row loops in Layout print
    // nothing from it.
    return !ds_.isActive() || ds_.eof();
}

QString DataSetSource::text(const QString& field) const
{
    if (!ds_.isActive() || ds_.isEmpty())
        return {};
    const Field* f = ds_.findField(field);
    // An unknown field prints as an empty text rather than stopping the report.
    return f ? f->displayText() : QString();
}

QFont ReportFont(const QString& family, double points, bool bold, bool italic)
{
    // The Liberation fonts have the measures of the fonts the forms were drawn with.
    QString face = family;
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        face = QStringLiteral("Liberation Sans");
    else if (family.compare(QLatin1String("Arial Narrow"), Qt::CaseInsensitive) == 0)
        face = QStringLiteral("Liberation Sans Narrow");
    else if (family.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        face = QStringLiteral("Liberation Serif");
    QFont f(face);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// ---- controls -----------------------------------------------------------------------

void Control::paint(PaintContext& context, const QRectF& mm) const
{
    paintBackground(context, mm);
    paintFrame(context, mm);
}

void Control::paintBackground(PaintContext& context, const QRectF& mm) const
{
    if (!transparent)
        context.painter.fillRect(unitsRect(mm), background);
}

void Control::paintFrame(PaintContext& context, const QRectF& mm) const
{
    if (!(frameLeft || frameTop || frameRight || frameBottom))
        return;
    QPainter& p = context.painter;
    p.save();
    p.setPen(QPen(color, units(frameWidth)));
    // The pen is centred on the rectangle's edge, so half of the line's width falls outside it.
    const QRectF r = unitsRect(mm);
    if (frameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (frameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (frameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (frameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    p.restore();
}

// One printing of a label may call this several times, for measuring and for painting, and onPrint
// runs each time. A handler that gave another text on a later call would be painted in a height
// measured for the earlier one.
QString Label::textToPrint() const
{
    QString text = caption;
    if (onPrint)
        onPrint(text);
    return text;
}

double Label::neededHeight() const
{
    if (!autoStretch)
        return rect.height();
    const QFontMetricsF metrics(drawingFont(font));
    const int flags = int(alignmentFlags(alignment)) | (wordWrap ? Qt::TextWordWrap : 0);
    // The height of 1e7 leaves the text free to grow downwards while the width limits it. The
    // flags match those in paint, so lines wrap alike; the result is never below the designed
    // height.
    const QRectF bound = metrics.boundingRect(QRectF(0, 0, units(rect.width()), 1e7), flags, textToPrint());
    return qMax(rect.height(), bound.height() / kUnitsPerMm);
}

void Label::paint(PaintContext& context, const QRectF& mm) const
{
    paintBackground(context, mm);
    QPainter& p = context.painter;
    p.save();
    const QString text = textToPrint();
    // Shrinking applies only to a text on one line; a wrapped text keeps its size and breaks
    // instead.
    p.setFont(shrinkToFit && !wordWrap ? FittedFont(drawingFont(font), text, units(mm.width())) : drawingFont(font));
    p.setPen(color);
    const int flags = int(alignmentFlags(alignment)) | Qt::AlignTop | (wordWrap ? Qt::TextWordWrap : 0);
    p.setClipRect(unitsRect(mm));
    p.drawText(unitsRect(mm), flags, text);
    p.restore();
    // Drawn after the restore, so the text's clip does not cut off the outer half of the frame
    // lines.
    paintFrame(context, mm);
}

// Expects a font sized in pixels, as drawingFont gives, since it reads pixelSize. For size 40, a
// text 160 wide and a width of 100, the search starts at 25 and may go down to 20, half the size.
// A text still too wide at that least size is returned so, and Label::paint clips it.
QFont FittedFont(const QFont& drawing, const QString& text, double widthUnits)
{
    const double advance = QFontMetricsF(drawing).horizontalAdvance(text);
    if (advance <= widthUnits || widthUnits <= 0)
        return drawing;
    const int size = drawing.pixelSize();
    const int least = qMax(1, size / 2);
    QFont f(drawing);
    // Glyph widths do not scale exactly with the size: start from the proportional size
    // and step down until the text fits.
    for (int px = qMax(least, int(size * widthUnits / advance)); px >= least; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(text) <= widthUnits)
            return f;
    }
    f.setPixelSize(least);
    return f;
}

QString DataText::textToPrint() const
{
    // A control without a source starts from an empty text, which onPrint may still fill.
    QString text = source ? source->text(field) : QString();
    if (onPrint)
        onPrint(text);
    return text;
}

QString SysData::textToPrint() const
{
    // Layout::paintBand sets the page number and date just before the control is painted.
    QString text = caption + (kind == Kind::PageNumber ? QString::number(pageNumber) : date);
    if (onPrint)
        onPrint(text);
    return text;
}

void DrawTurnedText(QPainter& painter, const QRectF& r, const QString& text, HAlign alignment)
{
    if (text.isEmpty())
        return;
    // Turned counter-clockwise, the text's length runs up the rectangle and its line
    // height across it: centred along the height, placed across by the alignment.
    const QFontMetricsF metrics(painter.font());
    const double length = metrics.horizontalAdvance(text);
    const double line = metrics.height();
    double x = r.left();
    if (alignment == HAlign::Right)
        x = r.right() - line;
    else if (alignment == HAlign::Center)
        x = r.left() + (r.width() - line) / 2;
    // The start of the text is its lowest point: with a height of 100 and a length of 60 it begins
    // 20 above the bottom edge and ends 20 below the top.
    const double bottom = r.bottom() - (r.height() - length) / 2;
    painter.save();
    painter.translate(x, bottom);
    painter.rotate(-90);
    // After the turn, x runs up the page and y to the right, so a baseline at the ascent puts the
    // tops of the letters at the left edge of the line.
    painter.drawText(QPointF(0, metrics.ascent()), text);
    painter.restore();
}

void VerticalLabel::paint(PaintContext& context, const QRectF& mm) const
{
    paintBackground(context, mm);
    QPainter& p = context.painter;
    p.save();
    p.setFont(drawingFont(font));
    p.setPen(color);
    p.setClipRect(unitsRect(mm));
    DrawTurnedText(p, unitsRect(mm), textToPrint(), alignment);
    p.restore();
    paintFrame(context, mm);
}

// The raster image wins when both are set, as it does in paint. An image 378 pixels wide comes to
// about 100 mm; an empty size means there is nothing to draw.
QSizeF Image::naturalSize() const
{
    if (!image.isNull())
        return QSizeF(image.width() / kPixelsPerMm, image.height() / kPixelsPerMm);
    if (!picture.isNull())
        return QSizeF(picture.boundingRect().width() / kPixelsPerMm, picture.boundingRect().height() / kPixelsPerMm);
    return {};
}

void Image::paint(PaintContext& context, const QRectF& mm) const
{
    paintBackground(context, mm);
    QPainter& p = context.painter;
    const QSizeF own = naturalSize();
    if (!own.isEmpty()) {
        QRectF target = mm;
        // Stretching fills the control without keeping the proportions. Otherwise the picture
        // keeps its natural size, at the top left or centred, and the clip cuts what reaches
        // beyond the control.
        if (!stretch) {
            target.setSize(own);
            if (center)
                target.moveCenter(mm.center());
        }
        p.save();
        p.setClipRect(unitsRect(mm));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!image.isNull()) {
            p.drawImage(unitsRect(target), image);
        } else {
            // A recorded picture's bounds need not start at 0,0. Its corner is moved to the
            // origin, then scaled, then placed at the target; the calls stand in reverse because
            // each one acts before those above it. The check of own above keeps the divisors from
            // being zero.
            const QRect b = picture.boundingRect();
            p.translate(units(target.x()), units(target.y()));
            p.scale(units(target.width()) / b.width(), units(target.height()) / b.height());
            p.translate(-b.x(), -b.y());
            p.drawPicture(0, 0, picture);
        }
        p.restore();
    }
    paintFrame(context, mm);
}

void Shape::paint(PaintContext& context, const QRectF& mm) const
{
    QPainter& p = context.painter;
    const QRectF r = unitsRect(mm);
    p.save();
    p.setPen(QPen(color, units(penWidth)));
    // A shape fills itself through the brush instead of paintBackground, so a circle leaves its
    // corners unpainted.
    p.setBrush(transparent ? QBrush(Qt::NoBrush) : QBrush(background));
    switch (kind) {
    case Kind::Rectangle: p.drawRect(r); break;
    case Kind::Circle: p.drawEllipse(r); break;
    case Kind::HorizontalLine: p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y())); break;
    case Kind::VerticalLine: p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom())); break;
    case Kind::TopAndBottom:
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
        break;
    case Kind::RightAndLeft:
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.topRight(), r.bottomRight());
        break;
    }
    p.restore();
}

// The designed height is the least. In a band of 10, a control at 4 that needs 9 makes it 13.
// Disabled controls do not count, nor do child bands, which are printed on their own.
double Band::printHeight() const
{
    double h = height;
    for (const auto& c : controls)
        if (c->enabled)
            h = qMax(h, c->rect.top() + c->neededHeight());
    return h;
}

// ---- the report and its layout ---------------------------------------------------------

Band& Report::addBand(BandKind kind, const QString& name, double height)
{
    bands.push_back(std::make_unique<Band>(kind, name, height));
    // The reference stays good when more bands are added, because the vector moves only the
    // pointers.
    return *bands.back();
}

Band* Report::findBand(const QString& name) const
{
    for (const auto& b : bands)
        if (b->name.compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

Control* Report::findControl(const QString& name) const
{
    for (const auto& b : bands)
        for (const auto& c : b->controls)
            if (c->name.compare(name, Qt::CaseInsensitive) == 0)
                return c.get();
    return nullptr;
}

namespace {

// Works through the report once, from top to bottom. Between newPage and finishPage the painter is
// active and y_ says where the next band goes; print is the one place that breaks pages between
// bands.
class Layout {
public:
    Layout(Report& report, PreparedReport& out) : r_(report), out_(out)
    {
        // Only the first header and the first footer in the list are used.
        for (const auto& b : r_.bands) {
            if (b->kind == BandKind::PageHeader && !header_)
                header_ = b.get();
            if (b->kind == BandKind::PageFooter && !footer_)
                footer_ = b.get();
        }
        date_ = r_.printDate.isEmpty() ? DateToStr(Clock::today()) : r_.printDate;
    }

    void run()
    {
        // The first page must be open before any band paints. It is closed below even if no band
        // printed, so the result has at least one page.
        newPage();
        for (const auto& b : r_.bands)
            if (b->kind == BandKind::Title)
                print(*b);
        for (const auto& b : r_.bands)
            if (b->kind == BandKind::Detail)
                detail(*b);
        for (const auto& b : r_.bands)
            if (b->kind == BandKind::Summary)
                print(*b);
        finishPage(true);
    }

private:
    double bottomLimit() const
    {
        // The footer's room is kept free on every page, since it is not yet known here which page
        // will be the last. A page of 297 with a margin of 10 and a footer of 15 gives 272.
        return r_.page.height - r_.page.bottomMargin - (footer_ && footer_->enabled ? footer_->printHeight() : 0);
    }

    void detail(Band& band)
    {
        if (!band.source) {
            // A detail band without rows prints once, with its sub-details.
            print(band);
            for (Band* sub : band.subDetails)
                subDetail(*sub);
            return;
        }
        for (band.source->first(); !band.source->eof(); band.source->next()) {
            print(band);
            for (Band* sub : band.subDetails)
                subDetail(*sub);
        }
    }

    void subDetail(Band& sub)
    {
        // Without rows of its own a sub-detail prints once; over an empty source it
        // prints (once, its texts empty) only when it is set to print when empty.
        bool once = !sub.source;
        if (sub.source) {
            // Rewound for each master row, so the sub-detail prints its rows from the start every
            // time.
            sub.source->first();
            if (sub.source->eof()) {
                if (!sub.printIfEmpty)
                    return;
                once = true;
            }
        }
        if (sub.groupHeader)
            print(*sub.groupHeader);
        if (once)
            print(sub);
        else
            for (; !sub.source->eof(); sub.source->next())
                print(sub);
        if (sub.groupFooter)
            print(*sub.groupFooter);
    }

    // A band and its child bands.
    void print(Band& band)
    {
        bool doPrint = band.enabled;
        // The handler runs before the height is taken, so its changes to the controls count in the
        // layout. It may also clear doPrint to leave the band out.
        if (doPrint && band.beforePrint)
            band.beforePrint(band, doPrint);
        if (doPrint) {
            const double h = band.printHeight();
            // What a fresh page offers between header and footer. A band taller than this would
            // fit on no page, so it is refused instead of being moved on. With 297, margins of 10,
            // a header of 20 and a footer of 15, the room is 242.
            const double room = bottomLimit() - r_.page.topMargin - (header_ ? header_->printHeight() : 0);
            if (h > room + 1e-6)
                throw Exception(textOf(ReportText::BandTooTall).arg(band.name));
            // The small tolerance keeps rounding in the added heights from breaking a page that is
            // exactly full. A forced break is skipped when nothing has been printed below the
            // header, which would otherwise leave an empty page.
            if (y_ + h > bottomLimit() + 1e-6 || (band.forceNewPage && y_ > contentTop_ + 1e-6)) {
                finishPage(false);
                newPage();
            }
            paintBand(band, y_, h);
            y_ += h;
        }
        // The child prints even when its parent was left out, and it decides on a page break for
        // itself.
        if (band.child)
            print(*band.child);
    }

    void paintBand(Band& band, double top, double height)
    {
        PaintContext context{painter_};
        for (const auto& c : band.controls) {
            if (!c->enabled)
                continue;
            if (auto* s = dynamic_cast<SysData*>(c.get())) {
                s->pageNumber = pageNumber_;
                s->date = date_;
            }
            // Control positions are relative to the band, so the left margin and the band's top
            // are added. A growing control at 2 in a band of 10 becomes 8 high, or keeps its own
            // height if that is more; others are cut at the band's lower edge.
            QRectF mm = c->rect.translated(r_.page.leftMargin, top);
            mm.setHeight(c->growWithBand ? qMax(c->rect.height(), height - c->rect.top())
                                         : qMin(c->neededHeight(), height - c->rect.top()));
            c->paint(context, mm);
        }
    }

    void newPage()
    {
        // Counted before the header is painted, so a page number in the header is already that of
        // this page.
        ++pageNumber_;
        picture_ = QPicture();
        painter_.begin(&picture_);
        painter_.setRenderHint(QPainter::Antialiasing);
        // The picture's own bounds are the whole page.
        painter_.setPen(Qt::NoPen);
        painter_.drawRect(QRectF(0, 0, units(r_.page.width), units(r_.page.height)));
        painter_.setPen(Qt::black);
        y_ = r_.page.topMargin;
        if (header_ && (pageNumber_ > 1 || r_.firstPageHeader)) {
            bool doPrint = header_->enabled;
            if (doPrint && header_->beforePrint)
                header_->beforePrint(*header_, doPrint);
            if (doPrint) {
                const double h = header_->printHeight();
                paintBand(*header_, y_, h);
                y_ += h;
            }
        }
        // Taken after the header, so that print can tell an untouched page from one with bands on
        // it.
        contentTop_ = y_;
    }

    void finishPage(bool last)
    {
        if (footer_ && footer_->enabled && (!last || r_.lastPageFooter)) {
            bool doPrint = true;
            if (footer_->beforePrint)
                footer_->beforePrint(*footer_, doPrint);
            if (doPrint) {
                const double h = footer_->printHeight();
                // The footer stands on the bottom margin, wherever the last band ended.
                paintBand(*footer_, r_.page.height - r_.page.bottomMargin - h, h);
            }
        }
        // The painter must end before the picture is stored, as that completes the recording, and
        // before newPage can begin on it again.
        painter_.end();
        out_.pages.push_back(picture_);
    }

    Report& r_;
    PreparedReport& out_;
    Band* header_ = nullptr;
    Band* footer_ = nullptr;
    QString date_;
    QPicture picture_;
    // Declared after picture_ and so destroyed before it: when an exception leaves a page open,
    // the painter still ends on a living picture.
    QPainter painter_;
    // Millimetres from the top edge of the paper, not from the margin.
    double y_ = 0;
    double contentTop_ = 0;  // where the bands of this page begin (below its header)
    int pageNumber_ = 0;
};

}  // namespace

PreparedReport Report::Prepare()
{
    PreparedReport out;
    // The page size is given in millimetres, while the recorded pages are drawn in report units.
    out.pageSize = QSizeF(page.width, page.height);
    Layout(*this, out).run();
    return out;
}

}  // namespace report
