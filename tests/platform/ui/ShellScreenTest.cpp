// The shell's screen furniture: full-screen mode hiding and showing the task bar and the input-panel button, menu
// bars, the work area, the input-panel preference per window, a title bar's done and OK buttons, the extra controls,
// the display's reset told to the windows, all reached by name as programs look them up, and forgotten on a reset.
#include "platform/ui/ShellScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/display/Display.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SoftInputPanel.h"
#include "platform/ui/WindowSystem.h"

using namespace plat;

namespace {

// The shell's state belongs to the whole process and not to a test, so the window system is reset
// both before and after each test. Every test starts on a screen of 480 by 640 at 192 dots per
// inch, with one visible top-level window of its own.
class ShellScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Display::reset(DisplayConfig{480, 640, 24, 192});
        resetWindowSystem();
        window = createWindow(u"Static", u"", WINDOW_VISIBLE, 0, 0, 100, 100, 0, 0);
    }
    void TearDown() override { resetWindowSystem(); }

    WindowHandle window = 0;
};

TEST_F(ShellScreenTest, FullScreenFlagsHideAndShowTheTaskBarAndTheInputPanelButton)
{
    // The entry is found by name and cast to its procedure type. The cast checks nothing, so the
    // type must match the real signature, and the assertion below stops the test before a null
    // pointer is called.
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
    // The rows build on each other, as a flag that is absent leaves its part as it was. In the
    // second row the task bar is hidden only because the first row hid it, and in the fourth the
    // button is still hidden from the third. Moving a row changes what the next ones must expect.
    // The last row shows both again, which the check after the loop relies on.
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
    // No window has this handle. The call must fail before it applies the flag, so the task bar
    // stays shown.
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
    // 0 is the answer for a window whose button was never set.
    EXPECT_EQ(0, doneButtonState(window));
    EXPECT_TRUE(doneButton(window, DONE_BUTTON_HIDE));
    EXPECT_EQ(DONE_BUTTON_HIDE, doneButtonState(window));
    EXPECT_EQ(0, doneButtonState(other));
    // A refused state or window changes nothing: the state set before, hidden, is still there
    // afterwards.
    EXPECT_FALSE(doneButton(window, 7));
    EXPECT_FALSE(doneButton(0x7777, DONE_BUTTON_SHOW));
    EXPECT_EQ(DONE_BUTTON_HIDE, doneButtonState(window));
    EXPECT_FALSE(shellExtraControlsReady());
    EXPECT_TRUE(initExtra());
    EXPECT_TRUE(shellExtraControlsReady());

    auto fullScreen = (FullScreenProc)findShellEntry("aygshell.dll", "SHFullScreen");
    // Both are hidden first so that the reset has something to restore; otherwise the checks below
    // would hold without it.
    fullScreen(window, FULLSCREEN_HIDETASKBAR | FULLSCREEN_HIDESIPBUTTON);
    resetWindowSystem();
    EXPECT_TRUE(isTaskBarShown());
    EXPECT_TRUE(isSipButtonShown());
    EXPECT_FALSE(shellExtraControlsReady());
    EXPECT_EQ(0, doneButtonState(window));
}

// The messages a window of the test hears: message, wParam.
std::vector<std::pair<uint32_t, MUWORD>> heard;

// A window procedure is a plain function without access to the test object, so it records into a
// variable outside the fixture. It keeps just the two messages under test, as others would upset
// the comparison, and passes every message on to the default handling.
MWORD recordingProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    if (message == MSG_SETTINGCHANGE || message == MSG_COMMAND)
        heard.push_back({message, wParam});
    return defaultWindowProc(window, message, wParam, lParam);
}

// The bar is made hidden for its window, shown and hidden by the shell, never drawn in the window tree, and goes
// with its window.
TEST_F(ShellScreenTest, AMenuBarIsMadeForItsWindowShownAndHiddenAndGoesWithIt)
{
    auto create = (CreateMenuBarProc)findShellEntry("aygshell.dll", "SHCreateMenuBar");
    ASSERT_NE(nullptr, create);
    MenuBarDescription description;
    description.parent = window;
    description.flags = MENUBAR_EMPTY | MENUBAR_HIDDEN;
    // Parent and flags are already valid, so the unset size alone makes this call fail. The caller
    // must fill in the size before the bar can be made.
    EXPECT_FALSE(create(&description)) << "a description of another size";
    description.size = sizeof description;
    description.parent = 0x7777;
    EXPECT_FALSE(create(&description));
    // A failed call hands out no handle, so the caller can't mistake an old value for a bar.
    EXPECT_EQ(0u, description.menuBar);
    description.parent = window;
    ASSERT_TRUE(create(&description));
    const WindowHandle bar = description.menuBar;
    ASSERT_TRUE(isWindow(bar));
    EXPECT_EQ(bar, menuBarOf(window));
    EXPECT_FALSE(isMenuBarShown(bar));
    EXPECT_TRUE(shellShowMenuBar(bar, true));
    EXPECT_TRUE(isMenuBarShown(bar));
    // Shown for the shell and visible as a window are two separate states: the bar was just shown,
    // yet it doesn't count as a visible window.
    EXPECT_FALSE(isWindowVisible(bar)) << "the screen stays the program's";
    EXPECT_FALSE(shellShowMenuBar(window, true)) << "no menu bar";
    // Destroying the owner is enough to end the bar. The old handles may still be asked about
    // afterwards and answer false or 0.
    destroyWindow(window);
    EXPECT_FALSE(isWindow(bar));
    EXPECT_FALSE(isMenuBarShown(bar));
    EXPECT_EQ(0u, menuBarOf(window));
}

// Strips of 26 pixels at 96 dots per inch: 52 on this screen of 192.
TEST_F(ShellScreenTest, TheWorkAreaLeavesOutTheTaskBarAndAShownMenuBar)
{
    auto fullScreen = (FullScreenProc)findShellEntry("aygshell.dll", "SHFullScreen");
    MenuBarDescription description;
    description.size = sizeof description;
    description.parent = window;
    description.flags = MENUBAR_HIDDEN;
    ASSERT_TRUE(shellCreateMenuBar(&description));
    struct Row {
        const char* name;
        bool taskBar;
        bool menuBar;
        // Left, top, right, bottom. The task bar moves the top down to 52, and a shown menu bar
        // moves the bottom up to 640 - 52 = 588; neither touches the other's edge.
        GdiRect area;
    } rows[] = {
        {"task bar", true, false, {0, 52, 480, 640}},
        {"both", true, true, {0, 52, 480, 588}},
        {"menu bar", false, true, {0, 0, 480, 588}},
        {"full screen", false, false, {0, 0, 480, 640}},
    };
    for (const Row& row : rows) {
        // Each row sets both strips anew, so these rows, unlike those of the full-screen test,
        // don't depend on their order.
        fullScreen(window, row.taskBar ? FULLSCREEN_SHOWTASKBAR : FULLSCREEN_HIDETASKBAR);
        shellShowMenuBar(description.menuBar, row.menuBar);
        const GdiRect area = getWorkArea();
        EXPECT_EQ(row.area.top, area.top) << row.name;
        EXPECT_EQ(row.area.bottom, area.bottom) << row.name;
        EXPECT_EQ(row.area.right, area.right) << row.name;
    }
}

TEST_F(ShellScreenTest, TheInputPanelPreferenceIsKeptPerWindow)
{
    auto preference = (SipPreferenceProc)findShellEntry("aygshell.dll", "SHSipPreference");
    ASSERT_NE(nullptr, preference);
    WindowHandle other = createWindow(u"Static", u"", WINDOW_VISIBLE, 0, 0, 10, 10, 0, 0);
    // -1 marks a window that has stated no preference; after the reset below the same answer
    // returns.
    EXPECT_EQ(-1, sipPreferenceOf(window));
    EXPECT_TRUE(preference(window, SIP_UP));
    // The preference is not just stored: it moves the panel at once, up here and down with the
    // next call.
    EXPECT_TRUE(isSipVisible());
    EXPECT_TRUE(preference(window, SIP_FORCEDOWN));
    EXPECT_FALSE(isSipVisible());
    EXPECT_TRUE(preference(other, SIP_DOWN));
    EXPECT_EQ(SIP_FORCEDOWN, sipPreferenceOf(window));
    EXPECT_EQ(SIP_DOWN, sipPreferenceOf(other));
    // An unknown preference is refused and the stored one stays.
    EXPECT_FALSE(preference(window, 9));
    EXPECT_EQ(SIP_FORCEDOWN, sipPreferenceOf(window));
    resetWindowSystem();
    EXPECT_EQ(-1, sipPreferenceOf(window));
}

// The title bar's OK reaches the active window as command 1 with the notification 0x1000; a reset of the display
// reaches every top-level window as a setting change 0x3002, and no child.
TEST_F(ShellScreenTest, TheTitleBarsOkAndTheDisplaysResetReachTheWindows)
{
    heard.clear();
    setWindowProc(window, &recordingProc);
    // The child records into the same list as its parent, so a setting change sent to it as well
    // would show up as one entry too many.
    WindowHandle child = createWindow(u"Static", u"", WINDOW_VISIBLE | WINDOW_CHILD, 0, 0, 10, 10, window, 0);
    setWindowProc(child, &recordingProc);
    setActiveWindow(window);
    pumpUntilIdle();
    // Creating and activating windows may send messages of their own. They are pumped out above
    // and dropped here, so that only the two announcements below are compared.
    heard.clear();
    injectTitleBarOk();
    announceDisplayReset();
    pumpUntilIdle();
    // The command's wParam packs the identifier into the low word and the notification into the
    // high one: 1 | 0x1000 << 16 is 0x10000001, since the shift binds tighter than the or.
    const std::vector<std::pair<uint32_t, MUWORD>> expected = {{MSG_COMMAND, 1u | 0x1000u << 16},
                                                              {MSG_SETTINGCHANGE, 0x3002u}};
    // The two messages may arrive in either order, but with both ends given the number must match
    // too, so a missing or doubled message fails.
    EXPECT_TRUE(std::is_permutation(heard.begin(), heard.end(), expected.begin(), expected.end()));
}

} // namespace
