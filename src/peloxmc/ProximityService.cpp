// Searches for points of interest around one position.
#include "peloxmc/ProximityService.h"

#include "peloxmc/ProximityHandler.h"

ProximityService::ProximityService(PeloxClient* client, SessionHolder* sessionHolder)
    : client(client), sessionHolder(sessionHolder) {}

ProximityService::~ProximityService() { ServiceRequestHandler::dispose(pointsHandler); }

ProximityHandler* ProximityService::points() {
    // The lock covers the test and the creation, so two threads asking at once get the same
    // handler.
    lock.lock();
    if (!pointsHandler) {
        pointsHandler = new ProximityHandler(sessionHolder);
        // The client is set before the lock is released, so no caller gets a handler without it.
        pointsHandler->setClient(client);
    }
    ProximityHandler* handler = pointsHandler;
    lock.unlock();
    return handler;
}

void ProximityService::findByPoints(const ProximityParams& query, Request* request) {
    points()->findByPoints(query, request);
}

void ProximityService::cancelAll() {
    // Only the pointer is read under the lock; the cancel runs outside it and does not hold up
    // points(). Before the first search there is no handler and nothing to cancel.
    lock.lock();
    ProximityHandler* handler = pointsHandler;
    lock.unlock();
    if (handler)
        handler->cancel();
}
