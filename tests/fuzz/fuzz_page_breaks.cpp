// The page-break and page-setup fields of a document record.
#include "xlsheet/biff8/biff8_page.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        THorizontalPageBreaks h;
        h.LoadFromBytes(bytes);
        if (!bytes.isEmpty() && h.ToBytes().mid(4) != bytes.mid(4, 2 + 6 * h.Count()))
            std::abort();
    } catch (const Exception&) {
    }
    try {
        TPageSetup s;
        s.AssignData(TDocumentPageSetup::fromBytes(bytes));
    } catch (const Exception&) {
    }
    return 0;
}
