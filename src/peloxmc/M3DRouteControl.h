// M3DRouteControl: the skin widget that generates a flight over a route in the background and flies the map along
// it frame by frame, with start, pause, resume, stop, fast forward and back, and a slider.
#pragma once

#include <cstdint>
#include <vector>

#include "mbase/String.h"
#include "mutil/TriggerClient.h"
#include "mwtmaplet/MapletComponent.h"

class MyRouteObject;
class Hashtable;
class RouteAnimation;
class RouteFlightPath;
class Thread;

class M3DRouteControl : public MapletComponent, public TriggerClient {
public:
    static constexpr int OID_M3DROUTECONTROL = 900;
    // Milliseconds per frame and the trigger's interval.
    static constexpr int FRAME_PERIOD = 100;
    // How long a replaced or dropped generation is waited for before it is given up (and leaked, logged).
    static constexpr int GENERATION_WAIT_MS = 30000;

    M3DRouteControl();
    // Ends a running generation before the route, path and animation go.
    ~M3DRouteControl() override;
    // Also a trigger client fired on the UI thread.
    bool instanceof(int classId) const override;
    // Registers the control's constructor with the 3-D route package's class factory.
    static void installMaker();

    // The buttons that exist in the skin; their events come to the control. All but 3DMODE start disabled.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Generation on the "3DRouteGenerator" thread. The control takes route over (deleting the one it held before
    // and any route handed later replaces it); the route's points are copied for the generator, so the thread never
    // reads the route itself. The segment count and texts describe the route's streets, which the simple flight
    // flown here does not show.
    void generate(MyRouteObject* route, int segmentCount, std::vector<String> texts1, std::vector<String> texts2,
                  std::vector<String> texts3);
    // Points in map units with (first point, value) change lists for the speeds and view heights.
    void generateFromPoints(const std::vector<int>& xs, const std::vector<int>& ys,
                            const std::vector<std::pair<int, double>>& speeds,
                            const std::vector<std::pair<int, int>>& heights);

    virtual void start(bool resetAtBegin);
    virtual void pause();
    // flag has no effect.
    virtual void stop(bool flag);
    virtual void resume();
    // SLIDER, 3DMODE, START, FORWARD, BACK, STOP and BEGIN enabled or disabled together; repaints.
    virtual void setControlsEnabled(bool on);
    bool isPlaying() const { return playing; }
    bool isPaused() const { return paused; }
    // Restarts the step clock when a paused control goes on.
    void setPaused(bool on);
    bool isEnabled() const { return enabled; }
    void setEnabled(bool on) { enabled = on; }
    bool isReady() const { return ready; }
    // A generation has been started and its result has not been taken yet.
    bool isGenerating() const { return generator != nullptr; }
    // One playback step on the trigger; answers whether a frame was shown.
    virtual bool step();
    // n clamped to 0 ... count - 1.
    virtual void setFrame(int n);
    int getFrame() const { return frame; }
    // Mode 1 starts (or starts once ready), 2 pauses, 4 stops; a fraction of 0 or more moves to that part of the
    // flight (kept for the coming flight while none is ready).
    void setPosition(int mode, double fraction);
    // The stored height moves to the frame's height at once within 50, else by 5 % of the way.
    int smoothHeight(int n);
    // The map view centred on the current frame, turned to its heading, and scaled to its height when withScale.
    virtual void applyFrame(bool withScale);
    // The map view fitted to the current route's points with a margin of 50 pixels.
    void showWholeRoute();
    const RouteAnimation* getAnimation() const { return animation; }
    const MyRouteObject* getRoute() const { return route; }

    // A distance in metres as the display shows it: "999 m", "12.3 km" (truncated), else feet up to 1500 and
    // hundredths of a mile above.
    static String distanceText(double metres, bool metric);

    int getInterval() override { return FRAME_PERIOD; }
    void onTrigger() override;

    // Playback state.
    bool playing = false;
    bool stopped = false;
    bool ready = false;
    bool startWhenReady = false;
    bool paused = false;
    bool enabled = true;
    bool followHeight = true;
    // 0 normal, 1 fast forward, 2 fast back.
    int direction = 0;
    int frame = 0;
    double startFraction = -1.0;
    int smoothedHeight = 0;
    bool mode3D = true;
    // Milliseconds of the monotonic tick when the last step (or start or resume) was timed.
    uint64_t stepStart = 0;

    M3DRouteControl(const M3DRouteControl&) = delete;
    M3DRouteControl& operator=(const M3DRouteControl&) = delete;

private:
    class Generation;

    void startGeneration(RouteFlightPath* path);
    // Waits (bounded) for the running generation to end and frees it; a generation that will not end is left
    // to itself and logged.
    void dropGeneration();
    // UI thread, once the generator has posted its end.
    void generationEnded(Generation* ended);
    static void onGenerated(intptr_t key);
    int frameCount() const;
    MWTComponent* button(const MCHAR* name);
    void setButtonSelected(const MCHAR* name, bool on);
    void registerTrigger(bool on);
    // The properties of a map command that controls the flight.
    void handleControlProperties(Hashtable* properties);

    MyRouteObject* route = nullptr;
    Generation* generator = nullptr;
    Thread* generatorThread = nullptr;
    RouteAnimation* animation = nullptr;
    // The bounding box of the route being flown (x0, y0, x1, y1); valid once a generation started.
    int routeBounds[4] = {0, 0, 0, 0};
    bool hasRouteBounds = false;
};
