// The map panel's key handler: zooms, scrolls, rotates in 3D and fires the rocket while keys are held, the speed
// growing with the time held as the panel's skin sets it; a mode key reaches the rocket on the zoom-out key.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mwtmaplet/MapletComponent.h"

class MMCKeyHandler : public MapletComponent {
public:
    // Motions.
    static constexpr int MOTION_NONE = 0;
    static constexpr int MOTION_ZOOM = 1;
    static constexpr int MOTION_SCROLL = 2;
    static constexpr int MOTION_ROCKET = 3;
    static constexpr int MOTION_ROTATE = 4;
    // Ticks that the second function of the zoom-out key stays on.
    static constexpr int MODE_TICKS = 40;
    // The step time of every motion (ms).
    static constexpr int STEP_TIME = 300;
    // Pi as the phone computed it: the single-precision value.
    static constexpr double PI_F = 3.1415927410125732;

    MMCKeyHandler() = default;
    ~MMCKeyHandler() override = default;

    // Reads the key codes of zoom out, rocket and zoom in and finds the panel's mode indicator "STATUS_MB".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Key presses start motions, releases (and event 208) stop them; only while the canvas has a map.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // 0 stops the running motion; 1 and 2 zoom in and out; 3 to 6 scroll; 7 the rocket; 8 to 11 rotate in 3D.
    // While a motion runs other actions are ignored (true); an unknown action logs "unknown event" (false).
    virtual bool handleAction(int action);
    // Periodic work of the panel: counts the mode down and repeats the running motion's start, so that its speed
    // follows the time held.
    virtual void tick();
    // The arrow keys rotate in 3D (true) or scroll (false).
    virtual void setAutoMode3D(bool on);

    // 0 normal, 1 second function; -1 without mode indicator. Callers hold the widget tree's lock.
    void setMode(int newMode);
    int getMode() const { return mode; }
    int getMotion() const { return motion; }

private:
    // A speed setting of the panel's skin: base, cap (ms) and factor.
    struct Speed {
        double base = 0.0;
        int cap = 0;
        double factor = 0.0;
    };
    Speed speedOf(const MCHAR* key);
    double heldSpeed(const Speed& s) const;
    bool hasMap();
    void scroll(double direction);
    void zoom(bool in);
    void rocket();
    void rotate(int axis, int sense);
    void stop();
    // The controller's run of another motion ends first, and the time held starts again.
    void switchTo(int newMotion);
    int keyCode(const MCHAR* key);
    // The widget tree's lock, taken before ours wherever the mode indicator may change.
    void lockTree();
    void unlockTree();

    Mutex lock;
    int mode = -1;
    int modeCountdown = 0;
    MWTComponent* indicator = nullptr;
    MWTComponent* owner = nullptr;
    int motion = MOTION_NONE;
    Stopwatch held;
    double scrollDirection = 0.0;
    bool zoomIn = false;
    int rotationAxis = 0;
    int rotationSense = 0;
    int zoomOutKey = -1;
    int rocketKey = -1;
    int zoomInKey = -1;
    bool autoMode3D = false;
};
