// The ink overlay of a window: collects the stylus strokes drawn on it as timed points and reports the pen events.
#include "platform/phone/InkOverlay.h"

#include <algorithm>

#include "platform/gdi/DeviceContext.h"
#include "platform/os/Clock.h"
#include "platform/ui/Messages.h"

namespace plat {

// Turns a window's stylus messages into strokes. attach registers observe with the overlay as its
// context, and observe hands press, drag and release to penDown, penMove and penUp, which build
// current_ point by point, add it to strokes_ and tell the sink. penIsDown_ marks a stroke under
// way: without it moves and releases are ignored, and with it the unfinished stroke counts as the
// last one.
GdiRect InkStroke::bounds() const
{
    if (points.empty())
        return {0, 0, 0, 0};
    GdiRect box = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const InkPoint& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

// Detaches, so that no observer is left pointing at a destroyed overlay.
InkOverlay::~InkOverlay() { attach(0); }

bool InkOverlay::attach(WindowHandle window)
{
    // Tested before anything changes, so a failed call for an unknown window leaves the old one
    // attached.
    if (window && !isWindow(window))
        return false;
    if (window_)
        removeStylusObserver(window_, observe, this);
    // The capture may have passed to another window since pen down, and that one must keep it.
    if (tookCapture_ && getCapture() == window_)
        releaseCapture();
    tookCapture_ = false;
    penIsDown_ = false;
    window_ = window;
    return !window || addStylusObserver(window, observe, this);
}

void InkOverlay::setEnabled(bool on)
{
    enabled_ = on;
    if (!on)
        penIsDown_ = false;
}

const InkStroke* InkOverlay::stroke(int index) const
{
    // The pointer leads into the vector, so a newly finished stroke or clearInk can make it
    // invalid.
    if (index >= 0 && index < (int)strokes_.size())
        return &strokes_[index];
    return penIsDown_ && index == (int)strokes_.size() ? &current_ : nullptr;
}

GdiRect InkOverlay::bounds() const
{
    const int count = strokeCount();
    if (count == 0)
        return {0, 0, 0, 0};
    // Starts from the first stroke, because an all-zero box would pull the origin into the result.
    GdiRect box = stroke(0)->bounds();
    for (int i = 1; i < count; ++i) {
        GdiRect b = stroke(i)->bounds();
        box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
               std::max(box.bottom, b.bottom)};
    }
    return box;
}

void InkOverlay::observe(void* context, WindowHandle window, uint32_t message, MUWORD wParam, int x, int y)
{
    InkOverlay* self = static_cast<InkOverlay*>(context);
    if (!self->enabled_ || window != self->window_)
        return;
    // The second of two quick presses arrives as a double click and has to start a stroke as well.
    if (message == MSG_LBUTTONDOWN || message == MSG_LBUTTONDBLCLK)
        self->penDown(x, y);
    else if (message == MSG_MOUSEMOVE && (wParam & MOUSE_LEFT))
        self->penMove(x, y);
    else if (message == MSG_LBUTTONUP)
        self->penUp(x, y);
}

void InkOverlay::penDown(int x, int y)
{
    penIsDown_ = true;
    current_.points.assign(1, InkPoint{x, y, tickCount()});
    // The stroke belongs to this window even where the pen leaves it.
    tookCapture_ = getCapture() == 0;
    if (tookCapture_)
        setCapture(window_);
    if (sink_)
        sink_->onPenDown(x, y);
}

void InkOverlay::penMove(int x, int y)
{
    if (!penIsDown_)
        return;
    // Traced before the new point is added: from refers into the vector, and push_back may move
    // its contents.
    trace(current_.points.back(), x, y);
    current_.points.push_back(InkPoint{x, y, tickCount()});
    if (sink_)
        sink_->onPenMove(x, y);
}

void InkOverlay::penUp(int x, int y)
{
    if (!penIsDown_)
        return;
    penIsDown_ = false;
    const InkPoint& last = current_.points.back();
    // A release where the last point lies adds none, so a plain tap stays a stroke of one point.
    if (last.x != x || last.y != y) {
        trace(last, x, y);
        current_.points.push_back(InkPoint{x, y, tickCount()});
    }
    if (tookCapture_ && getCapture() == window_)
        releaseCapture();
    tookCapture_ = false;
    // The sink gets this local copy, so it stays valid even if onPenUp clears the ink.
    InkStroke finished = current_;
    strokes_.push_back(finished);
    if (sink_)
        sink_->onPenUp();
    // The sink may have detached or disabled the overlay meanwhile; the stroke still ends.
    if (sink_)
        sink_->onStroke(finished);
}

void InkOverlay::trace(const InkPoint& from, int x, int y)
{
    if (drawing_ != TRACE_VISIBLE)
        return;
    DeviceContext* context = getWindowContext(window_);
    if (!context)
        return;
    context->line(from.x, from.y, x, y);
    releaseWindowContext(window_, context);
}

}  // namespace plat
