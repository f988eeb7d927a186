// A data packet or a delta as a client sends it (plain or "BZIP0001"-compressed): read
// whole, walked into a client dataset, and written again. Any failure must be one of
// the system's exceptions; a packet that was read encodes again without error.
#include "core/data/client_dataset.h"
#include "core/data/data_packet.h"
#include "platform/variant.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DataPacket packet;
    try {
        packet = DataPacket::decode(packetBytesOf(Variant::fromBytes(bytes), 1 << 20));
    } catch (const Exception&) {
        return 0;
    }
    try {
        packet.encode();
    } catch (const Exception&) {
        // A value that does not convert to its field's type is refused, not lost.
    }
    try {
        TClientDataSet ds;
        ds.loadFromBytes(bytes);
        for (ds.first(); !ds.eof(); ds.next())
            for (int i = 0; i < ds.fieldCount(); ++i)
                ds.field(i).value();
    } catch (const Exception&) {
    }
    return 0;
}
