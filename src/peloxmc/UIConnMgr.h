// The command that brings up the phone's data connection to the client's server: asks the phone's connection
// manager, shows "WAITFOR_CONNECTION" while it waits, "CONNECTION_ERROR" when the connection fails (retry or give
// up), and tells the main panel of every change of the connection's state.
#pragma once

#include <atomic>

#include "mbase/String.h"
#include "peloxmc/ConnectionCommand.h"
#include "peloxmc/UIRequestCommand.h"
#include "platform/phone/ConnectionManager.h"

class ConnectionPanel;

class UIConnMgr : public UIRequestCommand, public ConnectionCommand {
public:
    // Command states.
    enum { WAITING = 0, ERROR_SHOWN = 1, GIVING_UP = 2, DONE = 3 };
    // The connection state before the first status.
    static constexpr int STATE_NONE = -2;
    static constexpr int STATE_DISCONNECTED = 0;

    // address: the server URL the connection is for; states (not owned) learns of every state change.
    UIConnMgr(CommandPanel* panel, ConnectionPanel* states, const String& address);
    // Lets the connection go with the phone's default cache time; a caller still waiting learns -1.
    ~UIConnMgr() override;

    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    int getConnectionState() override;
    // Asks for the connection; request (one reference taken) is completed with the outcome: the connection state
    // reached, or -1 when the phone refuses at once. Without a request the command waits on a request of its own,
    // and a failure offers a retry when retry is allowed.
    void start(Request* request, bool retry) override;
    void stateChanged(int state) override;
    virtual void stateChanged(int state, int argument);

    // Asks the phone's connection manager for the connection, its status going to window; false when refused.
    virtual bool attemptConnect(plat::WindowHandle window);
    // Lets the connection go; cacheValue: how long the phone may keep the line (-1: its default).
    virtual void release(int cacheValue);
    // Reads the connection's status and turns it into a state change; called on every status notification.
    virtual void pollConnectionState();

    UIConnMgr(const UIConnMgr&) = delete;
    UIConnMgr& operator=(const UIConnMgr&) = delete;

private:
    int enter(int newState);
    int showBox(const MCHAR* key);
    // Completes the caller's waiting request with status and forgets it.
    void completeWaiting(int status);

    ConnectionPanel* states;
    String address;
    plat::NetworkId destination;
    plat::ConnectionHandle handle = 0;
    bool hasHandle = false;
    std::atomic<int> connectionState{STATE_NONE};
    bool retryAllowed = false;
    // The caller's request, waiting for the outcome (one reference held), or null.
    Request* waiting = nullptr;
};
