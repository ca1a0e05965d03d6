// Work that completes later on another thread: id, status, result, a completion event and listeners.
#include "mutil/Request.h"

#include "mbase/Assert.h"
#include "mutil/UtilContext.h"

Request::Request() : requestId(UtilContext::getInstance()->takeRequestId()) {}

Request::~Request() {
    MASSERT(isProcessed());
    processed.wait(-1);
}

bool Request::instanceof(int id) const { return id == OID_MREQUEST || ListenerSupport::instanceof(id); }

void Request::setProcessed(int s, Object* r) {
    status = s;
    result = r;
    notifyProcessed(s, r);
}

void Request::notifyProcessed(int s, Object* r) {
    // Listeners may drop the other references; this one keeps the request alive until they are done.
    addRef();
    processed.notifyAll();
    notifyListeners(0, userData[0], (MWORD)r, s, requestId, userData[2]);
    release();
}

bool Request::isProcessed() const { return processed.isSet(); }

bool Request::waitProcessed(int timeoutMs) { return processed.wait(timeoutMs); }
