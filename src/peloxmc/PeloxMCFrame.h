// The client's main frame: the phone's connection-status notifications (its event 1100) make the main panel's
// connection command read the connection's status; activation (209) restores full screen with the panel's input-bar
// state; a reset of the display (1101, as after a rotation) lays the root out anew; the title bar's OK (1102) closes
// the panel's open text dialog through its command.
#pragma once

#include "mapplication/MApplicationFrame.h"

class FramePanel;

class PeloxMCFrame : public MApplicationFrame {
public:
    PeloxMCFrame(const String& title, const Rectangle* bounds);

    // Events 208, 209, 1100 and 1101 are handled here; 1102 closes the open dialog, then goes on, like every other
    // event, to the application frame.
    bool handleEvent(Event& event) override;

    // The panel the frame shows; not owned, may be null.
    FramePanel* mainPanel = nullptr;
};
