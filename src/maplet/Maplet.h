// The core that the map widgets of one map panel share: the canvas, the open map and its painter, the last drawn
// view and the history of views, the metric setting, the dirty region, picking of the objects under the stylus,
// and resource images loaded in the background by the application.
#pragma once

#include "mawt/Point.h"
#include "mawt/Rectangle.h"
#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/Listener.h"
#include "mutil/ListenerSupport.h"
#include "mwt/ClassFactory.h"

class AppContext;
class AutoModeController3D;
class Event;
class MApplication;
class MapCanvas;
class MapEventListener;
class MapTransform;
class MImageLib;
class ObjectInfoProvider;
class ObjectPainter;
class Request;
class SkinRP;
class VLKObject;
class VLKPMap;
class ViewAnimator;

// Its own listeners hear (1, 0, 0, metric, 0, 0) when the metric setting changes.
//
// Threads: the canvas's render thread reports drawn views and added maps, the application's resource loader
// completes image requests, and the UI thread picks and selects. lock guards view, the history, painter and map;
// imageLock guards the maplet's entries of the application's resource table. The two are never held together;
// the application's resource lock, when taken, comes before imageLock.
class Maplet : public Listener, public ListenerSupport, public ClassFactory, public Object {
public:
    static constexpr int PICK_TOOLTIP = 1;
    static constexpr int PICK_DELIVER = 2;

    // canvasBounds: the panel's rectangle of the canvas area, read at each dirty-region repaint (not owned).
    // application serves the resource images when it is the application base (else, or null, there are none).
    // Listens to canvas from here on.
    Maplet(MapCanvas* canvas, SkinRP* rootPanel, Rectangle* canvasBounds, AppContext* application);
    // Stops the canvas's thread (at most 5000 ms) and deletes the map entries, then the canvas, then painter, map,
    // views, animator and motion controller; takes its images out of the application's table and gives them back.
    ~Maplet() override;

    // Only OID_MAPLET.
    bool instanceof(int classId) const override;
    // The maplet's package makes nothing by name.
    Object* createInstance(const String& className) override;

    // Notifies the maplet's listeners only when the value changes.
    void setMetricDisplay(bool metric);
    bool isMetricDisplay() const { return metricDisplay != 0; }

    // The tooltip texts of the objects around the map point, joined by newlines; empty before the first draw.
    const String& pickObjects(int x, int y);
    // Key events go to the key handlers; other events go to the object under the map point (x, y), and a null
    // event tells the last object under the pointer that it has left. True when an object consumed the event.
    bool selectObjects(Event* event, int x, int y);
    // An object handler that goes: the maplet no longer tells it that the pointer left its object.
    void forgetObjectHandler(ObjectPainter* handler);
    // op 1 starts the region at (x, y), 2 adds (x, y), 3 repaints it widened by x and y pixels on the root panel
    // (11 to 13 the same). Points of 1 and 2 are map units unless pixels is set.
    void invalidatePath(int op, int x, int y, bool pixels);
    // The image when it is loaded, else null: the first call asks the application, which loads it in the
    // background and repaints the canvas when it arrives. A failed image stays null without a new request.
    MImageLib* getResourceImage(const String& name, const String* suffix, bool withVariant, int reserved, int cells);
    // direction -1: back is possible; otherwise forward.
    bool canStepHistory(int direction);
    // With a view: records it (the view stays the caller's). Without: steps back (-1) or forward and shows the
    // entry on the canvas.
    void viewHistory(MapTransform* view, int direction);
    // Canvas events 1 (view drawn), 5 (map added), 100 and 101 (hit reports); completed image requests.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Turns the canvas's view to the tilt and heading, first making it a 3D view with 3D animator and motion
    // controller when it is flat; true when it had to be made 3D.
    bool switchTo3D(double tilt, double heading);
    // The open map (null when none), read under the maplet's lock.
    VLKPMap* currentMap();

    Mutex lock;
    MapCanvas* canvas;
    // Owned.
    MapEventListener* painter = nullptr;
    // Owned.
    VLKPMap* map = nullptr;
    // A copy of the view last drawn; owned.
    MapTransform* view = nullptr;
    int firstPointObjectId = 0;
    // 0 collects the texts of every object, 1 stops at the first text of an object not of map, 2 at the first.
    int tooltipStopMode = 0;
    // Owned.
    ViewAnimator* animator = nullptr;
    // Owned.
    AutoModeController3D* autoMode = nullptr;
    SkinRP* rootPanel;
    Rectangle* canvasBounds;
    // MapKeyHandler objects, asked from the last to the first; not owned.
    Vector keyHandlers;
    String selectionText;
    unsigned char metricDisplay = 1;
    VLKPMap* lastHitMap = nullptr;
    int lastHitId = 0;
    ObjectPainter* lastHitHandler = nullptr;
    int pickMode = 0;
    int consumed = 0;
    Event* currentEvent = nullptr;
    String infoText;
    Rectangle dirtyRect;
    // Owned views.
    Vector history;
    int historyIndex = -1;
    int historyLimit = 100;
    // The application base that serves resources, or null.
    MApplication* application;
    // The application's resource table; null without application.
    Hashtable* resourceCache;
    Point selectionPoint;
    Mutex imageLock;
    String cacheKey;

    Maplet(const Maplet&) = delete;
    Maplet& operator=(const Maplet&) = delete;

private:
    // Canvas events 100 and 101.
    int onHit(VLKObject* object, VLKPMap* objectMap, ObjectPainter* handler, ObjectInfoProvider* provider, int hit);
    // Looks up the key of the call: true with image (null unless loaded) when it is known; otherwise enters
    // request under it when one is given.
    bool findResource(const String& name, const String* suffix, bool withVariant, int reserved, MImageLib*& image,
                      Request* request = nullptr);
    // A completed image request: image, or null when the load failed.
    int onResource(Request* request, Object* image);
    // Under lock: candidate is similar to entry i of the history.
    bool similarToEntry(MapTransform* candidate, int i);
    // Under lock: records candidate (a copy of it) in the history.
    void recordView(MapTransform* candidate);
    // The canvas point of a map point through view, or the point itself before the first draw.
    void toScreen(int& x, int& y);
    // Takes the maplet's results out of the application's table and gives back the images' uses.
    void releaseStoredResources();
    // Requests this maplet still waits for, so that it stops listening to them when it goes.
    Vector pendingRequests;
    // The keys under which this maplet stored a result in the application's table (owned copies).
    Vector storedKeys;
};
