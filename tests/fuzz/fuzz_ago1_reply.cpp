// An answer of the AGO-1 statistics server as the transfer reads it: the JSON value of
// the reply turned into a variant, then, as the answer to a block of 12 rows, the rows
// it names; a version text as the version check reads it. An answer that names more
// rows than the block holds, or a row it has not, is refused before anything is built
// from it; nothing else raises but in the system's words.
#include "platform/exception.h"
#include "statforms/transfer/ago1_server.h"
#include "statforms/transfer/ago1_transfer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonParseError error{};
    // The reply's result, as the JSON-RPC client hands it over.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (doc.isNull() || !doc.isArray() || doc.array().isEmpty())
        return 0;
    const QJsonValue answer = doc.array().first();
    Variant block = Variant::createArray(varVariant, {{0, 11}, {0, 7}});
    for (int r = 0; r <= 11; ++r)
        for (int c = 0; c <= 7; ++c)
            block.set(r, c, Variant(r * 8 + c));
    const Variant v = TAgo1Connection::AnswerToVariant(answer);
    Variant result;
    try {
        SelectAnsweredRows(v, block, result);
        if (result.isArray() && result.dimCount() == 2 && result.highBound(1) - result.lowBound(1) + 1 > 12)
            std::abort();
    } catch (const Exception&) {
    }
    if (answer.isString()) {
        int a = 0, b = 0, c = 0, d = 0;
        try {
            ParseVersionText(answer.toString(), a, b, c, d);
        } catch (const Exception&) {
        }
    }
    return 0;
}
