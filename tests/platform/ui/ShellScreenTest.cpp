// The shell's screen furniture: full-screen mode hiding and showing the task bar and the input-panel button, a title
// bar's done button, the extra controls, all reached by name as programs look them up, and forgotten on a reset.
#include "platform/ui/ShellScreen.h"

#include <gtest/gtest.h>

#include "platform/ui/SoftInputPanel.h"
#include "platform/ui/WindowSystem.h"

using namespace plat;

namespace {

class ShellScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowSystem();
        window = createWindow(u"Static", u"", WINDOW_VISIBLE, 0, 0, 100, 100, 0, 0);
    }
    void TearDown() override { resetWindowSystem(); }

    WindowHandle window = 0;
};

TEST_F(ShellScreenTest, FullScreenFlagsHideAndShowTheTaskBarAndTheInputPanelButton)
{
    auto fullScreen = (FullScreenProc)findShellEntry("aygshell.dll", "SHFullScreen");
    ASSERT_NE(nullptr, fullScreen);
    EXPECT_TRUE(isTaskBarShown());
    EXPECT_TRUE(isSipButtonShown());
    struct Row {
        const char* name;
        uint32_t flags;
        bool taskBar;
        bool sipButton;
    };
    const Row rows[] = {
        {"hide both", FULLSCREEN_HIDETASKBAR | FULLSCREEN_HIDESIPBUTTON, false, false},
        {"show the button only", FULLSCREEN_SHOWSIPBUTTON, false, true},
        {"show the bar, hide the button", FULLSCREEN_SHOWTASKBAR | FULLSCREEN_HIDESIPBUTTON, true, false},
        {"hide wins over show", FULLSCREEN_SHOWTASKBAR | FULLSCREEN_HIDETASKBAR, false, false},
        {"show both", FULLSCREEN_SHOWTASKBAR | FULLSCREEN_SHOWSIPBUTTON, true, true},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(fullScreen(window, row.flags)) << row.name;
        EXPECT_EQ(row.taskBar, isTaskBarShown()) << row.name;
        EXPECT_EQ(row.sipButton, isSipButtonShown()) << row.name;
    }
    EXPECT_FALSE(fullScreen(0x7777, FULLSCREEN_HIDETASKBAR));
    EXPECT_TRUE(isTaskBarShown());
}

TEST_F(ShellScreenTest, TheDoneButtonIsKeptPerWindowAndTheExtraControlsGetReady)
{
    auto doneButton = (DoneButtonProc)findShellEntry("aygshell.dll", "SHDoneButton");
    auto initExtra = (InitExtraControlsProc)findShellEntry("aygshell.dll", "SHInitExtraControls");
    ASSERT_NE(nullptr, doneButton);
    ASSERT_NE(nullptr, initExtra);
    WindowHandle other = createWindow(u"Static", u"", WINDOW_VISIBLE, 0, 0, 10, 10, 0, 0);
    EXPECT_EQ(0, doneButtonState(window));
    EXPECT_TRUE(doneButton(window, DONE_BUTTON_HIDE));
    EXPECT_EQ(DONE_BUTTON_HIDE, doneButtonState(window));
    EXPECT_EQ(0, doneButtonState(other));
    EXPECT_FALSE(doneButton(window, 7));
    EXPECT_FALSE(doneButton(0x7777, DONE_BUTTON_SHOW));
    EXPECT_EQ(DONE_BUTTON_HIDE, doneButtonState(window));
    EXPECT_FALSE(shellExtraControlsReady());
    EXPECT_TRUE(initExtra());
    EXPECT_TRUE(shellExtraControlsReady());

    auto fullScreen = (FullScreenProc)findShellEntry("aygshell.dll", "SHFullScreen");
    fullScreen(window, FULLSCREEN_HIDETASKBAR | FULLSCREEN_HIDESIPBUTTON);
    resetWindowSystem();
    EXPECT_TRUE(isTaskBarShown());
    EXPECT_TRUE(isSipButtonShown());
    EXPECT_FALSE(shellExtraControlsReady());
    EXPECT_EQ(0, doneButtonState(window));
}

} // namespace
