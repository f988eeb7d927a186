// A text frame as a client sends it: the JSON-RPC envelope, then every argument read
// as a Variant and the Variant written back as JSON, as the dispatcher does. The frame
// handler never throws and answers in JSON; a Variant read from JSON must write back.
#include "platform/net/jsonrpc.h"
#include "platform/variant.h"
#include "platform/variant_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray answer = handleRpcFrame(frame, [](const RpcRequest& r) -> QJsonValue {
        QJsonArray out;
        for (const QJsonValue& p : r.params) {
            const Variant v = variantFromJson(p);
            out.append(variantToJson(v));
        }
        return out;
    });
    // What is answered is JSON (notifications only get nothing).
    if (!answer.isEmpty() && QJsonDocument::fromJson(answer).isNull())
        std::abort();
    return 0;
}
