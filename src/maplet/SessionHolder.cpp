// The map panel's connection to the map service.
#include "maplet/SessionHolder.h"

#include <algorithm>

#include "maplet/MapletClassIds.h"
#include "maplet/SessionObserver.h"
#include "protocol/MSession.h"
#include "protocol/Session.h"

SessionHolder::~SessionHolder() { Session::dispose(session.load()); }

bool SessionHolder::instanceof(int classId) const { return classId == OID_SESSIONHOLDER; }

void SessionHolder::open(const String& host, int port, const String& text, const String& password, bool connectFlag,
                         Listener* sessionListener, Trigger* trigger, Request*& slot)
{
    lock.lock();
    Session* opened = Session::create(host, port, false, trigger);
    session = opened;
    if (connectFlag)
        opened->connectType = -1;
    if (sessionListener)
        opened->setListener(sessionListener, true);
    client = MCLIENT::MSession::create(opened);
    client->connect(text, password, slot);
    opened->start();
    // Told under the lock: a listener that leaves waits for it, and a close cannot delete the session meanwhile.
    if (listener)
        listener->sessionChanged(opened, true);
    lock.unlock();
}

void SessionHolder::close()
{
    lock.lock();
    Session* old = session.exchange(nullptr);
    client = nullptr;
    if (old)
        closing.push_back(old);
    lock.unlock();
    if (old) {
        // Its stop completes the requests still pending, whose listeners take their own locks: not under this one,
        // which they take after theirs when they open maps. Its end is still reported to its listeners.
        old->stop();
        // Listeners that leave meanwhile find it as closing; after this none is called, so none need leave it.
        lock.lock();
        old->removeAllListeners();
        closing.erase(std::find(closing.begin(), closing.end(), old));
        lock.unlock();
    }
    // Kept, not freed, while a thread of it did not end.
    Session::dispose(old);
    lock.lock();
    if (listener)
        listener->sessionChanged(nullptr, false);
    lock.unlock();
}

void SessionHolder::leave(Listener* sessionListener)
{
    lock.lock();
    if (Session* current = session.load())
        current->setListener(sessionListener, false);
    for (Session* stopping : closing)
        stopping->setListener(sessionListener, false);
    lock.unlock();
}
