/*
 * Runs one background job for a session and keeps the fields a client polls. A start first asks
 * RunningBuild, which collects a finished job, then prepares the module on the calling thread and
 * starts the job. Later polls of progress or result call Collect, which copies the outcome into
 * the session's own fields and moves the job to ended_. While a job is in current_ its own
 * progress is reported; afterwards the stored values answer.
 */
#include "documents/common/document_jobs.h"

#include "core/data/table_data_host.h"
#include "core/process/error_report.h"
#include "platform/db/client_errors.h"
#include "documents/texts.h"
#include "modules/texts.h"

DocumentJobs::DocumentJobs(TableDataHost& host, const DocumentKindRegistry& classes, SessionErrors& errors,
                           ErrorReport report)
    : host_(host), classes_(classes), errors_(errors), report_(std::move(report))
{
}

DocumentJobs::~DocumentJobs()
{
    ended_.reset();
    if (current_) {
        current_->Cancel();
        current_->Wait();
        current_.reset();
    }
}

void DocumentJobs::RequestDocument(const QString& name, const Variant& ids)
{
    // RunningBuild collects first, so a job that has finished but was never polled does not block
    // this start.
    const QString running = RunningBuild();
    if (!running.isEmpty())
        throw Exception(textOf(DocText::TaskFailed).arg(name, textOf(DocText::JobRunning).arg(running)));
    auto thread = std::make_unique<TDocumentThread>();
    try {
        thread->CreateDocumentModule(classes_, name, ids, DocumentContextOf(host_));
        // Last in the try block: the pending and last names shift only once the module has been
        // made.
        SetThreadPending(name);
    } catch (const std::exception& e) {
        progress_ = kIdle;
        report_(e, QStringLiteral("RequestDocument"), QString());
        throw Exception(textOf(DocText::TaskFailed).arg(name, ClientErrorText(e)));
    }
    progress_ = 0;
    // The job becomes current_ only after preparation has succeeded, so a failed start leaves no
    // job behind and the next request is not refused.
    current_ = std::move(thread);
    current_->Start();
}

void DocumentJobs::StartPreparedDocument(const QString& name, const QString& method, const ModulePreparer& prepare,
                                         const std::function<QString(const QString&)>& failure)
{
    const QString running = RunningBuild();
    if (!running.isEmpty())
        throw Exception(failure(textOf(DocText::JobRunning).arg(running)));
    auto thread = std::make_unique<TDocumentThread>();
    try {
        // prepare runs on the calling thread, and what it raises reaches the client through
        // failure() in the catch below.
        thread->SetDocumentModule(prepare(DocumentContextOf(host_)));
        thread->SetName(name);
        SetThreadPending(name);
    } catch (const std::exception& e) {
        progress_ = kIdle;
        report_(e, method, QString());
        throw Exception(failure(ClientErrorText(e)));
    }
    progress_ = 0;
    current_ = std::move(thread);
    current_->Start();
}

// Does no check of its own: assigning current_ destroys a job still held there, so the caller must
// have found RunningBuild empty first.
void DocumentJobs::StartJob(std::unique_ptr<TBackgroundJob> job)
{
    progress_ = 0;
    current_ = std::move(job);
    current_->Start();
}

QString DocumentJobs::RunningBuild()
{
    Collect();
    if (current_)
        return current_->DocumentName();
    // The weak pointer keeps no build alive: once its document has dropped the thread, lock()
    // gives null and the build no longer counts.
    if (const auto build = objectBuild_.lock(); build && !build->Finished())
        return build->DocumentName();
    return QString();
}

bool DocumentJobs::Collect()
{
    if (!current_ || !current_->Finished())
        return false;
    QString pending, last;
    // Copies the job's status texts while current_ still holds it; afterwards ThreadPending and
    // LastThread answer from these copies.
    if (current_->StatusTexts(pending, last)) {
        pending_ = pending;
        lastThread_ = last;
    }
    // Must come before the move below, because StoreThreadResult reads the document name from
    // current_.
    StoreThreadResult(current_->TakeOutcome());
    // Its thread may still be freeing what the build made: it is joined when the next
    // job's result is taken or the session closes, not while the client waits.
    ended_ = std::move(current_);
    return true;
}

void DocumentJobs::StoreThreadResult(TBackgroundJob::Outcome outcome)
{
    // Emptied first, so a failed or no-data build does not leave the previous job's result to be
    // read. Only an array or a text without the no-data prefix is taken over; other values leave
    // it empty.
    result_ = Variant();
    const Variant& r = outcome.result;
    // The no-data text of the selection is not handed on: the result stays empty.
    if (r.isArray() || (r.isString() && !r.toString().startsWith(textOf(ModuleText::NoActualDataPrefix))))
        result_ = r;
    errors_.setAdditionalErrorInfo(outcome.additionalErrorInfo);
    for (const TBackgroundJob::Report& r : outcome.reports)
        report_(Exception(r.message), r.method, r.extra);
    if (outcome.failed) {
        const Exception e(outcome.errorMessage);
        report_(e,
                outcome.reportMethod.isEmpty() ? textOf(DocText::ExecuteMethod) + current_->DocumentName()
                                               : outcome.reportMethod,
                outcome.lastSql);
    }
    // The last write: a client that reads -9999 finds the result in place.
    progress_ = kIdle;
}

int DocumentJobs::ThreadProgress()
{
    Collect();
    if (current_)
        return current_->GetProgress();
    return progress_;
}

// Sets the stored value alone: while a job is in current_, ThreadProgress returns the job's own
// figure instead.
void DocumentJobs::SetThreadProgress(int value)
{
    progress_ = value;
}

Variant DocumentJobs::TakeThreadResult()
{
    Collect();
    Variant r = std::move(result_);
    result_ = Variant();
    return r;
}

// Const, so it does not collect: a finished job not yet taken still answers with its own texts.
QString DocumentJobs::ThreadPending() const
{
    QString pending, last;
    if (current_ && current_->StatusTexts(pending, last))
        return pending;
    return pending_;
}

QString DocumentJobs::LastThread() const
{
    QString pending, last;
    if (current_ && current_->StatusTexts(pending, last))
        return last;
    return lastThread_;
}

void DocumentJobs::SetThreadPending(const QString& name)
{
    // The order matters: with "A" pending, a call with "B" leaves "A" as last and "B" as pending;
    // swapped lines would make both "B".
    lastThread_ = pending_;
    pending_ = name;
}

// Returns true at once when there is no job. The job stays in current_ even after a successful
// wait, until Collect takes its outcome. A document object's build is not cancelled here.
bool DocumentJobs::CancelAndWait(int ms)
{
    if (!current_)
        return true;
    current_->Cancel();
    return current_->Wait(ms);
}
