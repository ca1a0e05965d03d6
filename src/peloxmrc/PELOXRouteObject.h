// A declared route: fetched by its route id from the routing service, drawn as a line through its segments'
// points, with per-segment texts and point ranges and locations at its start and destination.
#pragma once

#include <atomic>

#include "mapengine/MapObjectPainter.h"
#include "mbase/Vector.h"
#include "mutil/Listener.h"
#include "peloxmrc/MRCPolyline.h"

class MGenericDescriptor;
class MRC;
class Request;

// The object is its own canvas painter and hands the drawing on to the painter it was given (canvasPainter).
//
// Threads. Declarations are read on the command thread, which builds the fetch record under mgLock and sends it
// after releasing the lock. The answer arrives on the session's dispatch thread: it rebuilds the points under
// mgLock (the render thread paints under it) and leaves what walks the widget tree (the hand-over to "M3DROUTE")
// to the component's trigger, which calls handOver under the widget-tree lock. mgLock guards pendingRequest and the
// fetches it replaced (which end on their own, their answers dropped: a command holds mgLock, so it must not wait
// for a notification); the destructor takes them all out under it, then withdraws them without the lock, waiting
// for a notification that is running on another thread.
//
// The answer is read by position: at least 7 fields, field 6 a record whose field 0 is the route; the route's
// field 0 the start and field 2 the destination (records of two doubles), field 3 the segments; a segment's field
// 6 a text, field 13 its instructions (the first one's string 0 is its description), field 15 a record of two
// double arrays, longitudes and latitudes.
class PELOXRouteObject : public MRCPolyline, public MapObjectPainter, public Listener {
public:
    // The most points a route keeps; later segments' points are left out (their ranges empty).
    static constexpr int MAX_POINTS = 1 << 20;

    // owner (not owned) sends the fetch and receives the hand-over; painter draws the route.
    PELOXRouteObject(MRC* owner, MapObjectPainter* painter, const String& id);
    // Withdraws the pending fetch (unregistered and cancelled in the session), then frees the route and its parts.
    ~PELOXRouteObject() override;

    bool instanceof(int classId) const override;
    // The polyline's reading, then "PeloxRouteID", "PeloxRoutingServiceID" and "IgnoreDescription"; blue without
    // a stroke colour. A new route id fetches the route (an empty one none), and the answer of a fetch still running
    // is dropped; the same ids keep the route.
    void readDeclaration(MGeneric* record, bool isUpdate) override;
    // The points of the route's segments through map, the flags and the segments' texts and ranges; without a
    // route the object stays unplaced.
    void computeMapCoordinates(VLKPMap* map) override;
    bool containsPoint(MapTransform* view, int x, int y) override;
    // Mode 0 "MRCObjectGroup", mode 1 the selected segment and its description; nothing while descriptions are
    // suppressed or no segment is selected.
    void getObjectInfo(int mode, VLKObject* object, String& text) override;

    // The canvas painter's drawing of the route, then of the extra flags when placed and visible.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;

    // The fetch's end: its answer (taken over) becomes the route.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Takes answer over; when it holds a route (field 6 a record) the route replaces the current one and the
    // points are rebuilt. False (answer deleted) otherwise.
    bool takeAnswer(MGeneric* answer);
    // After a route arrived: hands the object to the panel's "M3DROUTE" (event -2) and asks the first map's data
    // controller for the current view. Under the widget-tree lock, on the component's trigger.
    void handOver();

    // The description with its markup tags ("[M...]", then "[/M...]") cut out.
    static String stripMarkup(const String& text);

    String routeId;
    String routingServiceId{u"pelox/routing"};
    // Part of routeAnswer.
    MGeneric* route = nullptr;
    MGeneric* routeAnswer = nullptr;
    Request* pendingRequest = nullptr;
    int segmentCount = 0;
    // segmentCount entries each (zeroed); ranges hold (first point, point after the last) per segment.
    String* segmentTexts = nullptr;
    String* segmentTexts2 = nullptr;
    String* segmentDescriptions = nullptr;
    int* segmentPointCounts = nullptr;
    int* segmentRanges = nullptr;
    // Drawn after the route when set; nothing sets them.
    MRCLocation* extraFlags[2] = {nullptr, nullptr};
    MRCLocation* startFlag = nullptr;
    MRCLocation* destinationFlag = nullptr;
    bool descriptionsSuppressed = false;
    int selectedSegment = -1;
    VLKPMap* savedMap = nullptr;
    MGenericDescriptor* requestDescriptor = nullptr;

private:
    void freeSegments();
    // Out of the session and no longer listened to; the object's reference is released.
    void withdraw(Request* request);

    MRC* mrc;
    // Fetches replaced by a newer one and not ended yet; each holds one reference.
    Vector staleRequests{1};
    std::atomic<bool> handOverDue{false};
};
