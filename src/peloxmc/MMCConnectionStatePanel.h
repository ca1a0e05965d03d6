// The small panel that shows how much the client has transferred with the map service while data flows: the figure
// "<n> kb" in its label "LBL_TRAFFIC", hidden again a while after the last change.
#pragma once

#include <cstdint>

#include "mutil/UITriggerClient.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/TrafficCounter.h"

class Label;

// Threads: the UI thread only: its tick is a UI trigger client, and it is made, driven and deleted as a widget.
class MMCConnectionStatePanel : public MCDialog, public UITriggerClient {
public:
    // The panel hides once this many ms passed since the last change.
    static constexpr int SHOWN_FOR = 1500;
    // Its tick, in ms.
    static constexpr int INTERVAL = 500;

    MMCConnectionStatePanel() = default;
    // Leaves the trigger before the widget part goes.
    ~MMCConnectionStatePanel() override;

    bool instanceof(int classId) const override;
    // The map widget's set-up, then the label "LBL_TRAFFIC" and the tick on the application's trigger; hidden.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void onShow() override {}

    // Reads the map session's counters: a change sets the label to the new figure and, while active, shows the
    // panel. Then, more than SHOWN_FOR ms after the last change, a visible panel hides.
    virtual void update();
    // false hides the panel at once and keeps it hidden; true shows it as if the counters had just changed.
    virtual void setActive(bool flag);
    bool isActive() const { return active; }

    int getInterval() override { return INTERVAL; }
    void onTrigger() override { update(); }

    Label* getLabel() { return label; }

    MMCConnectionStatePanel(const MMCConnectionStatePanel&) = delete;
    MMCConnectionStatePanel& operator=(const MMCConnectionStatePanel&) = delete;

private:
    TrafficCounter counter;
    Label* label = nullptr;
    // The test clock's (or the system's) ms of the last change.
    int64_t changed = 0;
    // Shows itself while data flows unless switched off.
    bool active = true;
};
