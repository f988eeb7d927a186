// Background jobs and their polling: RequestDocument starts a document job, and
// DocInspectionStatement and DocInspectionEstimation the act and the score statement of
// an inspection object; the client polls ThreadProgress (-9999 when done) and reads
// ThreadResult once.
#include "documents/acts/act_module2.h"
#include "documents/acts/act_texts.h"
#include "core/process/error_report.h"
#include "documents/common/document_jobs.h"
#include "documents/common/document_kind.h"
#include "documents/scores/score_texts.h"
#include "documents/texts.h"
#include "objects/experts.h"
#include "objects/inspections.h"
#include "objects/texts.h"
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

// The inspection object a client names (none: refused).
TInspection& inspectionOf(const Variant& value)
{
    TInspection* inspection = value.isObject() ? dynamic_cast<TInspection*>(value.toObject().get()) : nullptr;
    if (!inspection)
        throw Exception(textOf(ObjectText::NotAnInspection));
    return *inspection;
}

// DocInspectionStatement: the act of the inspection, with its group's leader as the
// chairman and the group's other experts as the members (both left blank without them).
void startInspectionStatement(TZuvoServerApplication& t, const Variant& value, bool eliminated, int flags)
{
    auto prepare = [&](const DocumentContext& context) -> std::unique_ptr<TDocumentModule> {
        const TInspection& inspection = inspectionOf(value);
        const DocumentModuleMaker maker = t.documentKinds().makerOf(QStringLiteral("TActDataModule2"));
        std::unique_ptr<TDocumentModule> made = maker(context, DocumentRequest{});
        auto* act = dynamic_cast<TActDataModule2*>(made.get());
        if (const std::shared_ptr<TExpertGroup> group = inspection.Group()) {
            const int leader = group->ExpertLeaderIndex();
            if (leader >= 0)
                act->FChairmanText = group->ExpertLeader()->FullName();
            QStringList members;
            for (int i = 0; i < group->CountExperts(); ++i)
                if (i != leader)
                    members << group->Experts(i)->FullName();
            if (!members.isEmpty())
                act->FMembersText = members.join(QStringLiteral(", "));
        }
        // The three options are the flags' bits 0 to 2; higher bits mean nothing.
        act->SetInspection(inspection, eliminated, flags & 7);
        return made;
    };
    jobs(t).StartPreparedDocument(
        textOf(ActText::DocName), QStringLiteral("DocInspectionStatement"), prepare,
        [](const QString& message) { return textOf(ObjectText::InspectionStatementFailed).arg(message); });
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
    // The act of an inspection object (or its report on eliminated defects), built at
    // the inspection's last day. A document: it writes nothing of the register.
    r.procedure(
        "DocInspectionStatement", SessionNeed::Admitted,
        {{"Inspection", ArgType::Any}, {"Eliminated", ArgType::Boolean}, {"Flags", ArgType::Integer}},
        [](TZuvoServerApplication& t, const Variant& inspection, bool eliminated, int flags) {
            startInspectionStatement(t, inspection, eliminated, flags);
        },
        reportedByHandler());
    // The score statement over the inspection's structures.
    r.procedure(
        "DocInspectionEstimation", SessionNeed::Admitted, {{"Inspection", ArgType::Any}},
        [](TZuvoServerApplication& t, const Variant& inspection) {
            const QString name = textOf(ScoreText::BallDocName);
            Variant structures;
            try {
                structures = inspectionOf(inspection).ZuvoArray();
            } catch (const std::exception& e) {
                t.reportServerError(&e, QStringLiteral("RequestDocument"), QString());
                throw Exception(textOf(DocText::TaskFailed).arg(name, ClientErrorText(e)));
            }
            jobs(t).RequestDocument(name, structures);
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
