// Background jobs and their polling: RequestDocument starts a document job; the client
// polls ThreadProgress (-9999 when done) and reads ThreadResult once.
#include "documents/common/document_jobs.h"
#include "documents/common/document_kind.h"
#include "documents/texts.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

#include <algorithm>
#include <limits>

namespace {

DocumentJobs& jobs(TZuvoServerApplication& s)
{
    return s.module<DocumentJobs>();
}

// cost × (count × 5 div 3), worked out in 64 bits: a count the client sends may be
// anything, and the 32-bit product would wrap round to a negative cost. A cost past
// the largest 32-bit integer is that integer; a negative count is refused.
int requestCost(int costPerStructure, int zuvoCount)
{
    if (zuvoCount < 0)
        throw Exception(textOf(DocText::NegativeStructureCount).arg(zuvoCount));
    const qint64 cost = qint64(costPerStructure) * ((qint64(zuvoCount) * 5) / 3);
    return int(std::min<qint64>(cost, std::numeric_limits<int>::max()));
}

}  // namespace

void registerJobOperations(OperationRegistry& r)
{
    // The UserID argument is not used: the document is built for the session's user.
    // The job reports its own failures.
    r.method(
        "RequestDocument", SessionNeed::Admitted,
        {{"DocumentName", ArgType::Text},
         {"Zuvo", ArgType::Any},
         {"UserID", ArgType::Integer, ArgMode::In, Variant(0)}},
        [](TZuvoServerApplication& t, const QString& documentName, const Variant& zuvo, int) {
            jobs(t).RequestDocument(documentName, zuvo);
        },
        reportedByHandler());
    r.method("RequestCosts", SessionNeed::Admitted, {{"DocName", ArgType::Text}, {"ZuvoCount", ArgType::Integer}},
             [](TZuvoServerApplication& t, const QString& docName, int zuvoCount) {
                 return requestCost(t.documentKinds().costPerStructure(docName), zuvoCount);
             });
    r.property(
        "ThreadProgress", SessionNeed::Any, ArgType::Integer,
        [](TZuvoServerApplication& t) { return jobs(t).ThreadProgress(); },
        [](TZuvoServerApplication& t, int progress) { jobs(t).SetThreadProgress(progress); }, SessionNeed::Any);
    r.property("ThreadResult", SessionNeed::Any, ArgType::Any,
               [](TZuvoServerApplication& t) { return jobs(t).TakeThreadResult(); });
    r.property("ThreadPending", SessionNeed::Any, ArgType::Text,
               [](TZuvoServerApplication& t) { return jobs(t).ThreadPending(); });
    r.property("LastThread", SessionNeed::Any, ArgType::Text,
               [](TZuvoServerApplication& t) { return jobs(t).LastThread(); });
    // Fixed answers; a write changes nothing.
    r.property(
        "PendingThreadStatus", SessionNeed::Any, ArgType::Text,
        [](TZuvoServerApplication&) { return textOf(DocText::PendingStatus); },
        [](TZuvoServerApplication&, const QString&) {}, SessionNeed::Any);
    r.property("LastThreadStatus", SessionNeed::Any, ArgType::Text,
               [](TZuvoServerApplication&) { return textOf(DocText::LastStatus); });
}
