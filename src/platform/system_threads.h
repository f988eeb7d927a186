#pragma once
// Threads as the system sees them. QThread::wait returns as soon as run() has ended;
// the thread's thread_local objects and the libraries' thread-exit handlers (Qt's,
// OpenSSL's) run after that, in the thread that is ending. Whatever goes on to destroy
// what they use (the end of the process above all: static objects, the libraries'
// clean-up) waits for the system thread too, else the heap is corrupted.
#include <QDeadlineTimer>

class QObject;
class QThread;

// The system's id of the calling thread.
long CurrentSystemThreadId();
// The system's id of the thread `object` lives in (asked of that thread; not the
// caller's own).
long SystemThreadOf(QObject* object);
// Whether the system thread `tid` of this process is still there.
bool SystemThreadRunning(long tid);
// Waits until the system thread `tid` of this process has ended; false when it is
// still there at the deadline.
bool WaitForSystemThreadEnd(long tid, QDeadlineTimer deadline = QDeadlineTimer(30000));
// Deletes `object` (may be null) in its own thread, `thread`, then ends that thread and
// waits until the system has let it go (its thread-exit handlers too: the process may
// be ending).
void DeleteInThreadAndEnd(QObject* object, QThread& thread);
