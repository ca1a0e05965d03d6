// The command that brings the client from offline to a usable map session: asks the user, brings up the data
// connection, opens the protocol session, connects the map-service client, opens the map (from the device when it
// can, else from the server) and sets the first view; at each step it can fall back to working offline.
#pragma once

#include "peloxmc/UIRequestCommand.h"

class ConnectionCommand;
class MapletPanel;
class PeloxClient;
class Request;
class String;

class UIPersistentConnect : public UIRequestCommand {
public:
    // States: the message box each shows is named beside it.
    enum {
        DONE = 0,
        ASK_AFTER_CANCEL = 1,      // "CONNECT"
        DATA_CONNECTION = 2,       // none
        SESSION = 3,               // "CONNECTING"
        ASK_AFTER_FAILURE = 4,     // "CONNECT"
        CLIENT = 6,                // "CONN_AGENT"
        INACTIVITY = 7,            // "INACTIVITY"
        MAP_FROM_SERVER = 8,       // "OPENMAP"
        FIRST_VIEW = 9,            // none
        VERSION_ERROR = 10,        // "VERSION_ERROR"
        MAP_OFFLINE = 11,          // none
        OFFLINE_VIEW = 12,         // none
        DECIDE = 13,               // "CONNECT" when asking
        ATTACH_MAP = 14,           // none
        NO_STORED_MAP = 15,        // "NO_PMAP"
        MUST_CONNECT = 16,         // "CONN_FORCEONLINE"
    };

    // A view rectangle in world units (arc minutes), as a bookmark stores it.
    struct ViewRect {
        double left;
        double top;
        double right;
        double bottom;
    };

    // connMgr (may be null) brings up the data connection; view (copied; may be null) is the first view;
    // callerRequest (may be null; one reference held until it is completed) learns the outcome: 1 connected, 0 not.
    UIPersistentConnect(CommandPanel* panel, ConnectionCommand* connMgr, const ViewRect* view,
                        Request* callerRequest);
    ~UIPersistentConnect() override;
    // It ends itself once connected or declined.
    bool deletesItself() const override { return true; }

    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    // online false opens the map held on the device first; ask: ask the user before connecting; mustBeOnline:
    // declining ends the program. The command may be gone when this returns.
    virtual void connect(bool online, bool ask, bool mustBeOnline);
    // Asks when the user chose to work offline before; opens the map held on the device first when the panel
    // has no map yet.
    virtual void start();
    // Connects without asking (any more).
    virtual void proceed();

    UIPersistentConnect(const UIPersistentConnect&) = delete;
    UIPersistentConnect& operator=(const UIPersistentConnect&) = delete;

private:
    int enter(int newState);
    int completed(Request* done);
    int buttonPressed(const MCHAR* button, Request* pending);
    int proceedState();
    // The box of key; without one in the skin the state goes on as if answered no.
    int showBox(const MCHAR* key, const String* text);
    // The client that connects: the panel's, or a new one made for it.
    PeloxClient* takeClient();
    // The application's map is the client's: false (logged) when the service named another one.
    bool sameMap();
    // Fits a new view to the view rectangle, else (with home) to the client's home extent, else to the whole map,
    // and hands it to the panel.
    void showFirstView(bool home);
    int shutDown();
    MapletPanel* mapPanel();

    bool mustBeOnline = false;
    bool askUser = true;
    ConnectionCommand* connMgr;
    bool hasView = false;
    ViewRect view{0.0, 0.0, 0.0, 0.0};
    Request* callerRequest;
    int openMode;
};
