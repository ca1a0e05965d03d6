// Shows the screen's framebuffer somewhere: kept headless, or in a window on the host's desktop.
#pragma once

#include "platform/display/InputEvent.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/GdiTypes.h"

namespace plat {

class Presenter {
public:
    virtual ~Presenter() = default;
    // "headless" or "window".
    virtual const char* name() const = 0;
    // The changed area of the frame is to be shown; called on the drawing thread, the frame is not kept.
    virtual void present(const Bitmap& frame, const GdiRect& changed) = 0;
    // Where input goes; presenters without input ignore it.
    virtual void setInputHandler(const InputHandler&) {}
};

} // namespace plat
