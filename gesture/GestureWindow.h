// One window whose pen input the gesture library observes.
#pragma once

#include <memory>

#include "GestureBinding.h"

struct GestureWindow {
    plat::WindowHandle window = 0;
    // The window that receives the gesture messages.
    plat::WindowHandle target = 0;
    // The sink the pen events come through; null while the window has no working binding.
    GestureSink* sinkKey = nullptr;
    std::unique_ptr<GestureBinding> binding;
};
