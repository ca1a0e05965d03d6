// The map panel widget: owns the map canvas and the maplet, opens live, stored and offline maps through the session
// holder, pans and zooms by stylus and keys, answers tooltip queries with the texts of the map objects under the
// stylus, shows the connection activity indicator and the map marker, and makes the map widgets by class name.
#pragma once

#include <atomic>

#include "mapengine/MapObjectPainter.h"
#include "mapengine/PointBuffer.h"
#include "maplet/MapLayer.h"
#include "mawt/Point.h"
#include "mawt/Rectangle.h"
#include "mbase/String.h"
#include "mutil/Listener.h"
#include "mutil/UITriggerClient.h"
#include "mwt/ClassFactory.h"
#include "mwtmaplet/MapletComponent.h"

class Event;
class Graphics;
class MapCanvas;
class MapTransform;
class MultiPainter;
class PMIOThread;
class Properties;
class RepaintBridge;
class Request;
class VLKObject;
class VLKPMap;

// Threads: events, painting and the trigger step run on the UI thread; the repaint bridge runs on the canvas's
// render thread. openMap and closeMap hold the session holder's lock while they talk to the protocol client.
class MapletPanel : public MapletComponent,
                    public MapObjectPainter,
                    public Listener,
                    public ClassFactory,
                    public UITriggerClient {
public:
    // Modes of openMap.
    static constexpr int MODE_LIVE = 0;
    static constexpr int MODE_STORED = 1;
    static constexpr int MODE_OFFLINE = 2;
    // Pen states.
    static constexpr int PEN_IDLE = 0;
    static constexpr int PEN_DOWN = -1;
    static constexpr int PEN_DRAGGING = 2;
    static constexpr int PEN_ON_OBJECT = 3;
    // The activity indicator's frame while there is no working session.
    static constexpr int FRAME_OFFLINE = 24;
    // Trigger steps one traffic report animates.
    static constexpr int ACTIVITY_STEPS = 15;

    MapletPanel();
    // Leaves the trigger and the factory list, stops the store thread and deletes the maplet (and with it the
    // canvas); a map whose store thread did not stop is left alone rather than freed under it, and the panel's own
    // session holder stays, closed, with map entries that a render thread did not let go.
    ~MapletPanel() override;
    // Takes the panel off the threads that call into it (the application's trigger and the listeners of its
    // session; a subclass adds its own), waiting for a call in progress. Whoever deletes a panel calls it first;
    // each destructor calls it again.
    virtual void leaveThreads();

    bool instanceof(int classId) const override;
    // Creates the session holder (when missing), canvas, repaint bridge and maplet, then reads the panel's keys.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void update(Graphics& g, bool force) override;
    void setBounds(int x, int y, int w, int h) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Hidden or disabled while pressed, the panel never hears the release: the press ends unreported.
    void animate(SkinRP* caller) override;
    // The press ends unreported, with the drag it made (see endPress).
    void dropPress() override;
    using MWTComponent::paint;

    // A new request when null is given; answers the request, which completes when the map is open or failed.
    virtual Request* openMap(const String& name, Request* request, int mode);
    // createPainter, then attachPainter; null paths are made from the map's name.
    virtual bool openPainter(const String* propertiesPath, const String* symbolPath);
    virtual bool createPainter(const String* propertiesPath, const String* symbolPath);
    virtual bool attachPainter();
    // Closes the map on the service (request completes then), takes it off the canvas and frees it. Without a
    // session, or without an open map, request (when given) completes at once with -1.
    virtual void closeMap(Request* request);
    // A hook for subclasses; empty.
    virtual void hook();
    virtual void setPressFeedback(bool flag);

    // Shows text at the map point (x, y) (marker event 900); an empty text with x < 0 removes all markers.
    // distance < 0 only repaints; otherwise the view is centred on (x, y) showing distance metres.
    void setMarker(const String* text, int x, int y, int distance);
    // Offers a key event (401, 402) to the marker child "MAPMARKER"; true when the marker took it.
    bool markerTakesKey(int id, Event* event);

    // Overlay painter face: the activity indicator's current frame over the map; hit tests never hit.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;
    // Session traffic (listener face): events 1 and 2 with a non-zero value restart the indicator's animation.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Map widget factory face: names "com.tarnwell.mwtmaplet.<Widget>".
    Object* createInstance(const String& className) override;
    // Trigger face: every 100 ms, the activity indicator step.
    int getInterval() override;
    void onTrigger() override;

    // The version of the map widget package.
    static const char* packageVersion();
    // Opens every map of the canvas again over the protocol (the first with the persistence parameters), waits a
    // bounded time for each answer, requests the current view and repaints; refused on the render thread.
    void reopenMaps();

    // Whether name may name a stored map: letters, digits, "_", "-" and "." only, not starting with ".".
    static bool isSafeMapName(const String& name);

    bool leftButtonPans = false;
    bool leftButtonShowsInfo = false;
    int tooltipDelayMap = 200;
    int tooltipDelay = 600;
    // Lent to the map painters; kept, like them, for a render thread that does not stop.
    PointBuffer* pointBuffer = new PointBuffer;
    Rectangle canvasRect;
    PMIOThread* storeThread = nullptr;
    bool panMode = false;
    int penState = PEN_IDLE;
    Point pressPoint{0, 0};
    // The last press on the panel in the canvas's pixels, and the presses so far: a later step tells by them which
    // contact it belongs to.
    Point pressPixel{0, 0};
    int presses = 0;
    int dragSteps = 0;
    MapTransform* dragStartView = nullptr;
    int pointerX = 0;
    int pointerY = 0;
    Point pointerPoint{0, 0};
    int keyPanX = 0;
    int keyPanY = 0;
    bool pressFlag = false;
    MWTComponent* activityIndicator = nullptr;
    // Written by the session's threads.
    std::atomic<int> activityCountdown{0};
    // Written by the trigger, read by the map's painting.
    std::atomic<int> activityFrame{23};
    MapLayer overlay;
    // Owned by the maplet, which deletes it with the canvas.
    RepaintBridge* bridge = nullptr;
    // The longest the UI thread waits for the service to confirm a close, and for the store thread to finish its
    // work on a map, before the map is freed; a map still in use then is left alone (logged) instead.
    int closeWaitMs = 5000;
    // The longest the re-open waits for each map's answer.
    int reopenWaitMs = 30000;

protected:
    // Takes the panel (and its overview) off the application's trigger, waiting for a step that runs. A subclass
    // calls it first in its destructor, so no step reaches its parts while they go.
    void leaveTrigger();
    // The painter createPainter installs, from the paint-rule table (not kept) and the symbol folder.
    virtual MultiPainter* newPainter(Properties* table, const String& symbolPath);
    // Whether the paint-rule table is read in the application's language variant.
    virtual bool paintRulesInLanguage() { return false; }
    // A release taken for a tap: the current view centred on point, shown.
    virtual void centreOn(const Point& point);
    // The map name's prefix before "_", or empty (logged) when the name has none.
    String mapPrefix(const String& mapName);

private:
    // Shuts the canvas down and frees its map entries. A render thread that does not let go within the canvas's
    // bound keeps them, and with them the painter, the map and the store thread (canvasStuck).
    void detachMapEntries();
    // Frees the maplet's painter, and its map once nobody can reach the map any more (else the map is left alone).
    void releaseMap(VLKPMap* map, Request* closing);
    // Stops the store thread and deletes it when it stopped; false when it still runs or a stuck render thread
    // may still reach it.
    bool stopStoreThread();
    // Set when the render thread did not let go of the map entries at a shut-down.
    bool canvasStuck = false;
    // The move of the held arrow keys, or a stop when none is held.
    void startKeyMove();
    int handlePenUp(const Point& point, Event* event);
    // The press ends with the drag it made: the canvas unfrozen, the start view dropped, the pointer let go.
    void endPress();
    int handleKeyDown(Event* event);
    bool ownsSessionHolder = false;
};
