// test-labels: threads
#include "peloxmc/MMCKeyHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "maplet/AutoModeController3D.h"
#include "mawt/Event.h"
#include "mbase/System.h"
#include "peloxmc/PenTestPanel.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "maplet/SessionHolder.h"
#include "support/MapletPanelFixture.h"
#include "support/Within.h"

namespace {

// Makes "test.widgets.MMCKeyHandler".
class KeyHandlerFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.widgets.MMCKeyHandler") ? new MMCKeyHandler : nullptr;
    }
};

// Virtual keys of the device's keyboard: the arrows, and the keys that give '-', 'R', '9' and '+'.
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_MINUS = 0xBD;
constexpr int VK_R = 0x52;
constexpr int VK_PLUS = 0x6B;
constexpr int VK_9 = 0x39;

// The panel's skin: the speeds, the key codes (zoom out '-', rocket 'R', zoom in '9') and, with an indicator, the
// mode indicator "STATUS_MB".
const char* const KEY_CODES = "KEY_CODE_ZOOMOUT=45\nKEY_CODE_ROCKET=82\nKEY_CODE_ZOOMIN=57\n";

std::string keySkin(bool withIndicator, const char* codes = KEY_CODES)
{
    std::string skin = std::string("C_KEYHANDLER=test.widgets,MMCKeyHandler,#none,0,0,1\nR_KEYHANDLER=0,0,1,1\n"
                                   "SCROLLSPEED=0.5,1000,0.002\nZOOMSPEED=10,2000,0.01\nROTATEXSPEED=0.1,500,0.001\n"
                                   "ROTATEZSPEED=0.2,500,0.001\nROCKETSPEED=2.5,120,400,7\n") +
                       codes;
    if (withIndicator)
        return skin + "C_STATUS_MB=test.widgets,TestLabel,#none,0,0,0\nR_STATUS_MB=0,0,10,10\n"
                      "PRELOAD=STATUS_MB,KEYHANDLER\n";
    return skin + "PRELOAD=KEYHANDLER\n";
}

class MMCKeyHandlerTest : public MapletPanelFixture {
protected:
    void open(bool withIndicator, const char* codes = KEY_CODES)
    {
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(keySkin(withIndicator, codes));
        openApp();
        app->registerFactory(&handlers, true);
        openPanel();
        // The test ticks the key handler itself: the panel's trigger steps would tick it in between.
        stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
        showBlankMap();
        handler = dynamic_cast<MMCKeyHandler*>(mapPanel->findChild(String(u"KEYHANDLER")));
        ASSERT_NE(nullptr, handler);
        controller = mapPanel->maplet->autoMode;
        ASSERT_NE(nullptr, controller);
    }
    void TearDown() override
    {
        leaveThreads();
        if (app)
            app->registerFactory(&handlers, false);
        MapletPanelFixture::TearDown();
    }
    // The map session stops calling the panel before it goes.
    void leaveThreads()
    {
        if (mapPanel)
            mapPanel->sessionHolder->close();
    }
    // The touch panel, which hands the keys it gets to its key handler.
    MapletPanel* makePanel() override { return new pentest::TestPenPanel; }
    // The kind of motion the controller runs, whether or not the canvas has stepped it yet: a running zoom keeps
    // its direction as its phase, a running move has mode 101.
    int runningKind()
    {
        controller->lock.lock();
        int kind = controller->mode;
        if (kind == 4)
            kind = controller->zoomPhase == 1    ? AutoModeController::ZOOM_IN
                   : controller->zoomPhase == -1 ? AutoModeController::ZOOM_OUT
                                                 : AutoModeController::PEEK;
        if (kind == 101)
            kind = 100;
        controller->lock.unlock();
        return kind;
    }
    // Stops the motion and waits until the controller's run has ended on the canvas's (test) clock.
    bool stopAndSettle()
    {
        handler->handleAction(0);
        return within5s([&] {
            plat::TestClock::advance(40);
            pump();
            controller->lock.lock();
            const bool idle = !controller->busy;
            controller->lock.unlock();
            return idle;
        });
    }
    // A key of the device's keyboard goes down or up, as the user's would.
    void press(int virtualKey)
    {
        plat::injectKey(virtualKey, true);
        pump();
    }
    void release(int virtualKey)
    {
        plat::injectKey(virtualKey, false);
        pump();
    }
    void type(int virtualKey)
    {
        press(virtualKey);
        release(virtualKey);
    }

    KeyHandlerFactory handlers;
    MMCKeyHandler* handler = nullptr;
    AutoModeController3D* controller = nullptr;
};

TEST_F(MMCKeyHandlerTest, ActionsStartTheirMotions)
{
    open(false);
    const double pi = 3.1415927410125732;
    struct Row {
        const char* name;
        int action;
        int motion;
        int controllerMode;
        double angle;
    };
    const Row rows[] = {
        {"zoom in", 1, MMCKeyHandler::MOTION_ZOOM, AutoModeController::ZOOM_IN, 0.0},
        {"zoom out", 2, MMCKeyHandler::MOTION_ZOOM, AutoModeController::ZOOM_OUT, 0.0},
        {"scroll pi", 3, MMCKeyHandler::MOTION_SCROLL, 100, pi},
        {"scroll 0", 4, MMCKeyHandler::MOTION_SCROLL, 100, 0.0},
        {"scroll -pi/2", 5, MMCKeyHandler::MOTION_SCROLL, 100, -pi / 2},
        {"scroll pi/2", 6, MMCKeyHandler::MOTION_SCROLL, 100, pi / 2},
        {"rocket", 7, MMCKeyHandler::MOTION_ROCKET, AutoModeController::PEEK, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(handler->handleAction(row.action));
        EXPECT_EQ(row.motion, handler->getMotion());
        EXPECT_EQ(row.controllerMode, runningKind());
        controller->lock.lock();
        EXPECT_EQ(static_cast<void*>(handler), controller->owner);
        if (row.motion == MMCKeyHandler::MOTION_SCROLL) {
            EXPECT_DOUBLE_EQ(row.angle, controller->moveAngle);
        }
        controller->lock.unlock();
        ASSERT_TRUE(stopAndSettle());
        EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
    }
    EXPECT_FALSE(handler->handleAction(12));
    EXPECT_NE(std::string::npos, logText().find("unknown event"));
}

TEST_F(MMCKeyHandlerTest, SecondActionWhileMovingIsIgnoredUntilTheStop)
{
    open(false);
    ASSERT_TRUE(handler->handleAction(4));
    EXPECT_TRUE(handler->handleAction(1));
    EXPECT_EQ(MMCKeyHandler::MOTION_SCROLL, handler->getMotion());
    EXPECT_EQ(100, runningKind());
    ASSERT_TRUE(stopAndSettle());
}

// Held keys go faster linearly until the cap of their speed setting: SCROLLSPEED 0.5 + 0.002 per ms up to 1000 ms.
TEST_F(MMCKeyHandlerTest, ScrollSpeedGrowsUntilTheCap)
{
    open(false);
    ASSERT_TRUE(handler->handleAction(4));
    struct Step {
        int advance;
        double speed;
    };
    for (const Step& s : {Step{400, 1.3}, Step{400, 2.1}, Step{5000, 2.5}}) {
        plat::TestClock::advance(s.advance);
        handler->tick();
        controller->lock.lock();
        EXPECT_NEAR(s.speed, controller->moveSpeed, 1e-9);
        controller->lock.unlock();
    }
    ASSERT_TRUE(stopAndSettle());
}

TEST_F(MMCKeyHandlerTest, RotationTakesTheSpeedOfItsAxis)
{
    open(false);
    handler->setAutoMode3D(true);
    // In 3D mode the up arrow rotates about the first axis, the left arrow about the second, both in the positive
    // sense.
    press(VK_UP);
    EXPECT_EQ(MMCKeyHandler::MOTION_ROTATE, handler->getMotion());
    controller->lock.lock();
    EXPECT_DOUBLE_EQ(0.1, controller->tiltSpeed);
    EXPECT_DOUBLE_EQ(0.0, controller->turnSpeed);
    controller->lock.unlock();
    release(VK_UP);
    EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
    ASSERT_TRUE(stopAndSettle());
    press(VK_LEFT);
    controller->lock.lock();
    EXPECT_DOUBLE_EQ(0.0, controller->tiltSpeed);
    EXPECT_DOUBLE_EQ(0.2, controller->turnSpeed);
    controller->lock.unlock();
    release(VK_LEFT);
    ASSERT_TRUE(stopAndSettle());
}

// With the mode indicator the plus key switches the zoom-out key to the rocket for 40 ticks.
TEST_F(MMCKeyHandlerTest, StarThenZoomOutFiresTheRocket)
{
    open(true);
    MWTComponent* indicator = mapPanel->findChild(String(u"STATUS_MB"));
    ASSERT_NE(nullptr, indicator);
    EXPECT_EQ(0, handler->getMode());
    type(VK_PLUS);
    EXPECT_EQ(1, handler->getMode());
    EXPECT_TRUE(indicator->isVisible());
    press(VK_MINUS);
    EXPECT_EQ(MMCKeyHandler::MOTION_ROCKET, handler->getMotion());
    EXPECT_EQ(0, handler->getMode());
    EXPECT_FALSE(indicator->isVisible());
    release(VK_MINUS);
    EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
    ASSERT_TRUE(stopAndSettle());
    // After 40 ticks the mode falls back: the zoom-out key zooms out again.
    type(VK_PLUS);
    EXPECT_EQ(1, handler->getMode());
    for (int i = 0; i < MMCKeyHandler::MODE_TICKS; ++i)
        handler->tick();
    EXPECT_EQ(0, handler->getMode());
    press(VK_MINUS);
    EXPECT_EQ(MMCKeyHandler::MOTION_ZOOM, handler->getMotion());
    release(VK_MINUS);
    ASSERT_TRUE(stopAndSettle());
}

// The mode's end hides the indicator, which takes the widget tree's lock, while key events reach the handler with
// that lock held: ticks on the trigger's thread and keys on the UI thread take the two locks in one order.
TEST_F(MMCKeyHandlerTest, ModeEndOnTheTriggerThreadAndKeysTakeTheLocksInOneOrder)
{
    open(true);
    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    std::thread trigger([&] {
        while (!stop.load()) {
            handler->tick();
            ++ticks;
        }
    });
    // Each plus key starts the mode again; the ticks between end it.
    bool keysDone = true;
    for (int round = 0; round < 20 && keysDone; ++round) {
        type(VK_PLUS);
        // Counted from when the key has started the mode; a tick that was running meanwhile may not count.
        const int before = ticks.load();
        keysDone = within5s([&] { return ticks.load() > before + MMCKeyHandler::MODE_TICKS + 1; });
    }
    stop = true;
    trigger.join();
    EXPECT_TRUE(keysDone);
    EXPECT_EQ(0, handler->getMode());
}

// Without the indicator the plus key does nothing and the rocket key fires directly.
TEST_F(MMCKeyHandlerTest, WithoutIndicatorTheRocketKeyWorksDirectly)
{
    open(false);
    EXPECT_EQ(-1, handler->getMode());
    type(VK_PLUS);
    EXPECT_EQ(-1, handler->getMode());
    EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
    press(VK_R);
    EXPECT_EQ(MMCKeyHandler::MOTION_ROCKET, handler->getMotion());
    release(VK_R);
    ASSERT_TRUE(stopAndSettle());
}

TEST_F(MMCKeyHandlerTest, KeyCodesNoKeyCanHaveAreNone)
{
    // A skin's code that is no whole number an int holds (too large, too small, not a number) names no key.
    open(false, "KEY_CODE_ZOOMOUT=-1e12\nKEY_CODE_ROCKET=nan\nKEY_CODE_ZOOMIN=4294967353\n");
    type(VK_9);
    type(VK_MINUS);
    type(VK_R);
    EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
}

TEST_F(MMCKeyHandlerTest, WindowLeftWhileAKeyIsHeldEndsTheMotion)
{
    open(false);
    press(VK_UP);
    ASSERT_EQ(MMCKeyHandler::MOTION_SCROLL, handler->getMotion());
    // The key goes up in another window: the panel's window only learns that it is no longer the active one, which
    // the skin panel hands to its root, the application's pen panel.
    Event deactivated(mapPanel->skinRP, 0, Event::WINDOW_DEACTIVATED, 0, 0);
    mapPanel->handleSkinEvent(Event::WINDOW_DEACTIVATED, mapPanel, 0, 0, false, nullptr, &deactivated);
    EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
    // The panel's ticks do not start it again.
    handler->tick();
    EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
    ASSERT_TRUE(stopAndSettle());
}

// The focus moves away while a key is held (a dialog opens, say): the key goes up at the new focus owner, which
// may keep it, so the panel ends the motion when it loses the focus.
TEST_F(MMCKeyHandlerTest, FocusLostWhileAKeyIsHeldEndsTheMotion)
{
    open(false);
    press(VK_UP);
    ASSERT_EQ(MMCKeyHandler::MOTION_SCROLL, handler->getMotion());
    panel->lock();
    top->flags |= MWTComponent::FOCUSABLE;
    const bool moved = top->requestFocus();
    panel->unlock();
    ASSERT_TRUE(moved);
    EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
    // The panel's ticks do not start it again.
    handler->tick();
    EXPECT_EQ(MMCKeyHandler::MOTION_NONE, handler->getMotion());
    release(VK_UP);
    ASSERT_TRUE(stopAndSettle());
}

} // namespace
