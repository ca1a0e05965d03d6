// What the dialog commands ask of the application's main panel beyond the command panel.
#pragma once

class ApplicationPanel {
public:
    virtual ~ApplicationPanel() = default;
    // The user accepted the terms of use.
    virtual void termsAccepted() = 0;
    // Closes the application frame, which ends the message loop.
    virtual void closeApplication() = 0;
    // Starts positioning: by the GPS receiver (true) or by the cell tower (false).
    virtual void startPositioning(bool useGps) = 0;
    // Whether positioning runs (the GPS receiver connects or is connected); none runs by default.
    virtual bool isPositioning() { return false; }
    // Stops positioning: the GPS receiver is switched off. Nothing to stop by default.
    virtual void stopPositioning() {}
};
