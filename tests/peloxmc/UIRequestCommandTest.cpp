// test-labels: threads
#include "peloxmc/UIRequestCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mutil/Request.h"
#include "platform/os/Clock.h"
#include "support/Within.h"
#include "CommandPanelFixture.h"

namespace {

// One call of process as the command saw it.
struct Step {
    int kind;
    MWORD a, b, c, d;
    std::thread::id thread;
};

// What a command leaves behind it when it goes: how often it went, the steps it ran, the references its watched
// request still had and whether the root skin panel's lock was free at that moment.
struct Outcome {
    std::atomic<int> deleted{0};
    std::atomic<int> steps{0};
    int watchedRefs = -1;
    bool rootFree = false;
};

// Records its steps; finishes on the kinds asked; reports its deletion to the outcome.
class RecordingCommand : public UIRequestCommand {
public:
    RecordingCommand(CommandPanel* panel, Outcome* outcome) : UIRequestCommand(panel), outcome(outcome) {}
    ~RecordingCommand() override
    {
        withdraw();
        if (watched)
            outcome->watchedRefs = watched->getRefCount();
        if (probeRoot)
            outcome->rootFree = rootIsFree();
        outcome->deleted.fetch_add(1);
    }
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override
    {
        if (kind == KIND_COMPLETED && duringCompletion)
            duringCompletion();
        steps.push_back(Step{kind, a, b, c, d, std::this_thread::get_id()});
        outcome->steps.fetch_add(1);
        if (kind == KIND_ENTER)
            state = static_cast<int>(a);
        if (kind == KIND_ENTER && a == 7)
            newRequest();
        return (kind == KIND_COMPLETED && finishOnCompletion) || (kind == KIND_EVENT && finishOnEvent) ? 1 : 0;
    }
    using UIRequestCommand::step;
    using UIRequestCommand::withdraw;

    // Another thread can take the root skin panel's lock (waits at most 5 s for it).
    bool rootIsFree()
    {
        auto took = std::make_shared<std::promise<void>>();
        std::future<void> done = took->get_future();
        SkinRP* root = panel->getRootPanel();
        std::thread prober([root, took] {
            root->lock();
            root->unlock();
            took->set_value();
        });
        const bool free = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (free)
            prober.join();
        else
            prober.detach();
        return free;
    }

    std::vector<Step> steps;
    bool finishOnCompletion = false;
    bool finishOnEvent = false;
    Outcome* outcome;
    Request* watched = nullptr;
    bool probeRoot = false;
    // Runs in a completion's step before the step is recorded.
    std::function<void()> duringCompletion;
};

// The panel face that tells when a thread other than the test's asks it for the root skin panel: a step there is
// about to wait for that panel's lock.
class WatchedPanel : public commandtest::RecordingPanel {
public:
    using RecordingPanel::RecordingPanel;
    SkinRP* getRootPanel() override
    {
        if (std::this_thread::get_id() != test)
            askedElsewhere = true;
        return root;
    }
    const std::thread::id test = std::this_thread::get_id();
    std::atomic<bool> askedElsewhere{false};
};

// A completion that a service thread runs in a command and that does not end until released (at most 10 s): the
// step another thread still runs as the command goes.
class StuckCompletion {
public:
    // Completes owned on a thread of its own; answers whether its step began (within 5 s).
    bool start(RecordingCommand* command, Request* owned)
    {
        command->duringCompletion = [this] {
            std::unique_lock<std::mutex> held(mutex);
            entered = true;
            changed.notify_all();
            changed.wait_for(held, std::chrono::seconds(10), [&] { return open; });
        };
        completer = std::thread([owned] { owned->setProcessed(1, nullptr); });
        std::unique_lock<std::mutex> held(mutex);
        return changed.wait_for(held, std::chrono::seconds(5), [&] { return entered; });
    }
    // Lets the step end and waits for its thread.
    void release()
    {
        {
            std::lock_guard<std::mutex> held(mutex);
            open = true;
            changed.notify_all();
        }
        completer.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    std::thread completer;
};

class UIRequestCommandTest : public CommandPanelFixture {
protected:
    // Completes request on a thread of its own, as a service's thread would.
    static void completeElsewhere(Request* request, int status)
    {
        std::thread t([request, status] { request->setProcessed(status, nullptr); });
        t.join();
    }
    Outcome outcome;
};

TEST_F(UIRequestCommandTest, EachKindReachesProcessWithItsArguments)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    EXPECT_EQ(-1, command->getState());
    // Kind 0: a step of the command's own, on this thread.
    EXPECT_EQ(0, command->step(UIRequestCommand::KIND_ENTER, 3, 0, 0, 0));
    EXPECT_EQ(3, command->getState());
    // Kind 1: the owned request completes on another thread.
    Request* owned = command->newRequest();
    std::thread::id completer;
    std::thread t([&] {
        completer = std::this_thread::get_id();
        owned->setProcessed(0, nullptr);
    });
    t.join();
    // Kind 2: a dialog event.
    MWTComponent dialog;
    const MCHAR* button = u"BTN_YES";
    EXPECT_EQ(1, command->handleEvent(4, reinterpret_cast<MWORD>(button), &dialog));

    ASSERT_EQ(3u, command->steps.size());
    EXPECT_EQ(std::this_thread::get_id(), command->steps[0].thread);
    const Step& done = command->steps[1];
    EXPECT_EQ(UIRequestCommand::KIND_COMPLETED, done.kind);
    EXPECT_EQ(0, done.a);
    EXPECT_EQ(reinterpret_cast<MWORD>(owned), done.d);
    EXPECT_EQ(completer, done.thread);
    const Step& event = command->steps[2];
    EXPECT_EQ(UIRequestCommand::KIND_EVENT, event.kind);
    EXPECT_EQ(4, event.a);
    EXPECT_EQ(reinterpret_cast<MWORD>(button), event.b);
    EXPECT_EQ(reinterpret_cast<MWORD>(&dialog), event.c);
    // The completed request was no longer owned when the event came.
    EXPECT_EQ(0, event.d);
    EXPECT_EQ(nullptr, command->getRequest());
    delete command;
    EXPECT_EQ(1, outcome.deleted.load());
}

TEST_F(UIRequestCommandTest, PostedStepRunsOnTheUiThreadByKey)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    std::thread poster([&] { EXPECT_EQ(0, command->postProcess(0, 5, 6, 7, 8)); });
    poster.join();
    EXPECT_TRUE(command->steps.empty());
    pump();
    ASSERT_EQ(1u, command->steps.size());
    const Step& s = command->steps[0];
    EXPECT_EQ(std::this_thread::get_id(), s.thread);
    EXPECT_EQ(5, s.a);
    EXPECT_EQ(6, s.b);
    EXPECT_EQ(7, s.c);
    EXPECT_EQ(8, s.d);
    // A step posted for a command that is gone when it arrives finds no live command and is dropped.
    command->postProcess(0, 9, 0, 0, 0);
    const int live = UIRequestCommand::liveCount();
    delete command;
    EXPECT_EQ(live - 1, UIRequestCommand::liveCount());
    pump();
    EXPECT_EQ(1, outcome.deleted.load());
}

// A step still queued when the window it was posted to goes is dropped unrun; it goes with its command, not later
// (the leak check at the program's end shows one left behind).
TEST_F(UIRequestCommandTest, AStepDroppedWithTheWindowGoesWithItsCommand)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    command->postProcess(0, 1, 0, 0, 0);
    closeApp();
    delete command;
    EXPECT_EQ(0, outcome.steps.load());
    EXPECT_EQ(1, outcome.deleted.load());
}

TEST_F(UIRequestCommandTest, EventWithoutRequestPassesNone)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    command->finishOnEvent = true;
    EXPECT_EQ(1, command->handleEvent(5, 0, nullptr));
    // Finished: the command deleted itself.
    EXPECT_EQ(1, outcome.deleted.load());
}

TEST_F(UIRequestCommandTest, CompletionAfterEventDetachedTheRequestIsDropped)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    Request* owned = command->newRequest();
    owned->addRef();
    command->handleEvent(5, 0, nullptr);
    // The event released the command's reference and passed the request only as its identity.
    EXPECT_EQ(1, owned->getRefCount());
    ASSERT_EQ(1u, command->steps.size());
    EXPECT_EQ(reinterpret_cast<MWORD>(owned), command->steps[0].d);
    completeElsewhere(owned, 0);
    EXPECT_EQ(1u, command->steps.size());
    owned->release();
    delete command;
}

TEST_F(UIRequestCommandTest, SecondNewRequestLeavesOnlyOneListened)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    Request* first = command->newRequest();
    first->addRef();
    Request* second = command->newRequest();
    EXPECT_NE(first, second);
    EXPECT_EQ(second, command->getRequest());
    // The first lost the command's reference and its listener.
    EXPECT_EQ(1, first->getRefCount());
    completeElsewhere(first, 0);
    EXPECT_TRUE(command->steps.empty());
    completeElsewhere(second, 0);
    ASSERT_EQ(1u, command->steps.size());
    EXPECT_EQ(reinterpret_cast<MWORD>(second), command->steps[0].d);
    first->release();
    delete command;
}

TEST_F(UIRequestCommandTest, RequestReplacedInsideAStepLosesTheListenerAfterTheStep)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    Request* first = command->newRequest();
    first->addRef();
    // Entering state 7 makes the command take a new request inside its step.
    command->step(UIRequestCommand::KIND_ENTER, 7, 0, 0, 0);
    EXPECT_EQ(1, first->getRefCount());
    completeElsewhere(first, 0);
    EXPECT_EQ(1u, command->steps.size());
    first->release();
    delete command;
}

TEST_F(UIRequestCommandTest, DeletedCommandIsNotifiedNoMore)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    Request* owned = command->newRequest();
    owned->addRef();
    delete command;
    EXPECT_EQ(1, owned->getRefCount());
    // Nobody listens any more: completing it reaches no freed command (ASan would tell).
    completeElsewhere(owned, 0);
    owned->release();
    EXPECT_EQ(1, outcome.deleted.load());
}

TEST_F(UIRequestCommandTest, FinishingCompletionDeletesAfterUnlockAndRelease)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    command->finishOnCompletion = true;
    command->probeRoot = true;
    Request* owned = command->newRequest();
    owned->addRef();
    command->watched = owned;
    completeElsewhere(owned, 0);
    // It finished on the completing thread and goes on the UI thread.
    EXPECT_EQ(0, outcome.deleted.load());
    pump();
    EXPECT_EQ(1, outcome.deleted.load());
    // Only the test's own reference was left, and no lock was held, when the command went.
    EXPECT_EQ(1, outcome.watchedRefs);
    EXPECT_TRUE(outcome.rootFree);
    owned->release();
}

TEST_F(UIRequestCommandTest, UnownedRequestNotificationReturnsZero)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    Request* other = new Request();
    EXPECT_EQ(0, command->notification(other, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(command->steps.empty());
    other->setProcessed(0, nullptr);
    other->release();
    delete command;
}

// A dialog event that arrives after a completion on a service thread finished the command finds it finished and
// touches nothing; the command goes on the UI thread afterwards.
TEST_F(UIRequestCommandTest, EventAfterCompletionFinishedTheCommandIsIgnored)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    command->finishOnCompletion = true;
    command->finishOnEvent = true;
    completeElsewhere(command->newRequest(), 0);
    EXPECT_EQ(1, command->handleEvent(5, 0, nullptr));
    EXPECT_EQ(1, outcome.steps.load());
    pump();
    EXPECT_EQ(1, outcome.deleted.load());
}

// A completion that took the request and waits for the widget-tree lock while a dialog event finishes the command
// finds it finished: its step does not run and the command goes once, after both.
TEST_F(UIRequestCommandTest, CompletionWaitingForTheTreeLockFindsTheCommandFinished)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    command->finishOnCompletion = true;
    command->finishOnEvent = true;
    Request* owned = command->newRequest();
    panel->lock();
    std::thread completer([owned] { owned->setProcessed(0, nullptr); });
    // The completion has taken the request and now waits for the lock this thread holds.
    ASSERT_TRUE(within5s([&] { return command->getRequest() == nullptr; }));
    EXPECT_EQ(1, command->handleEvent(5, 0, nullptr));
    panel->unlock();
    completer.join();
    pump();
    EXPECT_EQ(1, outcome.steps.load());
    EXPECT_EQ(1, outcome.deleted.load());
}

// A kept command deleted directly while a completion's step runs in it on a service thread goes only after that
// step: the step still records itself in the command.
TEST_F(UIRequestCommandTest, CommandDeletedDuringACompletionsStepGoesAfterIt)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    std::atomic<bool> inStep{false};
    std::atomic<bool> deleting{false};
    command->duringCompletion = [&] {
        inStep = true;
        within5s([&] { return deleting.load(); });
        // Time for a deletion that does not wait to free the command.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    Request* owned = command->newRequest();
    std::thread completer([owned] { owned->setProcessed(0, nullptr); });
    ASSERT_TRUE(within5s([&] { return inStep.load(); }));
    deleting = true;
    delete command;
    completer.join();
    EXPECT_EQ(1, outcome.steps.load());
    EXPECT_EQ(1, outcome.deleted.load());
    EXPECT_EQ(0, UIRequestCommand::liveCount());
}

// A kept command deleted under the widget-tree lock while a completion that took its request waits for that lock:
// the completion then finds the command gone, runs no step and touches nothing of it.
TEST_F(UIRequestCommandTest, CommandDeletedWhileACompletionWaitsForTheTreeLockIsNotTouched)
{
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    Request* owned = command->newRequest();
    owned->addRef();
    panel->lock();
    std::thread completer([owned] { owned->setProcessed(0, nullptr); });
    // The completion has taken the request and now waits for the lock this thread holds.
    ASSERT_TRUE(within5s([&] { return command->getRequest() == nullptr; }));
    delete command;
    panel->unlock();
    completer.join();
    pump();
    EXPECT_EQ(0, outcome.steps.load());
    EXPECT_EQ(1, outcome.deleted.load());
    // The completion let its reference go: only the test's is left.
    EXPECT_EQ(1, owned->getRefCount());
    owned->release();
}

// A kept command deleted under the widget-tree lock while a call of its own, started on another thread, waits for
// that lock: the deletion does not wait for the call, and the call then finds the command gone and touches nothing
// of it.
TEST_F(UIRequestCommandTest, CommandDeletedWhileACallOnAnotherThreadWaitsForTheTreeLockIsNotTouched)
{
    struct Row {
        const char* name;
        std::function<int(RecordingCommand*)> call;
    };
    const Row rows[] = {
        {"a step", [](RecordingCommand* c) { return c->step(UIRequestCommand::KIND_ENTER, 3, 0, 0, 0); }},
        {"a dialog event", [](RecordingCommand* c) { return c->handleEvent(5, 6, nullptr); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome seen;
        WatchedPanel watched(panel);
        RecordingCommand* command = new RecordingCommand(&watched, &seen);
        panel->lock();
        std::atomic<int> answer{-1};
        std::thread caller([command, &row, &answer] { answer = row.call(command); });
        const bool waiting = within5s([&] { return watched.askedElsewhere.load(); });
        delete command;
        panel->unlock();
        caller.join();
        EXPECT_TRUE(waiting);
        EXPECT_EQ(0, seen.steps.load());
        EXPECT_EQ(1, seen.deleted.load());
        EXPECT_EQ(1, answer.load()) << "a command that is gone counts as finished";
    }
}

// A command that goes while a step of its own on another thread does not end waits for it only so long, counted
// on the platform clock: moved on by the test, the wait gives up at once, long before five seconds of real time.
TEST_F(UIRequestCommandTest, AGoingCommandGivesUpOnAStuckStepAsTheClockMoves)
{
    const char* const gaveUpNote = "UIRequestCommand: a step still runs as the command goes";
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    Request* owned = command->newRequest();
    owned->addRef();
    StuckCompletion step;
    const bool stuck = step.start(command, owned);
    plat::TestClock::set(plat::wallClockMillis(), plat::tickMillis());
    // The step holds the command's lock, which the going command takes once it has given up waiting.
    std::thread goer([command] { command->withdraw(); });
    int64_t moved = 0;
    const bool gaveUp = within5s([&] {
        plat::TestClock::advance(50);
        moved += 50;
        return logText().find(gaveUpNote) != std::string::npos;
    });
    step.release();
    goer.join();
    plat::TestClock::clear();
    ASSERT_TRUE(stuck);
    EXPECT_TRUE(gaveUp);
    EXPECT_LT(moved, 60000) << "the wait ran out on the real clock, not on the platform's";
    delete command;
    owned->release();
}

// The owner lets a command go by its key while a completion's step on a service thread does not end. Counted on
// the platform clock, the owner waits only so long and does not free the command under the step: the step ends in
// a whole command, which then goes with it.
TEST_F(UIRequestCommandTest, ACommandLetGoUnderAStuckStepGoesWhenTheStepEnds)
{
    const char* const gaveUpNote = "UIRequestCommand: a step still runs as the command goes";
    RecordingCommand* command = new RecordingCommand(face, &outcome);
    const MUWORD key = command->getKey();
    Request* owned = command->newRequest();
    owned->addRef();
    StuckCompletion step;
    const bool stuck = step.start(command, owned);
    plat::TestClock::set(plat::wallClockMillis(), plat::tickMillis());
    std::atomic<bool> letGo{false};
    std::thread owner([key, &letGo] {
        UIRequestCommand::deleteLive(key);
        letGo = true;
    });
    const bool gaveUp = within5s([&] {
        plat::TestClock::advance(50);
        return logText().find(gaveUpNote) != std::string::npos;
    });
    // The owner is back while the step still runs, and the command is still whole.
    const bool ownerBack = within5s([&] { return letGo.load(); });
    const int deletedDuringStep = outcome.deleted.load();
    const bool liveDuringStep = UIRequestCommand::isLiveKey(key);
    step.release();
    owner.join();
    plat::TestClock::clear();
    pump();
    ASSERT_TRUE(stuck);
    EXPECT_TRUE(gaveUp);
    EXPECT_TRUE(ownerBack);
    EXPECT_EQ(0, deletedDuringStep);
    EXPECT_TRUE(liveDuringStep);
    EXPECT_EQ(1, outcome.steps.load());
    EXPECT_EQ(1, outcome.deleted.load());
    EXPECT_FALSE(UIRequestCommand::isLiveKey(key));
    EXPECT_EQ(1, owned->getRefCount());
    owned->release();
}

// A completion on a service thread and a dialog event on the UI thread reach one command at once; both would
// finish it. Exactly one step runs, the command goes exactly once and nothing touches it afterwards.
TEST_F(UIRequestCommandTest, CompletionRacingDialogEventFreesOnce)
{
    for (int round = 0; round < 200; ++round) {
        Outcome gone;
        RecordingCommand* command = new RecordingCommand(face, &gone);
        command->finishOnCompletion = true;
        command->finishOnEvent = true;
        Request* owned = command->newRequest();
        owned->addRef();
        std::atomic<bool> go{false};
        std::thread completer([&] {
            while (!go.load()) {
            }
            owned->setProcessed(0, nullptr);
        });
        go.store(true);
        command->handleEvent(5, 0, nullptr);
        completer.join();
        pump();
        ASSERT_EQ(1, gone.deleted.load()) << "round " << round;
        ASSERT_EQ(1, gone.steps.load()) << "round " << round;
        owned->release();
    }
}

} // namespace
