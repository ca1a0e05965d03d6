// Routes through the map service: the calculation of a route plan, and the fetch of a computed route or its shape
// by route id.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "pelox/RoutingHandler.h"

class PeloxClient;
class Request;
class RoutePlan;
class SessionHolder;

// One handler per operation, made on first use; each serves one call at a time (see RoutingHandler for how the
// caller's request ends).
class RoutingService : public Object {
public:
    // client is not owned; its calls go through sessionHolder's session.
    RoutingService(PeloxClient* client, SessionHolder* sessionHolder);
    // Ends the calls in flight (their callers' requests with -666).
    ~RoutingService() override;

    bool instanceof(int classId) const override;

    void calculateRoute(const RoutePlan& plan, Request* request);
    void fetchRoute(const String& routeId, Request* request);
    void fetchRouteShape(const String& routeId, Request* request);
    void cancelAll();

    RoutingService(const RoutingService&) = delete;
    RoutingService& operator=(const RoutingService&) = delete;

private:
    RoutingHandler* handler(RoutingHandler::Kind kind);

    PeloxClient* client;
    SessionHolder* sessionHolder;
    Mutex lock;
    RoutingHandler* handlers[3] = {nullptr, nullptr, nullptr};
};
