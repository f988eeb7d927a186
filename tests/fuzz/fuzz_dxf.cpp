// A stored DXF drawing as a card or blank reads it: its wrapper unpacked, its format
// told, its group codes read through and then by dxflib within the limits of bytes,
// pixels and time. Every input is a picture of the pixel limit, no picture, or a
// refusal in the system's words; none allocates by the counts it declares nor reads
// for ever.
#include "fuzz_pictures.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_pictures::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::PictureLimits limits;
    limits.maxStoredBytes = 1 << 20;
    limits.maxUnpackedBytes = 1 << 20;
    limits.maxPixels = 1 << 20;
    limits.timeoutMs = 2000;
    const QByteArray stored(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz_pictures::readAndDraw(stored, limits, 48);
    return 0;
}
