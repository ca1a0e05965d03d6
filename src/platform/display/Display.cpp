// The handset's screen: a framebuffer of the device's size and depth, shown by a presenter.
#include "platform/display/Display.h"

#include <cstdlib>
#include <cstring>

#include "platform/display/HeadlessPresenter.h"
#include "platform/display/PngWriter.h"
#include "platform/display/WindowPresenter.h"
#include "platform/os/Clock.h"
#include "platform/os/DebugOutput.h"
#include "platform/text/Utf8.h"
#include "platform/ui/InputScriptPlayer.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

namespace {

// Keeps the process's one screen, made by the first call to get from the device's description and
// a presenter chosen through environment variables. One mutex guards the screen, the window title
// and an input handler that arrived too early; the handler is installed and the input script
// started only after it is released. Drawing goes into the framebuffer through a screen context,
// and present then hands it to the presenter. reset destroys the current screen, so references
// from earlier calls to get must not be used afterwards.
std::mutex& displayMutex()
{
    static std::mutex m;
    return m;
}

// Empty until get or reset fills it. Callers hold displayMutex while they use the reference.
std::unique_ptr<Display>& current()
{
    static std::unique_ptr<Display> d;
    return d;
}

constexpr long kLongestRunSeconds = 86400;

// The input handler that waits for the screen to be made; under displayMutex.
InputHandler& waitingInput()
{
    static InputHandler handler;
    return handler;
}

// Read once, when choosePresenter opens a window, so a title set after that does not reach the
// window from here.
std::string& windowTitle()
{
    static std::string title = "Ostrel";
    return title;
}

} // namespace

// Gives 0, meaning no limit, unless the whole text is a number from 1 to 86400. "10s" fails
// because characters are left over, and a number too large for long fails the upper bound.
int Display::askedRunSeconds()
{
    const char* value = getenv("OSTREL_RUN_SECONDS");
    if (!value || !*value)
        return 0;
    char* end = nullptr;
    long seconds = strtol(value, &end, 10);
    if (*end || seconds < 1 || seconds > kLongestRunSeconds)
        return 0;
    return (int)seconds;
}

Display::Display(const DisplayConfig& config, Presenter* presenter) : config_(config), presenter_(presenter)
{
    framebuffer_.reset(Bitmap::createForDepth(config.width, config.height, config.depth));
    if (!framebuffer_) {
        // The description's values are bounded when read; a screen that still cannot be made falls back to the
        // default handset.
        config_ = DisplayConfig();
        // config_ is replaced together with the framebuffer, so the stored size and depth are
        // those of the fallback.
        framebuffer_.reset(Bitmap::createForDepth(config_.width, config_.height, config_.depth));
    }
}

// A set OSTREL_DISPLAY decides alone, and any value but "window" means headless. Otherwise a
// non-empty DISPLAY or WAYLAND_DISPLAY asks for a window. If the window cannot be opened, the
// headless presenter takes its place.
Presenter* Display::choosePresenter(const DisplayConfig& config)
{
    const char* asked = getenv("OSTREL_DISPLAY");
    bool window;
    if (asked && *asked)
        window = strcmp(asked, "window") == 0;
    else
        window = (getenv("DISPLAY") && *getenv("DISPLAY")) || (getenv("WAYLAND_DISPLAY") && *getenv("WAYLAND_DISPLAY"));
    if (window) {
        // The title is read without locking because get already holds displayMutex here, and
        // locking a std::mutex twice on one thread is undefined.
        Presenter* p = WindowPresenter::open(config.width, config.height, windowTitle().c_str());
        if (p)
            return p;
    }
    return new HeadlessPresenter();
}

Display& Display::get()
{
    bool firstMade = false, headlessMade = false;
    Display* made;
    InputHandler pending;
    {
        std::lock_guard<std::mutex> lock(displayMutex());
        std::unique_ptr<Display>& d = current();
        if (!d) {
            DisplayConfig config = DisplayConfig::fromDevice();
            d.reset(new Display(config, choosePresenter(config)));
            firstMade = true;
            // The handler is taken out under the lock and installed after it, by the call that
            // made the screen. The slot is then cleared explicitly, since a moved-from object need
            // not be empty.
            pending = std::move(waitingInput());
            waitingInput() = nullptr;
            headlessMade = strcmp(d->presenter_->name(), "headless") == 0;
        }
        made = d.get();
    }
    // The time limit applies only to a headless screen, and only the call that made it sets the
    // limit.
    if (headlessMade) {
        const int seconds = askedRunSeconds();
        const char* screenshot = getenv("OSTREL_SCREENSHOT");
        if (seconds > 0)
            endRunAfter(seconds, screenshot ? screenshot : "");
    }
    if (pending)
        made->presenter().setInputHandler(pending);
    if (firstMade)
        InputScriptPlayer::startFromEnvironment();
    return *made;
}

// Before the screen exists the handler is stored for get, and a later one replaces it. The choice
// is made under the same lock that get uses, so a handler cannot slip between the check and the
// making of the screen.
void Display::routeInput(const InputHandler& handler)
{
    Display* made = nullptr;
    {
        std::lock_guard<std::mutex> lock(displayMutex());
        std::unique_ptr<Display>& d = current();
        if (d)
            made = d.get();
        else
            waitingInput() = handler;
    }
    if (made)
        made->presenter().setInputHandler(handler);
}

void Display::endRunAfter(int seconds, const std::string& screenshot)
{
    // The path is captured by value because the action runs long after this call has returned. It
    // asks for the screen again at that time, so the picture is of whichever screen is current
    // then; an empty path saves nothing.
    endLoopAt(tickMillis() + (uint64_t)seconds * 1000, [screenshot] {
        if (screenshot.empty() || Display::get().savePng(screenshot))
            return;
        debugOutput(fromUtf8(("The screen could not be saved as " + screenshot).c_str()).c_str());
    });
}

void Display::setWindowTitle(const std::string& title)
{
    std::lock_guard<std::mutex> lock(displayMutex());
    windowTitle() = title;
}

Display& Display::reset(const DisplayConfig& config, Presenter* presenter)
{
    std::lock_guard<std::mutex> lock(displayMutex());
    std::unique_ptr<Display>& d = current();
    // The old screen is destroyed before the new one is made, so the two never exist side by side.
    d.reset();
    d.reset(new Display(config, presenter ? presenter : new HeadlessPresenter()));
    return *d;
}

// The caller owns the context, which draws straight into the framebuffer with its full area as
// bounds. It only borrows the bitmap and so must not be used after the screen is gone.
DeviceContext* Display::createScreenContext()
{
    return new DeviceContext(DeviceContext::SCREEN, framebuffer_.get(), GdiPoint{0, 0},
                             GdiRect{0, 0, framebuffer_->width(), framebuffer_->height()});
}

void Display::present(const GdiRect& changed)
{
    lastPresent_ = tickMillis();
    presenter_->present(*framebuffer_, changed);
}

bool Display::savePng(const std::string& path)
{
    return PngWriter::save(*framebuffer_, path);
}

} // namespace plat
