// Lets the map canvas's render thread show each drawn frame through the map panel: it asks the panel to repaint the
// canvas area and waits a short, bounded time for the panel to paint.
#pragma once

#include "mawt/Rectangle.h"
#include "mbase/Mutex.h"
#include "mutil/Listener.h"

class Component;
class MWTComponent;
class Request;

// Hung on the canvas as its repaint listener; deleted with the canvas by the maplet. The render thread never
// walks the widget tree (the UI thread changes it without telling the canvas): the panel's paint leaves the
// canvas area's place in the root panel here, and the render thread invalidates that rectangle of the root panel.
class RepaintBridge : public Listener {
public:
    // The render thread waits at most this long for the panel to paint a frame.
    static constexpr int WAIT_MS = 40;
    // The canvas's event: a frame was drawn and wants showing.
    static constexpr int REPAINT_NEEDED = 25;

    // rootPanel: the toolkit panel that the widget showing the canvas lies in (may be null: then nothing is
    // repainted).
    explicit RepaintBridge(Component* rootPanel);
    // Completes a frame still waiting.
    ~RepaintBridge() override;

    bool instanceof(int classId) const override;
    // Event 25 (render thread): repaints the canvas area and waits at most WAIT_MS; others are ignored. Always 0.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // The widget that shows the canvas (the map panel, or the overview) painted (UI thread): the waiting frame,
    // if any, is done; canvasRect, the widget's own rectangle of the canvas area, tells where the canvas now lies
    // in the root panel.
    void completePending(const MWTComponent* widget, const Rectangle& canvasRect);

    // Serialises whole notifications.
    Mutex lock;
    Component* rootPanel;
    // Guarded by pendingLock: the frame waiting for the panel's paint, and the canvas area in the root panel
    // (empty until the panel first paints).
    Request* pending = nullptr;
    Rectangle shownArea;
    Mutex pendingLock;

    RepaintBridge(const RepaintBridge&) = delete;
    RepaintBridge& operator=(const RepaintBridge&) = delete;

private:
    // Under pendingLock: the waiting frame, if any, is done and leaves the slot (which held a reference of its own).
    void finishPending();
};
