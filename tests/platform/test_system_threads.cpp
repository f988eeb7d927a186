// Threads as the system sees them: a QThread's thread_local objects may end after
// wait() has returned; the system thread's end says that they have.
#include "platform/system_threads.h"
#include "support/qt_app.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::atomic<bool> g_slowEnded{false};

// Ends a while after its thread's run().
struct SlowToEnd {
    bool used = false;
    ~SlowToEnd()
    {
        if (!used)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        g_slowEnded = true;
    }
};

class ThreadWithSlowLocal : public QThread {
public:
    std::atomic<long> tid{0};

protected:
    void run() override
    {
        thread_local SlowToEnd local;
        local.used = true;
        tid = CurrentSystemThreadId();
    }
};

}  // namespace

TEST(SystemThreads, TheEndOfTheSystemThreadComesAfterItsThreadLocalObjects)
{
    g_slowEnded = false;
    ThreadWithSlowLocal thread;
    thread.start();
    ASSERT_TRUE(thread.wait(10000));
    const long tid = thread.tid.load();
    ASSERT_GT(tid, 0);
    // (Qt 6.4's wait() returns before them.)
    EXPECT_TRUE(WaitForSystemThreadEnd(tid, QDeadlineTimer(10000)));
    EXPECT_TRUE(g_slowEnded);
    EXPECT_FALSE(SystemThreadRunning(tid));
}

TEST(SystemThreads, AThreadStillThereAtTheDeadlineIsSaid)
{
    std::atomic<bool> stop{false};
    std::atomic<long> tid{0};
    std::thread busy([&] {
        tid = CurrentSystemThreadId();
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (tid == 0)
        std::this_thread::yield();
    EXPECT_FALSE(WaitForSystemThreadEnd(tid, QDeadlineTimer(50)));
    stop = true;
    busy.join();
    // join() returns once the thread has cleared its id, a moment before the system lets
    // the task go: its end is waited for, not asked at once.
    EXPECT_TRUE(WaitForSystemThreadEnd(tid, QDeadlineTimer(10000)));
    EXPECT_FALSE(SystemThreadRunning(tid));
}

TEST(SystemThreads, TheThreadAnObjectLivesInIsAskedOfIt)
{
    QThread thread;
    auto* object = new QObject;
    object->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, object, &QObject::deleteLater);
    thread.start();
    const long tid = SystemThreadOf(object);
    EXPECT_GT(tid, 0);
    EXPECT_NE(tid, CurrentSystemThreadId());
    EXPECT_TRUE(SystemThreadRunning(tid));
    thread.quit();
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_TRUE(WaitForSystemThreadEnd(tid, QDeadlineTimer(10000)));
}
