// The screen of a screenshot test shown in an SDL2 window when the environment asks for it, and saved as a PNG;
// runs of such a window on a virtual X display, driven by xdotool.
#include "support/ScreenWindow.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "mawt/Toolkit.h"
#include "platform/display/Display.h"
#include "platform/display/WindowPresenter.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"

namespace screenwindow {

namespace {

const plat::DisplayConfig kScreen{480, 640, 24, 192};

// Whether the window was closed, or the run ended, since the window opened.
struct Ending {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;

    void end()
    {
        std::lock_guard<std::mutex> held(lock);
        ended = true;
        changed.notify_all();
    }
};

Ending& ending()
{
    static Ending e;
    return e;
}

// Runs a shell command, keeping its standard output; answers pclose's status.
// The output goes to a file, not a pipe: a process the command left behind (a peer of a run the time limit cut
// short) would keep a pipe open, and reading it to its end would wait for that process instead of the command.
int capture(const std::string& command, std::string& output)
{
    output.clear();
    char path[] = "/tmp/ostrel-capture-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    ::close(fd);
    const int status = std::system(("{ " + command + "; } > '" + path + "' 2>&1").c_str());
    if (FILE* file = fopen(path, "rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
            output.append(buffer, n);
        fclose(file);
    }
    ::unlink(path);
    return status;
}

} // namespace

bool open(const char* title)
{
    plat::TestClock::clear();
    {
        std::lock_guard<std::mutex> held(ending().lock);
        ending().ended = false;
    }
    plat::Presenter* window = plat::WindowPresenter::open(kScreen.width, kScreen.height, title);
    if (!window)
        return false;
    plat::Display::reset(kScreen, window);
    // Closing the window ends the run as well as going to the application.
    window->setInputHandler([](const plat::InputEvent& e) {
        plat::injectInput(e);
        if (e.type == plat::InputEvent::CLOSE)
            ending().end();
    });
    return true;
}

int openIfAsked(const char* variable, const char* title)
{
    const char* value = getenv(variable);
    int seconds = value ? atoi(value) : 0;
    if (seconds <= 0)
        return 0;
    open(title);
    return seconds;
}

void resetHeadless()
{
    plat::Display::reset(kScreen);
}

void runFor(Toolkit* toolkit, int seconds)
{
    std::thread closer([toolkit, seconds] {
        Ending& e = ending();
        std::unique_lock<std::mutex> held(e.lock);
        e.changed.wait_for(held, std::chrono::seconds(seconds), [&] { return e.ended; });
        toolkit->postQuit(0);
    });
    toolkit->runApplication();
    // A loop that ended on its own lets the closer go at once.
    ending().end();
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

std::string missingXvfb()
{
    for (const char* tool : {"xvfb-run", "xdotool", "xauth", "timeout"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
            return std::string(tool) + " is not installed (scripts/install-deps.sh adds xvfb, xauth and xdotool)";
    return "";
}

int runUnderXvfb(const std::string& binary, const std::string& filter, const char* variable, std::string& output)
{
    // The exit status is written last, after the output of both streams. SDL's own handlers would turn the time
    // limit's signal into a quit event that a stuck run never reads. The window draws without GL: the GL libraries'
    // own threads are outside what the thread checker can follow. The X and message-bus libraries that the
    // window loads keep memory the leak check would report: the run leaves it out (the headless tests keep it). The
    // thread checker leaves out what the X library reports against itself (XlibThreadChecks.supp).
    const std::string command = std::string("timeout -k 5 120 env ") + variable +
                                "=1 SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_NO_SIGNAL_HANDLERS=1 ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" "
                                "TSAN_OPTIONS=\"${TSAN_OPTIONS}:suppressions=" OSTREL_SOURCE_DIR
                                "/tests/support/XlibThreadChecks.supp\" xvfb-run -a -s "
                                "'-screen 0 1280x720x24' '" +
                                binary + "' --gtest_filter='" + filter + "' 2>&1; echo \"exit=$?\"";
    capture(command, output);
    const size_t at = output.rfind("exit=");
    return at == std::string::npos ? -1 : atoi(output.c_str() + at + 5);
}

bool xdotool(const std::string& arguments, std::string* output)
{
    std::string out;
    const bool done = capture("timeout 10 xdotool " + arguments + " 2>/dev/null", out) == 0;
    if (output)
        *output = out;
    return done;
}

bool windowSize(const std::string& window, int& width, int& height)
{
    width = height = 0;
    std::string shell;
    if (!xdotool("getwindowgeometry --shell " + window, &shell))
        return false;
    std::istringstream geometry(shell);
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("WIDTH=", 0) == 0)
            width = atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0)
            height = atoi(line.c_str() + 7);
    }
    return width > 0 && height > 0;
}

} // namespace screenwindow
