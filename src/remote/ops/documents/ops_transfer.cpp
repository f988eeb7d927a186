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
             [](TZuvoServerApplication& t, std::vector<Variant>&) { return Variant(transfer(t).StartDocumentSave()); });
    r.method("PushDocumentData", SessionNeed::Admitted, {{"DataStr", ArgType::Text}},
             [](TZuvoServerApplication& t, std::vector<Variant>& a) {
                 return Variant(transfer(t).PushDocumentData(a[0].toString()));
             });
    // The key fields and values come before the field name here, after it in StartDocumentLoad.
    r.method("CommitDocument", SessionNeed::Admitted,
             {{"TableName", ArgType::Text},
              {"KeyFields", ArgType::Text},
              {"KeyValues", ArgType::Any},
              {"FieldName", ArgType::Text}},
             [](TZuvoServerApplication& t, std::vector<Variant>& a) {
                 return Variant(transfer(t).CommitDocument(a[0].toString(), a[1].toString(), a[2], a[3].toString()));
             });
    r.method("StartDocumentLoad", SessionNeed::Admitted,
             {{"TableName", ArgType::Text},
              {"FieldName", ArgType::Text},
              {"KeyFields", ArgType::Text},
              {"KeyValues", ArgType::Any}},
             [](TZuvoServerApplication& t, std::vector<Variant>& a) {
                 return Variant(transfer(t).StartDocumentLoad(a[0].toString(), a[1].toString(), a[2].toString(), a[3]));
             });
    r.method("PopDocumentData", SessionNeed::Admitted, {{"PacketSize", ArgType::Integer}},
             [](TZuvoServerApplication& t, std::vector<Variant>& a) {
                 return Variant(transfer(t).PopDocumentData(a[0].toInt()));
             });
    r.method("FinalizeDocumentLoad", SessionNeed::Admitted, {}, [](TZuvoServerApplication& t, std::vector<Variant>&) {
        return Variant(transfer(t).FinalizeDocumentLoad());
    });
}
