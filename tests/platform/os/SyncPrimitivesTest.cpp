// test-labels: threads
// Platform semaphores with a maximum, one-shot and auto-reset events, and distinct time-out results.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/os/CriticalSection.h"
#include "platform/os/Event.h"
#include "platform/os/Semaphore.h"

using plat::WaitResult;

// Checks the semaphore, the event and the critical section, first by calls from one thread and
// then with real threads competing. A time-out of 0 asks without waiting, and -1 waits until
// signaled. Threads count their successful waits in an atomic, which is compared after they are
// joined, so the results do not depend on the order in which they ran.
TEST(PlatSemaphoreTest, countsUpToItsMaximum) {
    plat::Semaphore semaphore(1, 3);
    int32_t previous = -1;
    // The old count of 1 goes to previous, and 1 + 2 reaches the maximum of 3. One more would make
    // 4, so that release is refused as a whole and the count stays; releasing 0 is refused as
    // well.
    EXPECT_TRUE(semaphore.release(2, &previous));
    EXPECT_EQ(1, previous);
    EXPECT_EQ(3, semaphore.currentCount());
    EXPECT_FALSE(semaphore.release(1));
    EXPECT_FALSE(semaphore.release(0));
    EXPECT_EQ(3, semaphore.currentCount());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitResult::Signaled, semaphore.wait(0));
    EXPECT_EQ(WaitResult::TimedOut, semaphore.wait(0));
    EXPECT_EQ(WaitResult::TimedOut, semaphore.wait(15));
}

TEST(PlatSemaphoreTest, hugeTimeOutsDoNotOverflow) {
    plat::Semaphore semaphore(1, 1);
    // Adding INT64_MAX to a current time would overflow a signed deadline and could look like one
    // already past. The semaphore has a count and the event is set, so both waits must succeed.
    EXPECT_EQ(WaitResult::Signaled, semaphore.wait(INT64_MAX));
    plat::Event event(true, true);
    EXPECT_EQ(WaitResult::Signaled, event.wait(INT64_MAX));
}

TEST(PlatSemaphoreTest, releaseWakesAsManyWaitersAsCounts) {
    plat::Semaphore semaphore(0, 100);
    std::atomic<int> through{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 5; ++t) {
        threads.emplace_back([&] {
            if (semaphore.wait(-1) == WaitResult::Signaled) ++through;
        });
    }
    // Threads that begin to wait after this release pass too, because the count holds until it is
    // taken. Five waits use up all five, which leaves 0.
    EXPECT_TRUE(semaphore.release(5));
    for (auto& t : threads) t.join();
    EXPECT_EQ(5, through.load());
    EXPECT_EQ(0, semaphore.currentCount());
}

TEST(PlatEventTest, oneShotStaysSetForEveryWaiter) {
    // The first argument makes the event stay set until reset, the second is its initial state.
    plat::Event event(true, false);
    EXPECT_EQ(WaitResult::TimedOut, event.wait(0));
    EXPECT_EQ(WaitResult::TimedOut, event.wait(10));
    std::atomic<int> through{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            if (event.wait(-1) == WaitResult::Signaled) ++through;
        });
    }
    // No need to know whether the threads are waiting yet: the event stays set, so late ones pass
    // as well.
    event.set();
    for (auto& t : threads) t.join();
    EXPECT_EQ(4, through.load());
    EXPECT_TRUE(event.isSet());
    event.reset();
    EXPECT_EQ(WaitResult::TimedOut, event.wait(0));
}

TEST(PlatEventTest, autoResetReleasesOneWaiterPerSet) {
    plat::Event event(false, true);
    // The event starts set; this wait consumes that signal, so the next one times out.
    EXPECT_EQ(WaitResult::Signaled, event.wait(0));
    EXPECT_EQ(WaitResult::TimedOut, event.wait(0));
    std::atomic<int> through{0};
    std::thread first([&] {
        if (event.wait(-1) == WaitResult::Signaled) ++through;
    });
    std::thread second([&] {
        if (event.wait(-1) == WaitResult::Signaled) ++through;
    });
    event.set();
    while (through.load() < 1) std::this_thread::yield();
    EXPECT_EQ(1, through.load());
    // The second set comes after one waiter is through. Two sets in a row could merge into one
    // signal, as an event holds no count, and a thread would wait forever.
    event.set();
    first.join();
    second.join();
    EXPECT_EQ(2, through.load());
    EXPECT_FALSE(event.isSet());
}

TEST(PlatCriticalSectionTest, reentrant) {
    plat::CriticalSection section;
    section.enter();
    EXPECT_TRUE(section.tryEnter());
    section.leave();
    std::atomic<bool> other{true};
    // The section was entered twice and left once, so this thread still holds it. The flag starts
    // as true, so false can only come from the refused attempt.
    std::thread t([&] { other = section.tryEnter(); });
    t.join();
    EXPECT_FALSE(other);
    section.leave();
}
