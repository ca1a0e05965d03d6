// One routing call through the map service: a route calculation, a fetch of a computed route or of its shape, and
// its answer as a route or a shape for the caller.
#pragma once

#include "pelox/CallerRequestHandler.h"

class MGenericDescriptor;
class RoutePlan;

// The caller's request ends with a RouteAnswer (calculation, fetch) or a RouteShape (shape fetch), the caller's
// from then on, and the handler's status; without a result for an answer without a route (or a shape answer
// without fields), after an unusable answer (the handler's status), when the session drops the call (-11), on
// cancel (-666), and with -11 when nothing is sent: no client or connection, a plan without start or destination,
// an empty route id.
class RoutingHandler : public CallerRequestHandler {
public:
    enum Kind { CALCULATE, FETCH, SHAPE };

    RoutingHandler(SessionHolder* sessionHolder, Kind kind);
    ~RoutingHandler() override;

    void answer(MGeneric* response) override;

    // The "calculateRoute" request of plan (a CALCULATE handler).
    void calculateRoute(const RoutePlan& plan, Request* request);
    // The "fetchRoute" or "fetchRouteShape" request of routeId (a FETCH or SHAPE handler).
    void fetch(const String& routeId, Request* request);

    // The response's record field "Route" or "PeloxRoute" (any case), null when none.
    static MGeneric* routeRecord(const MGeneric* response);

private:
    Kind kind;
    MGenericDescriptor* requestDescriptor;
};
