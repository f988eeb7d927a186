#pragma once
// A background job of a session: a document build (TDocumentThread) or the transfer of
// the statistical tables (TAGO1Thread). The session starts one, reads its published
// progress and status texts without waiting, and takes its outcome once it has ended
// (DocumentJobs).
#include "platform/variant.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class IDocumentOwnerThread;

class TBackgroundJob {
public:
    virtual ~TBackgroundJob() = default;

    // A server error report the session writes when it takes the outcome.
    struct Report {
        QString method;
        QString message;
        QString extra;
    };
    // What the job ended with.
    struct Outcome {
        Variant result;               // byte array, variant array, text, or Empty
        QString additionalErrorInfo;  // the session's additional error information now
        bool failed = false;          // an error to report (not "no data")
        QString errorMessage;
        QString lastSql;              // the module's last query, for the report
        QString reportMethod;         // the report's method text (empty: the document thread's)
        std::vector<Report> reports;  // reports of the job's parts, written before the failure's
    };

    // The name a refusal of another start tells ("a job ... is still running").
    virtual QString DocumentName() const = 0;
    virtual void Start() = 0;
    virtual void Cancel() = 0;
    // Waits for the end of the job (at most ms milliseconds; -1 without limit).
    virtual bool Wait(int ms = -1) = 0;
    virtual int GetProgress() const = 0;
    virtual bool Finished() const = 0;
    virtual Outcome TakeOutcome() = 0;
    // The status texts the job published (ThreadPending and LastThread as it left them);
    // false when it published none.
    virtual bool StatusTexts(QString& pending, QString& last) const
    {
        (void)pending;
        (void)last;
        return false;
    }

protected:
    // Wait's body for a job on a thread of its own that sets `finished` as it ends: joins
    // the thread once it has finished, waiting at most ms milliseconds (-1 without limit);
    // false when it is still running then. A thread never started counts as ended.
    static bool JoinWithin(std::thread& thread, const std::atomic<bool>& finished, int ms);
};

// The turn of one user's build: the selections of a user are shared by all of the
// user's sessions, so the builds and transfers of a user take turns. Waits until no
// other build of the user runs; raises EJobCancelled when `thread` is cancelled meanwhile.
class UserBuildTurn {
public:
    UserBuildTurn(int32_t user, const IDocumentOwnerThread& thread);
    ~UserBuildTurn();
    UserBuildTurn(const UserBuildTurn&) = delete;
    UserBuildTurn& operator=(const UserBuildTurn&) = delete;

private:
    int32_t user_;
};
