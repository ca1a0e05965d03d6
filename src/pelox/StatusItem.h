// One box of the status column over the map: shown while enabled and within its display time, which counts from
// the first visibility test after it was enabled.
#pragma once

#include <atomic>
#include <cstdint>

#include "mapengine/CanvasObject.h"

class Graphics;
class MapTransform;
class StatusPainter;

// Enabled from any thread; tested and painted on the canvas's render thread and the trigger's thread under the
// painter's item lock, so the state words are atomic.
class StatusItem : public CanvasObject {
public:
    StatusItem() = default;
    // Leaves its painter's list (without deleting anything).
    ~StatusItem() override;
    // Leaves the painter's list. A subclass calls it first in its own destructor: the render thread may be painting
    // the item until it has left.
    void detach();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // Asks the painter's canvas to draw again.
    virtual void repaint();
    // Clears the display time's start, so that it counts again from the next visibility test.
    virtual void setEnabled(bool on);
    virtual bool isVisible(int64_t now);
    // True puts the item at the front of the painter's list.
    virtual bool insertFirst(StatusPainter* painter, int displayTime) = 0;
    // Draws the item at (x, y); may widen commonWidth, the box width all items share.
    virtual void paint(MapTransform* view, Graphics* graphics, int x, int y, int16_t& commonWidth) = 0;
    virtual int getHeight() = 0;
    // 0 on the first call (which starts the count), then the milliseconds since (held at the int range).
    virtual int elapsed(int64_t now);
    // Keeps painter and the display time (ms, 0: always) and joins the painter's list.
    virtual void attach(StatusPainter* painter, int displayTime);

    bool isEnabled() const { return enabled.load(); }
    StatusPainter* getPainter() const { return painter.load(); }
    int getDisplayTime() const { return displayTime.load(); }

    // Set by the painter: its list holds the item now, or no longer (the painter is going).
    void joined(StatusPainter* owner, int time)
    {
        painter = owner;
        displayTime = time;
    }

    // Under the painter's item lock.
    bool hidden = false;
    int16_t fixedY = 0;

private:
    std::atomic<bool> enabled{false};
    std::atomic<StatusPainter*> painter{nullptr};
    std::atomic<int64_t> shownSince{0};
    std::atomic<int> displayTime{0};
};
