// A PCX picture from the register: every input is read within the pixel limit or refused
// with the system's words; what is read has the size its header gives.
#include "passport/report/pcx_reader.h"
#include "passport/report/pictures.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QImage image = pictures::ReadPcx(bytes, 1 << 20);
        if (image.isNull() || qint64(image.width()) * image.height() > (1 << 20))
            std::abort();
    } catch (const pictures::EPictureError&) {
    }
    return 0;
}
