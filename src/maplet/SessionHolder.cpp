// The map panel's connection to the map service.
#include "maplet/SessionHolder.h"

#include "maplet/MapletClassIds.h"
#include "maplet/SessionObserver.h"
#include "protocol/MSession.h"
#include "protocol/Session.h"

SessionHolder::~SessionHolder() { delete session; }

bool SessionHolder::instanceof(int classId) const { return classId == OID_SESSIONHOLDER; }

void SessionHolder::open(const String& host, int port, const String& text, const String& password, bool connectFlag,
                         Listener* sessionListener, Trigger* trigger, Request*& slot)
{
    lock.lock();
    session = Session::create(host, port, false, trigger);
    if (connectFlag)
        session->connectType = -1;
    if (sessionListener)
        session->setListener(sessionListener, true);
    client = MCLIENT::MSession::create(session);
    client->connect(text, password, slot);
    session->start();
    Session* opened = session;
    lock.unlock();
    if (listener)
        listener->sessionChanged(opened, true);
}

void SessionHolder::close()
{
    lock.lock();
    Session* old = session;
    session = nullptr;
    client = nullptr;
    delete old;
    lock.unlock();
    if (listener)
        listener->sessionChanged(nullptr, false);
}
