// test-labels: threads
// The application's timer tasks: when a task falls due counted in ticks, its run on the UI thread, the one-shot and
// repeating kinds, a slow task handed over once, tasks removed or disabled before their run, and a run in progress
// that a removal on another thread waits for.
#include "app/TimerTaskClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/FunctionTask.h"
#include "app/TimerTask.h"
#include "support/ToolkitFrame.h"
#include "support/ToolkitRuntime.h"

namespace {

// Counts its runs and the runs that happened off the UI thread.
struct RunCount {
    int runs = 0;
    int offUiThread = 0;
};

void countRun(void* argument)
{
    RunCount* count = static_cast<RunCount*>(argument);
    ++count->runs;
    if (!Toolkit::getDefaultToolkit()->isUIThread())
        ++count->offUiThread;
}

// A repeating task that counts its runs.
class RepeatingTask : public TimerTask {
public:
    explicit RepeatingTask(int periodMs) : TimerTask(String(u"repeat"), periodMs, false) {}
    void run() override { ++runs; }
    int runs = 0;
};

// A task that is switched off before it ever runs.
class DisabledTask : public TimerTask {
public:
    DisabledTask() : TimerTask(String(u"off"), 0, true) {}
    bool isEnabled() override { return false; }
    void run() override { ++runs; }
    int runs = 0;
};

class TimerTaskClientTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        // The due tasks go to the first frame window, whose procedure runs them.
        ToolkitFrame::create(u"Ostrel");
    }
    // One tick of the client, then the UI thread's turn.
    void tickAndPump(TimerTaskClient& client)
    {
        client.onTrigger();
        pump();
    }
};

TEST_F(TimerTaskClientTest, AOneShotTaskRunsOnceOnTheUiThreadAtTheTickItFallsDueOn)
{
    struct Row {
        const char* name;
        int periodMs;
        // The tick after the task was added on which it runs.
        int dueTick;
    };
    for (const Row& row : {Row{"three seconds", 3000, 8}, Row{"half a tick", 499, 2}, Row{"no period", 0, 2},
                           Row{"one tick", 500, 3}, Row{"a tick and a half", 750, 3}}) {
        SCOPED_TRACE(row.name);
        TimerTaskClient client;
        RunCount count;
        FunctionTask task(String(u"count"), row.periodMs, countRun, &count);
        client.addTask(&task);
        for (int tick = 1; tick < row.dueTick; ++tick)
            tickAndPump(client);
        EXPECT_EQ(0, count.runs);
        tickAndPump(client);
        EXPECT_EQ(1, count.runs);
        EXPECT_EQ(0, count.offUiThread);
        // One-shot: it has left the list and runs no more.
        for (int tick = 0; tick < 10; ++tick)
            tickAndPump(client);
        EXPECT_EQ(1, count.runs);
        EXPECT_FALSE(client.removeTask(&task));
    }
}

TEST_F(TimerTaskClientTest, ARepeatingTaskStartsItsCountdownAgainAfterEachRun)
{
    TimerTaskClient client;
    RepeatingTask task(1000);
    client.addTask(&task);
    std::vector<int> runsAfterTick;
    for (int tick = 1; tick <= 8; ++tick) {
        tickAndPump(client);
        runsAfterTick.push_back(task.runs);
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2}), runsAfterTick);
    EXPECT_TRUE(client.removeTask(&task));
}

TEST_F(TimerTaskClientTest, ARepeatingTaskNotYetRunIsNotHandedOverAgain)
{
    TimerTaskClient client;
    RepeatingTask task(0);
    client.addTask(&task);
    // The UI thread is busy meanwhile: due at the second tick and at each one after it, handed over once.
    for (int tick = 0; tick < 5; ++tick)
        client.onTrigger();
    EXPECT_EQ(1, toolkit->waitingCount());
    pump();
    EXPECT_EQ(1, task.runs);
    // Run and counting again: due once more at the second tick from here.
    tickAndPump(client);
    EXPECT_EQ(1, task.runs);
    tickAndPump(client);
    EXPECT_EQ(2, task.runs);
    client.removeTask(&task);
}

TEST_F(TimerTaskClientTest, ATaskRemovedAfterItWasHandedOverDoesNotRun)
{
    TimerTaskClient client;
    RunCount count;
    RepeatingTask other(0);
    FunctionTask task(String(u"count"), 0, countRun, &count);
    client.addTask(&task);
    client.addTask(&other);
    client.onTrigger();
    client.onTrigger();
    EXPECT_EQ(2, toolkit->waitingCount());
    EXPECT_TRUE(client.removeTask(&task));
    EXPECT_FALSE(client.removeTask(&task));
    pump();
    EXPECT_EQ(0, count.runs);
    EXPECT_EQ(1, other.runs);
    client.removeTask(&other);
}

// A task removed while its hand-over is on the way to the UI thread and added again counts down anew: the old
// hand-over neither runs it early nor keeps it from being handed over once it falls due again.
TEST_F(TimerTaskClientTest, ATaskAddedAgainAfterItsRemovalRunsWhenItFallsDueAgain)
{
    struct Row {
        const char* name;
        // Whether the UI thread takes the old hand-over before the task is added again.
        bool handOverArrivesFirst;
    };
    for (const Row& row : {Row{"added back before the hand-over arrives", false},
                           Row{"added back after the hand-over arrived", true}}) {
        SCOPED_TRACE(row.name);
        TimerTaskClient client;
        RunCount count;
        // Due on the fourth tick after it was added.
        FunctionTask task(String(u"count"), 1000, countRun, &count);
        client.addTask(&task);
        for (int tick = 0; tick < 4; ++tick)
            client.onTrigger();
        ASSERT_EQ(1, toolkit->waitingCount());
        ASSERT_TRUE(client.removeTask(&task));
        if (row.handOverArrivesFirst)
            pump();
        client.addTask(&task);
        pump();
        EXPECT_EQ(0, count.runs) << "not before its new countdown";
        for (int tick = 1; tick < 4; ++tick)
            tickAndPump(client);
        EXPECT_EQ(0, count.runs);
        tickAndPump(client);
        EXPECT_EQ(1, count.runs);
        EXPECT_FALSE(client.removeTask(&task));
    }
}

TEST_F(TimerTaskClientTest, ADisabledTaskLeavesWithoutRunningAndTheNextOneWaitsATick)
{
    TimerTaskClient client;
    DisabledTask off;
    RepeatingTask next(0);
    client.addTask(&off);
    client.addTask(&next);
    // The first tick drops the disabled task; the one that moved into its place is not counted down on it.
    tickAndPump(client);
    tickAndPump(client);
    EXPECT_EQ(0, next.runs);
    tickAndPump(client);
    EXPECT_EQ(0, off.runs);
    EXPECT_EQ(1, next.runs);
    EXPECT_FALSE(client.removeTask(&off));
    EXPECT_TRUE(client.removeTask(&next));
}

TEST_F(TimerTaskClientTest, ATaskHandedOverByAClientThatIsGoneDoesNotRun)
{
    RunCount count;
    FunctionTask task(String(u"count"), 0, countRun, &count);
    {
        TimerTaskClient client;
        client.addTask(&task);
        client.onTrigger();
        client.onTrigger();
        EXPECT_EQ(1, toolkit->waitingCount());
    }
    pump();
    EXPECT_EQ(0, count.runs);
}

// The toolkit drops a hand-over that it never delivers; what the hand-over carried goes with the client (the leak
// check at the program's end shows one left behind).
TEST_F(TimerTaskClientTest, AHandOverNeverDeliveredGoesWithTheClient)
{
    RunCount count;
    FunctionTask task(String(u"count"), 0, countRun, &count);
    {
        TimerTaskClient client;
        client.addTask(&task);
        client.onTrigger();
        client.onTrigger();
        EXPECT_EQ(1, toolkit->waitingCount());
    }
    EXPECT_EQ(0, count.runs);
}

// The owner of a task frees it once removeTask has returned: a run of it in progress must have ended by then.
TEST_F(TimerTaskClientTest, ARemovalOnAnotherThreadWaitsForTheRunInProgress)
{
    struct Shared {
        TimerTaskClient* client;
        TimerTask* task;
        std::atomic<bool> running{false};
        std::atomic<bool> removing{false};
        std::atomic<bool> runEnded{false};
    };
    Shared shared;
    FunctionTask task(
        String(u"slow"), 0,
        [](void* argument) {
            Shared* s = static_cast<Shared*>(argument);
            s->running = true;
            // Bounded: the remover announces itself, then gets a moment to (wrongly) come back.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!s->removing && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            for (int i = 0; i < 1000; ++i)
                std::this_thread::yield();
            s->runEnded = true;
        },
        &shared);
    TimerTaskClient client;
    shared.client = &client;
    shared.task = &task;
    client.addTask(&task);
    client.onTrigger();
    client.onTrigger();
    bool endedBeforeReturn = false;
    bool removed = false;
    std::thread remover([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!shared.running && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        shared.removing = true;
        removed = client.removeTask(&task);
        endedBeforeReturn = shared.runEnded;
    });
    pump();
    remover.join();
    EXPECT_TRUE(shared.runEnded);
    EXPECT_TRUE(endedBeforeReturn);
    // The one-shot task had left the list when its run ended.
    EXPECT_FALSE(removed);
}

// Counting on the trigger's thread, running on the UI thread and adding and removing on a third: under the sanitizer
// for threads, any access to the list outside its lock shows.
TEST_F(TimerTaskClientTest, TheThreeThreadsShareTheListUnderItsLock)
{
    TimerTaskClient client;
    RepeatingTask steady(0);
    client.addTask(&steady);
    std::atomic<bool> done{false};
    std::thread trigger([&] {
        while (!done)
            client.onTrigger();
    });
    std::thread owner([&] {
        for (int i = 0; i < 200; ++i) {
            RunCount count;
            FunctionTask task(String(u"short"), 0, countRun, &count);
            client.addTask(&task);
            std::this_thread::yield();
            client.removeTask(&task);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (steady.runs < 20 && std::chrono::steady_clock::now() < deadline)
        pump();
    owner.join();
    done = true;
    trigger.join();
    client.removeTask(&steady);
    pump();
    EXPECT_GE(steady.runs, 20);
}

} // namespace
