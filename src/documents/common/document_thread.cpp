#include "documents/common/document_thread.h"

#include "documents/common/document_factory.h"
#include "documents/common/record_set.h"
#include "documents/texts.h"
#include "modules/texts.h"
#include "platform/compress.h"
#include "platform/db/client_errors.h"
#include "xlsheet/xlsheet.h"

#include <chrono>
#include <condition_variable>
#include <optional>
#include <set>

namespace {

// The selections of a user (IPI0.I_USER_EXT rows under the user's id) are shared by all
// of the user's sessions, and a build starts by clearing all of them: two builds of one
// user at the same time would clear and read each other's rows. So the builds of a user
// take turns, whichever session they come from; those of different users run at once.
class UserBuilds {
public:
    // Waits until no other build of the user runs; raises EJobCancelled when the job
    // is cancelled meanwhile.
    void Enter(int32_t user, const IDocumentOwnerThread& thread)
    {
        std::unique_lock lock(mutex_);
        while (!busy_.insert(user).second) {
            if (thread.Cancelled())
                throw EJobCancelled(textOf(ModuleText::JobCancelled));
            ended_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    void Leave(int32_t user)
    {
        {
            std::lock_guard lock(mutex_);
            busy_.erase(user);
        }
        ended_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::set<int32_t> busy_;
};

UserBuilds& userBuilds()
{
    static UserBuilds builds;
    return builds;
}

}  // namespace

UserBuildTurn::UserBuildTurn(int32_t user, const IDocumentOwnerThread& thread) : user_(user)
{
    userBuilds().Enter(user, thread);
}

UserBuildTurn::~UserBuildTurn()
{
    userBuilds().Leave(user_);
}

TDocumentThread::TDocumentThread() = default;

TDocumentThread::~TDocumentThread()
{
    Cancel();
    if (thread_.joinable())
        thread_.join();
}

void TDocumentThread::CreateDocumentModule(const DocumentKindRegistry& classes, const QString& name, const Variant& ids,
                                           const DocumentContext& context)
{
    module_.reset();
    params_ = ids;
    name_ = name;
    module_ = CreateDocumentModuleByName(classes, name, context);
    module_->OwnerThread = this;
    ownModule_ = true;
}

void TDocumentThread::CreateDocumentModuleOfClass(const DocumentKindRegistry& classes, const QString& className,
                                                  const QString& caption, const Variant& ids, const Variant& options,
                                                  const DocumentContext& context)
{
    module_.reset();
    if (!ids.isArray() || ids.dimCount() != 2 || ids.lowBound(2) > 1 || ids.highBound(2) < 2)
        throw Exception(textOf(DocText::IdsNotTable));
    const int lo = ids.lowBound(1);
    const int hi = ids.highBound(1);
    Variant params = Variant::createArray(varVariant, {{lo, hi}, {1, 2}});
    for (int i = lo; i <= hi; ++i) {
        params.set(i, 1, ids.at(i, 1));
        params.set(i, 2, ids.at(i, 2));
    }
    params_ = params;
    module_ = CreateDocumentModuleOfClassName(classes, className, caption, context);
    name_ = className;
    module_->SetDocumentParam(options);
    module_->OwnerThread = this;
    ownModule_ = true;
}

void TDocumentThread::SetDocumentModule(std::unique_ptr<TDocumentModule> module)
{
    module_ = std::move(module);
    if (module_)
        module_->OwnerThread = this;
    ownModule_ = false;
}

void TDocumentThread::Start()
{
    progress_ = 0;
    thread_ = std::thread([this] { Execute(); });
}

void TDocumentThread::Cancel()
{
    cancelled_ = true;
}

bool TBackgroundJob::JoinWithin(std::thread& thread, const std::atomic<bool>& finished, int ms)
{
    if (!thread.joinable())
        return true;
    if (ms >= 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!finished && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!finished)
            return false;
    }
    thread.join();
    return true;
}

bool TDocumentThread::Wait(int ms)
{
    return JoinWithin(thread_, finished_, ms);
}

void TDocumentThread::SetProgress(int percent)
{
    progress_ = percent;
}

TDocumentThread::Outcome TDocumentThread::TakeOutcome()
{
    std::lock_guard lock(outcomeLock_);
    return std::move(outcome_);
}

void TDocumentThread::Execute()
{
    // The additional error information belongs to the job: it starts empty, a refusal
    // says the module's explanation once, and a job that ends without failing (with a
    // document or with no current data) leaves none, whatever earlier jobs left.
    Outcome out;
    try {
        // The sheets the module stores are packed while they are written.
        TPackAhead ahead;
        const TPackAhead::Scope packing(&ahead);
        TDocRecordSet resultData;
        if (ownModule_ && params_.isClear())
            throw Exception(textOf(DocText::EmptyIds));
        // A single value in place of the rows of structures would build an empty
        // statement; it is refused as an array of the wrong shape is.
        if (ownModule_ && !params_.isArray())
            throw Exception(textOf(ModuleText::BadStructureArray));
        if (module_) {
            module_->AdditionalErrorInfo.clear();
            bool built = false;
            {
                const UserBuildTurn turn(module_->UserID, *this);
                built = module_->BuildDocument(params_, resultData);
            }
            if (!built)
                throw Exception(textOf(DocText::BuildFailed) + module_->AdditionalErrorInfo);
        }
        out.result = Variant::fromBytes(ahead.Pack(resultData.ToSplicedPacket()));
        // A build that succeeds leaves its notices, and nothing else, to be read where a
        // client reads what went wrong with its document.
        out.additionalErrorInfo = module_ ? module_->Notices.join(QStringLiteral("\r\n")) : QString();
    } catch (const ENoActualDataError& e) {
        // No current data: the text is the result; nothing is reported.
        out.result = e.message();
        out.additionalErrorInfo.clear();
    } catch (const std::exception& e) {
        // The client reads the system's words; the report keeps the engine's own text.
        const QString message = ClientErrorText(e);
        out.result = message;
        out.additionalErrorInfo = message;
        out.failed = true;
        out.errorMessage = LogErrorText(e);
        out.lastSql = module_ ? module_->LastSqlInfo : QString();
    }
    {
        std::lock_guard lock(outcomeLock_);
        outcome_ = std::move(out);
    }
    // The result is published before the module goes: freeing a sheet of 100,000 cells
    // is a tenth of the register's job, and the session need not wait for it.
    finished_ = true;
    // The module (and its last selection clean-up) ends inside the thread, in the turn
    // of the user's builds, so that a build the session starts next finds the selection
    // cleared. A module's clean-up never raises (its statements' failures go to its log),
    // and a destructor that did would end the process before any handler here.
    if (module_) {
        // Its sheets are freed after the turn (declared before it, gone after it).
        const TXLSheetsFreedLater sheets;
        std::optional<UserBuildTurn> turn;
        try {
            turn.emplace(module_->UserID, *this);
        } catch (const EJobCancelled&) {
            // The session is closing: the module ends without waiting for the turn.
        }
        module_.reset();
    }
}
