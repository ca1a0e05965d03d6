// test-labels: threads
// Threads: start and the thread table, repeated starts, joins and stops with time-outs, self-deletion,
// suspension, priorities and a failed start.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "RuntimeTestSupport.h"
#include "mbase/Hashtable.h"
#include "mbase/Monitor.h"
#include "mbase/SystemContext.h"
#include "mbase/Thread.h"
#include "mbase/ThreadKey.h"
#include "platform/os/Clock.h"
#include "platform/os/Threads.h"
#include "support/Within.h"

namespace {

// A target that records which thread ran it and can be held inside run until released.
class Probe : public Runnable {
public:
    void run() override {
        seen = Thread::currentThread();
        ++runs;
        entered.notifyAll();
        release.wait(-1);
    }
    std::atomic<Thread*> seen{nullptr};
    std::atomic<int> runs{0};
    Monitor entered;
    Monitor release;
};

// A target held inside run until released that reports, as its last step, the thread it then runs on.
class Held : public Runnable {
public:
    void run() override {
        entered.notifyAll();
        release.wait(-1);
        seenAfter = Thread::currentThread();
        done = true;
    }
    Monitor entered;
    Monitor release;
    std::atomic<Thread*> seenAfter{nullptr};
    std::atomic<bool> done{false};
};

// A thread that deletes itself after run and reports its destruction.
class SelfDeleting : public Thread {
public:
    SelfDeleting(Monitor& gone) : Thread(String("D")), gone(gone) { setAutoDelete(true); }
    ~SelfDeleting() override { gone.notifyAll(); }
    void run() override {}
    Monitor& gone;
};

// Exposes the start semaphore's count.
class Inspectable : public Thread {
public:
    explicit Inspectable(Runnable* target) : Thread(target, String("I")) {}
    bool startSemaphoreHasCount() { return startSemaphore.wait(0); }
};

}  // namespace

using ThreadTest = RuntimeTest;

TEST_F(ThreadTest, currentThreadIsNullOnTheMainThreadAndTheThreadInsideRun) {
    EXPECT_EQ(nullptr, Thread::currentThread());
    Probe probe;
    Thread thread(&probe, String("S"));
    EXPECT_FALSE(thread.isAlive());
    thread.start();
    ASSERT_TRUE(probe.entered.wait(5000));
    EXPECT_TRUE(thread.isAlive());
    EXPECT_EQ(&thread, probe.seen.load());
    probe.release.notifyAll();
    EXPECT_TRUE(thread.join(-1));
    EXPECT_FALSE(thread.isAlive());
    EXPECT_EQ(nullptr, Thread::currentThread());
}

TEST_F(ThreadTest, startWhileRunningLogsAndStartsNothing) {
    LogCapture capture;
    Probe probe;
    Thread thread(&probe, String("Twice"));
    thread.start();
    ASSERT_TRUE(probe.entered.wait(5000));
    thread.start();
    EXPECT_NE(std::string::npos, capture.text().find("Thread.start() Twice repeatedly called.\n"));
    probe.release.notifyAll();
    ASSERT_TRUE(thread.join(-1));
    EXPECT_EQ(1, probe.runs.load());
}

TEST_F(ThreadTest, aFinishedThreadMayBeStartedAgain) {
    Probe probe;
    probe.release.notifyAll();
    Thread thread(&probe, String("Again"));
    thread.start();
    ASSERT_TRUE(thread.join(-1));
    thread.start();
    ASSERT_TRUE(thread.join(-1));
    EXPECT_EQ(2, probe.runs.load());
}

TEST_F(ThreadTest, joinWithTimeOutZeroAnswersAtOnce) {
    Probe probe;
    Thread thread(&probe, String("J"));
    thread.start();
    ASSERT_TRUE(probe.entered.wait(5000));
    EXPECT_FALSE(thread.join(0));
    probe.release.notifyAll();
    EXPECT_TRUE(thread.join(-1));
    EXPECT_TRUE(thread.join(0));
}

TEST_F(ThreadTest, joinTimesOutOnTheRuntimeClock) {
    // The test clock stands still until the test moves it, so the time-out comes only from the clock.
    plat::TestClock::set(1000000, 5000);
    System::setTimeBase();
    Probe probe;
    Thread thread(&probe, String("Slow"));
    thread.start();
    ASSERT_TRUE(probe.entered.wait(5000));

    std::atomic<int> joined{-1};
    Probe joinerBody;
    joinerBody.release.notifyAll();
    struct Joiner : Runnable {
        Thread* target;
        std::atomic<int>* result;
        void run() override { *result = target->join(10000) ? 1 : 0; }
    } joiner;
    joiner.target = &thread;
    joiner.result = &joined;
    Thread joinThread(&joiner, String("Joiner"));
    joinThread.start();
    Thread::sleep(120);
    EXPECT_EQ(-1, joined.load());
    plat::TestClock::advance(10000);
    ASSERT_TRUE(joinThread.join(-1));
    EXPECT_EQ(0, joined.load());

    probe.release.notifyAll();
    EXPECT_TRUE(thread.join(-1));
}

// The owner's last wait counts its own steps: a thread that ends while the test clock stands still is joined.
TEST_F(ThreadTest, joinOrFailReturnsOnceTheThreadEndsWhileTheClockStands) {
    plat::TestClock::set(1000000, 5000);
    System::setTimeBase();
    Probe probe;
    Thread thread(&probe, String("Last"));
    thread.start();
    ASSERT_TRUE(probe.entered.wait(5000));
    struct Releaser : Runnable {
        Probe* probe;
        void run() override {
            Thread::sleep(100);
            probe->release.notifyAll();
        }
    } releaser;
    releaser.probe = &probe;
    Thread releaseThread(&releaser, String("Releaser"));
    releaseThread.start();
    thread.joinOrFail(5000);
    EXPECT_TRUE(thread.join(0));
    releaseThread.joinOrFail(5000);
}

TEST_F(ThreadTest, stopRequestsTheStopAndWaitsForTheEnd) {
    Worker worker;
    worker.start();
    EXPECT_FALSE(worker.isStopRequested());
    EXPECT_TRUE(worker.stop());
    EXPECT_TRUE(worker.isStopRequested());
    EXPECT_TRUE(worker.join(0));
}

// Its owner gave up waiting: the object goes while its system thread still runs the target, and the thread's way
// out touches nothing of it (ASan reports a use of the freed object).
TEST_F(ThreadTest, aLeftThreadRunsOnWithoutItsObject) {
    Held held;
    Thread* thread = new Thread(&held, String("L"));
    thread->start();
    ASSERT_TRUE(held.entered.wait(5000));
    thread->requestStop();
    EXPECT_FALSE(thread->join(0));
    EXPECT_TRUE(thread->leave());
    EXPECT_FALSE(thread->isAlive());
    EXPECT_FALSE(thread->leave());
    delete thread;
    held.release.notifyAll();
    ASSERT_TRUE(within5s([&] { return held.done.load(); }));
    // The table no longer names the deleted object as the thread's own.
    EXPECT_EQ(nullptr, held.seenAfter.load());
    EXPECT_EQ(0, System::getSystemContext()->threadTable->size());
}

// A bounded stop: a thread that ends in time answers true; one that does not is left running (its object may go)
// and answers false, without an assertion and without waiting on.
TEST_F(ThreadTest, stopWithinLeavesAThreadThatDoesNotEndInTime) {
    Worker worker;
    worker.start();
    EXPECT_TRUE(worker.stopWithin(5000));
    EXPECT_TRUE(worker.join(0));

    Held held;
    Thread* thread = new Thread(&held, String("Stuck"));
    thread->start();
    ASSERT_TRUE(held.entered.wait(5000));
    EXPECT_FALSE(thread->stopWithin(100));
    EXPECT_TRUE(thread->isStopRequested());
    EXPECT_FALSE(thread->isAlive());
    delete thread;
    held.release.notifyAll();
    ASSERT_TRUE(within5s([&] { return held.done.load(); }));
    EXPECT_EQ(nullptr, held.seenAfter.load());
}

TEST_F(ThreadTest, leavingAThreadThatEndedAnswersFalse) {
    Worker worker;
    EXPECT_FALSE(worker.leave());
    worker.start();
    EXPECT_TRUE(worker.stop());
    EXPECT_FALSE(worker.leave());
    EXPECT_TRUE(worker.join(0));
}

TEST_F(ThreadTest, stopOfANeverStartedThreadReturns) {
    LogCapture capture;
    Worker worker;
    EXPECT_TRUE(worker.stop());
}

TEST_F(ThreadTest, autoDeleteThreadDeletesItself) {
    Monitor gone;
    (new SelfDeleting(gone))->start();
    EXPECT_TRUE(gone.wait(5000));
}

TEST_F(ThreadTest, destroyingANeverStartedThreadLogs) {
    LogCapture capture;
    { Worker never; }
    EXPECT_NE(std::string::npos, capture.text().find("Thread::~Thread(): Thread was never started (W\n"));
}

TEST_F(ThreadTest, prioritiesOnlyOnceStarted) {
    Probe probe;
    Thread thread(&probe, String("P"));
    thread.setPriority(0);
    EXPECT_EQ(2, thread.getPriority());
    thread.start();
    ASSERT_TRUE(probe.entered.wait(5000));
    const int rows[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 2}, {-1, 2}};
    for (const auto& row : rows) {
        thread.setPriority(row[0]);
        EXPECT_EQ(row[1], thread.getPriority()) << "level " << row[0];
    }
    probe.release.notifyAll();
    EXPECT_TRUE(thread.join(-1));
}

TEST_F(ThreadTest, suspendedThreadWaitsForResume) {
    struct Sleeper : Thread {
        Sleeper() : Thread(String("Z")) {}
        void run() override {
            asleep.notifyAll();
            previous = suspend();
            woke = true;
        }
        Monitor asleep;
        std::atomic<int> previous{-2};
        std::atomic<bool> woke{false};
    } sleeper;
    sleeper.start();
    ASSERT_TRUE(sleeper.asleep.wait(5000));
    // Resume may come before the suspension takes hold; retry until the thread was woken.
    while (sleeper.resume() == 0 && !sleeper.join(0)) Thread::sleep(1);
    ASSERT_TRUE(sleeper.join(-1));
    EXPECT_TRUE(sleeper.woke);
    EXPECT_EQ(0, sleeper.previous.load());
}

TEST_F(ThreadTest, resumeOfANeverStartedThreadFailsAndLogs) {
    LogCapture capture;
    Worker worker;
    EXPECT_EQ(-1, worker.resume());
    EXPECT_NE(std::string::npos, capture.text().find("Thread::resume failed for W code: "));
}

TEST_F(ThreadTest, failedStartLeavesNoCountOnTheStartSemaphore) {
    LogCapture capture;
    Probe probe;
    probe.release.notifyAll();
    Inspectable thread(&probe);
    plat::failNextThreadCreation(11);
    thread.start();
    EXPECT_FALSE(thread.isAlive());
    EXPECT_NE(std::string::npos, capture.text().find("Thread::start failed: 11 for "));
    EXPECT_NE(std::string::npos, capture.text().find(" I\n"));
    EXPECT_FALSE(thread.startSemaphoreHasCount());

    // The next start works, and its run finds its own table entry.
    thread.start();
    ASSERT_TRUE(thread.join(-1));
    EXPECT_EQ(&thread, probe.seen.load());
    EXPECT_FALSE(thread.startSemaphoreHasCount());
}

TEST_F(ThreadTest, typeTests) {
    Worker worker;
    EXPECT_TRUE(worker.instanceof(OID_THREAD));
    EXPECT_TRUE(worker.instanceof(OID_RUNNABLE));
    EXPECT_FALSE(worker.instanceof(OID_OBJECT));
    Probe probe;
    EXPECT_TRUE(probe.instanceof(OID_RUNNABLE));
    EXPECT_FALSE(probe.instanceof(OID_THREAD));
    worker.start();
    worker.stop();
}

// Thread table keys are equal by id, and only to other thread keys.
TEST_F(ThreadTest, threadKeysEqualOnlyThreadKeysOfTheSameId) {
    ThreadKey key(42, nullptr);
    ThreadKey same(42, nullptr);
    ThreadKey other(43, nullptr);
    EXPECT_TRUE(key.equals(&same));
    EXPECT_FALSE(key.equals(&other));
    EXPECT_FALSE(key.equals(nullptr));
    // An object laid out like a key, with the same number where a key keeps its id.
    struct LookAlike : Object {
        uint32_t id = 42;
        void* thread = nullptr;
    } lookAlike;
    EXPECT_FALSE(key.equals(&lookAlike));
}

TEST_F(ThreadTest, manyThreadsRegisterAndLeaveTheTable) {
    constexpr int kThreads = 16;
    Probe probes[kThreads];
    Thread* threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        threads[i] = new Thread(&probes[i], String("M"));
        threads[i]->start();
    }
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(probes[i].entered.wait(5000));
        EXPECT_EQ(threads[i], probes[i].seen.load());
    }
    EXPECT_EQ(kThreads, System::getSystemContext()->threadTable->size());
    for (int i = 0; i < kThreads; ++i) probes[i].release.notifyAll();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(threads[i]->join(-1));
        delete threads[i];
    }
    EXPECT_EQ(0, System::getSystemContext()->threadTable->size());
}
