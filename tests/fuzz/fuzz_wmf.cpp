// A stored Windows metafile as a card or blank reads it: played by libwmf within the
// pixel limit and the time limit (its status function stops it). Every input is a
// picture within the pixel limit, or a refusal in the system's words.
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
    limits.maxPixels = 1 << 18;
    limits.timeoutMs = 2000;
    // A metafile as stored: its placeable key first, whatever the input begins with.
    QByteArray stored("\xD7\xCD\xC6\x9A", 4);
    stored.append(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz_pictures::readAndDraw(stored, limits, 32);
    return 0;
}
