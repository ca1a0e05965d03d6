// test-labels: threads
// The client application and its own trigger: the trigger's thread steps the application until it leaves the
// trigger, which it does before any of its parts go (under TSan the going parts race with a step otherwise).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/FunctionTask.h"
#include "app/PeloxMCApplication.h"
#include "mbase/System.h"
#include "mutil/Trigger.h"
#include "mutil/TriggerClient.h"
#include "mutil/UtilContext.h"
#include "mwt/MWTPackage.h"
#include "peloxmc/PeloxMobileClient.h"
#include "support/ToolkitFrame.h"
#include "support/ToolkitRuntime.h"

namespace {

// A client registered after the application: once it is stepped, the trigger has asked the application too. It
// leaves the trigger at its first step and tells so without a lock, so that nothing orders the trigger's steps
// before the application's end but the application itself.
class StepSeen : public TriggerClient {
public:
    int getInterval() override { return 0; }
    void onTrigger() override
    {
        leaveTrigger();
        seen.store(true, std::memory_order_relaxed);
    }
    std::atomic<bool> seen{false};
};

class PeloxMCApplicationTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        System::setAppDirectory(String(u"\\Program Files\\Ostrel\\"));
        System::setUserDirectory(String(u"\\Program Files\\Ostrel\\user\\"));
    }
    void startPackages() override
    {
        ToolkitRuntimeTest::startPackages();
        UtilContext::create();
        MWTPackage::init();
    }
    void stopPackages() override
    {
        MWTPackage::deinit();
        UtilContext::destroy();
        ToolkitRuntimeTest::stopPackages();
    }
    // Waits, without taking anything the trigger's thread takes, until the trigger has stepped the application.
    static bool stepped(const StepSeen& step)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!step.seen.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return step.seen.load(std::memory_order_relaxed);
    }
};

TEST_F(PeloxMCApplicationTest, EachApplicationLeavesItsTriggerBeforeItsPartsGo)
{
    struct Row {
        const char* name;
        PeloxMobileClient* (*make)();
    };
    const Row rows[] = {
        {"client application", [] { return new PeloxMobileClient; }},
        {"product application", []() -> PeloxMobileClient* { return new PeloxMCApplication; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PeloxMobileClient* app = row.make();
        StepSeen step;
        app->getTrigger()->registerClient(&step, true);
        if (!stepped(step)) {
            ADD_FAILURE() << "the trigger never stepped";
            app->getTrigger()->registerClient(&step, false);
        }
        delete app;
    }
}

// The application's timer tasks are counted down by its own trigger from its construction: a task added there runs
// on the UI thread. They leave the trigger with the application (a client still registered fails an assertion).
TEST_F(PeloxMCApplicationTest, TheApplicationsTriggerRunsItsTimerTasksForItsLife)
{
    ToolkitFrame::create(u"Ostrel");
    PeloxMCApplication* app = new PeloxMCApplication;
    EXPECT_EQ(app->getTrigger(), app->timerTasks.theTrigger);
    std::atomic<int> runs{0};
    FunctionTask task(String(u"once"), 0, [](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &runs);
    app->timerTasks.addTask(&task);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (runs == 0 && std::chrono::steady_clock::now() < deadline)
        pump();
    EXPECT_EQ(1, runs);
    app->timerTasks.removeTask(&task);
    delete app;
}

} // namespace
