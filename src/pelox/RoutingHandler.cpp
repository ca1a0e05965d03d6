// One routing call through the map service.
#include "pelox/RoutingHandler.h"

#include "mbase/Vector.h"
#include "mutil/Request.h"
#include "pelox/PeloxClient.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutePlan.h"
#include "pelox/RouteShape.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Sends one routing request and turns its response into an object for the caller. kind fixes the
// request descriptor at construction; calculateRoute or fetch then opens the call with startCall,
// fills a record on that descriptor and passes it to sendCall. answer later wraps the response in
// a RouteShape or RouteAnswer and finishes through endCaller. The order of the entries in this
// table is the field numbering calculateRoute writes by, so the two must change together.
const ServiceRequestHandler::FieldEntry CALCULATE_FIELDS[] = {
    {u"Start", D::MGENERIC, u"LatLongCoordinate", nullptr},
    {u"Destination", D::MGENERIC, u"LatLongCoordinate", nullptr},
    {u"ViaPoints", D::MGENERIC_ARR, u"LatLongCoordinate", nullptr},
    {u"CalculationMode", D::STRING, nullptr, nullptr},
    {u"VehicleType", D::STRING, nullptr, nullptr},
    {u"DescriptionLanguage", D::STRING, nullptr, nullptr},
    {u"IgnoreWaypoints", D::INT, nullptr, nullptr},
    {u"IgnoreDescription", D::INT, nullptr, nullptr},
    {u"Properties", D::MGENERIC_ARR, u"KeyValuePair", nullptr},
};

// Shared by both kinds of fetch; the entries are fields 0 and 1 of the record that fetch fills.
const ServiceRequestHandler::FieldEntry FETCH_FIELDS[] = {
    {u"RouteID", D::STRING, nullptr, nullptr},
    {u"RequestProperties", D::MGENERIC_ARR, u"KeyValuePair", nullptr},
};

// The route is taken when its field 3 is an array with at least one element.
bool hasOverview(const MGeneric* route) {
    // The count is tested first, so field 3 is only asked for its type when it exists.
    if (!route || route->getFieldCount() <= 3)
        return false;
    // The range test depends on the array types being numbered in a row from MGENERIC_ARR to
    // STRING_ARR.
    const int type = route->getDescriptor()->getType(3);
    return type >= D::MGENERIC_ARR && type <= D::STRING_ARR && route->getARRLength(3) > 0;
}

} // namespace

// The counts 9 and 2 must match the table lengths. calculateRoute needs a handler of kind
// CALCULATE, since it writes fields 0 to 8 and the other descriptor has only two.
RoutingHandler::RoutingHandler(SessionHolder* sessionHolder, Kind kind)
    : CallerRequestHandler(sessionHolder), kind(kind),
      requestDescriptor(kind == CALCULATE ? buildDescriptor(CALCULATE_FIELDS, 9) : buildDescriptor(FETCH_FIELDS, 2)) {}

RoutingHandler::~RoutingHandler() {
    // No answer may reach the handler while it goes.
    cancel();
    delete requestDescriptor;
}

MGeneric* RoutingHandler::routeRecord(const MGeneric* response) {
    // The route record is accepted under either name.
    const MCHAR* names[] = {u"Route", u"PeloxRoute"};
    return getRecordByNames(response, D::MGENERIC, names, 2);
}

void RoutingHandler::calculateRoute(const RoutePlan& plan, Request* request) {
    // Nothing to route without both ends: the caller hears so at once.
    if (!plan.startPosition || !plan.destPosition) {
        if (request)
            request->setProcessed(PeloxClient::STATUS_NOT_SENT, nullptr);
        return;
    }
    // startCall comes before the record is built, so when it gives null there is nothing to free.
    PeloxClient* target = startCall(request);
    if (!target)
        return;
    // The record shares the handler's descriptor, which is deleted only in the destructor, after
    // cancel.
    MGeneric* record = new MGeneric(requestDescriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    record->setMGENERIC(0, makeLatLongCoordinate(requestDescriptor->getSubDescriptor(0),
                                                 plan.startPosition->longitude, plan.startPosition->latitude));
    record->setMGENERIC(1, makeLatLongCoordinate(requestDescriptor->getSubDescriptor(1),
                                                 plan.destPosition->longitude, plan.destPosition->latitude));
    // The capacity is at least 1 even without via points, and the list is then set empty.
    Vector* via = new Vector(plan.viaPoints.size() > 0 ? plan.viaPoints.size() : 1);
    for (int i = 0; i < plan.viaPoints.size(); ++i) {
        const NamedPosition* p = static_cast<const NamedPosition*>(plan.viaPoints.elementAt(i));
        // Null entries are left out, so the list sent can be shorter than the plan's.
        if (p)
            via->addElement(
                makeLatLongCoordinate(requestDescriptor->getSubDescriptor(2), p->longitude, p->latitude));
    }
    record->setARR(2, via);
    // Mode 1 gives Shortest with Car, mode 2 Shortest with Pedestrian, and 0 or 7 Fastest with
    // Car.
    const bool shortest = plan.mode == 1 || plan.mode == 2;
    record->setSTRING(3, shortest ? u"Shortest" : u"Fastest");
    record->setSTRING(4, plan.mode == 2 ? u"Pedestrian" : u"Car");
    record->setSTRING(5, plan.language);
    record->setINT(6, plan.ignoreWaypoints);
    record->setINT(7, 0);
    // Keys and values alternate, so these ten strings are passed as 5 pairs. A new option needs
    // both strings and a higher count.
    const MCHAR* pairs[] = {u"DetailedRoute",     u"TRUE", u"RespondRouteSegmentProperties", u"TRUE",
                            u"SynchronizeClient", u"TRUE", u"nic",                           plan.nicValue.c_str(),
                            u"CoordinatesStyle",  u"MAP"};
    record->setARR(8, makePairs(requestDescriptor->getSubDescriptor(8), pairs, 5));
    sendCall(target, u"PeloxRouting", u"calculateRoute", u"CalculateRouteRequest", record);
}

void RoutingHandler::fetch(const String& routeId, Request* request) {
    // An empty id is reported as not sent before a call is opened.
    if (routeId.length() == 0) {
        if (request)
            request->setProcessed(PeloxClient::STATUS_NOT_SENT, nullptr);
        return;
    }
    PeloxClient* target = startCall(request);
    if (!target)
        return;
    MGeneric* record = new MGeneric(requestDescriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    record->setSTRING(0, routeId);
    const MCHAR* pairs[] = {u"CoordinatesStyle", u"MAP"};
    record->setARR(1, makePairs(requestDescriptor->getSubDescriptor(1), pairs, 1));
    // Both fetches send the same fields; only the method and request names differ.
    if (kind == SHAPE)
        sendCall(target, u"PeloxRouting", u"fetchRouteShape", u"FetchRouteShapeRequest", record);
    else
        sendCall(target, u"PeloxRouting", u"fetchRoute", u"FetchRouteRequest", record);
}

void RoutingHandler::answer(MGeneric* response) {
    // From here the envelope must end up with exactly one owner: the result object, or this
    // method, which deletes it when no result was made.
    MGeneric* envelope = takeAnswer();
    Object* result = nullptr;
    if (kind == SHAPE) {
        // One field is enough for a shape, even if it holds no coordinates; such a shape reports a
        // count of -1.
        if (response->getFieldCount() > 0)
            result = new RouteShape(envelope, response);
    } else {
        const MGeneric* route = routeRecord(response);
        // hasOverview also turns down a null route, so RouteAnswer is built only on a real record.
        if (hasOverview(route))
            result = new RouteAnswer(envelope, response, route);
    }
    if (!result)
        delete envelope;
    // The caller is told in either case, with a null result beside the status when the response
    // was not usable.
    endCaller(getStatus(), result);
}
