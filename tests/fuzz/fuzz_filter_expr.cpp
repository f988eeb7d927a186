// A filter expression as a client sets it on a dataset: parsed, bound to the fields
// of a small dataset and evaluated on its rows. Any failure must be EDatabaseError.
#include "core/data/client_dataset.h"
#include "core/data/data_packet.h"
#include "platform/db/filterexpr.h"

#include <cstdint>

namespace {

// Four fields of the common kinds, three rows with a Null among them.
const QByteArray& rows()
{
    static const QByteArray packet = [] {
        DataPacket p;
        p.fields = {makePacketField(QStringLiteral("N"), ftInteger),
                    makePacketField(QStringLiteral("NAME"), ftWideString, 40),
                    makePacketField(QStringLiteral("D"), ftDate), makePacketField(QStringLiteral("V"), ftFloat)};
        p.rows = {{usUnmodified, {Variant(1), Variant(QStringLiteral("мост")), Variant::fromDate(45000), Variant(1.5)}},
                  {usUnmodified, {Variant(2), Variant::null(), Variant::fromDate(45001), Variant(-2.0)}},
                  {usUnmodified, {Variant(3), Variant(QStringLiteral("труба*")), Variant::null(), Variant::null()}}};
        return p.encode();
    }();
    return packet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        FilterExpression::parse(text);
    } catch (const EDatabaseError&) {
        return 0;
    }
    TClientDataSet ds;
    ds.loadFromBytes(rows());
    for (unsigned options : {0u, unsigned(foCaseInsensitive), unsigned(foNoPartialCompare)}) {
        try {
            ds.setFilterOptions(options);
            ds.setFilter(text);
            ds.setFiltered(true);
            for (ds.first(); !ds.eof(); ds.next())
                ds.field(0).value();
            ds.setFiltered(false);
        } catch (const EDatabaseError&) {
        }
    }
    return 0;
}
