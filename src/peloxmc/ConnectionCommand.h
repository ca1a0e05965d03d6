// The command that brings up the phone's data connection, as the connect command drives it.
#pragma once

class Request;

class ConnectionCommand {
public:
    static constexpr int STATE_CONNECTED = 1;
    static constexpr int STATE_FAILED = -1;

    virtual ~ConnectionCommand() = default;
    // 1 connected; -2 before the first attempt; -1 failed.
    virtual int getConnectionState() = 0;
    // Asks for a data connection; request completes with the outcome (1 connected, negative refused).
    virtual void start(Request* request, bool flag) = 0;
    // The connection's state changed (the connect command reports a failed session with -1).
    virtual void stateChanged(int state) = 0;
};
