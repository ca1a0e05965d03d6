// test-labels: threads
// The tests' screen window on SDL's off-screen video driver: closing the window ends the run at once, and so does a
// loop that ends by itself.
#include "support/ScreenWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "support/ToolkitRuntime.h"

namespace {

constexpr int kTimer = 60;

class ScreenWindowTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Software drawing only: the off-screen driver's GL libraries keep memory that the leak check would report.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_VIDEO_EGL_DRIVER", "none", 1);
        setenv("OSTREL_SCREENWINDOW_SHOW", std::to_string(kTimer).c_str(), 1);
        ToolkitRuntimeTest::SetUp();
    }
    void TearDown() override
    {
        screenwindow::resetHeadless();
        unsetenv("OSTREL_SCREENWINDOW_SHOW");
        ToolkitRuntimeTest::TearDown();
    }
    // Seconds that runFor took.
    double timedRun()
    {
        const auto start = std::chrono::steady_clock::now();
        screenwindow::runFor(toolkit, kTimer);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(ScreenWindowTest, ClosingTheWindowEndsTheRun)
{
    ASSERT_EQ(kTimer, screenwindow::openIfAsked("OSTREL_SCREENWINDOW_SHOW", "closing"));
    if (strcmp(plat::Display::get().presenter().name(), "window") != 0)
        GTEST_SKIP() << "no off-screen video driver";
    // What the window's close box sends.
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    ASSERT_EQ(1, SDL_PushEvent(&quit));
    EXPECT_LT(timedRun(), kTimer / 2) << "the closed window waited for its timer";
}

TEST_F(ScreenWindowTest, ALoopThatEndsByItselfEndsTheRun)
{
    ASSERT_EQ(kTimer, screenwindow::openIfAsked("OSTREL_SCREENWINDOW_SHOW", "ending"));
    toolkit->postQuit(0);
    EXPECT_LT(timedRun(), kTimer / 2) << "the ended loop waited for the timer";
}

} // namespace
