#pragma once
// File descriptors of the process: its limit, how many are in use, and whether a new
// connection still has room. Every connection's thread and session take descriptors
// (the socket, the thread's event loop, the database's files or socket); a thread whose
// event loop gets none cannot run, and the process would end. So the server raises
// its soft limit at start and takes a new connection only while enough are left.
#include <mutex>

// Raises the soft limit of open descriptors to the hard one; returns the soft limit
// in force after it.
int raiseDescriptorLimit();
// The soft limit of open descriptors.
int descriptorLimit();
// Descriptors the process has open now (counted in /proc/self/fd; the limit when that
// cannot be read, so that nothing is taken on a guess).
int descriptorsInUse();

// Descriptors a connection is reckoned to take: the socket, its thread's event loop
// and wake-up, and a logged-in session's database (on SQLite each schema's file with
// its write-ahead log and shared memory).
inline constexpr int kDescriptorsPerConnection = 20;

// Whether a new connection has room. Each open connection is reckoned at
// kDescriptorsPerConnection over what the process held before the first one (a
// session opens most of its descriptors only when its client logs in, so a count
// taken at the moment would miss those of the connections just taken); in the upper
// half of the limit the descriptors in use are counted too, for whatever else holds
// them (document jobs, files being read).
class DescriptorBudget {
public:
    // keepFree: descriptors left free for everything else (files a session opens,
    // refusals, logs).
    explicit DescriptorBudget(int keepFree) : keepFree_(keepFree) { }

    // True when one more connection, besides the `open` ones, leaves keepFree free.
    bool roomForConnection(int open);
    // True when `need` more descriptors fit under the limit at all (no margin).
    bool fits(int need);

private:
    int keepFree_;
    std::mutex mutex_;
    int baseline_ = -1;  // descriptors in use before the first connection; -1: not yet known
};
