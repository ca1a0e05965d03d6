// The skin's watch over the map session.
#include "peloxmc/MMCSessionObserver.h"

#include "peloxmc/MMCPanel.h"

MMCSessionObserver::~MMCSessionObserver() { detach(); }

bool MMCSessionObserver::instanceof(int classId) const
{
    // Both base classes are asked, because an id may belong to either line of descent.
    return SessionObserver::instanceof(classId) || MapletComponent::instanceof(classId);
}

void MMCSessionObserver::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    // Read after the base set-up. A panel of another type leaves owner null, and a lost session is
    // then consumed without closing anything.
    owner = dynamic_cast<MMCPanel*>(panel);
}

int MMCSessionObserver::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                        Event* event)
{
    if (id != EVENT_SESSION_LOST)
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    if (owner)
        owner->closeSession();
    return 1;
}

void MMCSessionObserver::onSessionLost()
{
    // Only posts; handleSkinEvent does the closing when the event is delivered.
    postUIEvent(EVENT_SESSION_LOST, this, 0, 0, false, nullptr, nullptr);
}
