// The presenter with a display: an SDL2 window scaled to the host screen; mouse = stylus, keyboard = keys.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/Presenter.h"

namespace plat {

class WindowPresenter : public Presenter {
public:
    // Null when no window can be opened (no display, no video driver, or the display connection was lost before).
    static WindowPresenter* open(int width, int height, const char* title);
    ~WindowPresenter() override;

    const char* name() const override { return "window"; }
    void present(const Bitmap& frame, const GdiRect& changed) override;
    void setInputHandler(const InputHandler& handler) override;

private:
    WindowPresenter(int width, int height);
    // The window's own thread: opens the window, shows frames and turns host events into input events.
    void run(std::string title);
    void deliver(const InputEvent& event);

    int width_;
    int height_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable opened_;
    int openState_ = 0; // 0 opening, 1 open, -1 failed
    std::atomic<bool> stop_{false};
    std::vector<uint32_t> frame_; // 0x00RRGGBB, guarded by mutex_
    bool dirty_ = false;
    InputHandler handler_;
};

} // namespace plat
