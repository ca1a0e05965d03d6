// test-labels: threads
// Request: process-unique ids, one completion that wakes waiters before the listeners, listener order and sums.
#include <atomic>
#include <thread>
#include <vector>

#include "MessagingTestRuntime.h"
#include "mbase/Integer.h"
#include "mutil/Listener.h"
#include "mutil/Request.h"

namespace {

class RequestTest : public MessagingRuntimeTest {};

// One recorded notification: the number of the listener called and the six words it received.
struct Call {
    int who;
    MWORD w[6];
};

class RecordingListener : public Listener {
public:
    RecordingListener(int who, int answer, std::vector<Call>* calls) : who(who), answer(answer), calls(calls) {}
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override {
        lastSource = source;
        calls->push_back({who, {w1, w2, w3, w4, w5, w6}});
        return answer;
    }
    int who;
    int answer;
    std::vector<Call>* calls;
    ListenerSupport* lastSource = nullptr;
};

TEST_F(RequestTest, IdsIncreaseByOneFromZero) {
    Request* a = new Request;
    Request* b = new Request;
    // The exact values 0 and 1 hold only if no other request has taken an id since the count
    // began.
    EXPECT_EQ(0, a->getId());
    EXPECT_EQ(1, b->getId());
    // A request must be completed before its last reference goes, because release asserts that it
    // was processed.
    a->setProcessed(0, nullptr);
    b->setProcessed(0, nullptr);
    a->release();
    b->release();
}

TEST_F(RequestTest, AnswersItsOwnIdAndItsListenerFaceButNotObject) {
    Request* r = new Request;
    EXPECT_TRUE(r->instanceof(OID_MREQUEST));
    EXPECT_TRUE(r->instanceof(OID_LISTENER));
    EXPECT_FALSE(r->instanceof(OID_OBJECT));
    r->setProcessed(0, nullptr);
    r->release();
}

TEST_F(RequestTest, WaitWithTimeOutZeroOnlyTests) {
    Request* r = new Request;
    EXPECT_FALSE(r->isProcessed());
    // A time-out of 0 answers the current state at once, while -1 waits without limit. After
    // completion both return true immediately.
    EXPECT_FALSE(r->waitProcessed(0));
    // A negative status completes the request just like any other and is kept unchanged.
    r->setProcessed(-2, nullptr);
    EXPECT_TRUE(r->waitProcessed(0));
    EXPECT_TRUE(r->waitProcessed(-1));
    EXPECT_EQ(-2, r->status);
    r->release();
}

TEST_F(RequestTest, AnUnlimitedWaitReturnsOnlyAfterCompletionOnAnotherThread) {
    Request* r = new Request;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        EXPECT_TRUE(r->waitProcessed(-1));
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    r->setProcessed(0, nullptr);
    // The waiter still uses the request, so it has to be joined before the release below.
    waiter.join();
    EXPECT_TRUE(returned.load());
    r->release();
}

TEST_F(RequestTest, ListenersAreCalledLastAddedFirstWithTheCompletionWords) {
    std::vector<Call> calls;
    // The answers 10 and 32 differ, so their sum 42 shows that both listeners were counted.
    RecordingListener first(1, 10, &calls), second(2, 32, &calls);
    Request* r = new Request;
    r->userData[0] = 111;
    r->userData[1] = 222;
    r->userData[2] = 333;
    r->setListener(&first, true);
    r->setListener(&second, true);
    // The result lives on the stack, so the request may only keep its address and must not delete
    // it.
    Integer result(5);
    r->setProcessed(7, &result);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(2, calls[0].who);
    EXPECT_EQ(1, calls[1].who);
    // After a leading 0 come userData[0], the result, the status, the id and userData[2].
    // userData[1], here 222, is not passed on.
    const MWORD expected[6] = {0, 111, (MWORD)&result, 7, r->getId(), 333};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], calls[0].w[i]) << "word " << i;
    // A listener is given the request as its ListenerSupport base, hence the cast before the
    // addresses are compared.
    EXPECT_EQ(static_cast<ListenerSupport*>(r), first.lastSource);
    EXPECT_EQ(&result, r->result);
    EXPECT_EQ(42, r->notifyListeners(1, 2, 3, 4, 5, 6));  // the sum of both answers
    r->release();
}

TEST_F(RequestTest, AddingTwiceKeepsOneEntryAndRemovingAnAbsentListenerChangesNothing) {
    std::vector<Call> calls;
    RecordingListener a(1, 1, &calls), b(2, 1, &calls);
    Request* r = new Request;
    r->setListener(&a, true);
    r->setListener(&a, true);
    r->setListener(&b, false);
    // The listener answers 1, so a second entry for it would make the sum 2.
    EXPECT_EQ(1, r->notifyListeners(0, 0, 0, 0, 0, 0));
    r->removeAllListeners();
    EXPECT_EQ(0, r->notifyListeners(0, 0, 0, 0, 0, 0));
    r->setProcessed(0, nullptr);
    r->release();
}

TEST_F(RequestTest, WaitersWakeBeforeTheListenersRun) {
    Request* r = new Request;
    std::atomic<bool> waiterDone{false};
    std::thread waiter([&] {
        r->waitProcessed(-1);
        waiterDone = true;
    });
    struct BlockingListener : Listener {
        std::atomic<bool>* waiterDone;
        bool sawWaiterDone = false;
        int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
            // The waiter has already been released, so it finishes while this listener still runs.
            sawWaiterDone = MessagingRuntimeTest::waitUntil([this] { return waiterDone->load(); });
            return 0;
        }
    } listener;
    listener.waiterDone = &waiterDone;
    r->setListener(&listener, true);
    // Gives the waiter time to block, so that the completion has a sleeping thread to wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The listener runs on this thread inside setProcessed, so its finding is ready when the call
    // returns.
    r->setProcessed(0, nullptr);
    waiter.join();
    EXPECT_TRUE(listener.sawWaiterDone);
    r->release();
}

// A listener that removes itself and one that drops the creator's reference: nobody is skipped and the
// request lives until its notification is over.
TEST_F(RequestTest, ListenersMayRemoveThemselvesAndReleaseTheRequest) {
    std::vector<Call> calls;
    RecordingListener plain(1, 0, &calls);
    struct Releaser : Listener {
        Request* request;
        int notification(ListenerSupport* source, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
            // The listener leaves the list first, while the request is certain to exist, and only
            // then gives up the reference.
            source->setListener(this, false);
            // This drops the reference that came with new. The pass still has to reach the plain
            // listener, so setProcessed must keep the request alive until then.
            request->release();
            return 0;
        }
    } releaser;
    Request* r = new Request;
    releaser.request = r;
    r->setListener(&plain, true);
    r->setListener(&releaser, true);
    r->setProcessed(0, nullptr);  // deletes the request on the way out
    // The releaser was added last and so ran first; one recorded call shows that the plain
    // listener was still reached. The request must not be used from here on.
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(1, calls[0].who);
}

TEST_F(RequestTest, ManyThreadsTakeDistinctIds) {
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                Request* r = new Request;
                // Each thread fills only its own vector, so the ids are collected without a lock.
                ids[t].push_back(r->getId());
                r->setProcessed(0, nullptr);
                r->release();
            }
        });
    for (auto& t : threads) t.join();
    // The 4 * 200 ids must all fall in 0 to 799 without a repeat, which also means that no number
    // was left out.
    std::vector<bool> seen(kThreads * kEach, false);
    for (auto& v : ids)
        for (int id : v) {
            // The range is asserted before the id is used as an index.
            ASSERT_GE(id, 0);
            ASSERT_LT(id, kThreads * kEach);
            EXPECT_FALSE(seen[id]);
            seen[id] = true;
        }
}

using RequestDeathTest = RequestTest;

TEST_F(RequestDeathTest, ReleasingAnUnprocessedRequestFails) {
    Request* r = new Request;
    // The failing release happens in a child process. The request here keeps its reference and
    // still has to be completed and released.
    EXPECT_ASSERTION(r->release(), "assertion failed: isProcessed\\(\\)");
    r->setProcessed(0, nullptr);
    r->release();
}

}  // namespace
