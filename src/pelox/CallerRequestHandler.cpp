// The service-call handler that ends its caller's request on every path.
#include "pelox/CallerRequestHandler.h"

#include "mutil/Request.h"
#include "pelox/PeloxClient.h"

CallerRequestHandler::CallerRequestHandler(SessionHolder* sessionHolder) : ServiceRequestHandler(sessionHolder) {}

CallerRequestHandler::~CallerRequestHandler() { cancel(); }

void CallerRequestHandler::setClient(PeloxClient* newClient) {
    callerLock.lock();
    client = newClient;
    callerLock.unlock();
}

PeloxClient* CallerRequestHandler::startCall(Request* request) {
    // The call before ends first, with its caller (-666) and an answer being handled for it: an answer that came
    // later would end the new caller with the old call's result.
    cancel();
    if (request)
        request->addRef();
    callerLock.lock();
    PeloxClient* target = client;
    Request* replaced = callerRequest;
    callerRequest = target ? request : nullptr;
    callerLock.unlock();
    finish(replaced, STATUS_CANCELLED, nullptr);
    if (!target)
        finish(request, PeloxClient::STATUS_NOT_SENT, nullptr);
    return target;
}

Request* CallerRequestHandler::takeCaller() {
    callerLock.lock();
    Request* r = callerRequest;
    callerRequest = nullptr;
    callerLock.unlock();
    return r;
}

void CallerRequestHandler::sendCall(PeloxClient* target, const MCHAR* service, const MCHAR* method,
                                    const MCHAR* requestName, MGeneric* record) {
    Request* call = newRequest();
    target->sendGenericDataToService(String(service), String(method), String(requestName), record, call, true);
}

void CallerRequestHandler::endCaller(int withStatus, Object* result) {
    Request* r = takeCaller();
    // The caller's listeners may wait for a thread that cancels this handler: an answer lets it go first.
    answerHandled();
    if (!r) {
        delete result;
        return;
    }
    finish(r, withStatus, result);
}

void CallerRequestHandler::onCancelled(ListenerSupport*, Session*) { endCaller(STATUS_DROPPED, nullptr); }

void CallerRequestHandler::onError() { endCaller(getStatus(), nullptr); }

void CallerRequestHandler::onDone() { endCaller(STATUS_CANCELLED, nullptr); }
