// The map rendering component: the map widget that executes map commands, owns the objects they declare and
// registers them with the canvas, and replays commands that came before the map was open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "mawt/Rectangle.h"
#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/Listener.h"
#include "mutil/TriggerClient.h"
#include "mwtmaplet/MapletComponent.h"
#include "pelox/GenericDataSender.h"
#include "pelox/ServerMessageTarget.h"
#include "peloxmrc/MRCObjectOwner.h"

class Image;
class ImageResource;
class Request;
class MGeneric;
class MGenericDescriptor;
class MImageLib;
class MRCEventHandler;
class MRCPainter;
class MapTransform;
class VLKPLayer;
class VLKPMap;

// Threads and locks. Commands run on the thread that delivers them: the map-service client's thread (which holds
// the widget-tree lock, SkinRP::lock, while it delivers), or the application trigger's thread when a waiting
// command is replayed. processCommand takes the widget-tree lock itself, so commands never overlap and the tree
// may be walked. The canvas's render thread paints the objects under the canvas lock and each object's mgLock;
// objectsLock guards the object table and is held around nothing else (a leaf lock); pendingLock guards the
// waiting records. An object leaves the canvas (MapCanvas::removeObjects waits for a paint in progress) before it
// is deleted. The canvas tells its views on its render thread; viewLock guards what the view reports keep (a leaf
// lock as well).
class MRC : public MapletComponent, public MRCObjectOwner, public GenericDataSender, public TriggerClient,
            public Listener, public ServerMessageTarget {
public:
    // The trigger period of the replay and the repaint throttle.
    static constexpr int TRIGGER_MS = 200;
    // At most one repaint per this many milliseconds; later ones wait for the trigger.
    static constexpr int REPAINT_MS = 1000;
    // Paint-rule slots a command may address: indexes 0 to MAX_RULE_INDEX - 1.
    static constexpr int MAX_RULE_INDEX = 64;
    // Command states.
    static constexpr int STATE_IDLE = 0;
    static constexpr int STATE_SKIPPED = 1;
    static constexpr int STATE_BUSY = 3;
    // View reports to the map service: at most one per REPORT_MS, after a move of more than REPORT_MOVE map units.
    static constexpr int REPORT_MS = 5000;
    static constexpr int REPORT_MOVE = 100;
    // A fitted box within this factor of the canvas's aspect is left as it is.
    static constexpr double ASPECT_TOLERANCE = 0.99;

    MRC();
    // Leaves the trigger, takes its objects off the canvas and deletes them, and the waiting records.
    ~MRC() override;

    bool instanceof(int classId) const override;

    // The map-widget set-up, then the trigger registration and the skin values "MRC_ICON_WIDTH_MAX",
    // "MRC_ICON_HEIGHT_MAX" (60 and 40 when missing or 0) and "MRC_SUPPORT_DMAP_TEMPLATES".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Event 13 with a record (MGeneric) runs it as a command (true); another event with a record is logged
    // ("command: " + id + " not understood"); event 100 skips the next view adjustment.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Generic-data face: a record whose field 0 (a byte) is 13 runs as a command.
    bool receiveRecord(MGeneric* record) override;
    void skipNextViewAdjust() override;

    // Trigger face: replays waiting commands once the map is open (under the widget-tree lock, so that none
    // delivered meanwhile comes between them), performs a repaint held back and sends the view report that is due.
    int getInterval() override;
    void onTrigger() override;
    // Ends the trigger's calls of this component, waiting for one in progress; its panel calls it before any part of
    // the panel goes, as a call opens maps over the panel's canvas.
    void leaveTrigger();

    // Canvas listener face: the views the canvas drew (event 2) go to onViewEvent; answers 1.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Tells the event handler of a view that moved beyond its threshold (or, with its zoom flag, changed level), and
    // keeps a view that moved more than REPORT_MOVE map units for the next report.
    virtual bool onViewEvent(ListenerSupport* source, int eventId, MapTransform* view);
    // Stops (true) or allows the view reports to the map service.
    virtual void setMapletInfoDisabled(bool disabled);
    bool isMapletInfoDisabled() const { return noMapletInfo.load(); }
    // Reports the area between the corners (world units) to the map service through the connected client.
    virtual void mapletInfoRequest(double longitudeA, double latitudeA, double longitudeB, double latitudeB);
    // Reports the view rectangle r (map units); an empty rectangle does nothing.
    virtual void sendMapletInfo(const Rectangle& r);

    // Takes the record over. An "MLC" envelope (fields 0 "answerCode", 1 "empty", 2 "componentName", commands from
    // 3 on, "commandID" in field 4 when an answer is wanted) waits while the map is not open, and behind commands
    // still waiting; otherwise its command fields run in order.
    virtual void processCommand(MGeneric* record);
    // Enters object under its id (replacing and deleting one there), reads record (taken over) as its
    // declaration and registers it with the canvas at the draw levels. An object without id is deleted.
    virtual void addMapObject(VLKPMap* map, MRCLocation* object, MGeneric* record);
    // Reads record (kept by the caller) as an update of object.
    virtual void updateMapObject(VLKPMap* map, MRCLocation* object, MGeneric* record);
    // The paint-rule command "ModifyPaintRules" on the object of that id; command stays the caller's.
    virtual void modifyMapObject(const String& id, const String& commandName, MGeneric* command);
    // Sets the visible flag of the objects of the ids (and of the members of groups among them).
    virtual void setMapObjectsVisible(const MCHAR* const* ids, int count, bool visible);
    // Hides the objects, takes them off the canvas and out of the table, and deletes them.
    virtual void removeMapObjects(const MCHAR* const* ids, int count);
    // Shows the map between the corners (world units of the open map): minimumWidth in metres, viewPercentage
    // the margin in percent, the box then brought to the canvas's aspect.
    virtual void adjustMapView(double longitude1, double latitude1, double longitude2, double latitude2,
                               int minimumWidth, double viewPercentage);
    // set true installs handler (not owned); set false clears it and must name the installed one, and waits up to
    // HANDLER_WAIT ms for calls of it in progress on other threads. Answers false when one still runs: the caller
    // must then keep the handler alive.
    virtual bool setEventHandler(MRCEventHandler* handler, bool set);
    MRCEventHandler* getEventHandler() { return mrcEventHandler; }
    // The installed handler held for a call (nullptr when none): a removal waits until it is let go.
    MRCEventHandler* holdEventHandler();
    void releaseEventHandler();
    static constexpr int HANDLER_WAIT = 5000;
    // The zoom level for the view's metres per pixel: the step table of the base map's line layers (thresholds
    // with their largest width), computed once per value; 1 without a layered painter or steps.
    virtual int updateZoomLevel(int metresPerPixel);

    // Dynamic maps. Opens (add) or closes the dynamic maps of the names on the session: an open map is closed and
    // opened again and keeps its painter; a new one gets a painter of its own on the canvas; all layers of an
    // opened map are enabled, those of a closed one disabled. Nothing waits for the service: the requests are sent
    // and the trigger takes up each answer (or gives up after DMAP_WAIT_MS); commands that arrive meanwhile wait
    // and run afterwards, in their order, for at most DMAP_WAIT_MS from the start of the opening: then they go on while
    // the maps still to open follow.
    virtual void processDMEPs(const std::vector<String>& names, bool add);
    // Dynamic maps are being opened.
    bool isOpeningMaps();
    // Dynamic maps are being opened and commands still wait for them.
    bool mapsHoldCommands();
    // The dynamic map of that name (or alternative name) on the canvas, or null.
    virtual VLKPMap* findDynamicMap(const String& name);
    // The painter of the first dynamic map with a layer of that type id, or null.
    virtual MRCPainter* findLayerPainter(int layerId);
    // Every layer of that type id of every dynamic map: forced on or off, with the symbol filter reset.
    virtual void setLayerEnabled(int layerId, bool enabled);
    virtual void setAllLayersEnabled(bool enabled);
    // Showing single objects of dynamic layers is not possible: logged, nothing changes.
    virtual void setDynamicMapObjectsVisible(int layerId, const MCHAR* const* ids, int count, bool visible);
    virtual int getLayerId(VLKPLayer* layer);
    // Makes layerTemplate the template of the dynamic maps named (all of them when mapNames is empty): their
    // layers of the type ids in typeIds (all when empty), for the symbol numbers in symbols (every symbol when
    // empty).
    virtual void setTemplateSymbols(const std::vector<String>& mapNames, const std::vector<String>& typeIds,
                                    const std::vector<String>& symbols, MRCLocation* layerTemplate);
    // The painters of the dynamic maps, in the order of their entries.
    std::vector<MRCPainter*> getDynamicPainters();

    // Icons. A new image of the image scaled by factor (nearest pixel), its transparent colour its bottom-right
    // pixel when the source has one; null for a size below one pixel.
    virtual Image* scaleImage(Image* image, double factor);
    // The icon named by the skin value "MRC_FALLBACK_ICON" with the hot spot "HS_MRC_FALLBACK_ICON" ("x,y"), made
    // on first use; owned by the component.
    virtual IconStyle* getFallbackIcon();
    // scale (iconScale when scale <= 0), at most 1.0, in whole tenths.
    virtual int getIconScaleTenths(double scale);
    virtual double getIconScale();
    // Cell index of the strip: square cells as high as the strip when its width is a multiple of its height
    // (an index beyond them taken modulo their number), else the whole image; null for an empty strip.
    Image* getIconCell(MImageLib* strip, int index);
    // A logo name from outside: an http or https URL of at most MAX_LOGO_URL characters, without a ".." step.
    static bool isAcceptableLogoUrl(const String& url);

    // Object owner face.
    bool loadIcon(IconStyle* icon, const MCHAR* symbolStem, const MCHAR* hotSpotStem, int symbolId,
                  const String& logoUrl, double scale, int transparency, int minSize) override;
    int getZoomLevel() override;
    double getLineWidthFactor() override;
    MRCLocation* findMapObject(const String& id) override;
    Object* findHandler(const String& name) override;
    Trigger* getTrigger() override;
    void repaintAll() override;

    // A route object's route arrived: the next trigger step hands the route objects over (on its thread, under the
    // widget-tree lock).
    void routeArrived() { routesArrived = true; }

    // The open map when it is marked opened, else null.
    VLKPMap* openMap();
    int getCommandState() const { return commandState.load(); }
    // The view rectangle that the next report carries.
    Rectangle getReportedView();
    // The painter of the declared objects, made at skin set-up; owned.
    MRCPainter* getPainter() { return painter; }
    int getObjectCount();
    int getPendingCount();

    bool trafficFlag = false;
    std::atomic<bool> skipNextAdjust{false};
    double lineWidthFactor = 1.0;
    double iconScale = 1.0;
    String symbolPrefix{u"res/symPelox_"};
    String hotSpotPrefix{u"res/symHsPelox_"};
    std::atomic<int> zoomLevel{0};
    // The longitude and latitude range of the last view adjustMapView set: minimum x, minimum y, maximum x, maximum y.
    double viewBounds[4] = {0, 0, 0, 0};
    int iconWidthMax = 60;
    int iconHeightMax = 40;
    bool supportsTemplates = false;
    // The painter's icon-area counter (pixels) and the lower bound of the icon scale.
    int visibleIconArea = 0;
    double minIconScale = 0.25;
    // The longest logo URL accepted.
    static constexpr int MAX_LOGO_URL = 2048;
    // The longest wait for the service to open or close a dynamic map, and the longest that commands wait behind the
    // opening of dynamic maps.
    static constexpr int DMAP_WAIT_MS = 12000;
    // The most map names one "DMEPs" field opens or closes (those after them are left out), and the most commands
    // waiting for the map (a command beyond them is dropped): the service cannot make either hold later commands or
    // memory without bound.
    static constexpr int MAX_DMEPS_NAMES = 16;
    static constexpr int MAX_PENDING_COMMANDS = 64;
    // Symbol numbers of the strips: 0 to MAX_SYMBOL.
    static constexpr int MAX_SYMBOL = 9999;

    MRC(const MRC&) = delete;
    MRC& operator=(const MRC&) = delete;

private:
    void runCommand(const String& name, MGeneric* command, VLKPMap* map);
    void setView(MGeneric* command, bool home, VLKPMap* map);
    void modifyPeloxLocation(MGeneric* command);
    void controlComponent(MGeneric* command);
    void controlLayer(MGeneric* command, VLKPMap* map);
    void declare(const String& name, MGeneric* command, VLKPMap* map);
    void updatePeloxLocation(MGeneric* command, VLKPMap* map);
    void removeMapObject(MGeneric* command);
    void controlMapObject(MGeneric* command);
    void setVisible(MRCLocation* object, bool visible);
    // Tells the handler the answer of an envelope with a command id in field 4 (not for id 0 when skipZero).
    void answer(MGeneric* record, int code, bool skipZero);
    void throttledRepaint();
    void handOverRoutes();
    void setAllObjectsVisible(bool visible);

    Hashtable objects{50, 1.5};
    Mutex objectsLock;
    Vector pendingCommands{4};
    Mutex pendingLock;
    std::atomic<MRCEventHandler*> mrcEventHandler{nullptr};
    // The threads calling the handler now, once per call in progress.
    std::mutex handlerUseLock;
    std::condition_variable handlerIdle;
    std::vector<uint32_t> handlerUsers;
    std::atomic<bool> noMapletInfo{false};
    Mutex viewLock;
    // Started by a move that counts, reset by the report; the report watch restarts with each report.
    Stopwatch viewChangeWatch;
    Stopwatch reportWatch;
    Rectangle reportedView;
    Rectangle notifiedView;
    int notifiedLevel = 0;
    MGenericDescriptor* mapletInfoDescriptor = nullptr;
    bool listening = false;
    std::atomic<bool> routesArrived{false};
    std::atomic<int> commandState{STATE_IDLE};
    Stopwatch repaintWatch;
    std::atomic<bool> repaintPending{false};
    bool registered = false;
    static const int drawLevels[4];
    MRCPainter* painter = nullptr;
    // The painters of the dynamic maps (their entries, maps and painters belong to the canvas's maplet once added).
    std::vector<MRCPainter*> dynamicPainters;
    Mutex dynamicLock;
    // An object leaves: the painters forget it, the canvas lets it go once a paint in progress has ended.
    void releaseObject(MRCLocation* object);
    // Makes a "$$TEMPLATE-" object the template its id names.
    void declareTemplate(MRCLocation* object);
    // Runs the "DMEPs" field i of record ("add" in the next field).
    void runDMEPs(MGeneric* record, int i);
    // The opening of dynamic maps in progress: the names still to open, the one in hand with its old map (being
    // closed first) and its request, and the clock of the request's wait. Guarded by dmapLock.
    struct MapOpening {
        std::vector<String> names;
        String name;
        VLKPMap* old = nullptr;
        VLKPMap* map = nullptr;
        Request* request = nullptr;
        bool closing = false;
        Stopwatch clock;
        // Started with the opening: commands wait behind it for DMAP_WAIT_MS at most.
        Stopwatch since;
    };
    MapOpening* opening = nullptr;
    // Maps the service never answered for: the session may still fill them, so they go only with it.
    std::vector<VLKPMap*> abandonedMaps;
    Mutex dmapLock;
    // Sends the next request of the opening (a close of the old map, then the open); false when none is left.
    bool startNextMap();
    // Takes up an answered (or given-up) request of the opening; from the trigger.
    void stepOpening();
    // The map of the opening has come: its painter and entry, or a refresh of the one it has, and its layers on.
    void mapOpened(VLKPMap* map, VLKPMap* old);
    // The zoom-level cache: the last metres per pixel asked (-1 at first) and the step table (threshold, value)
    // once built.
    Mutex zoomLock;
    int lastMetresPerPixel = -1;
    bool stepsBuilt = false;
    std::vector<std::pair<int, int>> zoomSteps;

    // Reads the hot spots of the strip of symbolId from the property resource stem + strip number ("HS": x, y
    // pairs from the strip's first symbol on, at most the strip's ten).
    void readHotSpots(const String& stem, int symbolId);
    void clearIcons();
    // Cache key of a scaled image to scaled image (owned), "HS_" + symbol to its hot spot (Point, owned).
    Hashtable iconImages{50, 1.5};
    Hashtable hotSpots{50, 1.5};
    IconStyle* fallbackIcon = nullptr;
    ImageResource* fallbackImage = nullptr;
    bool fallbackMade = false;
    String iconKey;
    // Icons load on the render thread and on the thread that hit-tests: the caches and the key are guarded.
    Mutex iconLock;
};
