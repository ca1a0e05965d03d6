// Lets the map canvas's render thread show each drawn frame through the map panel.
#include "mwtmaplet/RepaintBridge.h"

#include "mawt/Component.h"
#include "mbase/ClassIds.h"
#include "mutil/Request.h"
#include "mwt/MWTComponent.h"

// Pairs a drawn frame with a later paint through a one-frame slot. A notification fills the slot,
// invalidates the last recorded canvas area and waits; completePending, called from the paint,
// records the area anew and ends the wait. Slot and area are touched under pendingLock, which is
// not held during the wait, so the paint can get in.
RepaintBridge::RepaintBridge(Component* rootPanel) : rootPanel(rootPanel) {}

RepaintBridge::~RepaintBridge()
{
    pendingLock.lock();
    finishPending();
    pendingLock.unlock();
}

bool RepaintBridge::instanceof(int classId) const { return classId == OID_LISTENER; }

int RepaintBridge::notification(ListenerSupport*, MWORD event, MWORD, MWORD, MWORD, MWORD, MWORD)
{
    if (event != REPAINT_NEEDED)
        return 0;
    lock.lock();
    Request* frame = new Request();
    pendingLock.lock();
    // The pending slot keeps a reference of its own: whoever takes the frame out completes and releases it.
    frame->addRef();
    pending = frame;
    const Rectangle area = shownArea;
    // The area is empty before the first paint: nothing is invalidated then, and the wait ends by
    // timeout unless the panel paints for another reason.
    if (rootPanel && area.width > 0 && area.height > 0)
        rootPanel->repaint(area.x, area.y, area.width, area.height);
    pendingLock.unlock();
    lock.unlock();
    if (!frame->waitProcessed(WAIT_MS)) {
        pendingLock.lock();
        // After a timeout the slot may already be empty; the comparison leaves anything but this
        // call's frame alone.
        if (pending == frame)
            finishPending();
        pendingLock.unlock();
    }
    frame->release();
    return 0;
}

void RepaintBridge::completePending(const MWTComponent* widget, const Rectangle& canvasRect)
{
    int x = canvasRect.x, y = canvasRect.y;
    // The topmost component's own bounds are left out, so the sum is relative to it: a canvas at
    // (5, 10) in a child at (100, 20) gives (105, 30).
    for (const MWTComponent* c = widget; c && c->parent; c = c->parent) {
        x += c->bounds.x;
        y += c->bounds.y;
    }
    pendingLock.lock();
    shownArea.setBounds(x, y, canvasRect.width, canvasRect.height);
    finishPending();
    pendingLock.unlock();
}

void RepaintBridge::finishPending()
{
    Request* frame = pending;
    pending = nullptr;
    if (!frame)
        return;
    frame->setProcessed(0, nullptr);
    frame->release();
}
