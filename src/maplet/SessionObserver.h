// Watches the session of a session holder on a trigger and declares the connection lost when it goes down.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mutil/Listener.h"
#include "mutil/TriggerClient.h"

class Request;
class Session;
class SessionHolder;
class Trigger;

// Lost means: the holder has no session or its state is not 0; a pending ping unanswered for timeout ms; or,
// while the watch runs, no byte received for timeout ms. The watch starts when checkNow is set, when more than
// maxOpenRequests requests are pending (flags bit 0) or after a write while that many are pending (bit 2).
//
// Threads: onTrigger on the trigger's thread, notification on the session's threads, sessionChanged on the
// thread that opens or closes the holder's session. Lock order: the holder's lock, then the session's and the
// ping's locks, then lock (the session notifies under its own locks); onSessionLost is called without any.
class SessionObserver : public TriggerClient, public Listener {
public:
    static constexpr int WATCH_PENDING = 1;
    static constexpr int WATCH_WRITES = 4;

    SessionObserver();
    // Detaches.
    ~SessionObserver() override;

    bool instanceof(int id) const override;
    int getInterval() override { return interval; }
    void onTrigger() override;
    // Called once per detection, without locks.
    virtual void onSessionLost() = 0;
    // The holder's call after it opened (session, true) or closed (null, false) its session; ignored once the holder
    // no longer has that session (or, for a close, has a new one).
    virtual void sessionChanged(Session* session, bool opened);
    // Stops both timers; a pending ping completes with -1 and is dropped.
    virtual void reset();
    // Answers false once no byte was received for timeout ms since the watch started.
    virtual bool checkTraffic();

    // Becomes holder's listener, registers with trigger (may be null: the caller fires onTrigger) and resets.
    void init(SessionHolder* holder, Trigger* trigger, int maxOpenRequests, int timeout, int flags);
    // Leaves the trigger, the holder, the session's and a pending ping's listeners; afterwards nothing calls the
    // observer. A subclass calls it first in its own destructor, while its part is still whole.
    void detach();
    // Watches request (one reference taken) as a ping: unanswered after timeout ms, the connection is lost.
    void watchPing(Request* request);

    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    SessionObserver(const SessionObserver&) = delete;
    SessionObserver& operator=(const SessionObserver&) = delete;

private:
    // Under lock: the pending ping leaves pingRequest (its reference goes to the caller).
    Request* takePing();
    // Without lock (the session's threads take it under their own locks): r leaves its listeners; unless
    // answered it leaves the session's pending list and completes with -1; its reference is released.
    void finishPing(Request* r);

    Mutex lock;
    int maxOpenRequests = 0;
    int timeout = 0;
    int flags = 0;
    int interval = 2000;
    SessionHolder* holder = nullptr;
    // The session whose listeners this observer joined (under lock).
    Session* watched = nullptr;
    long long lastBytes = 0;
    Request* pingRequest = nullptr;
    Stopwatch pingTimer;
    Stopwatch idleTimer;
    bool checkNow = false;
    bool active = false;
};
