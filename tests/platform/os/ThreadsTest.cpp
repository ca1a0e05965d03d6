// test-labels: threads
// Platform threads: names, ids, exit codes, the self-suspension gate, recorded priorities and injected failure.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/os/Event.h"
#include "platform/os/Threads.h"

namespace {

// Drives platform threads through small thread functions that share a struct on the test's stack.
// The go event holds a thread at a known point while the test examines its handle; setting it lets
// the thread run on to its end. A test must wait for the exit before it returns, because the
// thread still uses the struct. The atomics and the exit code carry results back.
struct Shared {
    plat::Event go{true, false};
    std::atomic<plat::ThreadId> id{0};
    char name[32] = {};
    plat::ThreadHandle self;
    std::atomic<int> previousSuspend{-2};
    std::atomic<bool> resumed{false};
};

uint32_t nameAndWait(void* raw) {
    Shared* shared = static_cast<Shared*>(raw);
    shared->id = plat::currentThreadId();
    // The buffer has room for more than the 16 bytes Linux allows a thread name, so any cut seen
    // in it comes from the naming.
    pthread_getname_np(pthread_self(), shared->name, sizeof shared->name);
    shared->go.wait(-1);
    return 7;
}

uint32_t suspendSelf(void* raw) {
    Shared* shared = static_cast<Shared*>(raw);
    // The test stores the handle in self after createThread returns, when this thread may already
    // be running; waiting for go makes sure it is there.
    shared->go.wait(-1);
    int error = 0;
    // The call blocks until another thread resumes this one, then gives the earlier suspend count.
    // The field starts at -2, which differs from both 0 and the -1 of a refusal.
    shared->previousSuspend = plat::suspendThread(shared->self, error);
    shared->resumed = true;
    return 0;
}

// Polls until the exit code is no longer kStillActive. A failed ASSERT here leaves this helper,
// not the test that called it.
void waitForExit(const plat::ThreadHandle& handle, uint32_t& code) {
    do {
        ASSERT_TRUE(plat::getExitCode(handle, code));
        if (code == plat::kStillActive) plat::sleepMillis(1);
    } while (code == plat::kStillActive);
}

}  // namespace

TEST(PlatThreadsTest, namedThreadWithIdAndExitCode) {
    Shared shared;
    plat::ThreadHandle handle;
    plat::ThreadId id = 0;
    ASSERT_EQ(0, plat::createThread(nameAndWait, &shared, "a-rather-long-thread-name", handle, id));
    EXPECT_NE(0u, id);
    EXPECT_NE(plat::currentThreadId(), id);
    uint32_t code = 0;
    ASSERT_TRUE(plat::getExitCode(handle, code));
    // The thread is held at go, so it cannot have ended yet.
    EXPECT_EQ(plat::kStillActive, code);
    shared.go.set();
    waitForExit(handle, code);
    EXPECT_EQ(7u, code);
    EXPECT_EQ(id, shared.id.load());
    // Linux keeps 15 characters of a thread name plus the terminator, and "a-rather-long-t" is
    // exactly 15 long.
    EXPECT_STREQ("a-rather-long-t", shared.name);
}

TEST(PlatThreadsTest, suspensionGateIsOpenedByResume) {
    Shared shared;
    plat::ThreadHandle handle;
    plat::ThreadId id = 0;
    ASSERT_EQ(0, plat::createThread(suspendSelf, &shared, "gate", handle, id));
    shared.self = handle;
    int error = 0;
    // Resume before the suspension has no effect and answers 0.
    EXPECT_EQ(0, plat::resumeThread(handle, error));
    shared.go.set();
    // After go the thread may not have reached its suspension yet, and a resume that comes too
    // early answers 0 and is lost. So it is repeated until it answers 1, the count it found.
    while (!shared.resumed) {
        if (plat::resumeThread(handle, error) == 1) break;
        plat::sleepMillis(1);
    }
    uint32_t code = 0;
    waitForExit(handle, code);
    EXPECT_TRUE(shared.resumed);
    EXPECT_EQ(0, shared.previousSuspend.load());
}

TEST(PlatThreadsTest, suspendingAnotherThreadIsRefused) {
    Shared shared;
    plat::ThreadHandle handle;
    plat::ThreadId id = 0;
    ASSERT_EQ(0, plat::createThread(nameAndWait, &shared, "other", handle, id));
    int error = 0;
    // A thread can suspend itself but not another one. The target is alive and waiting at go, so
    // the refusal is not due to its having ended.
    EXPECT_EQ(-1, plat::suspendThread(handle, error));
    EXPECT_NE(0, error);
    EXPECT_EQ(-1, plat::resumeThread(plat::ThreadHandle(), error));
    shared.go.set();
    uint32_t code = 0;
    waitForExit(handle, code);
}

TEST(PlatThreadsTest, prioritiesAreRecorded) {
    Shared shared;
    plat::ThreadHandle handle;
    plat::ThreadId id = 0;
    ASSERT_EQ(0, plat::createThread(nameAndWait, &shared, "prio", handle, id));
    EXPECT_EQ(plat::kPriorityNormal, plat::getThreadPriority(handle));
    EXPECT_TRUE(plat::setThreadPriority(handle, 1));
    EXPECT_EQ(1, plat::getThreadPriority(handle));
    // A value that is refused leaves the earlier priority of 1 in place.
    EXPECT_FALSE(plat::setThreadPriority(handle, 9));
    EXPECT_EQ(1, plat::getThreadPriority(handle));
    shared.go.set();
    uint32_t code = 0;
    waitForExit(handle, code);
}

// Two gates for one thread: set tells the test that the priority has been changed, go lets the
// thread end after its handle was read.
struct OwnPriority {
    plat::Event set{true, false};
    plat::Event go{true, false};
};

uint32_t raiseOwnPriority(void* argument) {
    OwnPriority* shared = static_cast<OwnPriority*>(argument);
    plat::setCurrentThreadPriority(2);
    shared->set.set();
    // Keeps the thread alive while the test reads the priority; the limit lets it end even if go
    // is never set.
    shared->go.wait(5000);
    return 0;
}

TEST(PlatThreadsTest, aThreadSetsItsOwnPriority) {
    // A thread the system did not start (the test's own) keeps its priority as well.
    EXPECT_EQ(plat::kPriorityNormal, plat::currentThreadPriority());
    EXPECT_TRUE(plat::setCurrentThreadPriority(1));
    EXPECT_EQ(1, plat::currentThreadPriority());
    EXPECT_FALSE(plat::setCurrentThreadPriority(0));
    EXPECT_EQ(1, plat::currentThreadPriority());
    // The test's own thread goes on to run other tests, so its priority is put back to normal.
    EXPECT_TRUE(plat::setCurrentThreadPriority(plat::kPriorityNormal));

    // A started thread's own setting is the one its handle reports.
    OwnPriority shared;
    plat::ThreadHandle handle;
    plat::ThreadId id = 0;
    ASSERT_EQ(0, plat::createThread(raiseOwnPriority, &shared, "own", handle, id));
    shared.set.wait(5000);
    EXPECT_EQ(2, plat::getThreadPriority(handle));
    shared.go.set();
    uint32_t code = 0;
    waitForExit(handle, code);
}

TEST(PlatThreadsTest, injectedCreationFailure) {
    // The given number, 11, becomes the error of the next createThread. The handle stays empty,
    // and asking an empty handle for an exit code fails.
    plat::failNextThreadCreation(11);
    plat::ThreadHandle handle;
    plat::ThreadId id = 0;
    Shared shared;
    EXPECT_EQ(11, plat::createThread(nameAndWait, &shared, "never", handle, id));
    EXPECT_FALSE(handle);
    uint32_t code = 0;
    EXPECT_FALSE(plat::getExitCode(handle, code));
    // Only the next creation fails.
    ASSERT_EQ(0, plat::createThread(nameAndWait, &shared, "later", handle, id));
    shared.go.set();
    waitForExit(handle, code);
}
