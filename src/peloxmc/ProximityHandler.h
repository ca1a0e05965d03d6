// One proximity search through the map service: the "findByPoints" request and its answer as a result list.
#pragma once

#include "pelox/CallerRequestHandler.h"

class MGenericDescriptor;
class ProximityParams;

// The caller's request ends with a ProximityResultList (its own from then on) and the handler's status, or without
// a result after an unusable answer (the handler's status), when the session drops the call (-11), on cancel
// (-666) and when the call cannot be sent (-11).
class ProximityHandler : public CallerRequestHandler {
public:
    explicit ProximityHandler(SessionHolder* sessionHolder);
    ~ProximityHandler() override;

    void answer(MGeneric* response) override;

    // Sends the request of query; request (reference taken) ends as said above.
    void findByPoints(const ProximityParams& query, Request* request);

private:
    MGenericDescriptor* requestDescriptor;
};
