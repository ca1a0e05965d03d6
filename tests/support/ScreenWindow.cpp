// The screen of a screenshot test shown in an SDL2 window when the environment asks for it, and saved as a PNG.
#include "support/ScreenWindow.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "mawt/Toolkit.h"
#include "platform/display/Display.h"
#include "platform/display/WindowPresenter.h"
#include "platform/os/Clock.h"

namespace screenwindow {

namespace {

const plat::DisplayConfig kScreen{480, 640, 24, 192};

} // namespace

int openIfAsked(const char* variable, const char* title)
{
    const char* value = getenv(variable);
    int seconds = value ? atoi(value) : 0;
    if (seconds <= 0)
        return 0;
    plat::TestClock::clear();
    if (plat::Presenter* window = plat::WindowPresenter::open(kScreen.width, kScreen.height, title)) {
        plat::Display::reset(kScreen, window);
        plat::connectPresenterInput();
    }
    return seconds;
}

void resetHeadless()
{
    plat::Display::reset(kScreen);
}

void runFor(Toolkit* toolkit, int seconds)
{
    std::thread closer([toolkit, seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        toolkit->postQuit(0);
    });
    toolkit->runApplication();
    closer.join();
}

void savePng(const char* variable, const std::string& fallback)
{
    const char* kept = getenv(variable);
    const std::string path = kept && *kept ? kept : fallback;
    ASSERT_TRUE(plat::Display::get().savePng(path));
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(480u, image.width);
    EXPECT_EQ(640u, image.height);
    png_image_free(&image);
}

} // namespace screenwindow
