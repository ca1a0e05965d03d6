// The map panel's connection to the map service: one session and its protocol client, opened and closed on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mbase/Mutex.h"
#include "mbase/String.h"

class Listener;
class Request;
class Session;
class SessionObserver;
class Trigger;
namespace MCLIENT {
class MSession;
}

// lock guards session and client; users of the client (opening and closing maps) take it too. The listener is
// told about opening and closing under the lock, so that one leaving (under it) is told nothing afterwards; it takes
// its own lock after this one.
// A session's listeners leave it through leave: a session being closed still reports during its stop, and it is
// deleted only once the close has emptied its list of listeners under the lock.
class SessionHolder {
public:
    SessionHolder() = default;
    // Deletes an open session.
    virtual ~SessionHolder();

    virtual bool instanceof(int classId) const;
    // A new session to host:port with its client; connects with text and password through slot (see
    // MSession::connect) and starts. connectFlag sets the connect type -1; sessionListener (may be null, not owned)
    // joins the session's listeners. trigger ticks a tunnel. The caller closes an open session first.
    virtual void open(const String& host, int port, const String& text, const String& password, bool connectFlag,
                      Listener* sessionListener, Trigger* trigger, Request*& slot);
    // Stops the session outside the lock (its last reports still reach its listeners), empties its list of
    // listeners under the lock, then deletes it (and its client).
    virtual void close();
    // Under the lock: listener leaves the current session and those being closed; afterwards none calls it. The
    // caller holds no lock that the session's listeners or pending requests take.
    void leave(Listener* sessionListener);

    // Answer handlers on the session's own threads read it without the lock, which a close holds while it waits
    // for those threads.
    Session* getSession() const { return session.load(); }
    MCLIENT::MSession* getClient() const { return client; }

    Mutex lock;
    // Told (session, true) after open and (null, false) after close; not owned.
    SessionObserver* listener = nullptr;

    SessionHolder(const SessionHolder&) = delete;
    SessionHolder& operator=(const SessionHolder&) = delete;

private:
    std::atomic<Session*> session{nullptr};
    // The sessions that closes are stopping (under lock): closes on several threads may overlap.
    std::vector<Session*> closing;
    MCLIENT::MSession* client = nullptr;
};
