// A declared route: fetched by its route id from the routing service, drawn as a line through its segments'
// points, with per-segment texts and point ranges and locations at its start and destination.
#include "peloxmrc/PELOXRouteObject.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapDataController.h"
#include "maplet/Maplet.h"
#include "maplet/SessionHolder.h"
#include "mawt/Color.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mutil/Request.h"
#include "mwt/AppContext.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MSession.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/Session.h"

namespace {

using D = MGenericDescriptor;

void logError(const String& text) { Log::getLog()->log(text, 4); }

// The array field i of record when it has that type, else null.
bool isArray(const MGeneric* record, int i, int type) { return RecordFields::has(record, i, type) && record->getARR(i); }

// The shorter length of a segment's two coordinate arrays (field 15), 0 without them.
int pairedPoints(const MGeneric* segment)
{
    const MGeneric* points = RecordFields::recordAt(segment, 15);
    if (!isArray(points, 0, D::DOUBLE_ARR) || !isArray(points, 1, D::DOUBLE_ARR))
        return 0;
    const int lons = points->getARRLength(0), lats = points->getARRLength(1);
    return lons < lats ? lons : lats;
}

} // namespace

PELOXRouteObject::PELOXRouteObject(MRC* owner, MapObjectPainter* painter, const String& id)
    : MRCPolyline(owner, painter, id), mrc(owner)
{
    this->painter = this;
}

PELOXRouteObject::~PELOXRouteObject()
{
    mgLock.lock();
    Vector requests(staleRequests.size() + 1);
    if (pendingRequest)
        requests.addElement(pendingRequest);
    pendingRequest = nullptr;
    for (int i = 0; i < staleRequests.size(); i++)
        requests.addElement(staleRequests.elementAt(i));
    staleRequests.removeAllElements(false);
    mgLock.unlock();
    for (int i = 0; i < requests.size(); i++)
        withdraw(static_cast<Request*>(requests.elementAt(i)));
    requests.removeAllElements(false);
    mgLock.lock();
    freeSegments();
    delete startFlag;
    delete destinationFlag;
    delete extraFlags[0];
    delete extraFlags[1];
    delete routeAnswer;
    delete requestDescriptor;
    mgLock.unlock();
}

bool PELOXRouteObject::instanceof(int classId) const
{
    return classId == OID_PELOXROUTEOBJECT || classId == OID_MAPOBJECTPAINTER || MRCPolyline::instanceof(classId);
}

void PELOXRouteObject::withdraw(Request* request)
{
    if (!request)
        return;
    // Waits for a notification running on another thread, which then finds the request no longer pending.
    request->setListener(this, false);
    // Ended under the session holder's lock: the client, which listens to its calls, reads the session then.
    SessionHolder* holder = mrc ? mrc->sessionHolder : nullptr;
    if (holder)
        holder->lock.lock();
    if (Session* session = holder ? holder->getSession() : nullptr)
        session->cancelRequest(request);
    // An answer the session handed over after the listener went: no notification took it.
    MCLIENT::MSession::freeLeftRecord(request);
    if (!request->isProcessed())
        request->setProcessed(0, nullptr);
    if (holder)
        holder->lock.unlock();
    request->release();
}

void PELOXRouteObject::freeSegments()
{
    delete[] segmentTexts;
    delete[] segmentTexts2;
    delete[] segmentDescriptions;
    delete[] segmentPointCounts;
    delete[] segmentRanges;
    segmentTexts = segmentTexts2 = segmentDescriptions = nullptr;
    segmentPointCounts = segmentRanges = nullptr;
    segmentCount = 0;
}

void PELOXRouteObject::readDeclaration(MGeneric* record, bool isUpdate)
{
    MRCPolyline::readDeclaration(record, isUpdate);
    mgLock.lock();
    // Drawn blue when the declaration names no stroke colour: an opaque colour, so that it is drawn.
    if (!strokeColor)
        strokeColor = new Color(0, 0, 255, 255);
    const String oldRoute = routeId, oldService = routingServiceId;
    const MGeneric* kept = parentMGeneric;
    routingServiceId = u"pelox/routing";
    for (int i = 0; kept && i < kept->getFieldCount(); i++) {
        if (RecordFields::has(kept, i, D::STRING) && RecordFields::named(kept, i, u"PeloxRouteID")) {
            routeId = kept->getSTRING(i);
        } else if (RecordFields::has(kept, i, D::STRING) && RecordFields::named(kept, i, u"PeloxRoutingServiceID")) {
            const MCHAR* service = kept->getSTRING(i);
            routingServiceId = *service ? service : u"pelox/routing";
        } else if (RecordFields::has(kept, i, D::INT) && RecordFields::named(kept, i, u"IgnoreDescription")) {
            descriptionsSuppressed = kept->getINT(i) == 0;
        }
    }
    if (routeId.equals(&oldRoute) && routingServiceId.equals(&oldService)) {
        mgLock.unlock();
        return;
    }
    // The object shows no route until the new one arrives.
    delete routeAnswer;
    routeAnswer = nullptr;
    route = nullptr;
    // A fetch still running is for a route no longer wanted, also when no route is wanted now: it is left to end on
    // its own and its answer is dropped. Waiting for it here could wait for its notification, which needs mgLock,
    // while the command holds mgLock.
    if (pendingRequest)
        staleRequests.addElement(pendingRequest);
    pendingRequest = nullptr;
    if (routeId.length() == 0 || !mrc) {
        mgLock.unlock();
        return;
    }
    if (!requestDescriptor) {
        requestDescriptor = new D;
        requestDescriptor->addField(u"RouteID", D::STRING, nullptr);
        requestDescriptor->addField(u"IgnoreWaypoints", D::INT, nullptr);
        requestDescriptor->addField(u"DescriptionLanguage", D::STRING, nullptr);
        requestDescriptor->addField(u"RoutingServiceID", D::STRING, nullptr);
    }
    // The record may wait in the session's writer after this object is gone: it carries its own descriptor.
    MGeneric layout(requestDescriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    MGeneric* fetch = RecordFields::copy(&layout);
    fetch->setSTRING(0, routeId);
    fetch->setINT(1, 0);
    const String english(u"en");
    const String* language =
        mrc->application ? mrc->application->getParameter(String(u"language"), &english) : &english;
    fetch->setSTRING(2, language ? *language : english);
    fetch->setSTRING(3, routingServiceId);
    Request* request = new Request();
    request->setListener(this, true);
    pendingRequest = request;
    // Held while it goes: a call that is not sent ends at once, and its end releases the object's reference.
    request->addRef();
    mgLock.unlock();
    mrc->sendGenericDataToService(String(u"PeloxRouting"), String(u"fetchRoute"), String(u"FetchRouteRequest"), fetch,
                                  request, false);
    request->release();
}

int PELOXRouteObject::notification(ListenerSupport* source, MWORD, MWORD, MWORD w3, MWORD w4, MWORD, MWORD)
{
    if (!source || !source->instanceof(OID_MREQUEST))
        return 0;
    Request* request = static_cast<Request*>(source);
    Object* result = reinterpret_cast<Object*>(w3);
    const int status = static_cast<int>(w4);
    mgLock.lock();
    const bool current = request == pendingRequest;
    const bool stale = !current && staleRequests.removeElement(request, false);
    if (current)
        pendingRequest = nullptr;
    // The answer is the object's from here on; it is read before another declaration can ask for another route.
    MGeneric* answer = (current || stale) && result && result->instanceof(OID_MGENERIC) ? static_cast<MGeneric*>(result)
                                                                                     : nullptr;
    if (answer)
        request->result = nullptr;
    // The hand-over is announced before the lock goes, so whoever sees the route placed also finds it due.
    if (current && answer && takeAnswer(answer) && mrc)
        mrc->routeArrived();
    mgLock.unlock();
    if (stale)
        delete answer;
    // A request that is neither was withdrawn by the destructor, which waits for this call and releases it.
    if (!current && !stale)
        return 0;
    request->setListener(this, false);
    if (status != -100 && mrc && mrc->sessionHolder) {
        // Only the session that delivers the answer runs this thread; it is read without the protocol lock, which a
        // close holds while it waits for this thread.
        if (Session* session = mrc->sessionHolder->getSession())
            session->cancelRequest(request);
    }
    request->release();
    return 0;
}

bool PELOXRouteObject::takeAnswer(MGeneric* answer)
{
    if (!answer)
        return false;
    const int n = answer->getFieldCount();
    if (n < 7) {
        logError(String(u"incomplete route response detected in PELOXRouteObject. Response length is ") + n);
        delete answer;
        return false;
    }
    MGeneric* response = RecordFields::recordAt(answer, 6);
    if (!response) {
        delete answer;
        return false;
    }
    mgLock.lock();
    delete routeAnswer;
    routeAnswer = answer;
    route = RecordFields::recordAt(response, 0);
    placed = false;
    computeMapCoordinates(savedMap);
    handOverDue = true;
    mgLock.unlock();
    return true;
}

String PELOXRouteObject::stripMarkup(const String& text)
{
    String out = text;
    while (out.length() > 0) {
        int open = out.indexOf(String(u"[M"));
        if (open < 0)
            open = out.indexOf(String(u"[/M"));
        if (open < 0)
            break;
        const int close = out.indexOf(u']', open);
        if (close < 0)
            break;
        out = out.substring(0, open) + out.substring(close + 1);
    }
    return out;
}

void PELOXRouteObject::computeMapCoordinates(VLKPMap* map)
{
    mgLock.lock();
    savedMap = map;
    checkPlacement(map);
    if (!route || !map) {
        mgLock.unlock();
        return;
    }
    double startLon = 0, startLat = 0, destLon = 0, destLat = 0;
    RecordFields::readPair(RecordFields::recordAt(route, 0), startLon, startLat);
    RecordFields::readPair(RecordFields::recordAt(route, 2), destLon, destLat);
    delete extraFlags[0];
    delete extraFlags[1];
    extraFlags[0] = extraFlags[1] = nullptr;
    delete startFlag;
    delete destinationFlag;
    startFlag = new MRCLocation(owner, canvasPainter, nullptr, nullptr, objectId + u"segmentStartFlag", startLon,
                                startLat);
    destinationFlag = new MRCLocation(owner, canvasPainter, nullptr, nullptr, objectId + u"segmentDestFlag", destLon,
                                      destLat);
    for (MRCLocation* flag : {startFlag, destinationFlag}) {
        flag->computeMapCoordinates(map);
        flag->visible = true;
        flag->placed = true;
    }

    freeSegments();
    const int n = isArray(route, 3, D::MGENERIC_ARR) ? route->getARRLength(3) : 0;
    if (n == 0)
        logError(String(u"Answer from WebService: segmentsSize==0"));
    segmentCount = n;
    segmentTexts = new String[n > 0 ? n : 1];
    segmentTexts2 = new String[n > 0 ? n : 1];
    segmentDescriptions = new String[n > 0 ? n : 1];
    segmentPointCounts = new int[n > 0 ? n : 1]();
    segmentRanges = new int[2 * (n > 0 ? n : 1)]();
    int total = 0;
    for (int k = 0; k < n; k++) {
        const MGeneric* segment = route->getARRMGENERIC(3, k);
        if (isArray(segment, 13, D::MGENERIC_ARR) && segment->getARRLength(13) > 0) {
            segmentDescriptions[k] = stripMarkup(String(RecordFields::stringAt(segment->getARRMGENERIC(13, 0), 0)));
            segmentTexts[k] = RecordFields::stringAt(segment, 6);
            segmentTexts2[k] = segmentTexts[k];
            const MGeneric* points = RecordFields::recordAt(segment, 15);
            segmentPointCounts[k] = isArray(points, 0, D::DOUBLE_ARR) ? points->getARRLength(0) : 0;
        }
        int m = pairedPoints(segment);
        if (m > MAX_POINTS - total)
            m = MAX_POINTS - total;
        segmentRanges[2 * k] = total;
        segmentRanges[2 * k + 1] = total + m;
        total += m;
    }
    int* pxs = new int[total > 0 ? total : 1];
    int* pys = new int[total > 0 ? total : 1];
    for (int k = 0; k < n; k++) {
        const MGeneric* points = RecordFields::recordAt(route->getARRMGENERIC(3, k), 15);
        for (int at = segmentRanges[2 * k], i = 0; at < segmentRanges[2 * k + 1]; at++, i++) {
            pxs[at] = mapX(map, points->getARRDOUBLE(0, i));
            pys[at] = mapY(map, points->getARRDOUBLE(1, i));
        }
    }
    placePoints(pxs, pys, total);
    delete[] pxs;
    delete[] pys;
    if (total == 0) {
        x = mapX(map, startLon);
        y = mapY(map, startLat);
        maxX = mapX(map, destLon);
        maxY = mapY(map, destLat);
    }
    placed = true;
    mgLock.unlock();
}

bool PELOXRouteObject::containsPoint(MapTransform*, int, int) { return false; }

void PELOXRouteObject::getObjectInfo(int mode, VLKObject*, String& text)
{
    mgLock.lock();
    if (!descriptionsSuppressed && selectedSegment >= 0) {
        if (mode == 0)
            text.append(u"MRCObjectGroup");
        else if (mode == 1 && selectedSegment < segmentCount)
            text.append(selectedSegment).append(u": ").append(segmentDescriptions[selectedSegment]);
    }
    mgLock.unlock();
}

void PELOXRouteObject::paint(VLKObject*, int level, MapTransform* view, Graphics* graphics)
{
    mgLock.lock();
    if (canvasPainter) {
        canvasPainter->paint(this, level, view, graphics);
        for (MRCLocation* flag : extraFlags) {
            if (flag && placed && visible)
                canvasPainter->paint(flag, level, view, graphics);
        }
    }
    mgLock.unlock();
}

bool PELOXRouteObject::hitTest(VLKObject*, int level, MapTransform* view, int x, int y, int tolerance)
{
    return canvasPainter && canvasPainter->hitTest(this, level, view, x, y, tolerance);
}

void PELOXRouteObject::handOver()
{
    if (!handOverDue.exchange(false) || !mrc)
        return;
    MWTComponent* panel = mrc->panel;
    MWTComponent* control = panel ? panel->findCreatedChild(String(u"M3DROUTE"), true) : nullptr;
    if (!control)
        logError(String(u"M3DROUTE could not be created"));
    else
        control->handleSkinEvent(-2, panel, 0, 0, false, this, nullptr);
    MapCanvas* canvas = mrc->maplet ? mrc->maplet->canvas : nullptr;
    MapPainterBase* entry = canvas ? canvas->getMapEntry(0) : nullptr;
    MapDataController* controller = entry ? dynamic_cast<MapDataController*>(entry->controller) : nullptr;
    if (!controller)
        return;
    if (MapTransform* view = canvas->getMapView()) {
        controller->scheduleRequests(view, true, nullptr);
        delete view;
    }
}
