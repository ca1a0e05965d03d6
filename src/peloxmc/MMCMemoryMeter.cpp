// The widget that keeps itself among the listeners of the map's current session.
#include "peloxmc/MMCMemoryMeter.h"

#include "maplet/SessionHolder.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "protocol/Session.h"

MMCMemoryMeter::~MMCMemoryMeter()
{
    // First: a tick running now ends before this returns, and none follows that could join a session again.
    leaveTrigger();
    if (!sessionHolder)
        return;
    // The current session or one still reporting while it is closed; the removal waits for calls under way.
    sessionHolder->lock.lock();
    sessionHolder->leave(this);
    listened = nullptr;
    sessionHolder->lock.unlock();
}

bool MMCMemoryMeter::instanceof(int classId) const
{
    return MapletComponent::instanceof(classId) || TriggerClient::instanceof(classId) ||
           Listener::instanceof(classId);
}

void MMCMemoryMeter::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    // Whole by now: the trigger may call it from here on.
    Trigger* trigger = application ? application->getTrigger() : nullptr;
    if (trigger && !theTrigger)
        trigger->registerClient(this, true);
}

void MMCMemoryMeter::onTrigger()
{
    if (!sessionHolder)
        return;
    sessionHolder->lock.lock();
    Session* current = sessionHolder->getSession();
    // The one listened to before is either still current or was deleted by the holder's close: nothing to leave.
    // Joining is asked every time: a new session may have taken a closed one's memory, and a listener already in
    // the list is not added twice.
    if (current)
        current->setListener(this, true);
    listened = current;
    sessionHolder->lock.unlock();
}

int MMCMemoryMeter::notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD value, MWORD received, MWORD)
{
    lastValue = static_cast<int>(value);
    lastReceived = static_cast<int>(received);
    return 0;
}

const Session* MMCMemoryMeter::getListened()
{
    if (!sessionHolder)
        return nullptr;
    sessionHolder->lock.lock();
    const Session* s = listened;
    sessionHolder->lock.unlock();
    return s;
}
