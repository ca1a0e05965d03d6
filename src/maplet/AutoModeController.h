// Moves the map by itself while a button or key is held: zooming, peeking out and back, panning.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mutil/Listener.h"

class MapCanvas;
class MapTransform;

// Runs as the canvas's paint trigger: the render thread calls step once per frame (code 0, current view, work
// view, frame time). One owner drives it at a time; a stopped motion runs out before anyone may start again.
// Starts and stops take the lock; step runs on the render thread and takes it only to read a consistent state.
class AutoModeController : public Listener {
public:
    static constexpr int ZOOM_OUT = 1;
    static constexpr int ZOOM_IN = 2;
    static constexpr int PEEK = 3;

    explicit AutoModeController(MapCanvas* canvas);
    ~AutoModeController() override = default;

    bool instanceof(int id) const override;
    // Answers -1 when the motion has ended, 0 nothing to draw, 1 the work view changed, 2 the work view shows
    // the destination of a zoom.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // direction ZOOM_OUT, ZOOM_IN or PEEK; speed in zoom percent per second.
    void startZoom(void* owner, int direction, double speed, int minDuration, int pause);
    // angle: x grows with its sine, y with its cosine; speed in half screen-size sums per second.
    void startMove(void* owner, double angle, double speed, int minDuration, int startDelay);
    void stop(void* owner);

    Mutex lock;
    MapCanvas* canvas;
    void* owner = nullptr;
    int mode = 0;
    bool stopRequested = false;
    Stopwatch stepClock;
    Stopwatch runClock;
    bool busy = false;
    double zoomSpeed = 0;
    int minDuration = 0;
    int pause = 0;
    double zoomLimit = 0;
    double zoomStart = 0;
    double zoomCurrent = 0;
    int zoomPhase = 0;
    int startDelay = 0;
    double moveAngle = 0;
    double moveSpeed = 0;

protected:
    // Under the lock: false when the start is to be ignored; else takes owner and, when nobody drove before,
    // the mode; newlyBusy tells the caller to register with the canvas (outside the lock).
    bool begin(void* starter, int startMode, bool& newlyBusy);
    // After begin: registers with the canvas when the motion is new.
    void registerWith(bool newlyBusy);
    // Before a start (from the one thread that starts motions): a motion whose run the canvas ended before it ran
    // out (the canvas shut down, or had no view to run it on) no longer keeps the controller busy.
    void forgetCutRun();
    virtual int step(MapTransform* current, MapTransform* work, int frameTime);
    int zoomStep(MapTransform* current, MapTransform* work, int frameTime);
    int moveStep(MapTransform* work, int frameTime);
    // Both clocks start with the first frame counted as run.
    void startClocks(int frameTime);
    // Sleeps without the lock, then takes it again.
    void sleepUnlocked(int milliseconds);
    // Ends the motion: answers -1.
    int finish();
    // Elapsed milliseconds of the step clock: 0 when no time has passed since the last step. A step in the same
    // millisecond as the last moves nothing: counted as a step of 10 ms, a render thread drawing several frames a
    // millisecond would speed every move and turn up many times.
    int stepTime() const;
};
