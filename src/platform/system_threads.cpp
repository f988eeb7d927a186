#include "platform/system_threads.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

long CurrentSystemThreadId()
{
    return long(::syscall(SYS_gettid));
}

long SystemThreadOf(QObject* object)
{
    long tid = 0;
    QMetaObject::invokeMethod(
        object, [&tid] { tid = CurrentSystemThreadId(); }, Qt::BlockingQueuedConnection);
    return tid;
}

bool SystemThreadRunning(long tid)
{
    // Signal 0 only asks whether the thread is there.
    return tid > 0 && ::syscall(SYS_tgkill, long(::getpid()), tid, 0) == 0;
}

bool WaitForSystemThreadEnd(long tid, QDeadlineTimer deadline)
{
    while (SystemThreadRunning(tid)) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

void DeleteInThreadAndEnd(QObject* object, QThread& thread)
{
    long tid = 0;
    if (object)
        QMetaObject::invokeMethod(
            object,
            [object, &tid] {
                tid = CurrentSystemThreadId();
                delete object;
            },
            Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    WaitForSystemThreadEnd(tid);
}
