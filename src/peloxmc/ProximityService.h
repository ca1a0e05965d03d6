// Searches for points of interest around one position through the map service.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/Object.h"

class PeloxClient;
class ProximityHandler;
class ProximityParams;
class Request;
class SessionHolder;

class ProximityService : public Object {
public:
    // client is not owned; its calls go through sessionHolder's session.
    ProximityService(PeloxClient* client, SessionHolder* sessionHolder);
    // Ends a search in flight (its caller's request with -666).
    ~ProximityService() override;

    // One search of query; request (reference taken) ends with a ProximityResultList or without result (see
    // ProximityHandler).
    void findByPoints(const ProximityParams& query, Request* request);
    void cancelAll();

    ProximityService(const ProximityService&) = delete;
    ProximityService& operator=(const ProximityService&) = delete;

private:
    ProximityHandler* points();

    PeloxClient* client;
    SessionHolder* sessionHolder;
    Mutex lock;
    ProximityHandler* pointsHandler = nullptr;
};
