// Windows metafiles through libwmf: played by its raster device (gd) into an image of
// the metafile's size at 96 dots per inch, made smaller when that would pass the pixel
// limit, and handed over as PNG bytes. The library asks its status function as it goes through the records: once the
// time limit has passed, the answer stops it.
#include "passport/report/pictures.h"
#include "passport/report/texts.h"

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

#include <QElapsedTimer>
#include <QImage>

#include <cmath>

namespace pictures {

namespace {

[[noreturn]] void damaged()
{
    throw EPictureError(textOf(ReportText::DamagedPicture).arg(QStringLiteral("WMF")));
}

// The time the reading may take, from its start; the library's status function asks it.
struct Deadline {
    QElapsedTimer timer;
    int ms = 0;
    bool passed() const { return timer.hasExpired(ms); }
};

int statusOf(void* context, float)
{
    return static_cast<const Deadline*>(context)->passed() ? 1 : 0;
}

// The library's handle, destroyed however the reading ends.
struct Api {
    wmfAPI* api = nullptr;
    bool open = false;
    ~Api()
    {
        if (open)
            wmf_mem_close(api);
        if (api)
            wmf_api_destroy(api);
    }
};

// The metafile's header and records as libwmf goes through them: it allocates by the
// largest record the header names (a header of a few bytes can name gigabytes) and
// reads each record by its size. The placeable header of 22 bytes gives the picture's
// box; after it comes the metafile's header of 9 words; the largest record must lie within the bytes, and every
// record up to the closing one must be at least 3 words long, no longer than that
// largest record and within the bytes.
void checkRecords(const QByteArray& bytes)
{
    constexpr qsizetype kPlaceable = 22;
    constexpr qsizetype kHeader = 18;
    if (bytes.size() < kPlaceable + kHeader)
        damaged();
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    auto le16 = [d](qsizetype at) { return quint32(d[at]) | quint32(d[at + 1]) << 8; };
    auto le32 = [&](qsizetype at) { return le16(at) | le16(at + 2) << 16; };
    // The placeable header's box (left, top, right, bottom) and its units per inch: the
    // library takes the box's sides as 16-bit differences; one of 32768 units or more,
    // or one turned inside out, made it draw for ever.
    auto side = [&](qsizetype from, qsizetype to) { return qint32(qint16(le16(to))) - qint32(qint16(le16(from))); };
    const qint32 width = side(6, 10);
    const qint32 height = side(8, 12);
    if (width <= 0 || width > 32767 || height <= 0 || height > 32767 || le16(14) == 0)
        damaged();
    if (le16(kPlaceable + 2) != 9)
        damaged();
    const qint64 maxRecord = le32(kPlaceable + 12);
    if (maxRecord < 3 || maxRecord > (bytes.size() - kPlaceable) / 2)
        damaged();
    for (qsizetype at = kPlaceable + kHeader; at + 6 <= bytes.size();) {
        const qint64 size = le32(at);
        if (size < 3 || size > maxRecord || at + size * 2 > bytes.size())
            damaged();
        if (le16(at + 4) == 0)
            return;  // the closing record
        at += qsizetype(size * 2);
    }
}

}  // namespace

Graphic ReadWmf(const QByteArray& bytes, const PictureLimits& limits)
{
    checkRecords(bytes);
    Api a;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    static char fonts[] = "/usr/share/fonts/truetype/liberation";
    static char* fontDirs[] = {fonts, nullptr};
    options.fontdirs = fontDirs;
    // The library's standard PostScript fonts are the Liberation fonts of the same
    // measures (package fonts-liberation).
    static wmfMapping psFonts[] = {
        {const_cast<char*>("Times-Roman"), const_cast<char*>("LiberationSerif-Regular.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Times-Italic"), const_cast<char*>("LiberationSerif-Italic.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Times-Bold"), const_cast<char*>("LiberationSerif-Bold.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Times-BoldItalic"), const_cast<char*>("LiberationSerif-BoldItalic.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Helvetica"), const_cast<char*>("LiberationSans-Regular.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Helvetica-Oblique"), const_cast<char*>("LiberationSans-Italic.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Helvetica-Bold"), const_cast<char*>("LiberationSans-Bold.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Helvetica-BoldOblique"), const_cast<char*>("LiberationSans-BoldItalic.ttf"),
         FT_ENCODING_NONE},
        {const_cast<char*>("Courier"), const_cast<char*>("LiberationMono-Regular.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Courier-Oblique"), const_cast<char*>("LiberationMono-Italic.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Courier-Bold"), const_cast<char*>("LiberationMono-Bold.ttf"), FT_ENCODING_NONE},
        {const_cast<char*>("Courier-BoldOblique"), const_cast<char*>("LiberationMono-BoldItalic.ttf"),
         FT_ENCODING_NONE},
        {const_cast<char*>("Symbol"), const_cast<char*>("LiberationSans-Regular.ttf"), FT_ENCODING_NONE},
        {nullptr, nullptr, FT_ENCODING_NONE},
    };
    options.font.ps = psFonts;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP | WMF_OPT_IGNORE_NONFATAL |
                                WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&a.api, flags, &options) != wmf_E_None)
        damaged();
    Deadline deadline;
    deadline.ms = limits.timeoutMs;
    deadline.timer.start();
    wmf_status_function(a.api, &deadline, statusOf);
    // A reading the status function stopped took longer than the limit.
    auto failed = [&] {
        if (deadline.passed())
            throw EPictureTimeout(textOf(ReportText::PictureTimedOut).arg(QStringLiteral("WMF")).arg(limits.timeoutMs));
        damaged();
    };
    // The library reads the bytes in place and does not change them.
    QByteArray data = bytes;
    if (wmf_mem_open(a.api, reinterpret_cast<unsigned char*>(data.data()), long(data.size())) != wmf_E_None)
        damaged();
    a.open = true;
    wmfD_Rect bbox{};
    if (wmf_scan(a.api, 0, &bbox) != wmf_E_None)
        failed();
    unsigned int width = 0, height = 0;
    if (wmf_display_size(a.api, &width, &height, 96, 96) != wmf_E_None || width == 0 || height == 0)
        damaged();
    const double area = double(width) * height;
    if (area > limits.maxPixels) {
        const double s = std::sqrt(limits.maxPixels / area);
        width = std::max(1u, unsigned(width * s));
        height = std::max(1u, unsigned(height * s));
    }
    wmf_gd_t* gd = WMF_GD_GetData(a.api);
    // The picture comes out as PNG bytes through a sink of ours, so that the library
    // frees its image itself: an image it hands over is never freed (it exports nothing
    // to free it with), and every metafile read so kept its pixels for good.
    if (!(gd->flags & WMF_GD_SUPPORTS_PNG))
        throw EPictureError(textOf(ReportText::UnsupportedPicture).arg(QStringLiteral("WMF")));
    QByteArray png;
    gd->type = wmf_gd_png;
    gd->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    gd->sink.context = &png;
    gd->sink.function = [](void* context, char* buffer, int length) {
        if (length > 0)
            static_cast<QByteArray*>(context)->append(buffer, length);
        return length;
    };
    gd->bbox = bbox;
    gd->width = width;
    gd->height = height;
    if (wmf_play(a.api, 0, &bbox) != wmf_E_None)
        failed();
    const QImage image = QImage::fromData(png, "PNG");
    if (image.isNull() || image.size() != QSize(int(width), int(height)))
        damaged();
    Graphic g;
    g.format = PictureFormat::Wmf;
    g.image = image.convertToFormat(QImage::Format_RGB32);
    return g;
}

}  // namespace pictures
