// 3D automatic motion: turning and tilting, and a peek that fades tilt and heading out on the way out.
#include "maplet/AutoModeController3D.h"

#include <algorithm>

#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/MapletClassIds.h"
#include "mbase/Assert.h"

// Adds turning and tilting (mode 200 to start, 201 while running) to the base motions and reworks
// the peek for 3D views. A start claims the controller under the lock; the render thread then
// calls step for each frame with that lock held. Plain zooms, moves and views that are not 3D go
// to the base step.
AutoModeController3D::AutoModeController3D(MapCanvas* c) : AutoModeController(c) {}

bool AutoModeController3D::instanceof(int id) const
{
    return id == OID_AUTOMODECONTROLLER3D || AutoModeController::instanceof(id);
}

void AutoModeController3D::startRotation(void* starter, double tilt, double turn, int minimum, int delay)
{
    // Takes the canvas lock and then ours, so it must run before ours is held.
    forgetCutRun();
    bool newlyBusy;
    lock.lock();
    // A repeated start by the current owner keeps the mode, so a running turn changes speed
    // without a new delay.
    bool taken = begin(starter, 200, newlyBusy);
    if (taken) {
        tiltSpeed = tilt;
        turnSpeed = turn;
        minDuration = minimum;
        startDelay = delay;
    }
    lock.unlock();
    registerWith(newlyBusy);
}

int AutoModeController3D::step(MapTransform* current, MapTransform* work, int frameTime)
{
    bool rotating = mode == 200 || mode == 201;
    bool peeking = mode == 4 && zoomPhase >= 10;
    if (!work->instanceof(OID_MAPVIEW3D) || (!rotating && !peeking))
        return AutoModeController::step(current, work, frameTime);
    MASSERT(current->instanceof(OID_MAPVIEW3D));
    auto* now = static_cast<MapView*>(current);
    auto* view = static_cast<MapView*>(work);
    if (peeking) {
        // Copied while going out, because phase 11 overwrites zoomLimit.
        if (zoomPhase == 10)
            peekLimit = zoomLimit;
        AutoModeController::step(current, work, frameTime);
        double tilt = 0, heading = 0;
        // From zoom 60 with limit 40, travel is -20; at zoom 50 the factor is -10 / -20 = 0.5,
        // half the tilt and heading.
        double travel = peekLimit - now->getZoomPercent();
        if (zoomCurrent > peekLimit && travel != 0) {
            // Both fade out in proportion to the zoom travelled and are 0 at the far point.
            double f = (peekLimit - zoomCurrent) / travel;
            tilt = now->getRotationX() * f;
            heading = now->getRotationZ() * f;
        }
        view->setZoomPercent(zoomCurrent);
        view->setRotationX(tilt, -1);
        view->setRotationZ(heading);
        view->quickPaint = 2;
        return zoomPhase == 100 ? -1 : 1;
    }
    if (mode == 200) {
        if (startDelay > 0)
            sleepUnlocked(startDelay);
        // Started after the delay, which therefore does not count towards minDuration.
        startClocks(frameTime);
        mode = 201;
        return 0;
    }
    if (stopRequested && runClock.elapsed() > minDuration)
        return finish();
    const int t = stepTime();
    // No time since the last step: nothing turns yet, and the clock keeps running.
    if (t == 0)
        return 0;
    // Adds to the work view's own angles: 20 ms at turnSpeed 90 gives 1.8. Only the tilt is
    // clamped.
    double heading = view->getRotationZ() + t * turnSpeed * 0.001;
    double tilt = std::min(maxTilt, std::max(0.0, view->getRotationX() + t * tiltSpeed * 0.001));
    view->setRotationX(tilt, -1);
    view->setRotationZ(heading);
    view->quickPaint = 2;
    stepClock.start();
    return 1;
}
