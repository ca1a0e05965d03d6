// What the commands around the phone's data connection ask of the main panel and tell it about the connection.
#pragma once

class ConnectionCommand;

class ConnectionPanel {
public:
    virtual ~ConnectionPanel() = default;
    // The connection state changed (1 connected, 0 disconnected, -1 failed); argument as the command got it.
    virtual void updateToolbarState(int state, int argument) = 0;
    // The connection came back or failed anew: the map session is brought up again.
    virtual void reconnect() = 0;
    // The connection went down: the map session is closed.
    virtual void closeSession() = 0;
    // The map session is up.
    virtual bool isOnline() = 0;
    // The command that brings up the data connection, owned by the panel (may be null).
    virtual ConnectionCommand* getConnectionCommand() = 0;
};
