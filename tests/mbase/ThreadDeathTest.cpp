// test-labels: threads
// Fatal thread faults: a thread without a body, deleting a running thread, suspending another thread, a thread
// that outlives its owner's last wait or its stop.
#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"
#include "mbase/DebugLog.h"
#include "mbase/Monitor.h"
#include "mbase/Thread.h"

using ThreadDeathTest = RuntimeTest;

TEST_F(ThreadDeathTest, threadWithoutTargetOrRunFailsTheAssertion) {
    EXPECT_DEATH(
        {
            new DebugLog;
            Thread* thread = new Thread(String("Empty"));
            thread->start();
            Thread::sleep(5000);
        },
        "assertion failed: 0");
}

TEST_F(ThreadDeathTest, deletingARunningThreadFailsTheAssertion) {
    EXPECT_DEATH(
        {
            new DebugLog;
            // The body signals that it runs and then blocks without touching the thread object again.
            struct Blocked : Runnable {
                void run() override {
                    entered.notifyAll();
                    never.wait(-1);
                }
                Monitor entered;
                Monitor never;
            };
            Blocked* body = new Blocked;
            Thread* thread = new Thread(body, String("R"));
            thread->start();
            body->entered.wait(-1);
            delete thread;
        },
        "assertion failed: false");
}

TEST_F(ThreadDeathTest, suspendFromAnotherThreadFailsTheAssertion) {
    EXPECT_DEATH(
        {
            new DebugLog;
            Worker* worker = new Worker;
            worker->start();
            worker->suspend();
        },
        "assertion failed: pd->id == currentThreadID \\(\\)");
}

TEST_F(ThreadDeathTest, aThreadOutlivingTheLastWaitFailsTheAssertion) {
    EXPECT_DEATH(
        {
            new DebugLog;
            struct Blocked : Runnable {
                void run() override { never.wait(-1); }
                Monitor never;
            };
            Thread* thread = new Thread(new Blocked, String("Stuck"));
            thread->start();
            thread->joinOrFail(200);
        },
        "thread did not end: Stuck");
}

// A stop is its owner's last wait before freeing what the thread uses: a thread stuck on purpose outlives it.
TEST_F(ThreadDeathTest, aThreadThatIgnoresItsStopFailsTheAssertionOfTheStop) {
    EXPECT_DEATH(
        {
            new DebugLog;
            struct Blocked : Runnable {
                void run() override { never.wait(-1); }
                Monitor never;
            };
            Thread* thread = new Thread(new Blocked, String("Deaf"));
            thread->start();
            thread->stop();
        },
        "thread did not end: Deaf");
}
