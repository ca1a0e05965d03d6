// The receiver of one attached window's pen events: hands them to the recogniser with the window and its target.
#pragma once

#include "platform/phone/InkOverlay.h"
#include "platform/ui/WindowSystem.h"

class GestureSink : public plat::InkEventSink {
public:
    GestureSink(plat::WindowHandle window, plat::WindowHandle target, plat::InkOverlay* overlay)
        : window_(window), target_(target), overlay_(overlay)
    {
    }

    // The observed window, the window that receives the gesture messages, and the overlay on the observed one.
    plat::WindowHandle window() const { return window_; }
    plat::WindowHandle target() const { return target_; }
    plat::InkOverlay* overlay() const { return overlay_; }

    void onPenDown(int x, int y) override;
    void onPenMove(int x, int y) override;
    void onPenUp() override;
    void onStroke(const plat::InkStroke& stroke) override;

private:
    plat::WindowHandle window_;
    plat::WindowHandle target_;
    plat::InkOverlay* overlay_;
};
