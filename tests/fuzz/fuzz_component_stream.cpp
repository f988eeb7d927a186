// The component stream reader on arbitrary bytes: it either reads a component or raises
// EReadError; a component it read writes back to the same bytes it consumed.
#include "platform/component_stream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        BinaryReader in(bytes);
        const ComponentNode node = readComponentStream(in);
        if (writeComponentStream(node) != bytes.left(in.pos()))
            std::abort();
    } catch (const EReadError&) {
    }
    return 0;
}
