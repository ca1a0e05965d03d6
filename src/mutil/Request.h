// Work that completes later on another thread: id, status, result, a completion event and listeners.
#pragma once

#include "mbase/Monitor.h"
#include "mbase/Object.h"
#include "mbase/RefCounted.h"
#include "mutil/ListenerSupport.h"
#include "platform/PlatformTypes.h"

class Request : public Object, public ListenerSupport, public RefCounted {
public:
    // Takes the next process-wide id from the utility context.
    Request();
    // Reached through the last release; the request must have been processed.
    ~Request() override;

    bool instanceof(int id) const override;

    // Stores status and result, wakes the waiters, then notifies the listeners with
    // (0, userData[0], result, status, requestId, userData[2]).
    void setProcessed(int status, Object* result);
    // As setProcessed, for a completer that stored status and result itself (under its own lock) before anyone
    // else could take the result: they are not written again, since the result may be freed by then.
    void notifyProcessed(int status, Object* result);
    bool isProcessed() const;
    // timeoutMs negative: no limit; 0: only test. Answers whether the request is processed.
    bool waitProcessed(int timeoutMs);
    int getId() const { return requestId; }

    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // 0 until processed; 0 success, negative failure.
    int status = 0;
    // Meaning and ownership belong to the processing code and the creator.
    Object* result = nullptr;
    // Free for the creator; words 0 and 2 go to the listeners.
    MWORD userData[4] = {0, 0, 0, 0};

private:
    int requestId;
    Monitor processed;
};
