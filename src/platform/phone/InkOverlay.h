// The ink overlay of a window: collects the stylus strokes drawn on it as timed points and reports the pen events.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/GdiTypes.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

// A pen point in the window's client pixels, with the tick count of its stylus message.
struct InkPoint {
    int x;
    int y;
    uint32_t time;
};

// One pen contact from press to release.
struct InkStroke {
    std::vector<InkPoint> points;

    // The box around the points, right and bottom included (a single point gives width and height 0); all zero
    // without points.
    GdiRect bounds() const;
};

// The receiver of an overlay's events; all of them arrive on the UI thread while it dispatches the stylus messages.
class InkEventSink {
public:
    virtual ~InkEventSink() = default;
    virtual void onPenDown(int x, int y) = 0;
    virtual void onPenMove(int x, int y) = 0;
    virtual void onPenUp() = 0;
    // The stroke just finished, after the pen-up; the overlay's ink holds it as its last stroke already.
    virtual void onStroke(const InkStroke& stroke) = 0;
};

class InkOverlay {
public:
    // Drawing operations of the pen's trace on the window.
    enum : int {
        TRACE_VISIBLE = 6,
        TRACE_NONE = 11,
    };

    InkOverlay() = default;
    ~InkOverlay();
    InkOverlay(const InkOverlay&) = delete;
    InkOverlay& operator=(const InkOverlay&) = delete;

    // Watches the window's stylus messages (0 detaches); false when the window does not exist.
    bool attach(WindowHandle window);
    WindowHandle window() const { return window_; }
    // A disabled overlay collects nothing and reports nothing; disabling drops a stroke under way.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // The one receiver of the events (null: none).
    void setSink(InkEventSink* sink) { sink_ = sink; }
    void setDrawingOperation(int operation) { drawing_ = operation; }
    int drawingOperation() const { return drawing_; }

    // Replaces the ink by an empty one; a stroke under way goes on into the new ink.
    void clearInk() { strokes_.clear(); }
    // The ink's strokes, the one under way last while the pen is down.
    int strokeCount() const { return (int)strokes_.size() + (penIsDown_ ? 1 : 0); }
    // Null for an index outside the ink.
    const InkStroke* stroke(int index) const;
    // The box around all strokes; all zero without strokes.
    GdiRect bounds() const;

private:
    static void observe(void* context, WindowHandle window, uint32_t message, MUWORD wParam, int x, int y);
    void penDown(int x, int y);
    void penMove(int x, int y);
    void penUp(int x, int y);
    void trace(const InkPoint& from, int x, int y);

    WindowHandle window_ = 0;
    bool enabled_ = false;
    InkEventSink* sink_ = nullptr;
    int drawing_ = TRACE_NONE;
    std::vector<InkStroke> strokes_;
    // The stroke under way while the pen is down.
    bool penIsDown_ = false;
    InkStroke current_;
    // The overlay took the stylus capture at pen down, so the stroke goes on outside the window.
    bool tookCapture_ = false;
};

}  // namespace plat
