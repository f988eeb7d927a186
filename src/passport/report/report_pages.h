#pragma once
// A prepared report: its pages, each a recorded picture (QPicture, Qt's metafile) in
// report units of a hundredth of a millimetre from the page's top-left corner. Pages are
// saved and loaded as one byte stream, played to PDF, and rendered to PNG or JPEG
// images.
#include <QByteArray>
#include <QImage>
#include <QPicture>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace report {

// Report units per millimetre.
inline constexpr double kUnitsPerMm = 100;

class PreparedReport {
public:
    QSizeF pageSize{210, 297};  // millimetres
    std::vector<QPicture> pages;

    int pageCount() const { return int(pages.size()); }

    // The stream: "ZQRP", a version, the page size in hundredths of a millimetre, the
    // page count, and each page's recorded picture with its length.
    QByteArray save() const;
    // Raises Exception for a stream that is not a saved report (or is cut).
    static PreparedReport load(const QByteArray& bytes);

    // Every page to one PDF document.
    QByteArray toPdf(const QString& title = QString()) const;
    // One page as an image of `dpi` dots per inch on white.
    QImage toImage(int page, int dpi) const;
    // The image's PNG or JPEG bytes (quality 0..100 for JPEG).
    QByteArray toPng(int page, int dpi) const;
    QByteArray toJpeg(int page, int dpi, int quality) const;

    // Plays a page onto a painter whose coordinates are device pixels at `dotsPerMm`.
    void play(QPainter& painter, int page, double dotsPerMm) const;
};

}  // namespace report
