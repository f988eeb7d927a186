// A reply of the works-management service as the works synchronisation reads it: its
// response element with the JOBID of every work the service registered, read within
// the limits of depth and of elements, without a DTD. Every input is a response, a
// fault or a refusal in the system's words.
#include "platform/net/soap_client.h"
#include "remote/vexa_sync.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    SoapReadLimits limits;
    limits.maxDepth = 16;
    limits.maxElements = 2000;
    try {
        const std::unique_ptr<SoapObject> r = soapResponseOf(reply, VexaResponseClass(), QStringLiteral("svc"), limits);
        if (r->items(u"ITEM").size() > size_t(limits.maxElements))
            std::abort();
        for (const auto& item : r->items(u"ITEM"))
            (void)item->text(u"JOBID").trimmed();
    } catch (const ESoapError&) {
    }
    return 0;
}
