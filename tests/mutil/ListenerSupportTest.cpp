// test-labels: threads
// Listener lists: order, removal during a pass, another thread notifying or removing while a listener runs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "mutil/Listener.h"
#include "mutil/ListenerSupport.h"
#include "support/Within.h"

namespace {

// Runs its action on each call and answers its number.
class ActionListener : public Listener {
public:
    // order and action may both be null: without an order the call is not recorded, and without an
    // action the listener only answers its number, which notifyListeners adds to its sum.
    ActionListener(int who, std::vector<int>* order, std::function<void()> action = nullptr)
        : who(who), order(order), action(std::move(action)) {}
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
        // The call is recorded before the action runs, so a listener that removes itself still
        // appears in the order.
        if (order)
            order->push_back(who);
        if (action)
            action();
        return who;
    }
    int who;
    std::vector<int>* order;
    std::function<void()> action;
};

TEST(ListenerSupport, ListenersRemovedDuringAPassAreNotCalledByIt) {
    ListenerSupport list;
    std::vector<int> order;
    ActionListener first(1, &order), second(2, &order), fourth(4, &order);
    // The third (called after the fourth) removes itself and the second.
    ActionListener third(3, &order, [&] {
        list.setListener(&third, false);
        list.setListener(&second, false);
    });
    for (Listener* l : std::vector<Listener*>{&first, &second, &third, &fourth})
        list.setListener(l, true);
    // The pass runs from the last added to the first: 4 is called, then 3, whose action takes out
    // 2 before its turn, then 1. The sum is therefore 8, not 10.
    EXPECT_EQ(4 + 3 + 1, list.notifyListeners(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(std::vector<int>({4, 3, 1}), order);
    order.clear();
    EXPECT_EQ(4 + 1, list.notifyListeners(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(std::vector<int>({4, 1}), order);
}

TEST(ListenerSupport, AnotherThreadNotifiesWhileAListenerRuns) {
    ListenerSupport list;
    std::atomic<int> calls{0};
    std::atomic<bool> otherDone{false};
    // Counts one call per pass. It is added before the waiter, so it runs after it in each pass.
    ActionListener counter(1, nullptr, [&] { ++calls; });
    bool otherFinishedMeanwhile = false;
    std::thread other;
    // The first call waits (bounded) for a whole pass made by another thread.
    ActionListener waiter(2, nullptr, [&] {
        // The other thread's pass reaches this listener too. It must leave here, or it would
        // assign a new thread to one that is still joinable, which ends the process.
        if (calls.load() > 0)
            return;
        // Raised before the thread starts, so that the nested pass is certain to see it.
        ++calls;
        other = std::thread([&] {
            list.notifyListeners(0, 0, 0, 0, 0, 0);
            otherDone = true;
        });
        // Waiting on a flag with a bound, instead of joining here, turns a pass that is blocked by
        // this one into a failed expectation rather than a hang.
        otherFinishedMeanwhile = within5s([&] { return otherDone.load(); });
    });
    list.setListener(&counter, true);
    list.setListener(&waiter, true);
    list.notifyListeners(0, 0, 0, 0, 0, 0);
    other.join();
    EXPECT_TRUE(otherFinishedMeanwhile);
    // One call from the waiter in the outer pass, one from the counter in the nested pass, and one
    // from the counter when the outer pass goes on.
    EXPECT_EQ(3, calls.load());
}

TEST(ListenerSupport, ARemovalWaitsUntilOtherThreadsHaveReturnedFromTheListener) {
    ListenerSupport list;
    std::atomic<bool> inside{false}, release{false}, removing{false}, removed{false};
    ActionListener blocking(1, nullptr, [&] {
        inside = true;
        within5s([&] { return release.load(); });
    });
    list.setListener(&blocking, true);
    std::thread notifier([&] { list.notifyListeners(0, 0, 0, 0, 0, 0); });
    // The listener must be running before the remover starts; otherwise the removal could finish
    // with nothing to wait for.
    ASSERT_TRUE(within5s([&] { return inside.load(); }));
    std::thread remover([&] {
        removing = true;
        list.setListener(&blocking, false);
        removed = true;
    });
    ASSERT_TRUE(within5s([&] { return removing.load(); }));
    std::this_thread::yield();
    EXPECT_FALSE(removed.load());
    // Only now can the listener return, which in turn lets the removal return.
    release = true;
    remover.join();
    notifier.join();
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(0, list.notifyListeners(0, 0, 0, 0, 0, 0));
}

} // namespace
