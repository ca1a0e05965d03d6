// A route as the map service answered it.
#include "pelox/RouteAnswer.h"

#include <atomic>

#include "pelox/PeerRecord.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RouteSegments.h"
#include "pelox/RouteShape.h"
#include "pelox/ServiceRequestHandler.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

// Ties a response, its route record and the objects that read them to the one answer record they
// lie in. Construction builds segments and coordinates from route at once, while the shape starts
// null and comes later through setShape. The atomic counter gives each object its own serial,
// starting at 1.
std::atomic<uint64_t> lastSerial{0};

}  // namespace

RouteAnswer::RouteAnswer(MGeneric* answer, const MGeneric* response, const MGeneric* route)
    : serial(++lastSerial), answer(answer), response(response), route(route), segments(new RouteSegments(route)),
      coordinates(new RouteCoordinates(route)) {}

RouteAnswer::~RouteAnswer() {
    // These hold pointers into the answer's records, so the answer goes last.
    delete segments;
    delete shape;
    delete coordinates;
    delete answer;
}

bool RouteAnswer::routeId(String& out) const {
    const MCHAR* names[] = {u"RouteID"};
    return PeerRecord::stringAt(route, ServiceRequestHandler::findField(route, MGenericDescriptor::STRING, names, 1),
                                out);
}

void RouteAnswer::setSegments(RouteSegments* s) {
    // Setting the object already held must not delete it, or the field would dangle.
    if (s != segments)
        delete segments;
    segments = s;
}

void RouteAnswer::setShape(RouteShape* s) {
    if (s != shape)
        delete shape;
    shape = s;
}

void RouteAnswer::setCoordinates(RouteCoordinates* c) {
    if (c != coordinates)
        delete coordinates;
    coordinates = c;
}
