// Background jobs and their polling: RequestDocument starts a document job; the client
// polls ThreadProgress (-9999 when done) and reads ThreadResult once.
#include "documents/common/document_jobs.h"
#include "documents/texts.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

namespace {

DocumentJobs& jobs(TZuvoServerApplication& s)
{
    return s.module<DocumentJobs>();
}

// The cost estimate per structure of a document, by its name.
int documentCost(const QString& name)
{
    static const std::vector<std::pair<QString, int>> costs = {
        {QStringLiteral("Перечень"), 5},
        {QStringLiteral("АГУ4_12"), 12},
        {QStringLiteral("АГУ4_13"), 90},
        {QStringLiteral("АГО-1"), 600},
        {QStringLiteral("Сводная ведомость 1"), 12},
        {QStringLiteral("Сводная ведомость 2"), 45},
        {QStringLiteral("Сводная ведомость 3"), 70},
        {QStringLiteral("Ведомость окраски"), 7},
        {QStringLiteral("Ведомость укладки охранных приспособлений"), 7},
        {QStringLiteral("Ведомость укладки мостового бруса"), 7},
        {QStringLiteral("Ведомость укладки мостового настила"), 7},
        {QStringLiteral("Ведомость балльных оценок"), 325},
        {QStringLiteral("Акт осмотра"), 25},
        {QStringLiteral("Отчет об осмотре 2"), 25},
        {QStringLiteral("Отчет об осмотре 1"), 40},
        {QStringLiteral("Карточка"), 260},
        {QStringLiteral("СДС"), 40},
        {QStringLiteral("ПланРекРабот"), 25},
        {QStringLiteral("АГО-1, 26"), 7},
    };
    for (const auto& [doc, cost] : costs)
        if (doc == name)
            return cost;
    return 15;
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
             [](TZuvoServerApplication&, const QString& docName, int zuvoCount) {
                 return documentCost(docName) * ((zuvoCount * 5) / 3);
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
