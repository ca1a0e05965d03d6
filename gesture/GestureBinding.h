// One window's ink overlay together with the sink of its pen events.
#pragma once

#include <memory>

#include "GestureSink.h"
#include "platform/phone/InkOverlay.h"

class GestureBinding {
public:
    GestureBinding() = default;
    // Destroying the binding detaches the overlay.
    ~GestureBinding() = default;
    GestureBinding(const GestureBinding&) = delete;
    GestureBinding& operator=(const GestureBinding&) = delete;

    // Attaches an enabled overlay to the window, reporting to a sink for the target; the pen's trace is drawn
    // when traceLine is set. False when the window does not exist.
    bool create(plat::WindowHandle window, plat::WindowHandle target, bool traceLine);
    // Null until create succeeds.
    GestureSink* sink() const { return sink_.get(); }

private:
    // Declared after the sink, so that the overlay is detached before the sink it reports to goes.
    std::unique_ptr<GestureSink> sink_;
    std::unique_ptr<plat::InkOverlay> overlay_;
};
