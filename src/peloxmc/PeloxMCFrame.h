// The client's main frame: the phone's connection-status notifications, which arrive at its window or at the
// window of its component, become its event 1100, and each one makes the main panel's connection command read the
// connection's status on the UI thread.
#pragma once

#include "mapplication/MApplicationFrame.h"

class ConnectionPanel;

class PeloxMCFrame : public MApplicationFrame {
public:
    PeloxMCFrame(const String& title, const Rectangle* bounds);

    // Event 1100: the main panel's connection command polls the status; the rest as the application frame does.
    bool handleEvent(Event& event) override;

    // The panel whose connection command hears of the notifications; not owned, may be null.
    ConnectionPanel* mainPanel = nullptr;
};
