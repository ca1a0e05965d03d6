// What the command that brings up the phone's data connection tells the main panel about the connection's state.
#pragma once

class ConnectionPanel {
public:
    virtual ~ConnectionPanel() = default;
    // The connection state changed (1 connected, 0 disconnected, -1 failed); argument as the command got it.
    virtual void updateToolbarState(int state, int argument) = 0;
    // The connection came back or failed anew: the map session is brought up again.
    virtual void reconnect() = 0;
    // The connection went down: the map session is closed.
    virtual void closeSession() = 0;
};
