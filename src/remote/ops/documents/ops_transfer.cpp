// Document transfer in packets: a large binary value saved into, or loaded from, a BLOB
// column of one row over several calls. The session keeps one stream at a time.
#include "core/process/settings.h"
#include "documents/common/document_transfer.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

namespace {

DocumentTransfer& transfer(TZuvoServerApplication& s)
{
    return s.module<DocumentTransfer>();
}

}  // namespace

void registerTransferOperations(OperationRegistry& r)
{
    r.method("StartDocumentSave", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& t) { return transfer(t).StartDocumentSave(); });
    r.method("PushDocumentData", SessionNeed::Admitted, {{"DataStr", ArgType::Text}},
             [](TZuvoServerApplication& t, const QString& data) { return transfer(t).PushDocumentData(data); });
    // The key fields and values come before the field name here, after it in StartDocumentLoad.
    r.method("CommitDocument", SessionNeed::Editor,
             {{"TableName", ArgType::Text},
              {"KeyFields", ArgType::Text},
              {"KeyValues", ArgType::Any},
              {"FieldName", ArgType::Text}},
             [](TZuvoServerApplication& t, const QString& tableName, const QString& keyFields, const Variant& keyValues,
                const QString& fieldName) {
                 return transfer(t).CommitDocument(tableName, keyFields, keyValues, fieldName);
             });
    r.method("StartDocumentLoad", SessionNeed::Admitted,
             {{"TableName", ArgType::Text},
              {"FieldName", ArgType::Text},
              {"KeyFields", ArgType::Text},
              {"KeyValues", ArgType::Any}},
             [](TZuvoServerApplication& t, const QString& tableName, const QString& fieldName, const QString& keyFields,
                const Variant& keyValues) {
                 return transfer(t).StartDocumentLoad(tableName, fieldName, keyFields, keyValues);
             });
    r.method("PopDocumentData", SessionNeed::Admitted, {{"PacketSize", ArgType::Integer}},
             [](TZuvoServerApplication& t, int packetSize) { return transfer(t).PopDocumentData(packetSize); });
    r.method("FinalizeDocumentLoad", SessionNeed::Admitted, {},
             [](TZuvoServerApplication& t) { return transfer(t).FinalizeDocumentLoad(); });
}
