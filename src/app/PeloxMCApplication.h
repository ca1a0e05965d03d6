// The product's application object: the client application with the start parameters and the session id.
#pragma once

#include "peloxmc/PeloxMobileClient.h"

class PeloxMCApplication : public PeloxMobileClient {
public:
    PeloxMCApplication();
    // Leaves the application's trigger before anything of the application goes.
    ~PeloxMCApplication() override;

    // The client's main frame, which turns the phone's connection notifications into polls of the main panel's
    // connection command.
    MApplicationFrame* newFrame(const String& frameTitle, Rectangle* bounds) override;
    // Shows component in the client's main frame, which always covers the whole screen.
    void createFrame(Component* component, const String& frameTitle, int flags) override;
    // Copies the start parameters "map", "port", "host", "mid", "appid" and "mapvendor" into the application.
    void readStartParameters();
    // The installation id (read or made), then the session id: the installation id, "s" and nine random digits from
    // the secure source, unless "sid" gives it whole.
    void makeSessionId();

    // Set when the main panel asks for a restart; the entry routine then starts the program again.
    bool restartRequested = false;
};
