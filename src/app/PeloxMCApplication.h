// The product's application object: the client application with the start parameters and the session id.
#pragma once

#include "app/TimerTaskClient.h"
#include "peloxmc/PeloxMobileClient.h"

class PeloxMCPanel;

class PeloxMCApplication : public PeloxMobileClient {
public:
    // The timer tasks join the application's trigger here, whole, for the application's life.
    PeloxMCApplication();
    // Leaves the application's trigger before anything of the application goes.
    ~PeloxMCApplication() override;

    // The client's main frame, which turns the phone's connection notifications into polls of the main panel's
    // connection command.
    MApplicationFrame* newFrame(const String& frameTitle, Rectangle* bounds) override;
    // Shows component in the client's main frame, which always covers the whole screen.
    void createFrame(Component* component, const String& frameTitle, int flags) override;
    // Logs "title: message" and opens no window (ShowErrorMessage): a failed start ends without a user interface.
    void showError(const String& frameTitle, const String& message) override;
    // Copies the start parameters "map", "port", "host", "mid", "appid" and "mapvendor" into the application; the
    // parameter "browser" names the program web addresses open in (CEPlatform::setBrowser), "webaddress" the web
    // address the footer of a sent route names (RouteSender::setWebAddress).
    void readStartParameters();
    // The installation id (read or made), then the session id: the installation id, "s" and nine random digits from
    // the secure source, unless "sid" gives it whole; then the line "appid: <id> version:1.2.0.0" is logged.
    void makeSessionId();

    // A finger's zoom in or out over the screen box (left, right, top, bottom in pixels) and its pan in direction
    // 0-7 from (x1, y1) to (x2, y2), handed to the main panel while it exists.
    virtual void zoomInRect(int left, int right, int top, int bottom);
    virtual void zoomOutRect(int left, int right, int top, int bottom);
    virtual void panGesture(int direction, int x1, int y1, int x2, int y2);

    // The main panel while it exists; not owned.
    PeloxMCPanel* mainPanel = nullptr;
    // Set when the main panel asks for a restart; the entry routine then starts the program again.
    bool restartRequested = false;
    // The application's timer tasks, fired by its trigger.
    TimerTaskClient timerTasks;
};
