// The server object's table of automation objects: InitializeDocuments puts a new
// document collection in the first free slot and answers the slot number; Objects (ID)
// answers the object of a slot as a reference the client calls members on (see
// object_dispatch.h); ReleaseObject (ObjectId) takes the object out of its slot.
#include "core/process/error_report.h"
#include "documents/common/document_jobs.h"
#include "documents/common/document_objects.h"
#include "objects/object_table.h"
#include "platform/clock.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

namespace {

// What the document objects see of their session. The objects are owned by the
// session's modules and end before it.
class SessionDocumentHost : public DocumentObjectHost {
public:
    explicit SessionDocumentHost(TZuvoServerApplication& s) : s_(s) { }
    DocumentContext documentContext() override { return s_.documentContext(); }
    const DocumentKindRegistry& documentKinds() override { return s_.documentKinds(); }
    DocumentJobs& documentJobs() override { return s_.module<DocumentJobs>(); }
    SessionErrors& errors() override { return s_.errors(); }
    void reportServerError(const std::exception& e, const QString& method, const QString& extra) override
    {
        s_.reportServerError(&e, method, extra);
    }
    void reportClientError(const QString& msg, const QString& method) override { s_.reportClientError(msg, method); }
    void registerEvent(int eventCode, const Variant& ids) override
    {
        s_.registerEvent(eventCode, Variant::fromDate(Clock::now()), QString(), ids);
    }

private:
    TZuvoServerApplication& s_;
};

ObjectTable& table(TZuvoServerApplication& s)
{
    return s.module<ObjectTable>();
}

}  // namespace

void registerObjectTableOperations(OperationRegistry& r)
{
    r.method("InitializeDocuments", SessionNeed::Admitted, {}, [](TZuvoServerApplication& t) {
        auto documents = std::make_shared<TDocuments>(std::make_shared<SessionDocumentHost>(t));
        return table(t).Add(std::move(documents));
    });
    r.add(OperationSpec{.name = QStringLiteral("Objects"),
                        .kind = OperationKind::PropertyGet,
                        .need = SessionNeed::Admitted,
                        .args = {{"ID", ArgType::Integer}}},
          [](TZuvoServerApplication& t, int id) { return Variant::fromObject(table(t).At(id)); });
    r.procedure("ReleaseObject", SessionNeed::Admitted, {{"ObjectId", ArgType::Integer}},
                [](TZuvoServerApplication& t, int objectId) {
                    // Destroyed here, in the session's thread: a running build is cancelled.
                    table(t).Release(objectId).reset();
                });
}
