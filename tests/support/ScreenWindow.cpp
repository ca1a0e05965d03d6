// The screen of a screenshot test shown in an SDL2 window when the environment asks for it.
#include "support/ScreenWindow.h"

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

} // namespace screenwindow
