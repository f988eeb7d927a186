// The transfer of the statistical tables to the AGO-1 statistics server: CreatePELNOData,
// CreatePELNOData1 and CreateAGO1Data start it as the session's job (statforms/transfer).
// Sending the railway's figures to the statistics office takes the editing status.
#include "core/process/error_report.h"
#include "documents/common/document_jobs.h"
#include "documents/texts.h"
#include "remote/operation_registry.h"
#include "core/sql/params.h"
#include "platform/db/query.h"
#include "remote/server_application.h"
#include "statforms/transfer/ago1_texts.h"
#include "statforms/transfer/ago1_transfer.h"

namespace {

// Gathers what the transfer needs from the session into one value: the document context, the
// client's credentials, the server's address and limits, and the state of the session's jobs.
// startTransfer calls it before the job is started, so the pending state and last thread read here
// are those from before this transfer.
Ago1Session sessionOf(TZuvoServerApplication& t, DocumentJobs& jobs)
{
    Ago1Session s;
    s.context = t.documentContext();
    const TZuvoServerApplication::ClientCredentials who = t.clientCredentials();
    s.userName = who.login;
    s.password = who.password;
    s.ip = who.ip;
    Kem3Settings& settings = t.settings();
    s.server.address = settings.pelnoAddress();
    s.server.port = settings.pelnoPort();
    s.server.accessCode = settings.pelnoAccessCode();
    s.server.timeoutSeconds = settings.ago1TimeoutSeconds();
    s.server.maxResponseBytes = settings.ago1MaxResponseSize();
    s.maxDistances = settings.ago1MaxDistances();
    s.additionalErrorInfo = t.errors().additionalErrorInfo();
    s.pending = jobs.ThreadPending();
    s.lastThread = jobs.LastThread();
    // The callback keeps a reference to the server object, so that object must outlive every call
    // of it. The exception is passed on by address and is valid only during the call.
    s.report = [&t](const std::exception& e, const QString& method, const QString& extra) {
        t.reportServerError(&e, method, extra);
    };
    return s;
}

// Starts the transfer of the tables of `tableList` for the distances `ids`; `prepare`
// gives the table list and the ids (it may raise the parameters' errors). A failure to
// start is reported under `method` and answered "Ошибка во время выполнения задачи АГО1:".
template <class Prepare> void startTransfer(TZuvoServerApplication& t, const QString& method, Prepare prepare)
{
    DocumentJobs& jobs = t.module<DocumentJobs>();
    const QString running = jobs.RunningBuild();
    // This check stands before the try block on purpose: the catch below sets the progress to
    // idle, which would overwrite the progress of the job that is still running. A refusal here is
    // therefore also not sent to reportServerError.
    if (!running.isEmpty())
        throw Exception(textOf(Ago1Text::TaskFailed).arg(textOf(DocText::JobRunning).arg(running)));
    // Declared outside the try block so that the catch can still read what `prepare` had filled in
    // before it failed.
    QString tableList;
    try {
        Variant ids;
        prepare(tableList, ids);
        // Until StartJob takes it over, the thread belongs to this function, so an exception in
        // the steps between destroys it. The table list and the session are set before
        // InitAgo1Transfer, which is handed the thread itself.
        auto thread = std::make_unique<TAGO1Thread>();
        thread->TableList = tableList;
        thread->SetSession(sessionOf(t, jobs));
        InitAgo1Transfer(*thread, ids);
        jobs.StartJob(std::move(thread));
    } catch (const std::exception& e) {
        jobs.SetThreadProgress(DocumentJobs::kIdle);
        // The table list is added only for CreateAGO1Data. If its Pred_ids are refused, the list
        // is already set and appears in the report; if reading the report ids fails, it is still
        // empty.
        t.reportServerError(&e, method, method == textOf(Ago1Text::StartAgo1DataMethod) ? tableList : QString());
        throw Exception(textOf(Ago1Text::TaskFailed).arg(ClientErrorText(e)));
    }
}

// The letters are Cyrillic, though several look like Latin ones; typing a Latin A here would give
// a different string.
const QString kAllTables = QStringLiteral("А, Б, В, Г, Д, Е, Ж, З, И, Т");

}  // namespace

// The three operations differ only in the lambda that gives startTransfer its table list and ids.
// It runs before startTransfer returns, so capturing the arguments by reference is enough.
// Failures to start are reported there, hence reportedByHandler() on each.
void registerAgo1TransferOperations(OperationRegistry& r)
{
    r.procedure(
        "CreatePELNOData", SessionNeed::Editor, {{"i_zuvo", ArgType::Any}},
        [](TZuvoServerApplication& t, const Variant& ids) {
            startTransfer(t, textOf(Ago1Text::StartMethod), [&](QString& list, Variant& out) {
                list = kAllTables;
                out = ids;
            });
        },
        reportedByHandler());
    r.procedure(
        "CreatePELNOData1", SessionNeed::Editor, {{"Zuvo", ArgType::Any}, {"doc_list", ArgType::Text}},
        [](TZuvoServerApplication& t, const Variant& ids, const QString& docList) {
            startTransfer(t, textOf(Ago1Text::StartMethod), [&](QString& list, Variant& out) {
                list = docList;
                out = ids;
            });
        },
        reportedByHandler());
    r.procedure(
        "CreateAGO1Data", SessionNeed::Editor,
        {{"DOR_KOD", ArgType::Integer}, {"Pred_ids", ArgType::Any}, {"Report_Ids", ArgType::Any}},
        [](TZuvoServerApplication& t, int dorKod, const Variant& predIds, const Variant& reportIds) {
            startTransfer(t, textOf(Ago1Text::StartAgo1DataMethod), [&](QString& list, Variant& out) {
                // The list comes first, so that errors raised further down are reported with it.
                list = Ago1TableListOfReportIds(reportIds);
                // Given ids must be an array and are passed on as they are, without reading
                // dorKod; only when they are left clear are the ids looked up by railway.
                if (!predIds.isClear()) {
                    if (!predIds.isArray())
                        throw Exception(textOf(Ago1Text::BadPredIds));
                    out = predIds;
                    return;
                }
                // Every distance of the railway that has structures.
                std::vector<Variant> found;
                // The query object is the session's, not a local one, so it is closed before new
                // SQL is set and again once the rows are read.
                Query& q = t.scratchQuery();
                q.close();
                q.setSql(
                    QStringLiteral("SELECT DISTINCT PRED_ID FROM IPI0.I_ZUVO WHERE DOR_KOD = :DOR_KOD ORDER BY 1"));
                SetAdoParamFromVariant(q, QStringLiteral("DOR_KOD"), Variant(dorKod));
                q.open();
                // DISTINCT still yields a row for a null PRED_ID, which is left out here.
                for (; !q.eof(); q.next())
                    if (!q.field(0).isNull())
                        found.push_back(Variant(q.field(0).asInteger()));
                q.close();
                if (found.empty())
                    throw Exception(textOf(Ago1Text::NoDistancesOfRailway));
                // The array's bounds start at 1 while the vector starts at 0: for found ids 12, 15
                // and 40 the bounds are 1 to 3, and found[0] goes to position 1. The check above
                // keeps an empty range from being made.
                out = Variant::createArray(varVariant, {{1, int(found.size())}});
                for (size_t i = 0; i < found.size(); ++i)
                    out.set(int(i) + 1, found[i]);
            });
        },
        reportedByHandler());
}
