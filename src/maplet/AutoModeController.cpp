// Zoom, peek and move motions driven frame by frame by the canvas's render thread.
#include "maplet/AutoModeController.h"

#include <algorithm>
#include <cmath>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/ViewMath.h"
#include "maplet/MapletClassIds.h"
#include "mbase/Math.h"
#include "mbase/Thread.h"
#include "mutil/Request.h"

AutoModeController::AutoModeController(MapCanvas* c) : canvas(c)
{
    stepClock.reset();
    runClock.reset();
}

bool AutoModeController::instanceof(int id) const
{
    return id == OID_AUTOMODECONTROLLER || Listener::instanceof(id);
}

void AutoModeController::forgetCutRun()
{
    if (!canvas)
        return;
    // Before our lock: the render thread holds the canvas lock when it takes ours.
    canvas->lock.lock();
    const Request* run = canvas->paintTrigger;
    const bool running = run && !run->isProcessed() && reinterpret_cast<Listener*>(run->userData[1]) == this;
    canvas->lock.unlock();
    lock.lock();
    if (busy && !running) {
        busy = false;
        owner = nullptr;
        stopRequested = false;
    }
    lock.unlock();
}

bool AutoModeController::begin(void* starter, int startMode, bool& newlyBusy)
{
    newlyBusy = false;
    if (!owner && busy)
        return false;
    if (owner && owner != starter)
        return false;
    if (!owner) {
        mode = startMode;
        busy = true;
        newlyBusy = true;
    }
    owner = starter;
    stopRequested = false;
    return true;
}

void AutoModeController::registerWith(bool newlyBusy)
{
    // Outside the lock: the render thread calls step holding the canvas lock and then takes ours.
    if (newlyBusy && canvas)
        canvas->setPaintTrigger(this);
}

void AutoModeController::startZoom(void* starter, int direction, double speed, int minimum, int pauseTime)
{
    forgetCutRun();
    bool newlyBusy;
    lock.lock();
    bool taken = begin(starter, direction, newlyBusy);
    if (taken) {
        zoomSpeed = speed;
        minDuration = minimum;
        pause = pauseTime;
    }
    lock.unlock();
    registerWith(newlyBusy);
}

void AutoModeController::startMove(void* starter, double angle, double speed, int minimum, int delay)
{
    forgetCutRun();
    bool newlyBusy;
    lock.lock();
    bool taken = begin(starter, 100, newlyBusy);
    if (taken) {
        moveAngle = angle;
        moveSpeed = speed;
        minDuration = minimum;
        startDelay = delay;
    }
    lock.unlock();
    registerWith(newlyBusy);
}

void AutoModeController::stop(void* stopper)
{
    lock.lock();
    if (owner && owner == stopper) {
        stopRequested = true;
        owner = nullptr;
    }
    lock.unlock();
}

int AutoModeController::notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD, MWORD)
{
    auto* current = reinterpret_cast<MapTransform*>(w2);
    auto* work = reinterpret_cast<MapTransform*>(w3);
    if (w1 != 0 || !current || !work)
        return 0;
    lock.lock();
    int result = step(current, work, (int)w4);
    lock.unlock();
    return result;
}

void AutoModeController::sleepUnlocked(int milliseconds)
{
    // Starts and stops go on while the render thread waits.
    lock.unlock();
    Thread::sleep(milliseconds);
    lock.lock();
}

void AutoModeController::startClocks(int frameTime)
{
    stepClock.start();
    stepClock.add(-frameTime);
    runClock.start();
    runClock.add(-frameTime);
}

int AutoModeController::finish()
{
    busy = false;
    return -1;
}

int AutoModeController::stepTime() const
{
    return stepClock.elapsed();
}

int AutoModeController::step(MapTransform* current, MapTransform* work, int frameTime)
{
    if (mode >= 1 && mode <= 4)
        return zoomStep(current, work, frameTime);
    if (mode == 100 || mode == 101)
        return moveStep(work, frameTime);
    return finish();
}

int AutoModeController::zoomStep(MapTransform* current, MapTransform* work, int frameTime)
{
    if (mode != 4) {
        zoomStart = current->getZoomPercent();
        double s = mode == ZOOM_IN ? zoomSpeed : -zoomSpeed;
        zoomLimit = std::min(100.0, std::max(0.0, zoomStart + minDuration * s * 0.001));
        zoomPhase = mode == ZOOM_OUT ? -1 : mode == ZOOM_IN ? 1 : 10;
        startClocks(frameTime);
        zoomCurrent = 0;
        mode = 4;
        work->setZoomPercent(zoomLimit);
        work->quickPaint = 2;
        return 2;
    }
    // Without speed a stopped zoom never reaches its limit, nor a peek its start: it ends where it stands.
    if (stopRequested && !(zoomSpeed > 0)) {
        zoomPhase = 100;
        return finish();
    }
    // The step clock runs from the start of the zoom, so d is the whole distance zoomed since then.
    double d = std::max(10, stepClock.elapsed()) * zoomSpeed * 0.001;
    if (zoomPhase == -1 || zoomPhase == 1) {
        int p = zoomPhase;
        zoomCurrent = zoomStart + p * d;
        // Past 100 going in, or past 0 going out.
        if (((p + 1) * 50 - zoomCurrent) * p < 0)
            return finish();
        if ((zoomCurrent - zoomLimit) * p > 0) {
            if (stopRequested)
                return finish();
            zoomLimit = zoomCurrent;
        }
        work->setZoomPercent(zoomCurrent);
        work->quickPaint = 2;
        return 1;
    }
    if (zoomPhase == 10) {
        zoomCurrent = zoomStart - d;
        if (zoomCurrent < 0) {
            zoomCurrent = 0;
            zoomPhase = 11;
        }
        if (stopRequested && zoomCurrent <= zoomLimit)
            zoomPhase = 11;
        work->setZoomPercent(zoomCurrent);
        work->quickPaint = 2;
        return 1;
    }
    if (zoomPhase == 11) {
        zoomLimit = zoomCurrent;
        sleepUnlocked(pause);
        stepClock.start();
        zoomPhase = 12;
        return 0;
    }
    if (zoomPhase == 12) {
        if (!stopRequested) {
            // Holds at the far point.
            sleepUnlocked(10);
            stepClock.start();
            return 0;
        }
        zoomCurrent = zoomLimit + d;
        if (zoomCurrent > zoomStart) {
            zoomCurrent = zoomStart;
            zoomPhase = 100;
            busy = false;
        }
        work->setZoomPercent(zoomCurrent);
        work->quickPaint = 2;
        return zoomPhase == 100 ? -1 : 1;
    }
    return finish();
}

int AutoModeController::moveStep(MapTransform* work, int frameTime)
{
    if (mode == 100) {
        if (startDelay > 0)
            sleepUnlocked(startDelay);
        startClocks(frameTime);
        mode = 101;
        return 0;
    }
    if (stopRequested && runClock.elapsed() > minDuration)
        return finish();
    int pixels = canvas ? canvas->width + canvas->height : 0;
    double r = work->screenToMapLength(pixels) * moveSpeed * 0.5;
    // A fast move over a large raster travels further than the int range in a second.
    int64_t dx = ViewMath::truncLong(std::sin(moveAngle) * r);
    int64_t dy = ViewMath::truncLong(std::cos(moveAngle) * r);
    int t = stepTime();
    // A long frame on a large raster moves beyond the int range: the step stops at its end.
    int64_t sx = (int64_t)t * dx / 1000;
    int64_t sy = (int64_t)t * dy / 1000;
    // Too little time for a whole map unit: the clock keeps running.
    if ((dx != 0 && sx == 0) || (dy != 0 && sy == 0))
        return 0;
    work->setCenter(Math::clampToInt(work->centerX + sx), Math::clampToInt(work->centerY + sy));
    work->quickPaint = 2;
    stepClock.start();
    return 1;
}
