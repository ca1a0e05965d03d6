// Test helper: the keypad panel with what the application's panel adds: the closing, positioning, command-state
// refreshes and connections counted, the splash's event answered with the rest of the start-up, and the menu's
// choices recorded by item name.
#pragma once

#include <string>
#include <vector>

#include "mbase/String.h"
#include "mwt/Menu.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/MKeyPanel.h"

namespace keytest {

class TestKeyPanel : public MKeyPanel {
public:
    void getConnectSettings(ConnectSettings&) override {}
    int getMapOpenMode() override { return MODE_LIVE; }
    void clientReady(PeloxClient*) override {}
    void placeCall(const String&) override {}
    void closeApplication() override { ++closes; }
    void startPositioning(bool useGps) override { positioning.push_back(useGps); }
    void updateToolbarState() override { ++commandStateUpdates; }
    void connect() override { ++connects; }
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == EVENT_AFTER_SPLASH && source == this) {
            splashEvents.push_back(arg ? static_cast<String*>(arg)->c_str() : u"");
            startUp();
            return 1;
        }
        if (id == Menu::CHOSEN && source && source == getMenu()) {
            const MWTComponent* item = dynamic_cast<MWTComponent*>(arg);
            chosen.push_back(item && item->getName() ? item->getName()->c_str() : u"");
            return 1;
        }
        return MKeyPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }

    int closes = 0;
    std::vector<bool> positioning;
    int commandStateUpdates = 0;
    int connects = 0;
    std::vector<std::u16string> splashEvents;
    std::vector<std::u16string> chosen;
};

} // namespace keytest
