// One window's ink overlay together with the sink of its pen events.
#include "GestureBinding.h"

// Builds both objects in locals and stores them only after attach succeeds, so a failed call
// leaves sink() as it was.
bool GestureBinding::create(plat::WindowHandle window, plat::WindowHandle target, bool traceLine)
{
    if (!plat::isWindow(window))
        return false;
    auto overlay = std::make_unique<plat::InkOverlay>();
    auto sink = std::make_unique<GestureSink>(window, target, overlay.get());
    overlay->setSink(sink.get());
    overlay->setDrawingOperation(traceLine ? plat::InkOverlay::TRACE_VISIBLE : plat::InkOverlay::TRACE_NONE);
    if (!overlay->attach(window))
        return false;
    overlay->setEnabled(true);
    // Moving the owners leaves both objects at their addresses, so the raw pointers exchanged
    // above stay valid.
    sink_ = std::move(sink);
    overlay_ = std::move(overlay);
    return true;
}
