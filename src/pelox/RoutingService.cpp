// Routes through the map service.
#include "pelox/RoutingService.h"

#include "pelox/PeloxClassIds.h"

// Gives the three route operations one handler each, made on first use and kept in a slot numbered
// by its kind, so a calculation, a route fetch and a shape fetch can run side by side.
RoutingService::RoutingService(PeloxClient* client, SessionHolder* sessionHolder)
    : client(client), sessionHolder(sessionHolder) {}

RoutingService::~RoutingService() {
    for (RoutingHandler* h : handlers)
        ServiceRequestHandler::dispose(h);
}

bool RoutingService::instanceof(int classId) const {
    return classId == OID_ROUTINGSERVICE || Object::instanceof(classId);
}

RoutingHandler* RoutingService::handler(RoutingHandler::Kind kind) {
    lock.lock();
    // A reference, so the assignment below fills the array slot itself; CALCULATE, FETCH and SHAPE
    // are 0, 1 and 2.
    RoutingHandler*& slot = handlers[kind];
    if (!slot) {
        slot = new RoutingHandler(sessionHolder, kind);
        slot->setClient(client);
    }
    RoutingHandler* h = slot;
    lock.unlock();
    return h;
}

void RoutingService::calculateRoute(const RoutePlan& plan, Request* request) {
    handler(RoutingHandler::CALCULATE)->calculateRoute(plan, request);
}

void RoutingService::fetchRoute(const String& routeId, Request* request) {
    handler(RoutingHandler::FETCH)->fetch(routeId, request);
}

void RoutingService::fetchRouteShape(const String& routeId, Request* request) {
    handler(RoutingHandler::SHAPE)->fetch(routeId, request);
}

void RoutingService::cancelAll() {
    lock.lock();
    // Copied so that the cancels run unlocked: each may wait seconds for an answer, which would
    // block handler().
    RoutingHandler* existing[3] = {handlers[0], handlers[1], handlers[2]};
    lock.unlock();
    for (RoutingHandler* h : existing) {
        if (h)
            h->cancel();
    }
}
