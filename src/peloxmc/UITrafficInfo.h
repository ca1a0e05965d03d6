// The command that makes sure the client is online before a panel command runs: offline it first brings up the
// connection, then replays the command it keeps; online it replays it at once.
#pragma once

#include "peloxmc/UIRequestCommand.h"

class ConnectionPanel;
class PendingCommand;

class UITrafficInfo : public UIRequestCommand {
public:
    // States.
    enum { REPLAY = 0, GIVE_UP = 9, CONNECTING = 11 };

    // connections (not owned) tells whether the client is online and gives the connection command. The panel keeps
    // the command's key (keepConnectKey) and ends it when it goes first.
    UITrafficInfo(CommandPanel* panel, ConnectionPanel* connections);
    // Frees a pending command it still holds.
    ~UITrafficInfo() override;

    // Keeps pending (owned) and replays it once the client is online. The command may be gone when this returns.
    virtual void start(PendingCommand* pending);
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    UITrafficInfo(const UITrafficInfo&) = delete;
    UITrafficInfo& operator=(const UITrafficInfo&) = delete;

protected:
    // Brings the client online; request learns the outcome (0: it stays offline).
    virtual void connect(Request* request);

private:
    int enter(int newState);

    ConnectionPanel* connections;
    PendingCommand* pending = nullptr;
};
