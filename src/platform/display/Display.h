// The handset's screen: a framebuffer of the device's size and depth, shown by a presenter.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/display/DisplayConfig.h"
#include "platform/display/Presenter.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"

namespace plat {

class Display {
public:
    // The screen, made on first use from the device description; OSTREL_DISPLAY=headless|window picks the
    // presenter, else a window when the host has a display and headless otherwise. A headless screen with
    // OSTREL_RUN_SECONDS set (1 to 86400) ends the run after that time, saving the screen as a PNG at the path in
    // OSTREL_SCREENSHOT when that is set (see endRunAfter). With OSTREL_INPUT_SCRIPT set, either screen plays the
    // input script it names (see InputScriptPlayer).
    static Display& get();
    // Ends the message loop seconds after now; before, the screen is saved as a PNG at screenshot (when not
    // empty). A failed save is reported on the debug output.
    static void endRunAfter(int seconds, const std::string& screenshot);
    // The seconds OSTREL_RUN_SECONDS asks for, or 0 when it is unset or not a whole number from 1 to 86400.
    static int askedRunSeconds();
    // The title of the window a screen with a display shows in ("Ostrel" unless set); set before the screen is made.
    static void setWindowTitle(const std::string& title);
    // Replaces the screen (tests, tools): a framebuffer of config's size and depth shown by presenter (owned;
    // null: headless). Contexts on the old screen must be gone.
    static Display& reset(const DisplayConfig& config, Presenter* presenter = nullptr);
    // The presenter's input goes to handler: at once when the screen exists, else once get() makes it (so that
    // asking for the input opens no window).
    static void routeInput(const InputHandler& handler);

    int width() const { return config_.width; }
    int height() const { return config_.height; }
    // Bits per pixel of the screen: 12, 16 or 24.
    int depth() const { return config_.depth; }
    int dpi() const { return config_.dpi; }
    Bitmap& framebuffer() { return *framebuffer_; }
    Presenter& presenter() { return *presenter_; }

    // A context over the whole screen; the caller deletes it.
    DeviceContext* createScreenContext();
    // Shows the changed area of the framebuffer.
    void present(const GdiRect& changed);
    // Writes the framebuffer as a PNG file.
    bool savePng(const std::string& path);
    // The tick at which something was last shown (0: nothing yet).
    uint64_t lastPresentTick() const { return lastPresent_; }

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

private:
    Display(const DisplayConfig& config, Presenter* presenter);
    static Presenter* choosePresenter(const DisplayConfig& config);

    DisplayConfig config_;
    std::unique_ptr<Bitmap> framebuffer_;
    std::unique_ptr<Presenter> presenter_;
    std::atomic<uint64_t> lastPresent_{0};
};

} // namespace plat
