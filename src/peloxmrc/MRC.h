// The map rendering component: the map widget that executes map commands, owns the objects they declare and
// registers them with the canvas, and replays commands that came before the map was open.
#pragma once

#include <atomic>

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
#include "peloxmrc/MRCObjectOwner.h"

class MGeneric;
class MGenericDescriptor;
class MRCEventHandler;
class MapTransform;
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
            public Listener {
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
    // Group members are followed this deep when showing or hiding; deeper (or circular) groups stop there.
    static constexpr int MAX_GROUP_DEPTH = 16;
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

    // Trigger face: replays waiting commands once the map is open, performs a repaint held back and sends the
    // view report that is due.
    int getInterval() override;
    void onTrigger() override;

    // Canvas listener face: the views the canvas drew (event 2) go to onViewEvent; answers 1.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Tells the event handler of a view that moved beyond its threshold (or, with its zoom flag, changed level), and
    // keeps a view that moved more than REPORT_MOVE map units for the next report.
    virtual bool onViewEvent(ListenerSupport* source, int eventId, MapTransform* view);
    // Stops (true) or allows the view reports to the map service.
    virtual void setMapletInfoDisabled(bool disabled);
    // Reports the area between the corners (world units) to the map service through the connected client.
    virtual void mapletInfoRequest(double longitudeA, double latitudeA, double longitudeB, double latitudeB);
    // Reports the view rectangle r (map units); an empty rectangle does nothing.
    virtual void sendMapletInfo(const Rectangle& r);

    // Takes the record over. An "MLC" envelope (fields 0 "answerCode", 1 "empty", 2 "componentName", commands from
    // 3 on, "commandID" in field 4 when an answer is wanted) waits while the map is not open; otherwise its command
    // fields run in order.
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
    // set true installs handler (not owned); set false clears it and must name the installed one.
    virtual void setEventHandler(MRCEventHandler* handler, bool set);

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
    int getObjectCount();
    int getPendingCount();

    bool trafficFlag = false;
    std::atomic<bool> skipNextAdjust{false};
    double lineWidthFactor = 1.0;
    double iconScale = 1.0;
    String symbolPrefix{u"res/symPelox_"};
    String hotSpotPrefix{u"res/symHsPelox_"};
    int zoomLevel = 0;
    // The longitude and latitude range of the last view adjustMapView set: minimum x, minimum y, maximum x, maximum y.
    double viewBounds[4] = {0, 0, 0, 0};
    int iconWidthMax = 60;
    int iconHeightMax = 40;
    bool supportsTemplates = false;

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
    void setVisible(MRCLocation* object, bool visible, int depth);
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
};
