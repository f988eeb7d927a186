#pragma once
// The background job of one session and the fields a client polls: ThreadProgress
// (-9999 while no job runs), ThreadResult (read once), ThreadPending and LastThread.
// A session runs one job at a time: a start while one runs is refused, never
// overwritten. The job publishes into its own state; the session takes the result when
// a job field is read next (collect), so nothing waits on either side. Destroying the
// jobs (the session closing) cancels the running job and waits for its thread; the
// module's clean-up removes its selection rows on the way out.
#include "documents/common/document_thread.h"
#include "platform/variant.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class DocumentKindRegistry;
class SessionErrors;
class TableDataHost;

class DocumentJobs {
public:
    static constexpr int kIdle = -9999;

    // The server error report of the session (a failed start or build).
    using ErrorReport = std::function<void(const std::exception& e, const QString& method, const QString& extra)>;

    // `classes`: the document kinds the session builds.
    DocumentJobs(TableDataHost& host, const DocumentKindRegistry& classes, SessionErrors& errors, ErrorReport report);
    // Made from the session on first use.
    template <class Session>
    explicit DocumentJobs(Session& s)
        : DocumentJobs(s, s.documentKinds(), s.errors(),
                       [&s](const std::exception& e, const QString& method, const QString& extra) {
                           s.reportServerError(&e, method, extra);
                       })
    {
    }
    ~DocumentJobs();
    DocumentJobs(const DocumentJobs&) = delete;
    DocumentJobs& operator=(const DocumentJobs&) = delete;

    // RequestDocument: starts the document of that name for the structure ids. Raises
    // "Ошибка во время выполнения задачи <name>:\r\n<message>" when it cannot start.
    void RequestDocument(const QString& name, const Variant& ids);
    // Starts a job made by the caller (the transfer of the statistical tables): it becomes
    // the session's job, progress 0. The caller has refused a start while another job
    // runs (RunningBuild) before it prepared this one.
    void StartJob(std::unique_ptr<TBackgroundJob> job);

    // A module made and set up by the caller from the session's context (the act of an
    // inspection object): the job runs it as it is, under `name`. Refuses, with
    // failure(message) as the text, while a build runs or when prepare raises; the
    // refusal is reported as a failure of `method`.
    using ModulePreparer = std::function<std::unique_ptr<TDocumentModule>(const DocumentContext&)>;
    void StartPreparedDocument(const QString& name, const QString& method, const ModulePreparer& prepare,
                               const std::function<QString(const QString&)>& failure);

    // The name of the build the session runs now (a job or a document object's build),
    // "" when none runs. A document object's build counts until its thread has ended.
    QString RunningBuild();
    // A document object's build: it keeps the session from starting another while it runs.
    void SetObjectBuild(const std::shared_ptr<TDocumentThread>& thread) { objectBuild_ = thread; }

    // A job runs (its result not yet taken).
    bool Running() const { return bool(current_); }
    // The running job (tests).
    TBackgroundJob* CurrentThread() const { return current_.get(); }
    // Takes over a finished job's result (StoreThreadResult); returns true when it did.
    bool Collect();

    int ThreadProgress();
    void SetThreadProgress(int value);
    // Returns the result and empties it.
    Variant TakeThreadResult();
    QString ThreadPending() const;
    QString LastThread() const;
    void SetThreadPending(const QString& name);

    // Cancels the running job and waits for it (at most ms milliseconds).
    bool CancelAndWait(int ms);

private:
    void StoreThreadResult(TBackgroundJob::Outcome outcome);

    TableDataHost& host_;
    const DocumentKindRegistry& classes_;
    SessionErrors& errors_;
    ErrorReport report_;
    std::unique_ptr<TBackgroundJob> current_;
    // The last job whose result was taken; its thread may still be ending.
    std::unique_ptr<TBackgroundJob> ended_;
    std::weak_ptr<TDocumentThread> objectBuild_;
    int progress_ = kIdle;
    Variant result_;
    QString pending_;
    QString lastThread_;
};
