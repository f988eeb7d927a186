// A reply of the technical-documentation service as its client reads it: the response
// of a one-stage form and of a two-stage blank's port, read while it is parsed within
// the limits of depth and of elements, without a DTD. Every input is a response, a
// fault or a refusal in the system's words; nothing reads past the limits.
#include "passport/qel/qel_ports.h"
#include "passport/qel/qel_send.h"
#include "platform/net/soap_client.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    SoapReadLimits limits;
    limits.maxDepth = 16;
    limits.maxElements = 2000;
    for (const char* cls : {"PU15docResponse", "PU12_6St1Response", "PU30Response"}) {
        try {
            const std::unique_ptr<SoapObject> r =
                soapResponseOf(reply, QelMessageClass(QLatin1String(cls)), QStringLiteral("svc"), limits);
            // What the sender makes of it: accepted only with a code and a document id.
            static TMyHookObject* const hook = new TMyHookObject;  // one for the run
            const QString message = QelRefusalMessage(*r, *hook);
            if (message.isEmpty() && (!r->isPresent(u"code") || r->intValue(u"code") != 0 || !r->isPresent(u"docid") ||
                                      r->intValue(u"docid") <= 0))
                std::abort();
        } catch (const ESoapError&) {
        }
    }
    return 0;
}
