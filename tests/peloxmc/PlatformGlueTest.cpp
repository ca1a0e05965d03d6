// The shell glue on a real frame: the empty menu bar that also switches to full screen, full-screen mode with its
// first call that only sets full screen up and its log line without a menu bar, the input-panel preference, and
// the menu bar and full screen of CEPlatform.
#include "peloxmc/PlatformGlue.h"

#include <gtest/gtest.h>

#include <string>

#include "mawt/Frame.h"
#include "mawt/Rectangle.h"
#include "peloxmc/CEPlatform.h"
#include "platform/ui/ShellScreen.h"
#include "platform/ui/SoftInputPanel.h"
#include "support/ToolkitRuntime.h"

namespace {

class PlatformGlueTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        ResetPlatformGlue();
        frame = new Frame(String(u"Ostrel"), 0, &smallBounds);
        frame->show();
        pump();
    }
    void TearDown() override
    {
        if (frame->getWindowHandle())
            frame->dispose();
        delete frame;
        ResetPlatformGlue();
        ToolkitRuntimeTest::TearDown();
    }

    // The shell as the row expects it: the task bar, the input-panel button and the menu bar shown or not.
    struct Shell {
        bool taskBar;
        bool sipButton;
        bool menuBar;
    };
    Shell shell() const
    {
        const plat::WindowHandle bar = plat::menuBarOf(frame->getWindowHandle());
        return Shell{plat::isTaskBarShown(), plat::isSipButtonShown(), bar && plat::isMenuBarShown(bar)};
    }
    bool fullSize() const
    {
        plat::GdiRect r{};
        plat::getWindowRect(frame->getWindowHandle(), r);
        return r.left == 0 && r.top == 0 && r.right == 480 && r.bottom == 640;
    }
    size_t noMenuBarLines() const
    {
        const std::string log = logText(), line = "No Menu bar created with CreateEmptyMenuBar()";
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }

    Rectangle smallBounds{10, 20, 400, 500};
    Frame* frame = nullptr;
};

TEST_F(PlatformGlueTest, TheEmptyMenuBarIsMadeHiddenAndTheWindowGoesFullScreen)
{
    ASSERT_FALSE(fullSize());
    ASSERT_TRUE(CreateEmptyMenuBar(frame->getWindowHandle()));
    const plat::WindowHandle bar = plat::menuBarOf(frame->getWindowHandle());
    ASSERT_NE(0u, bar);
    const Shell s = shell();
    EXPECT_FALSE(s.menuBar);
    EXPECT_FALSE(s.taskBar);
    EXPECT_FALSE(s.sipButton);
    EXPECT_TRUE(fullSize());
}

// Each step of the table follows the one before; the menu bar was made first.
TEST_F(PlatformGlueTest, FullScreenModeWithTheMenuBar)
{
    ASSERT_TRUE(CreateEmptyMenuBar(frame->getWindowHandle()));
    // The shell as another program might have left it, the window away from full size.
    plat::shellFullScreen(frame->getWindowHandle(), plat::FULLSCREEN_SHOWTASKBAR | plat::FULLSCREEN_SHOWSIPBUTTON);
    plat::shellShowMenuBar(plat::menuBarOf(frame->getWindowHandle()), true);
    plat::moveWindow(frame->getWindowHandle(), 10, 20, 400, 500, true);
    struct Row {
        const char* name;
        bool show;
        bool hideTaskBar;
        Shell expected;
        bool fullSize;
    } rows[] = {
        // Only full screen is set up: the menu bar stays as it was.
        {"first call hiding the task bar", true, true, {false, false, true}, true},
        {"input bar off", false, true, {false, false, false}, true},
        {"input bar on", true, true, {false, true, true}, true},
        {"task bar shown", false, false, {true, false, false}, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.show, SetFullScreenMode(frame, row.show, row.hideTaskBar)) << row.name;
        const Shell s = shell();
        EXPECT_EQ(row.expected.taskBar, s.taskBar) << row.name;
        EXPECT_EQ(row.expected.sipButton, s.sipButton) << row.name;
        EXPECT_EQ(row.expected.menuBar, s.menuBar) << row.name;
        EXPECT_EQ(row.fullSize, fullSize()) << row.name;
    }
    EXPECT_EQ(0u, noMenuBarLines());
}

// Without a menu bar the mode logs so, and still sets the input-panel button and the task bar.
TEST_F(PlatformGlueTest, FullScreenModeWithoutAMenuBarLogsItAndStillSetsTheTaskBar)
{
    EXPECT_FALSE(SetFullScreenMode(frame, false, false));
    EXPECT_EQ(1u, noMenuBarLines());
    EXPECT_TRUE(plat::isTaskBarShown());
    EXPECT_FALSE(plat::isSipButtonShown());
    EXPECT_FALSE(fullSize()) << "full screen was not asked for";
    EXPECT_TRUE(SetFullScreenMode(frame, true, true)) << "the first call that hides the task bar sets up";
    EXPECT_EQ(1u, noMenuBarLines());
    EXPECT_FALSE(plat::isTaskBarShown());
    EXPECT_TRUE(fullSize());
    EXPECT_TRUE(SetFullScreenMode(frame, true, true));
    EXPECT_EQ(2u, noMenuBarLines());
    EXPECT_TRUE(plat::isSipButtonShown());
    EXPECT_FALSE(plat::isTaskBarShown());
}

TEST_F(PlatformGlueTest, TheInputPanelPreferenceOfTheWindow)
{
    SetInputPanelState(frame, false);
    EXPECT_EQ(plat::SIP_DOWN, plat::sipPreferenceOf(frame->getWindowHandle()));
    SetInputPanelState(frame, true);
    EXPECT_EQ(plat::SIP_FORCEDOWN, plat::sipPreferenceOf(frame->getWindowHandle()));
    SizeMainWindow(frame->getWindowHandle(), false);
    plat::GdiRect r{};
    plat::getWindowRect(frame->getWindowHandle(), r);
    const plat::GdiRect area = plat::getWorkArea();
    EXPECT_EQ(area.top, r.top);
    EXPECT_EQ(area.bottom, r.bottom);
}

// CEPlatform keeps the menu bar it made while it exists; its full screen shows or hides the bar with the input-panel
// button, then the task bar.
TEST_F(PlatformGlueTest, CEPlatformsMenuBarAndFullScreen)
{
    const plat::WindowHandle bar = CEPlatform::getMenuBar(frame->getWindowHandle());
    ASSERT_NE(0u, bar);
    EXPECT_EQ(bar, CEPlatform::getMenuBar(frame->getWindowHandle()));
    EXPECT_FALSE(plat::isMenuBarShown(bar));
    EXPECT_EQ(1, CEPlatform::setFullScreen(frame, true, true));
    EXPECT_TRUE(plat::isMenuBarShown(bar));
    EXPECT_TRUE(plat::isSipButtonShown());
    EXPECT_TRUE(plat::isTaskBarShown());
    EXPECT_EQ(1, CEPlatform::setFullScreen(frame, false, false));
    EXPECT_FALSE(plat::isMenuBarShown(bar));
    EXPECT_FALSE(plat::isSipButtonShown());
    EXPECT_FALSE(plat::isTaskBarShown());
    EXPECT_EQ(0, CEPlatform::setFullScreen(nullptr, true, true)) << "no window";
    // The bar goes with its window; a new window gets a new one.
    frame->dispose();
    Frame other(String(u"Other"), 0, &smallBounds);
    other.show();
    const plat::WindowHandle second = CEPlatform::getMenuBar(other.getWindowHandle());
    EXPECT_NE(0u, second);
    EXPECT_EQ(second, plat::menuBarOf(other.getWindowHandle()));
    other.dispose();
}

} // namespace
