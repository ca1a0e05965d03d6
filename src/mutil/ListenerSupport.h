// A list of listeners, notified from the last added to the first from a copy of the list taken under its lock.
#pragma once

#include <condition_variable>
#include <thread>
#include <vector>

#include "mbase/Mutex.h"
#include "mbase/Vector.h"
#include "platform/PlatformTypes.h"

class Listener;

// The lock is not held while a listener runs, so a listener may notify, add or remove listeners, or stop the
// object that notifies it (and another thread may notify at the same time). A listener removed during a pass is
// not called by it afterwards. Removing a listener from one thread waits until other threads have returned from
// calling it, so its owner may delete it once the removal is done; a listener that removes itself (or another
// one) from inside its own call does not wait for that call.
class ListenerSupport {
public:
    ListenerSupport();
    // Destroys the list, never the listeners.
    virtual ~ListenerSupport();

    virtual bool instanceof(int id) const;
    // on: appends listener unless present; off: removes its last occurrence, then waits until no other thread is
    // still calling it.
    virtual void setListener(Listener* listener, bool on);
    // Empties the list, then waits until no other thread is still calling a listener that was in it.
    virtual void removeAllListeners();
    // Calls every listener, the last added first; answers the sum of their answers.
    virtual int notifyListeners(MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6);

    ListenerSupport(const ListenerSupport&) = delete;
    ListenerSupport& operator=(const ListenerSupport&) = delete;

protected:
    Vector listeners;
    Mutex listenerLock;

private:
    // A listener being called, and the thread calling it.
    struct Call {
        std::thread::id thread;
        Listener* listener;
    };
    bool isListed(Listener* listener) const;
    // Under listenerLock: whether a thread other than this one is calling listener (null: any listener that is
    // no longer listed).
    bool calledElsewhere(Listener* listener) const;

    std::vector<Call> calls;
    std::condition_variable_any callEnded;
};
