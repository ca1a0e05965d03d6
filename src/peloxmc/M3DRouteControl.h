// M3DRouteControl: the skin widget that generates a flight over a route in the background and flies the map along
// it frame by frame, with start, pause, resume, stop, fast forward and back, and a slider; its display shows the
// generation's progress or the flight's height graph with a draggable marker, and a position indicator follows the
// flight on the map.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "mapengine/MapObjectPainter.h"
#include "mawt/Color.h"
#include "mawt/Rectangle.h"
#include "mbase/String.h"
#include "mutil/TriggerClient.h"
#include "mwtmaplet/MapletComponent.h"
#include "peloxmc/ForwardTarget.h"

class CanvasObject;
class Font;
class Hashtable;
class Image;
class Listener;
class MImageLib;
class MyRouteObject;
class PELOXRouteObject;
class RouteAnimation;
class RouteFlightPath;
class Thread;

// Threads: everything runs on the UI thread but the generator (which touches only its own job and posts its
// progress and end) and the indicator's painting, which the canvas's render thread runs on a copy of the flight's
// place and texts kept under indicatorLock.
class M3DRouteControl : public MapletComponent, public TriggerClient, public MapObjectPainter, public ForwardTarget {
public:
    static constexpr int OID_M3DROUTECONTROL = 900;
    // Milliseconds per frame and the trigger's interval.
    static constexpr int FRAME_PERIOD = 100;
    // How long a replaced or dropped generation, asked to stop, is waited for; one still running then is left to end
    // on its own (logged), and frees itself.
    static constexpr int GENERATION_STOP_MS = 100;
    // The code of the view request that setAnimationView hands to the canvas.
    static constexpr int VIEW_REQUEST = 1200;
    // The canvas paint pass that draws the position indicator.
    static constexpr int INDICATOR_PASS = 31;
    // The skin event that tells the toolbar the flight's tilt (x: tilt times 100, 0 for none).
    static constexpr int EVENT_TILT = 2401;

    M3DRouteControl();
    // Ends a running generation before the route, path and animation go.
    ~M3DRouteControl() override;
    // Also a trigger client fired on the UI thread.
    bool instanceof(int classId) const override;
    // Registers the control's constructor with the 3-D route package's class factory.
    static void installMaker();

    // The buttons that exist in the skin; their events come to the control. All but 3DMODE start disabled. Then the
    // marker (painted by the control), the display's area and colours, and the indicator's symbol and fonts; the
    // indicator is drawn on the canvas at pass 31.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Hidden or disabled while the marker or the slider is dragged or a button held, the control never hears the
    // release: its press ends (see dropPress). So for a button or the slider hidden or disabled on its own.
    void animate(SkinRP* caller) override;
    // The marker's drag ends unreported and the canvas it froze is unfrozen; so for a press held in a child: a fast
    // run ends, and the canvas the slider's drag froze is unfrozen.
    void dropPress() override;
    // A held child taken out never hears its release: what its press started ends, before the child's own press
    // does (after, its capture no longer tells that it was held).
    void removeChild(MWTComponent* child) override;
    // The display: "T_NOROUTE" before any flight, "T_CALCULATING (n %)" while one is generated, then the height graph
    // and the marker at the current frame and the view's width.
    void paint(Graphics& g) override;
    // The position indicator (pass 31, while a flight is playing or paused): the symbol at the flight's place with
    // the first text, the remaining distance and the second text beside it.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override { return false; }

    // Generation on the "3DRouteGenerator" thread. The control takes route over (deleting the one it held before
    // and any route handed later replaces it); the route's points, segments and texts are copied for the generator,
    // so the thread never reads the route itself. A route with segments is flown by road type, the three texts per
    // segment (streets, further names, second lines) naming the streets flown; bare points by the simple flight.
    void generate(MyRouteObject* route, int segmentCount, std::vector<String> texts1, std::vector<String> texts2,
                  std::vector<String> texts3);
    // Points in map units with (first point, value) change lists for the speeds and view heights.
    void generateFromPoints(const std::vector<int>& xs, const std::vector<int>& ys,
                            const std::vector<std::pair<int, double>>& speeds,
                            const std::vector<std::pair<int, int>>& heights);
    // Points in map units with a view height and a speed per point (either list may be empty): each list becomes
    // the (first point, value) pairs where its value changes; no heights fly at 2000 throughout.
    void generateFromPointsWithClasses(const std::vector<int>& xs, const std::vector<int>& ys,
                                       const std::vector<int>& heights, const std::vector<double>& speeds);
    // The widget base's, then a repaint.
    void setVisible(bool visible) override;

    virtual void start(bool resetAtBegin);
    // The panel's hand-on: start, from the first frame when value is not 0.
    void forwarded(MWORD value) override { start(value != 0); }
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
    // The current view centred on the frame and, on a 3-D view in 3-D mode, turned to its heading (and tilted when a
    // start asked for it); zoomed: scaled to the smoothed height. The canvas's answer lets the steps go on.
    virtual void setAnimationView(bool zoomed);
    // The generation's progress in percent; a change repaints the display.
    void setProgress(double value);
    double getProgress() const { return progress; }
    // What the display writes while no flight is ready: "T_NOROUTE" before any, else "T_CALCULATING (n %)"; empty
    // once a flight is ready.
    String getDisplayText();
    // The view's height graph, built when a flight becomes ready; null before or without graph.
    const Image* getGraphImage() const { return graphImage; }
    MWTComponent* getMarker() const { return marker; }
    // The display area in the control, null without one in the skin.
    const Rectangle* getDisplayArea() const { return hasDisplay ? &display : nullptr; }
    // The indicator's text lines; the first two are drawn.
    const String& getIndicatorText(int line) const { return indicatorLines[line < 0 || line > 2 ? 0 : line]; }
    void setIndicatorVisible(bool on);
    bool isIndicatorVisible() const { return indicatorVisible; }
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
    // The button held for the fast run, until its release.
    MWTComponent* directionButton = nullptr;
    int frame = 0;
    double startFraction = -1.0;
    int smoothedHeight = 0;
    bool mode3D = true;
    // Milliseconds of the monotonic tick when the last step (or start or resume) was timed.
    uint64_t stepStart = 0;
    // A view handed to the canvas has not been applied yet: the trigger does not step.
    bool busy = false;
    double tilt = 0.7;
    bool tiltPending = false;
    // Look-ahead frame of the last pre-load.
    int lastPreloaded = -1000;
    bool markerDragging = false;
    bool markerTouched = false;
    bool stopResetsView = true;
    bool graphOn = true;
    // The indicator's text offsets, set by the map command's properties.
    int indicatorHOffset = 0;
    int indicatorVOffset = 0;

    M3DRouteControl(const M3DRouteControl&) = delete;
    M3DRouteControl& operator=(const M3DRouteControl&) = delete;

private:
    class Generation;
    class ViewApplied;

    // The copy of the flight's place and texts that the render thread draws the indicator from.
    struct IndicatorState {
        bool shown = false;
        int x = 0;
        int y = 0;
        bool hasRemaining = false;
        int remaining = 0;
        bool metric = true;
        String line1;
        String line2;
        int hOffset = 0;
        int vOffset = 0;
    };

    void startGeneration(RouteFlightPath* path);
    // The road-type path of a route object with segments (with the texts as its table when given, and the skin's
    // flight speed), else the simple path over its points.
    RouteFlightPath* pathFor(const PELOXRouteObject* routeObject, int segmentCount, std::vector<String>* texts);
    // Waits (bounded) for the running generation to end and frees it; a generation that will not end is left
    // to itself and logged.
    void dropGeneration();
    // UI thread, once the generator has posted its end.
    void generationEnded(Generation* ended);
    static void onGenerated(intptr_t key);
    static Listener* viewListener();
    static void onProgress(intptr_t key);
    static void onViewApplied(intptr_t key);
    // Fills the indicator's copy from the current frame (UI thread).
    void publishIndicator();
    void buildGraph();
    // Marker x, y and selection from the frame and the view's width in metres.
    void placeMarker();
    // The frame at a display x.
    int frameAtDisplayX(int x) const;
    void freezeCanvas(bool on, int timeout);
    // The look-ahead pre-load of a step.
    void preload(int stepSize);
    int frameCount() const;
    MWTComponent* button(const MCHAR* name);
    void setButtonSelected(const MCHAR* name, bool on);
    void setButtonSelected(MWTComponent* b, bool on);
    // The START tooltip becomes the skin text of key, when the skin keeps the original in "TT_START_ORIGIN".
    void setToolTip(const MCHAR* key);
    // The 3DMODE button's state applied to a playing flight: the stored tilt, or flat and north up.
    void applyMode3D();
    void registerTrigger(bool on);
    // The properties of a map command that controls the flight.
    void handleControlProperties(Hashtable* properties);
    // Ends what the press of a button or the slider started when that child can no longer hear its release: it is
    // out of reach, or lost (the child taken out, or the control itself for every child).
    void dropChildPresses(const MWTComponent* lost);

    MyRouteObject* route = nullptr;
    Generation* generator = nullptr;
    Thread* generatorThread = nullptr;
    RouteAnimation* animation = nullptr;
    // The path the current animation was made from.
    RouteFlightPath* flightPath = nullptr;
    // The bounding box of the route being flown (x0, y0, x1, y1); valid once a generation started.
    int routeBounds[4] = {0, 0, 0, 0};
    bool hasRouteBounds = false;
    // The key under which posted call-backs find the control.
    intptr_t controlKey = 0;
    double progress = 0.0;

    bool hasDisplay = false;
    Rectangle display;
    Color backgroundColour{255, 255, 255, 0};
    Color displayColour{0, 0, 0, 0};
    Image* graphImage = nullptr;
    // Taken out of the children (it stays a created child) and painted by the control.
    MWTComponent* marker = nullptr;
    // The skin's slider, when it has one (a created child).
    MWTComponent* trackSlider = nullptr;
    int markerX = 0;
    int markerY = 0;

    // Plain buttons standing in for those the skin does not have; owned.
    std::vector<MWTComponent*> standIns;
    // Owned; on the canvas at pass 31.
    CanvasObject* indicatorObject = nullptr;
    bool indicatorAdded = false;
    String indicatorLines[3];
    int symbolId = 0;
    String symbolPath;
    bool hasSymbolPath = false;
    Font* indicatorFont = nullptr;
    Font* indicatorSmallFont = nullptr;
    bool indicatorVisible = true;
    String remainingText;
    std::mutex indicatorLock;
    IndicatorState indicator;
    // Render thread only.
    MImageLib* symbolStrip = nullptr;
};
