// test-labels: threads
// Trigger: interval arithmetic on the trigger thread, UI clients fired on the UI thread through a pumped
// message loop, registration rules, and call-backs still queued when their trigger is gone.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "MessagingTestRuntime.h"
#include "mawt/Component.h"
#include "mbase/DebugLog.h"
#include "mbase/Monitor.h"
#include "mbase/Thread.h"
#include "mutil/Trigger.h"
#include "mutil/UITriggerClient.h"
#include "platform/os/Clock.h"
#include "platform/os/Threads.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"

namespace {

template <class Base>
class Counting : public Base {
public:
    explicit Counting(int interval) : interval(interval) {}
    int getInterval() override {
        ++intervals;
        return interval;
    }
    void onTrigger() override {
        ++fires;
        lastThread = Thread::currentThreadID();
    }
    int interval;
    std::atomic<int> intervals{0};
    std::atomic<int> fires{0};
    std::atomic<uint32_t> lastThread{0};
};
typedef Counting<TriggerClient> CountingClient;
typedef Counting<UITriggerClient> CountingUIClient;

// Fires expected after n cycles: the period accumulates, the interval is taken off when exceeded.
int expectedFires(int cycles, int period, int interval) {
    int elapsed = 0, fires = 0;
    for (int i = 0; i < cycles; ++i) {
        elapsed += period;
        if (elapsed > interval) {
            elapsed -= interval;
            ++fires;
        }
    }
    return fires;
}

class TriggerTest : public MessagingRuntimeTest {
protected:
    // A component whose window runs the trigger's call-backs.
    void attachFrame() {
        frame = createFrame();
        Toolkit::getDefaultToolkit()->registerWindow(frame, &component);
    }
    Component component;
    plat::WindowHandle frame = 0;
};

TEST_F(TriggerTest, ExpectedFiresOfThePeriodAndIntervalArithmetic) {
    // Period 50, interval 100: elapsed 50, 100, 150 (fire), 100, 150 (fire): every third cycle.
    EXPECT_EQ(0, expectedFires(2, 50, 100));
    EXPECT_EQ(1, expectedFires(3, 50, 100));
    EXPECT_EQ(2, expectedFires(6, 50, 100));
    EXPECT_EQ(7, expectedFires(7, 50, 0));
    EXPECT_EQ(7, expectedFires(7, 50, 20));  // at most once per cycle
}

struct Row {
    const char* name;
    int period;
    int interval;
};

TEST_F(TriggerTest, ClientsOnTheTriggerThreadFireByTheirAccumulatedTime) {
    const Row rows[] = {{"every third cycle", 5, 10}, {"interval 0", 5, 0}, {"interval below period", 5, 2},
                        {"remainder carries", 4, 10}};
    for (const Row& row : rows) {
        Trigger trigger(row.period, "T");
        CountingClient client(row.interval);
        trigger.registerClient(&client, true);
        ASSERT_TRUE(waitUntil([&] { return client.intervals.load() >= 12; })) << row.name;
        trigger.registerClient(&client, false);  // no cycle runs past this point for the client
        EXPECT_EQ(expectedFires(client.intervals.load(), row.period, row.interval), client.fires.load()) << row.name;
        EXPECT_NE(Thread::currentThreadID(), client.lastThread.load()) << row.name;
        trigger.requestStop();
        EXPECT_TRUE(trigger.join(-1));
    }
}

// With an interval below the period the client fires every cycle; the remainder does not pile up, so a
// later, longer interval is counted from there (and a trigger running for weeks does not overflow).
TEST_F(TriggerTest, AnIntervalBelowThePeriodLeavesNoGrowingRemainder) {
    struct Switching : TriggerClient {
        std::atomic<int> calls{0};
        std::atomic<int> firstFireAfterSwitch{0};
        int getInterval() override { return ++calls <= 40 ? 0 : 100; }
        void onTrigger() override {
            int n = calls.load();
            if (n > 40 && firstFireAfterSwitch.load() == 0) firstFireAfterSwitch = n;
        }
    } client;
    Trigger trigger(5, "Switch");
    trigger.registerClient(&client, true);
    ASSERT_TRUE(waitUntil([&] { return client.firstFireAfterSwitch.load() != 0; }));
    trigger.registerClient(&client, false);
    // 40 cycles at interval 0 leave the remainder at 0; 100 ms more are needed: the 21st cycle fires.
    EXPECT_EQ(61, client.firstFireAfterSwitch.load());
}

// A one-shot client that unregisters itself from its own call; the client after it is still asked in that cycle.
TEST_F(TriggerTest, AClientUnregisteringItselfDoesNotMakeTheNextOneMissACycle) {
    struct OneShot : CountingClient {
        OneShot() : CountingClient(0) {}
        void onTrigger() override {
            CountingClient::onTrigger();
            leaveTrigger();
        }
    };
    Trigger trigger(5, "OneShot");
    CountingClient cycles(0);
    OneShot once;
    CountingClient after(0);
    // Registered together, so that every cycle sees all three.
    trigger.getClientLock().lock();
    trigger.registerClient(&cycles, true);
    trigger.registerClient(&once, true);
    trigger.registerClient(&after, true);
    trigger.getClientLock().unlock();
    ASSERT_TRUE(waitUntil([&] { return once.fires.load() == 1 && cycles.intervals.load() >= 4; }));
    // Cycles run under the client lock: while it is held, every cycle so far has asked both clients.
    trigger.getClientLock().lock();
    const int cyclesRun = cycles.intervals.load();
    const int afterAsked = after.intervals.load();
    trigger.getClientLock().unlock();
    trigger.registerClient(&cycles, false);
    trigger.registerClient(&after, false);
    EXPECT_EQ(nullptr, once.theTrigger);
    EXPECT_EQ(cyclesRun, afterAsked);
}

// A client that, on its first call, unregisters others registered before it (and itself, in one row): the walk
// goes on with the client registered after it, which is still asked in that cycle.
TEST_F(TriggerTest, AClientUnregisteringEarlierClientsDoesNotMakeALaterOneMissACycle) {
    struct Closer : CountingClient {
        Closer() : CountingClient(0) {}
        void onTrigger() override {
            CountingClient::onTrigger();
            if (fires.load() != 1) return;
            Trigger* trigger = theTrigger;
            for (TriggerClient* c : gone) trigger->registerClient(c, false);
            if (leaves) trigger->registerClient(this, false);
        }
        std::vector<TriggerClient*> gone;
        bool leaves = false;
    };
    struct Case {
        const char* name;
        int earlierGone;
        bool leaves;
    };
    const Case cases[] = {{"one earlier and itself", 1, true}, {"two earlier", 2, false}};
    for (const Case& c : cases) {
        Trigger trigger(5, "Closer");
        CountingClient cycles(0), first(0), second(0), after(0);
        Closer closer;
        closer.gone.push_back(&first);
        if (c.earlierGone > 1) closer.gone.push_back(&second);
        closer.leaves = c.leaves;
        trigger.getClientLock().lock();
        for (TriggerClient* client : std::vector<TriggerClient*>{&cycles, &first, &second, &closer, &after})
            trigger.registerClient(client, true);
        trigger.getClientLock().unlock();
        ASSERT_TRUE(waitUntil([&] { return closer.fires.load() >= 1 && cycles.intervals.load() >= 4; })) << c.name;
        trigger.getClientLock().lock();
        const int cyclesRun = cycles.intervals.load();
        const int afterAsked = after.intervals.load();
        trigger.getClientLock().unlock();
        for (TriggerClient* client : std::vector<TriggerClient*>{&cycles, &first, &second, &closer, &after})
            trigger.registerClient(client, false);
        EXPECT_EQ(cyclesRun, afterAsked) << c.name;
        EXPECT_EQ(nullptr, first.theTrigger) << c.name;
    }
}

TEST_F(TriggerTest, UIClientsFireOnTheUIThreadThroughTheMessageLoop) {
    attachFrame();
    Trigger trigger(5, "UI");
    trigger.setDispatchComponent(&component);
    CountingUIClient ui(10);
    CountingClient plain(0);
    trigger.registerClient(&ui, true);
    trigger.registerClient(&plain, true);
    ASSERT_TRUE(pumpUntil([&] { return ui.intervals.load() >= 9; }));
    trigger.registerClient(&ui, false);
    trigger.registerClient(&plain, false);
    EXPECT_EQ(expectedFires(ui.intervals.load(), 5, 10), ui.fires.load());
    EXPECT_EQ(Thread::currentThreadID(), ui.lastThread.load());
    EXPECT_NE(Thread::currentThreadID(), plain.lastThread.load());
    trigger.requestStop();
    trigger.join(-1);
    pumpOnce();
}

TEST_F(TriggerTest, UIClientsOfATriggerWithoutDispatchComponentNeverFire) {
    attachFrame();
    Trigger trigger(2, "NoUI");
    CountingUIClient ui(0);
    CountingClient plain(0);
    trigger.registerClient(&ui, true);
    trigger.registerClient(&plain, true);
    ASSERT_TRUE(waitUntil([&] { return plain.intervals.load() >= 5; }));
    EXPECT_EQ(0, plat::pendingMessageCount());
    pumpOnce();
    trigger.registerClient(&ui, false);
    trigger.registerClient(&plain, false);
    EXPECT_EQ(0, ui.intervals.load());
    EXPECT_EQ(0, ui.fires.load());
}

TEST_F(TriggerTest, TheThreadStartsWithTheFirstRegistrationAndOutlivesTheLastClient) {
    auto* trigger = new Trigger(5, "Life");
    EXPECT_TRUE(trigger->instanceof(OID_TRIGGER));
    EXPECT_TRUE(trigger->instanceof(OID_THREAD));
    EXPECT_FALSE(trigger->isAlive());
    CountingClient client(0);
    trigger->registerClient(&client, true);
    EXPECT_EQ(trigger, client.theTrigger);
    EXPECT_TRUE(trigger->isAlive());
    trigger->registerClient(&client, false);
    EXPECT_EQ(nullptr, client.theTrigger);
    EXPECT_TRUE(trigger->isAlive());
    delete trigger;  // stops and joins the thread itself
    EXPECT_NE(std::string::npos, logText().find("Trigger::~Trigger is alive, will stop now !")) << logText();
}

// Before the mend a trigger whose thread could not be made took itself for started: no later registration made
// the thread, so none of its clients was ever fired.
TEST_F(TriggerTest, ATriggerWhoseThreadCouldNotBeMadeMakesItAtTheNextRegistration) {
    Trigger trigger(5, "Retry");
    CountingClient first(0), second(0);
    plat::failNextThreadCreation(11);
    trigger.registerClient(&first, true);
    EXPECT_FALSE(trigger.isAlive());
    EXPECT_NE(std::string::npos, logText().find("Thread::start failed: 11 for ")) << logText();
    trigger.registerClient(&second, true);
    EXPECT_TRUE(trigger.isAlive());
    EXPECT_TRUE(waitUntil([&] { return first.fires.load() > 0 && second.fires.load() > 0; }));
    trigger.registerClient(&first, false);
    trigger.registerClient(&second, false);
}

TEST_F(TriggerTest, AnUnregisteredClientMayJoinAnotherTrigger) {
    Trigger a(5, "A"), b(5, "B");
    CountingClient client(0);
    a.registerClient(&client, true);
    a.registerClient(&client, false);
    b.registerClient(&client, true);
    EXPECT_EQ(&b, client.theTrigger);
    b.registerClient(&client, false);
    a.registerClient(&client, false);  // not registered there: ignored
    EXPECT_EQ(nullptr, client.theTrigger);
}

TEST_F(TriggerTest, AClientsRegistrationIsReadByAnotherThreadWhileItComesAndGoes) {
    // A listener's call-back on a render thread asks whether its client is registered (as the data limiter does)
    // while the UI thread takes the client off and on again.
    Trigger trigger(1000, "R");
    CountingClient client(1000);
    std::atomic<bool> done{false};
    std::atomic<int> seenRegistered{0};
    std::thread reader([&] {
        while (!done.load())
            if (client.theTrigger) ++seenRegistered;
    });
    for (int i = 0; i < 200; ++i) {
        trigger.registerClient(&client, true);
        client.leaveTrigger();
    }
    done = true;
    reader.join();
    EXPECT_EQ(nullptr, client.theTrigger);
    client.leaveTrigger();  // not registered: nothing to leave
    EXPECT_EQ(nullptr, client.theTrigger);
}

TEST_F(TriggerTest, TriggerClientsAnswerTheirClassIds) {
    CountingClient plain(0);
    CountingUIClient ui(0);
    EXPECT_TRUE(plain.instanceof(OID_TRIGGERCLIENT));
    EXPECT_FALSE(plain.instanceof(OID_UITRIGGERCLIENT));
    EXPECT_TRUE(ui.instanceof(OID_UITRIGGERCLIENT));
    EXPECT_TRUE(ui.instanceof(OID_TRIGGERCLIENT));
    EXPECT_FALSE(ui.instanceof(OID_OBJECT));
}

// A client registered from its base's constructor is still being built on the registering thread while the
// trigger's thread cycles: the trigger's thread asks nothing of a UI client, not even its kind.
TEST_F(TriggerTest, AUIClientRegisteredWhileItIsBuiltIsNotAskedOnTheTriggerThread) {
    Trigger trigger(1, "Built");
    CountingClient ticks(0);
    trigger.registerClient(&ticks, true);
    struct Registering : UITriggerClient {
        explicit Registering(Trigger& t) { t.registerClient(this, true); }
        int getInterval() override { return 0; }
        void onTrigger() override {}
    };
    struct Built : Registering {
        Built(Trigger& t, CountingClient& ticks) : Registering(t) {
            // A few of the trigger's cycles run while this part is built.
            const int from = ticks.intervals.load();
            built = waitUntil([&] { return ticks.intervals.load() >= from + 3; });
        }
        bool built = false;
    };
    Built client(trigger, ticks);
    EXPECT_TRUE(client.built);
    trigger.registerClient(&client, false);
    trigger.registerClient(&ticks, false);
}

// A call-back still queued when its trigger is destroyed finds no trigger and touches nothing.
TEST_F(TriggerTest, CallBacksQueuedForADestroyedTriggerDoNothing) {
    attachFrame();
    auto* trigger = new Trigger(1, "Gone");
    trigger->setDispatchComponent(&component);
    auto* ui = new CountingUIClient(0);
    trigger->registerClient(ui, true);
    ASSERT_TRUE(waitUntil([] { return plat::pendingMessageCount() >= 2; }));
    trigger->registerClient(ui, false);
    delete trigger;
    EXPECT_GE(plat::pendingMessageCount(), 2);
    EXPECT_GE(pumpOnce(), 2);  // under the address sanitizer a touch of the freed trigger would end the test
    EXPECT_EQ(0, ui->intervals.load());
    delete ui;
}

// A trigger deleted on another thread while its UI call-back runs waits for the call-back to finish.
TEST_F(TriggerTest, DestructionWaitsForARunningCallBack) {
    attachFrame();
    auto* trigger = new Trigger(1, "Busy");
    trigger->setDispatchComponent(&component);
    struct Deleting : UITriggerClient {
        Trigger* trigger;
        std::thread deleter;
        std::atomic<bool> deleted{false};
        bool deletedWhileInside = true;
        int getInterval() override { return 0; }
        void onTrigger() override {
            if (deleter.joinable()) return;
            trigger->registerClient(this, false);
            deleter = std::thread([this] {
                delete trigger;
                deleted = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            deletedWhileInside = deleted.load();
        }
    } client;
    client.trigger = trigger;
    trigger->registerClient(&client, true);
    ASSERT_TRUE(pumpUntil([&] { return client.deleter.joinable(); }));
    client.deleter.join();
    EXPECT_FALSE(client.deletedWhileInside);
    pumpOnce();
}

// A UI client may delete its own trigger from its call-back. The trigger thread is then waiting for the client
// lock that the call-back holds: the deletion lets go of it before joining the thread, and the call-back
// touches nothing of the trigger afterwards.
TEST_F(TriggerTest, AUIClientMayDeleteItsTriggerFromItsCallBack) {
    attachFrame();
    auto* trigger = new Trigger(1, "SelfDelete");
    trigger->setDispatchComponent(&component);
    CountingClient plain(0);
    struct Deleting : UITriggerClient {
        Trigger* trigger = nullptr;
        TriggerClient* other = nullptr;
        std::atomic<bool> deleted{false};
        int getInterval() override { return 0; }
        void onTrigger() override {
            trigger->registerClient(other, false);
            trigger->registerClient(this, false);
            // Meanwhile the trigger thread starts its next cycles and waits for the client lock held here.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            delete trigger;
            deleted = true;
        }
    } client;
    client.trigger = trigger;
    client.other = &plain;
    trigger->registerClient(&plain, true);
    trigger->registerClient(&client, true);
    ASSERT_TRUE(pumpUntil([&] { return client.deleted.load(); }));
    pumpOnce();  // call-backs queued before the deletion find no trigger
    EXPECT_GT(plain.fires.load(), 0);
    EXPECT_EQ(nullptr, client.theTrigger);
    EXPECT_NE(std::string::npos, logText().find("Trigger::~Trigger is alive, will stop now !")) << logText();
}

// Before the mend the destruction waited without limit for a client stuck in its call on the trigger thread (it
// hung). Now the wait runs out on the clock, the thread is left with the client holding it, and once let go it
// calls no further client and touches nothing of the deleted trigger.
TEST_F(TriggerTest, ATriggerHeldByAStuckClientIsLeftRunningAfterTheWait) {
    plat::TestClock::set(1700000000000LL, 1000000);
    auto* trigger = new Trigger(1, "Held");
    struct Stuck : TriggerClient {
        Monitor entered;
        Monitor release;
        std::atomic<int> calls{0};
        std::atomic<bool> returned{false};
        int getInterval() override { return 0; }
        void onTrigger() override {
            ++calls;
            entered.notifyAll();
            release.wait(-1);
            returned = true;
        }
    } stuck;
    CountingClient next(0);
    trigger->registerClient(&stuck, true);
    trigger->registerClient(&next, true);
    ASSERT_TRUE(stuck.entered.wait(5000));
    const int nextFires = next.fires;
    {
        TestClockDriver clock(100, 1);
        delete trigger;
    }
    EXPECT_NE(std::string::npos, logText().find("Trigger: the thread did not stop, left running: Held")) << logText();
    // Both were registered with the trigger that went.
    stuck.theTrigger = nullptr;
    next.theTrigger = nullptr;
    stuck.release.notifyAll();
    ASSERT_TRUE(within5s([&] { return stuck.returned.load(); }));
    EXPECT_EQ(1, stuck.calls.load());
    EXPECT_EQ(nextFires, next.fires.load());
}

using TriggerDeathTest = TriggerTest;

TEST_F(TriggerDeathTest, RegisteringTwiceInOneTriggerFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Trigger trigger(5, "Twice");
    CountingClient client(0);
    trigger.registerClient(&client, true);
    EXPECT_EXIT(
        {
            new DebugLog();
            trigger.registerClient(&client, true);
        },
        ::testing::ExitedWithCode(3), "Trigger::registerClient: listener already registered.*assertion failed: false");
    trigger.registerClient(&client, false);
}

TEST_F(TriggerDeathTest, RegisteringAClientOfAnotherTriggerFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Trigger a(5, "A"), b(5, "B");
    CountingClient client(0);
    a.registerClient(&client, true);
    EXPECT_EXIT(
        {
            new DebugLog();
            b.registerClient(&client, true);
        },
        ::testing::ExitedWithCode(3),
        "Trigger::registerClient: client already registered in another trigger.*assertion failed: false");
    a.registerClient(&client, false);
}

TEST_F(TriggerDeathTest, DestroyingARegisteredClientFails) {
    // Marked as registered without a running trigger thread, which would still read the client.
    Trigger trigger(5, "Owner");
    auto* client = new CountingClient(0);
    client->theTrigger = &trigger;
    EXPECT_ASSERTION(delete client, "assertion failed: !theTrigger");
    client->theTrigger = nullptr;
    delete client;
}

}  // namespace
