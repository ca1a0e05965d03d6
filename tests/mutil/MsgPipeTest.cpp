// test-labels: threads
// MsgPipe: priority order, urgent entries newest first, blocking pops, close waking every reader.
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "MessagingTestRuntime.h"
#include "mutil/MsgPipe.h"

namespace {

class MsgPipeTest : public MessagingRuntimeTest {};

// Empties the pipe in the order of its pops. The size is tested first because a pop on an empty
// open pipe would block for good. A popped command belongs to the caller, who deletes it.
std::vector<int> drain(MsgPipe& pipe) {
    std::vector<int> cmds;
    while (pipe.size() > 0) {
        MsgPipeCommand* c = pipe.pop();
        cmds.push_back(c->cmd);
        delete c;
    }
    return cmds;
}

TEST_F(MsgPipeTest, HigherPrioritiesLeaveFirstAndEqualOnesOldestFirst) {
    MsgPipe pipe;
    enum { A = 1, B, C, D };
    // A push answers the number of entries now in the pipe.
    EXPECT_EQ(1, pipe.push(A, 5, 0, 0));
    EXPECT_EQ(2, pipe.push(B, 5, 0, 0));
    EXPECT_EQ(3, pipe.push(C, 7, 0, 0));
    EXPECT_EQ(4, pipe.push(D, 3, 0, 0));
    EXPECT_EQ(4, pipe.size());
    // C leaves first with priority 7, A and B share 5 and keep their push order, and D with 3
    // comes last.
    EXPECT_EQ((std::vector<int>{C, A, B, D}), drain(pipe));
    // Pops do not lower the push count: it is still 4 after the pipe has been drained.
    EXPECT_EQ(4u, pipe.getPushCount());
}

TEST_F(MsgPipeTest, UrgentEntriesJumpTheQueueNewestFirst) {
    MsgPipe pipe;
    enum { N1 = 1, N2, U1, U2 };
    pipe.push(N1, 1, 0, 0);
    pipe.push(N2, 2, 0, 0);
    pipe.push(U1, MsgPipeCommand::URGENT, 0, 0);
    pipe.push(U2, MsgPipeCommand::URGENT, 0, 0);
    // U2 was pushed after U1 and overtakes it. The normal entries follow by priority, so N2 with 2
    // goes before N1 with 1.
    EXPECT_EQ((std::vector<int>{U2, U1, N2, N1}), drain(pipe));
}

TEST_F(MsgPipeTest, ArgumentsArePointerSized) {
    MsgPipe pipe;
    int local = 0;
    // One argument carries an address and the other a negative number; both must come back without
    // lost bits or a lost sign.
    pipe.push(9, 0, (MWORD)&local, (MWORD)-5);
    MsgPipeCommand* c = pipe.pop();
    EXPECT_EQ(9, c->cmd);
    EXPECT_EQ(&local, (int*)c->arg1);
    EXPECT_EQ(-5, c->arg2);
    EXPECT_TRUE(c->instanceof(OID_MSGPIPECOMMAND));
    EXPECT_TRUE(c->instanceof(OID_OBJECT));
    delete c;
    EXPECT_TRUE(pipe.instanceof(OID_MSGPIPE));
    EXPECT_FALSE(pipe.instanceof(OID_OBJECT));
}

TEST_F(MsgPipeTest, CommandComparisons) {
    // b differs from a only in its last value. c differs from a in the first three but shares the
    // last, 20. d is like c except that it has the command number of a.
    MsgPipeCommand a(1, 5, 10, 20), b(1, 5, 10, 99), c(2, 6, 11, 20), d(1, 6, 11, 20);
    EXPECT_TRUE(a.same(b));  // arg2 is not compared
    EXPECT_FALSE(a.same(c));
    // The shared last value does not count here either, while one equal field among the others, as
    // in d, is enough for false.
    EXPECT_TRUE(a.allDifferent(c));
    EXPECT_FALSE(a.allDifferent(d));
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(a <= b);
    EXPECT_FALSE(c <= a);
}

TEST_F(MsgPipeTest, PopBlocksUntilAnotherThreadPushes) {
    MsgPipe pipe;
    std::atomic<MsgPipeCommand*> got{nullptr};
    std::thread reader([&] { got = pipe.pop(); });
    // Pushing only once the reader is counted as waiting makes sure that the push has to wake a
    // blocked pop.
    ASSERT_TRUE(waitUntil([&] { return pipe.getWaiting() == 1; }));
    EXPECT_EQ(nullptr, got.load());
    pipe.push(77, 0, 1, 2);
    reader.join();
    ASSERT_NE(nullptr, got.load());
    EXPECT_EQ(77, got.load()->cmd);
    EXPECT_EQ(0, pipe.getWaiting());
    delete got.load();
}

TEST_F(MsgPipeTest, CloseReleasesEveryWaitingReaderAndRefusesLaterPushes) {
    MsgPipe pipe;
    std::atomic<int> nulls{0};
    auto read = [&] {
        // A null from pop is the sign of a closed pipe, and it is what ends a reader's loop.
        if (!pipe.pop()) ++nulls;
    };
    std::thread r1(read), r2(read);
    // Both readers must be blocked before the close; a close that woke just one of them would
    // leave the other join hanging.
    ASSERT_TRUE(waitUntil([&] { return pipe.getWaiting() == 2; }));
    pipe.close();
    r1.join();
    r2.join();
    EXPECT_EQ(2, nulls.load());
    // After the close, -1 takes the place of the size and of the waiting count, and a push answers
    // it too. Code that loops while the size is above 0 therefore stops as well.
    EXPECT_EQ(-1, pipe.size());
    EXPECT_EQ(-1, pipe.getWaiting());
    EXPECT_EQ(-1, pipe.push(42, 0, 0, 0));
    EXPECT_EQ(-1, pipe.push(43, 0, 0, 0));
    // On a closed pipe pop returns at once instead of blocking.
    EXPECT_EQ(nullptr, pipe.pop());
    std::string log = logText();
    EXPECT_NE(std::string::npos, log.find("MsgPipe::push(): error: already closed. cmd=42")) << log;
    EXPECT_NE(std::string::npos, log.find("MsgPipe::push(): error: already closed. cmd=43")) << log;
}

TEST_F(MsgPipeTest, LockAndPeekHoldsTheLockUntilUnlock) {
    MsgPipe pipe;
    // The lock is taken even when there is nothing to peek at, so each call needs its unlock,
    // whatever it answered.
    EXPECT_EQ(nullptr, pipe.lockAndPeek());
    std::atomic<bool> pushed{false};
    std::thread pusher([&] {
        pipe.push(5, 1, 0, 0);
        pushed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(pushed.load());  // held back by the peek's lock
    // This must come before the join, since the pusher cannot finish while the lock is held.
    pipe.unlock();
    pusher.join();
    MsgPipeCommand* next = pipe.lockAndPeek();
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(5, next->cmd);
    pipe.unlock();
    EXPECT_EQ(1, pipe.size());  // peeking does not remove
}

TEST_F(MsgPipeTest, ManyProducersAndReadersDeliverEachEntryOnce) {
    MsgPipe pipe;
    constexpr int kProducers = 4, kReaders = 3, kEach = 500;
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> received(kReaders);
    // Each reader writes to its own vector, so the results need no lock; they are read only after
    // the joins.
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&, r] {
            while (MsgPipeCommand* c = pipe.pop()) {
                received[r].push_back((int)c->arg1);
                delete c;
            }
        });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            // The priorities run from 0 to 6 to mix the order. p * kEach + i gives each entry its
            // own number from 0 to 1999.
            for (int i = 0; i < kEach; ++i) pipe.push(1, i % 7, p * kEach + i, 0);
        });
    for (auto& t : producers) t.join();
    // The pipe is emptied before it is closed, so that the null which ends the readers comes after
    // the last entry.
    ASSERT_TRUE(waitUntil([&] { return pipe.size() == 0; }));
    pipe.close();
    for (auto& t : threads) t.join();
    std::set<int> all;
    size_t count = 0;
    for (auto& v : received) {
        count += v.size();
        all.insert(v.begin(), v.end());
    }
    // 2000 received entries, of which 2000 are distinct, rule out both losses and double
    // deliveries.
    EXPECT_EQ((size_t)(kProducers * kEach), count);
    EXPECT_EQ((size_t)(kProducers * kEach), all.size());
}

TEST_F(MsgPipeTest, EntriesLeftInThePipeDieWithIt) {
    auto* pipe = new MsgPipe;
    pipe->push(1, 0, 0, 0);
    pipe->push(2, 0, 0, 0);
    delete pipe;  // the leak checker sees no entry left behind
}

using MsgPipeDeathTest = MsgPipeTest;

TEST_F(MsgPipeDeathTest, ClosingTwiceFails) {
    MsgPipe pipe;
    pipe.close();
    // The statement runs in a child process, so in this process the pipe is closed just once.
    EXPECT_ASSERTION(pipe.close(), "assertion failed: pipeSize>=0");
}

}  // namespace
