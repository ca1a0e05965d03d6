// A list of listeners, notified from the last added to the first under a re-entrant lock.
#include "mutil/ListenerSupport.h"

#include "mbase/ClassIds.h"
#include "mutil/Listener.h"

namespace {

// The list holds Listener pointers in Object slots; they are never dereferenced as Objects.
Object* slot(Listener* l) { return reinterpret_cast<Object*>(l); }
Listener* listenerAt(const Vector& v, int i) { return reinterpret_cast<Listener*>(v.elementAt(i)); }

}  // namespace

ListenerSupport::ListenerSupport() : listeners(10) {}

ListenerSupport::~ListenerSupport() { listeners.removeAllElements(false); }

bool ListenerSupport::instanceof(int id) const { return id == OID_LISTENER; }

void ListenerSupport::setListener(Listener* listener, bool on) {
    listenerLock.lock();
    int found = -1;
    for (int i = listeners.size() - 1; i >= 0; --i) {
        if (listenerAt(listeners, i) == listener) {
            found = i;
            break;
        }
    }
    if (on && found < 0) listeners.addElement(slot(listener));
    if (!on && found >= 0) listeners.removeElementAt(found, false);
    listenerLock.unlock();
}

void ListenerSupport::removeAllListeners() {
    listenerLock.lock();
    listeners.removeAllElements(false);
    listenerLock.unlock();
}

int ListenerSupport::notifyListeners(MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) {
    listenerLock.lock();
    int sum = 0;
    // From the last to the first, so a listener that removes itself skips nobody.
    for (int i = listeners.size() - 1; i >= 0; --i) {
        if (i >= listeners.size()) continue;  // an earlier call removed several entries
        sum += listenerAt(listeners, i)->notification(this, w1, w2, w3, w4, w5, w6);
    }
    listenerLock.unlock();
    return sum;
}
