// The service-call handler that serves one caller's request at a time and ends it on every path: with the answer's
// result, without one after an unusable answer, and on cancel or when the session drops the call.
#pragma once

#include "pelox/ServiceRequestHandler.h"

class PeloxClient;
class Request;

// callerLock guards client and the caller's request; a request is always completed outside it, since the
// callers' listeners take the widget tree's lock.
class CallerRequestHandler : public ServiceRequestHandler {
public:
    explicit CallerRequestHandler(SessionHolder* sessionHolder);
    // Cancels the call in flight; a caller's request still open ends with -666.
    ~CallerRequestHandler() override;

    // The caller's request without result, with -11.
    void onCancelled(ListenerSupport* source, Session* session) override;
    // The caller's request without result, with the handler's status.
    void onError() override;
    // The caller's request with -666.
    void onDone() override;

    void setClient(PeloxClient* newClient);

protected:
    // Keeps request (reference taken) as the caller's, once the call before has been cancelled (its caller ends
    // with -666). Answers the client, null when there is none (then request is completed with -11 and not kept).
    PeloxClient* startCall(Request* request);
    // Takes the caller's request out (null when none).
    Request* takeCaller();
    // Sends record through the client as a new protocol call (the record is taken over).
    void sendCall(PeloxClient* target, const MCHAR* service, const MCHAR* method, const MCHAR* requestName,
                  MGeneric* record);
    // Completes the caller's request (when there is one) with status and result; without one the result is
    // deleted. From an answer it is the last use of the handler (see answerHandled).
    void endCaller(int withStatus, Object* result);

    Mutex callerLock;
    PeloxClient* client = nullptr;
    Request* callerRequest = nullptr;
};
