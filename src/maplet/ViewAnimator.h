// Flies the canvas from one map view to the next: flight time and each frame's view on eased curves.
#pragma once

#include "mapengine/MapCanvas.h"
#include "mbase/Mutex.h"
#include "mutil/Listener.h"

class MapTransform;

// The canvas's render thread calls it: event 30 (view triple) answers the flight time in ms, event 31 (view
// triple, 0, numerator, denominator) puts the frame view into the triple's third slot.
class ViewAnimator : public Listener {
public:
    ViewAnimator() = default;
    ~ViewAnimator() override = default;

    bool instanceof(int id) const override;
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    Mutex lock;
    int duration = 700;
    // Kept for the owner's zoom flights.
    int zoomDuration = 700;
    // When positive, the time of the next flight only.
    int nextDuration = 0;
    // Easing of the next flight: 0 linear, 1 slow start and end, 2 square root, 3 square.
    int nextEasing = 1;
    int distance = 0;
    double zoomEase = 0;
    double progress = 0;
    int easing = 1;

protected:
    virtual int start(MapCanvas::ViewPair* views);
    virtual void frame(MapCanvas::ViewPair* views, double t);
};
