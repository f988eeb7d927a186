/*
 * Carries recorded pages to and from a byte stream and draws them on output devices. save() and
 * load() mirror each other field by field, so a change to one needs the same change in the other.
 * PDF pages and images are both drawn through play(), which alone converts report units to device
 * dots; the PNG and JPEG bytes are encoded from the image toImage() draws.
 */
#include "passport/report/report_pages.h"

#include "passport/report/texts.h"
#include "platform/exception.h"

#include <QBuffer>
#include <QDataStream>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace report {

namespace {

constexpr quint32 kVersion = 1;
// A saved report comes back from the database or a client: its counts are checked
// before anything is allocated by them.
constexpr quint32 kMaxPages = 10000;

}  // namespace

QByteArray PreparedReport::save() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixes how Qt encodes the values, whichever Qt release runs; load() has to set the same
    // version.
    out.setVersion(QDataStream::Qt_6_4);
    out.writeRawData("ZQRP", 4);
    // Sizes travel as whole report units: a width of 210 mm is written as 21000.
    out << kVersion << quint32(qRound(pageSize.width() * kUnitsPerMm))
        << quint32(qRound(pageSize.height() * kUnitsPerMm)) << quint32(pages.size());
    for (QPicture page : pages) {  // save() is not const; the copy shares the data
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer);
        // The byte array is written with its length in front, which is how load() finds where each
        // page ends.
        out << data;
    }
    return bytes;
}

PreparedReport PreparedReport::load(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    char magic[4] = {};
    quint32 version = 0, width = 0, height = 0, count = 0;
    if (in.readRawData(magic, 4) != 4 || memcmp(magic, "ZQRP", 4) != 0)
        throw Exception(textOf(ReportText::BadPageFile));
    in >> version >> width >> height >> count;
    // The sides are unsigned, so zero is the only low value to refuse; the upper bound of 2000 mm
    // is 200000 units. A count of zero passes and gives a report without pages.
    if (in.status() != QDataStream::Ok || version != kVersion || count > kMaxPages || width == 0 || height == 0 ||
        width > 2000 * kUnitsPerMm || height > 2000 * kUnitsPerMm)
        throw Exception(textOf(ReportText::BadPageFile));
    PreparedReport r;
    r.pageSize = QSizeF(width / kUnitsPerMm, height / kUnitsPerMm);
    for (quint32 i = 0; i < count; ++i) {
        QByteArray data;
        in >> data;
        QPicture page;
        QBuffer buffer(&data);
        // The status is checked for each page, so a stream cut in the middle raises here instead
        // of giving a shorter report.
        if (in.status() != QDataStream::Ok || !buffer.open(QIODevice::ReadOnly) || !page.load(&buffer))
            throw Exception(textOf(ReportText::BadPageFile));
        r.pages.push_back(page);
    }
    return r;
}

void PreparedReport::play(QPainter& painter, int page, double dotsPerMm) const
{
    // at() throws std::out_of_range for a page that does not exist; a negative number becomes a
    // huge index and is refused too.
    const QPicture& picture = pages.at(size_t(page));
    painter.save();
    // A picture played on a device scales itself by the device's resolution over the one
    // it was recorded at; the page's own scale is in millimetres, so that is undone.
    const QPaintDevice* device = painter.device();
    const double sx = device ? double(picture.logicalDpiX()) / device->logicalDpiX() : 1.0;
    const double sy = device ? double(picture.logicalDpiY()) / device->logicalDpiY() : 1.0;
    // For a picture recorded at 96 dpi and played at 1200, Qt enlarges by 12.5 and sx is 0.08,
    // which cancel out; what remains is 47.24 / 100 dots per unit.
    painter.scale(dotsPerMm / kUnitsPerMm * sx, dotsPerMm / kUnitsPerMm * sy);
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

QByteArray PreparedReport::toPdf(const QString& title) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("ZUVO"));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(pageSize, QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter(&writer);
    const double dotsPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < pageCount(); ++i) {
        // The writer starts with its first page open, so a new one is asked for only from the
        // second page on.
        if (i > 0)
            writer.newPage();
        play(painter, i, dotsPerMm);
    }
    // Ending the painter completes the document in the buffer, so it comes before the bytes are
    // returned.
    painter.end();
    return bytes;
}

QImage PreparedReport::toImage(int page, int dpi) const
{
    const double dotsPerMm = dpi / 25.4;
    // A4 at 300 dpi has 11.81 dots per mm and becomes 2480 x 3508 pixels.
    QImage image(qRound(pageSize.width() * dotsPerMm), qRound(pageSize.height() * dotsPerMm), QImage::Format_RGB32);
    // The image reports its resolution from these values, and play() divides by it.
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    // A new QImage holds uninitialised pixels, so the white has to be painted first.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    play(painter, page, dotsPerMm);
    painter.end();
    return image;
}

namespace {

QByteArray encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

}  // namespace

QByteArray PreparedReport::toPng(int page, int dpi) const
{
    // A quality of -1 leaves the setting to Qt's default.
    return encoded(toImage(page, dpi), "PNG", -1);
}

QByteArray PreparedReport::toJpeg(int page, int dpi, int quality) const
{
    return encoded(toImage(page, dpi), "JPEG", quality);
}

}  // namespace report
