// A list of listeners, notified from the last added to the first under a re-entrant lock.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/Vector.h"
#include "platform/PlatformTypes.h"

class Listener;

class ListenerSupport {
public:
    ListenerSupport();
    // Destroys the list, never the listeners.
    virtual ~ListenerSupport();

    virtual bool instanceof(int id) const;
    // on: appends listener unless present; off: removes its last occurrence.
    virtual void setListener(Listener* listener, bool on);
    virtual void removeAllListeners();
    // Calls every listener, the last added first; answers the sum of their answers.
    virtual int notifyListeners(MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6);

    ListenerSupport(const ListenerSupport&) = delete;
    ListenerSupport& operator=(const ListenerSupport&) = delete;

protected:
    Vector listeners;
    Mutex listenerLock;
};
