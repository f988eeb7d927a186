// Windows metafiles through libwmf: played by its raster device (gd) into an image of
// the metafile's size at 96 dots per inch, made smaller when that would pass the pixel
// limit. The library asks its status function as it goes through the records: once the
// time limit has passed, the answer stops it.
#include "passport/report/pictures.h"
#include "passport/report/texts.h"

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

#include <QElapsedTimer>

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

}  // namespace

Graphic ReadWmf(const QByteArray& bytes, const PictureLimits& limits)
{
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
    gd->type = wmf_gd_image;
    gd->bbox = bbox;
    gd->width = width;
    gd->height = height;
    if (wmf_play(a.api, 0, &bbox) != wmf_E_None || !gd->gd_image)
        failed();
    const int* pixels = wmf_gd_image_pixels(gd->gd_image);
    if (!pixels)
        damaged();
    Graphic g;
    g.format = PictureFormat::Wmf;
    g.image = QImage(int(width), int(height), QImage::Format_RGB32);
    for (unsigned int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(g.image.scanLine(int(y)));
        for (unsigned int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | (unsigned(pixels[size_t(y) * width + x]) & 0x00FFFFFFu);
    }
    return g;
}

}  // namespace pictures
