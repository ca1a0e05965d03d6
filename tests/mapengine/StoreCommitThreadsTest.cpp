// test-labels: threads
// Committers and writers on one store at once: the commit lock keeps commits apart, while the log is written
// without the store lock and records are added and read meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "StoreTestSupport.h"
#include "StoreWorkload.h"
#include "mapengine/RecordFile.h"
#include "mbase/Mutex.h"
#include "mbase/Thread.h"
#include "support/BlockedThread.h"
#include "support/Within.h"

namespace {

using StoreCommitThreadsTest = CrashMediumTest;

// The owner's side of a commit: commit lock first, store lock only around the first and third steps.
bool commitUnderLocks(StoreFileSet& files, Mutex& storeLock, Exception*& err) {
    std::lock_guard<Mutex> commit(files.getCommitLock());
    storeLock.lock();
    bool started = files.prepareCommit(err);
    storeLock.unlock();
    if (!started)
        return !err;
    if (!files.writeLog(err))
        return false;
    storeLock.lock();
    bool applied = files.applyCommit(err);
    storeLock.unlock();
    return applied && files.clearLog(err);
}

TEST_F(StoreCommitThreadsTest, OverlappingCommitsLoseNoWrites) {
    ErrorHolder e;
    StoreFileSet files;
    ASSERT_TRUE(files.open(String("m"), true, e.err));
    Mutex storeLock;
    StoreModel model;
    std::mt19937 random(3);
    std::vector<std::thread> threads;
    std::vector<std::string> failures(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                Exception* err = nullptr;
                storeLock.lock();
                bool journaled = journalChanges(files, model, random, err);
                // Records journaled by others, committed or not, read back meanwhile.
                std::string problem = journaled ? differences(files, model) : "";
                storeLock.unlock();
                if (journaled && problem.empty() && (t % 2 == 1 || commitUnderLocks(files, storeLock, err)))
                    continue;
                failures[static_cast<size_t>(t)] = problem.empty() ? messageOf(err) : problem;
                delete err;
                return;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    ASSERT_TRUE(commitUnderLocks(files, storeLock, e.err));
    files.close();
    medium.crash();
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
}

// The store's error routine closes the files from another thread while the log is being written without the store
// lock: the close waits for the step, and the commit's next step reports the closed store.
TEST_F(StoreCommitThreadsTest, AClosingFromAnotherThreadWaitsForTheRunningStep) {
    ErrorHolder e;
    StoreFileSet files;
    ASSERT_TRUE(files.open(String("m"), true, e.err));
    StoreModel model;
    std::mt19937 random(5);
    ASSERT_TRUE(journalChanges(files, model, random, e.err));
    ASSERT_TRUE(files.prepareCommit(e.err));
    std::promise<void> inStep;
    bool signalled = false;
    const uint32_t closer = Thread::currentThreadID();
    std::atomic<bool> closing{false};
    bool closerBlocked = false;
    medium.beforeSync = [&] {
        if (signalled)
            return;
        signalled = true;
        inStep.set_value();
        // The step goes on only once the other thread waits for it in close.
        closerBlocked = within5s([&] { return closing.load() && blockedOnALock(closer); });
    };
    bool logged = false;
    std::thread committer([&] { logged = files.writeLog(e.err); });
    inStep.get_future().wait();
    closing = true;
    files.close();
    committer.join();
    EXPECT_TRUE(closerBlocked);
    EXPECT_TRUE(logged) << e.message();
    ErrorHolder apply;
    EXPECT_FALSE(files.applyCommit(apply.err));
    EXPECT_EQ(apply.message(), "Store closed");
}

} // namespace
