#pragma once
// TDocumentThread: runs one document request in a thread of its own. It owns the
// document module for the time of the build, hands it the structure ids and a fresh
// record set, and ends with a result: the compressed record set (a byte array) or a
// message text.
//
// The thread never writes into its session: progress and completion are published in
// the thread's own state (read by the session without waiting), and the session takes
// the result when it next looks (DocumentJobs::collect). Cancel() asks the module to
// stop at its next statement or progress step; the module's clean-up (its selection
// rows) still runs, and the destructor waits for the thread.
//
// The selections of a user are shared by all of the user's sessions, so the builds of
// one user take turns (a build waits, at progress 0, until the user's build before it
// has ended); builds of different users run at the same time.
#include "documents/common/background_job.h"
#include "documents/common/doc_module.h"
#include "platform/variant.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class DocumentKindRegistry;

class TDocumentThread : public IDocumentOwnerThread, public TBackgroundJob {
public:
    TDocumentThread();
    ~TDocumentThread() override;  // cancels and waits
    TDocumentThread(const TDocumentThread&) = delete;
    TDocumentThread& operator=(const TDocumentThread&) = delete;

    // The factory: the module of a document name (see document_factory.h), with the
    // context's user, date and connection; the ids are kept as the build's Params.
    // Raises the factory's refusal.
    void CreateDocumentModule(const DocumentKindRegistry& classes, const QString& name, const Variant& ids,
                              const DocumentContext& context);
    // A module of a class of the registry (the document objects' path): the ids must
    // be rows with the columns 1 and 2, copied into the build's Params; options go to
    // the module's SetDocumentParam; the thread's document name is the class name.
    // caption: what a refusal names. Raises the factory's refusal.
    void CreateDocumentModuleOfClass(const DocumentKindRegistry& classes, const QString& className,
                                     const QString& caption, const Variant& ids, const Variant& options,
                                     const DocumentContext& context);
    // A module set up by the caller (it brings its own selection; Params stay Empty).
    void SetDocumentModule(std::unique_ptr<TDocumentModule> module);
    // The document's name for a module set up by the caller.
    void SetName(const QString& name) { name_ = name; }

    // Resume: the build starts.
    void Start() override;
    void Cancel() override;
    // Waits for the end of the build (at most ms milliseconds; -1 without limit).
    bool Wait(int ms = -1) override;

    QString DocumentName() const override { return name_; }
    TDocumentModule* Module() const { return module_.get(); }

    // Published state (any thread).
    int GetProgress() const override { return progress_.load(); }
    bool Finished() const override { return finished_.load(); }
    bool Cancelled() const override { return cancelled_.load(); }
    void SetProgress(int percent) override;

    // After Finished(): the result, and what the session takes over.
    using Outcome = TBackgroundJob::Outcome;
    Outcome TakeOutcome() override;

private:
    void Execute();

    QString name_;
    Variant params_;
    bool ownModule_ = false;  // made by the factory (its Params are checked)
    std::unique_ptr<TDocumentModule> module_;
    std::atomic<int> progress_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
    std::mutex outcomeLock_;
    Outcome outcome_;
    std::thread thread_;
};
