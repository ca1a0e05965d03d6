// The overview map of a map panel: a small second canvas (its render thread "MCOV") showing the panel's map at a
// coarser scale with its own painter and the footprint of the main view. A tap flies the main map to the point, a
// dragged rectangle zooms the main map to it, and dragging the footprint pans the main map, at once or (skin
// "FEEDBACK" "DELAYED") when the pen is lifted, scrolling the overview at its edges. It also shows blinking markers.
#pragma once

#include <atomic>

#include "mapengine/PointBuffer.h"
#include "mawt/Color.h"
#include "mawt/Point.h"
#include "mawt/Rectangle.h"
#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mbase/Vector.h"
#include "mutil/Listener.h"
#include "mutil/UITriggerClient.h"
#include "mwtmaplet/MapletComponent.h"

class AutoModeController;
class MapCanvas;
class MapTransform;
class MapletMapPainter;
class MultiPainter;
class RepaintBridge;
class VLKPMap;
class ViewAnimator;

// Threads: the two canvases tell the overview about their draws on their render threads; it then only keeps view
// copies and the footprint (under lock) and raises flags. Pen events, painting, opening and closing the overview
// map and the synchronisation with the main map run on the UI thread, the last two in the trigger step.
class MapOverview : public MapletComponent, public UITriggerClient, public Listener {
public:
    // Marker events.
    enum { ADD_MARKER = 900, REMOVE_MARKERS = 902 };
    static constexpr int MODE_IMMEDIATE = 0;
    static constexpr int MODE_DELAYED = 1;
    // No scrolling of the overview.
    static constexpr double NO_SCROLL = 1000.0;

    MapOverview();
    // Leaves the trigger, the main canvas and the map; stops its canvas (waiting at most 3000 ms) and frees it.
    ~MapOverview() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Visible: the canvas takes the map child's place, and the panel's toggle is selected.
    void setVisible(bool visible) override;
    // Children, then the overview canvas with the markers, the drag rectangle and the footprint over it.
    void update(Graphics& g, bool force) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Hidden or disabled while pressed, the overview never hears the release: the press ends unreported.
    void animate(SkinRP* caller) override;
    // The press ends with the drag it makes: no rectangle, no scrolling, the main map unfrozen.
    void dropPress() override;

    // Opens the overview map (on) or closes it.
    void initCanvas(bool on);
    // Moves the overview to the main view when it is too far or apart; force: also while the main map is frozen.
    void syncView(bool force);

    int getInterval() override { return 100; }
    void onTrigger() override;
    // Canvas events of both canvases and the map's layer updates.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // Guards the markers, the view copies, the corners and the drag state.
    Mutex lock;
    // Of Point (map units; not owned) and of String (image region names; owned).
    Vector markerPoints;
    Vector markerRegions;
    int feedbackMode = MODE_IMMEDIATE;
    MapCanvas* mainCanvas = nullptr;
    // Owned.
    MapCanvas* canvas = nullptr;
    ViewAnimator* animator = nullptr;
    AutoModeController* autoMode = nullptr;
    MultiPainter* painter = nullptr;
    MWTComponent* mapChild = nullptr;
    // Lent to the painter; kept with it for a render thread that does not stop.
    PointBuffer* pointBuffer = new PointBuffer;
    // The overview canvas's rectangle inside the widget.
    Rectangle canvasRect;
    // The main view's footprint in overview pixels; corner 4 is corner 0.
    int cornersX[5] = {};
    int cornersY[5] = {};
    Point dragStart{0, 0};
    Point dragEnd{0, 0};
    bool showDragRect = false;
    // Owned copies of the last drawn views.
    MapTransform* mainView = nullptr;
    MapTransform* overviewView = nullptr;
    std::atomic<bool> mainSuspended{false};
    bool draggingFootprint = false;
    double scrollAngle = NO_SCROLL;
    bool blinkOn = true;
    int blinkCountdown = 0;
    int blinkSpeed = 500;
    Stopwatch syncWatch;
    std::atomic<bool> needData{false};
    Color footprintColour;
    Color shadowColour;
    int footprintWidth = 3;

    MapOverview(const MapOverview&) = delete;
    MapOverview& operator=(const MapOverview&) = delete;

private:
    // The footprint from the two view copies, under lock.
    void computeCorners();
    // The main canvas's corners through mainTo (map units) and overview (pixels) into xs and ys.
    void projectMainCorners(MapTransform* mainTo, MapTransform* overview, int* xs, int* ys);
    void drawOutline(Graphics& g, const int* xs, const int* ys);
    void drawMarkers(Graphics& g);
    int handlePen(int id, int x, int y, Event* event);
    void setCursor(int type);
    // The data controller for the overview's map entry: of the main map's kind.
    Object* makeController();
    // The overview's own entry on its canvas; owned.
    MapletMapPainter* entry = nullptr;
    RepaintBridge* bridge = nullptr;
    // The map shown; read by the map's own notifications.
    std::atomic<VLKPMap*> map{nullptr};
    Rectangle savedHome;
    bool homeSaved = false;
    // Raised on the main render thread, acted on in the trigger step.
    std::atomic<bool> syncPending{false};
    bool listeningToMain = false;
    bool triggerRegistered = false;
    // The last pen point of a footprint drag in immediate mode, in map units.
    Point lastPen{0, 0};
    bool mainFrozen = false;
};
