// test-labels: threads
// Mutex, Semaphore and Monitor: re-entrance, counts and maximum, timed waits, and no lost or stuck waiter.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mbase/Monitor.h"
#include "mbase/Mutex.h"
#include "mbase/Semaphore.h"

// Exercises three locking primitives, first from one thread for their counting and state rules,
// then from several threads for exclusion and wake-up. In the waits a time-out of 0 only polls, a
// negative one waits without limit and a positive one expires. A semaphore wait uses up one count,
// whereas a monitor stays set after notifyAll and lets waits through until reset. Results from
// other threads are checked after join, so that they are complete.
TEST(MutexTest, ownerMayLockAgain) {
    Mutex mutex;
    EXPECT_TRUE(mutex.lock());
    EXPECT_TRUE(mutex.lock(0, 0));
    EXPECT_TRUE(mutex.isLocked());
    // The owner locked twice and so has to unlock twice.
    mutex.unlock();
    mutex.unlock();
}

// The counter is a plain long, so only the mutex keeps the increments apart. Two threads reading
// the same value would lose one and leave the sum below 4 * 10000.
TEST(MutexTest, excludesOtherThreads) {
    Mutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                mutex.lock();
                ++counter;
                mutex.unlock();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(40000, counter);
}

TEST(SemaphoreTest, countsAndTests) {
    Semaphore semaphore(2);
    EXPECT_TRUE(semaphore.wait(0));
    // The second of the two counts is still free, so the unlimited wait returns at once. After it
    // the count is 0, and both the poll and the timed wait must fail.
    EXPECT_TRUE(semaphore.wait(-1));
    EXPECT_FALSE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(20));
    EXPECT_TRUE(semaphore.release(1));
    EXPECT_TRUE(semaphore.wait(0));
}

// From 0 the count may go straight to the maximum, but one more is refused. The wait then makes
// room for exactly one, so the last release would fail if the refused one had still raised the
// count.
TEST(SemaphoreTest, refusedReleasesChangeNothing) {
    Semaphore semaphore(0);
    EXPECT_FALSE(semaphore.release(0));
    EXPECT_FALSE(semaphore.release(-1));
    EXPECT_TRUE(semaphore.release(Semaphore::kMaximumCount));
    EXPECT_FALSE(semaphore.release(1));
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_TRUE(semaphore.release(1));
}

// The release may come before or after the waiter blocks. The count remembers it, so both orders
// end the wait.
TEST(SemaphoreTest, unlimitedWaitEndsWithTheRelease) {
    Semaphore semaphore(0);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] { acquired = semaphore.wait(-1); });
    semaphore.release(1);
    waiter.join();
    EXPECT_TRUE(acquired);
}

TEST(MonitorTest, waitWithTimeOutZeroNeverBlocks) {
    Monitor monitor;
    EXPECT_FALSE(monitor.wait(0));
    EXPECT_FALSE(monitor.isSet());
    monitor.notifyAll();
    EXPECT_TRUE(monitor.wait(0));
    // The unlimited wait would hang here if one of the earlier waits had used up the set state.
    EXPECT_TRUE(monitor.wait(-1));
    EXPECT_TRUE(monitor.wait(10));
}

TEST(MonitorTest, expiredWaitLeavesNothingBehind) {
    Monitor monitor;
    EXPECT_FALSE(monitor.wait(20));
    // The later notifyAll neither releases nor waits for the expired waiter.
    monitor.notifyAll();
    EXPECT_TRUE(monitor.isSet());
    monitor.notifyAll();
    EXPECT_TRUE(monitor.isSet());
}

TEST(MonitorTest, notifyAllReleasesEveryWaiter) {
    Monitor monitor;
    Monitor started;
    std::atomic<int> released{0};
    std::atomic<int> waiting{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // Odd threads wait without limit and even ones with a time-out long enough not to expire,
        // so both kinds of waiter must be woken by the same notifyAll.
        const int timeout = t % 2 ? -1 : 60000;
        threads.emplace_back([&, timeout] {
            ++waiting;
            if (monitor.wait(timeout)) ++released;
        });
    }
    while (waiting < 6) std::this_thread::yield();
    monitor.notifyAll();
    for (auto& t : threads) t.join();
    EXPECT_EQ(6, released.load());
}

TEST(MonitorTest, resetMakesWaitsBlockAgain) {
    Monitor monitor;
    monitor.notifyAll();
    monitor.reset();
    EXPECT_FALSE(monitor.isSet());
    EXPECT_FALSE(monitor.wait(20));
    // The setter may run before this thread waits; the monitor then is already set and the wait
    // returns at once.
    std::thread setter([&] { monitor.notifyAll(); });
    EXPECT_TRUE(monitor.wait(-1));
    setter.join();
}

// Being released must be recorded for the waiter itself. If it looked at the set state again after
// waking, the reset that follows at once could turn its answer into false.
TEST(MonitorTest, waiterReleasedByNotifyAllAnswersTrueEvenWhenResetFollows) {
    for (int round = 0; round < 10; ++round) {
        Monitor monitor;
        std::atomic<bool> result{false};
        std::atomic<bool> waiting{false};
        std::thread waiter([&] {
            waiting = true;
            result = monitor.wait(5000);
        });
        while (!waiting) std::this_thread::yield();
        // Give the waiter time to block; a waiter that came too late would time out and fail the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        monitor.notifyAll();
        monitor.reset();
        waiter.join();
        EXPECT_TRUE(result);
    }
}

// Timed waits that expire around the moment of notifyAll: every waiter and notifyAll return (the test
// ends), and each answer agrees with the moment it was given: true only once notifyAll has begun, and
// always true for a wait that begins after notifyAll has returned.
TEST(MonitorTest, timeOutsRacingNotifyAllNeverStick) {
    for (int round = 0; round < 200; ++round) {
        Monitor monitor;
        std::atomic<bool> notifying{false};
        std::atomic<bool> notified{false};
        std::atomic<int> trueTooEarly{0};
        std::atomic<int> falseTooLate{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                // Threads 0 and 2 begin with a poll and threads 1 and 3 with a timed wait, so the
                // waits are out of step with each other.
                for (int timeout : {t % 2, 1, 1}) {
                    // Read before the wait, while notifying is read after it. In the other order a
                    // notifyAll running in between could make a correct answer look wrong.
                    const bool after = notified.load();
                    const bool answer = monitor.wait(timeout);
                    if (answer && !notifying.load()) ++trueTooEarly;
                    if (!answer && after) ++falseTooLate;
                }
            });
        }
        // The pause moves from 500 to 1100 microseconds in steps of 100 and starts over every
        // seven rounds, which shifts notifyAll against the expiring waits.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + round % 7 * 100));
        notifying = true;
        monitor.notifyAll();
        notified = true;
        for (auto& t : threads) t.join();
        EXPECT_EQ(0, trueTooEarly.load()) << round;
        EXPECT_EQ(0, falseTooLate.load()) << round;
        EXPECT_TRUE(monitor.wait(0));
    }
}
