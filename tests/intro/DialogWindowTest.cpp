// The dialog base: controls made from the template in dialog units (a quarter of the font's average width across, an
// eighth of its height down), a relayout that moves the controls it finds and reports the ones it lacks, the check
// box exchange both ways, and the modal loop ended by endDialog, a close of the dialog or a quit message.
#include "intro/DialogWindow.h"

#include <gtest/gtest.h>

#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

namespace {

const DialogTemplate FIRST(1, 100, 80, u"Sans", 8, plat::WINDOW_POPUP | plat::WINDOW_VISIBLE,
                           {{10, u"BUTTON", u"Go", plat::BUTTON_PUSH, 4, 8, 40, 16},
                            {11, u"BUTTON", u"Tick", plat::BUTTON_AUTOCHECKBOX, 4, 40, 60, 10}});
const DialogTemplate SECOND(2, 100, 80, u"Sans", 8, plat::WINDOW_POPUP | plat::WINDOW_VISIBLE,
                            {{10, u"BUTTON", u"Go", plat::BUTTON_PUSH, 52, 8, 40, 16},
                             {12, u"Static", u"", 0, 0, 0, 10, 10}});

class Probe : public DialogWindow {
public:
    Probe() : DialogWindow(FIRST) {}
    int ticked = 0;
    int clicks = 0;
    // Taps "Go" as soon as the dialog is there, as a user would.
    bool tapGo = false;
    // Closes the program's window as soon as the dialog is there, as the shell does when the user ends it.
    bool close = false;

protected:
    bool onInitDialog() override
    {
        DialogWindow::onInitDialog();
        if (tapGo) {
            plat::GdiRect r = {0, 0, 0, 0};
            plat::getWindowRect(item(10), r);
            plat::injectStylus(plat::InputEvent::STYLUS_DOWN, r.left + 2, r.top + 2);
            plat::injectStylus(plat::InputEvent::STYLUS_UP, r.left + 2, r.top + 2);
        }
        if (close)
            plat::injectInput(plat::InputEvent{plat::InputEvent::CLOSE});
        return true;
    }
    void doDataExchange(bool save) override { exchangeCheck(save, 11, ticked); }
    void onCommand(int id, int code) override
    {
        if (id == 10 && code == (int)plat::BUTTON_CLICKED)
            endDialog(++clicks + 40);
    }
};

class DialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::resetWindowSystem();
        plat::Display::reset(plat::DisplayConfig{240, 320, 24, 96});
    }
    void TearDown() override { plat::resetWindowSystem(); }
    static plat::GdiRect placeOf(plat::WindowHandle w)
    {
        plat::GdiRect r = {0, 0, 0, 0};
        plat::getWindowRect(w, r);
        return r;
    }
};

TEST_F(DialogWindowTest, ControlsArePlacedInDialogUnitsAndARelayoutReportsTheMissingOnes)
{
    Probe probe;
    ASSERT_TRUE(probe.create());
    EXPECT_FALSE(probe.create());
    const plat::GdiRect go = placeOf(probe.item(10)), tick = placeOf(probe.item(11));
    // The same dialog units give the same pixels: 4 across is one average character, 8 down one line.
    EXPECT_EQ(go.left, tick.left);
    EXPECT_EQ(go.width(), tick.width() * 40 / 60);
    EXPECT_EQ(go.top * 5, tick.top);
    EXPECT_EQ(go.height(), tick.height() * 16 / 10);
    EXPECT_EQ(probe.toPixels(4, 8, 40, 16), go);

    EXPECT_FALSE(probe.relayout(SECOND));
    const plat::GdiRect moved = placeOf(probe.item(10));
    EXPECT_EQ(go.left * 13, moved.left);
    EXPECT_EQ(go.top, moved.top);
    EXPECT_EQ(tick, placeOf(probe.item(11)));
    EXPECT_EQ(0, probe.item(12));
    EXPECT_TRUE(probe.relayout(FIRST));
    EXPECT_EQ(go, placeOf(probe.item(10)));
}

TEST_F(DialogWindowTest, TheCheckBoxAndItsMemberExchangeBothWays)
{
    Probe probe;
    probe.ticked = 1;
    ASSERT_TRUE(probe.create());
    EXPECT_EQ(1, plat::sendMessage(probe.item(11), plat::BUTTON_GETCHECK, 0, 0));
    plat::sendMessage(probe.item(11), plat::BUTTON_SETCHECK, 0, 0);
    EXPECT_TRUE(probe.updateData(true));
    EXPECT_EQ(0, probe.ticked);
    probe.destroy();
    EXPECT_FALSE(probe.updateData(true));
}

TEST_F(DialogWindowTest, TheModalLoopEndsWithEndDialogsResultOrAtAQuitMessage)
{
    Probe probe;
    probe.tapGo = true;
    // Should the tap go astray, the loop still ends within 5 s, with 0.
    plat::endLoopAt(plat::tickMillis() + 5000, nullptr);
    EXPECT_EQ(41, probe.doModal());
    EXPECT_EQ(0, probe.window());

    probe.tapGo = false;
    plat::postQuitMessage(0);
    EXPECT_EQ(0, probe.doModal());
    EXPECT_EQ(1, probe.clicks);
}

TEST_F(DialogWindowTest, ClosingTheDialogEndsTheModalLoopAsCancelled)
{
    Probe probe;
    probe.close = true;
    // Should the loop go on without its window, it still ends within 5 s, with 0.
    plat::endLoopAt(plat::tickMillis() + 5000, nullptr);
    EXPECT_EQ(DialogWindow::RESULT_CANCEL, probe.doModal());
    EXPECT_EQ(0, probe.window());
    EXPECT_EQ(0, probe.clicks);
}

} // namespace
