// test-labels: threads
// The client application and its trigger's thread: the trigger steps the application until the client's own
// destructor leaves it, so no step reaches the client while its parts go.
#include "peloxmc/PeloxMobileClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mbase/System.h"
#include "mutil/Trigger.h"
#include "mutil/UtilContext.h"
#include "mwt/MWTPackage.h"
#include "support/ToolkitRuntime.h"

namespace {

class PeloxMobileClientTriggerTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        System::setAppDirectory(String(u"\\Program Files\\Ostrel\\"));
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
};

// The trigger asks the application for its interval at every period, up to the moment the client goes.
TEST_F(PeloxMobileClientTriggerTest, TheTriggerStopsCallingTheClientBeforeItGoes)
{
    auto* app = new PeloxMobileClient;
    app->joinTrigger();
    ASSERT_TRUE(app->getTrigger()->isAlive());
    // A few of the trigger's periods go by.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    delete app;
}

} // namespace
