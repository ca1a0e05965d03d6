// The skin's watch over the map session ("SOBSERVER"): a session observer that, when the session is lost, has the
// owning main panel close it on the UI thread.
#pragma once

#include "maplet/SessionObserver.h"
#include "mwtmaplet/MapletComponent.h"

class MMCPanel;

// Threads: the loss is detected on the trigger's thread; it reaches the panel as an event posted to this widget, so
// the panel's closeSession runs on the UI thread and never while the observer's trigger step holds the trigger.
class MMCSessionObserver : public SessionObserver, public MapletComponent {
public:
    // Posted to itself when the session is lost.
    static constexpr int EVENT_SESSION_LOST = 950;

    MMCSessionObserver() = default;
    // Leaves the trigger and the session holder before the widget part goes.
    ~MMCSessionObserver() override;

    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // EVENT_SESSION_LOST: the owning panel's closeSession; the rest as a widget does.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    void onSessionLost() override;

    // The panel whose session is watched (set by initSkin from the widget's map context).
    MMCPanel* owner = nullptr;
};
