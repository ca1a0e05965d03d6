// Lets the map canvas's render thread show each drawn frame through the map panel: it asks the panel to repaint the
// canvas area and waits a short, bounded time for the panel to paint.
#pragma once

#include "mbase/Mutex.h"
#include "mutil/Listener.h"

class MWTComponent;
class Rectangle;
class Request;

// Hung on the canvas as its repaint listener; deleted with the canvas by the maplet.
class RepaintBridge : public Listener {
public:
    // The render thread waits at most this long for the panel to paint a frame.
    static constexpr int WAIT_MS = 40;
    // The canvas's event: a frame was drawn and wants showing.
    static constexpr int REPAINT_NEEDED = 25;

    // panel: the widget that shows the canvas (the map panel, or the overview); canvasRect: its own rectangle of the
    // canvas area, read when a frame is shown.
    RepaintBridge(MWTComponent* panel, Rectangle* canvasRect);
    // Completes a frame still waiting.
    ~RepaintBridge() override;

    bool instanceof(int classId) const override;
    // Event 25 (render thread): repaints the canvas area and waits at most WAIT_MS; others are ignored. Always 0.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // The panel painted (UI thread): the waiting frame, if any, is done.
    void completePending();

    // Serialises whole notifications.
    Mutex lock;
    MWTComponent* panel;
    Rectangle* canvasRect;
    // The frame waiting for the panel's paint; guarded by pendingLock.
    Request* pending = nullptr;
    Mutex pendingLock;

    RepaintBridge(const RepaintBridge&) = delete;
    RepaintBridge& operator=(const RepaintBridge&) = delete;
};
