// What the client's main frame asks of the main panel it shows: the connection command that hears of the phone's
// connection notifications, the input-bar state that activation restores, and the dialog the title bar's OK closes.
#pragma once

#include "peloxmc/ConnectionPanel.h"

class MWTComponent;

class FramePanel : public ConnectionPanel {
public:
    // Whether the shell's input-panel button and menu bar are to show while the program is in front.
    virtual bool getInputBarState() = 0;
    // The text dialog shown last, while it is open; null otherwise.
    virtual MWTComponent* getOpenDialog() = 0;
};
