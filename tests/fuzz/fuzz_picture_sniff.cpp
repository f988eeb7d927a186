// A stored picture as a card or blank first reads it: its "BZIP" wrapper unpacked within
// the limits and its format told from its first bytes. Every input either gives a
// format of the unwrapped bytes or a refusal in the system's words.
#include "passport/report/pictures.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::PictureLimits limits;
    limits.maxStoredBytes = 1 << 20;
    limits.maxUnpackedBytes = 1 << 20;
    limits.maxPixels = 1 << 20;
    const QByteArray stored(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QByteArray bytes = pictures::UnwrapPicture(stored, limits);
        if (bytes.size() > limits.maxUnpackedBytes)
            std::abort();
        const pictures::PictureFormat format = pictures::SniffFormat(bytes);
        if (bytes.size() <= 16 && format != pictures::PictureFormat::None)
            std::abort();
    } catch (const pictures::EPictureError&) {
    }
    return 0;
}
