// The client's main map panel: the map panel with the client's service parts, its connection to the map service
// and the reconnection after a lost session, the saved last view, the start counter of the terms check, the memory
// limits of the map data and the client's skin keys. What only a front-end knows (its dialogs, its connection
// values, the phone) its subclass supplies.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "mbase/Hashtable.h"
#include "mbase/String.h"
#include "mwtmaplet/MapletPanel.h"
#include "peloxmc/CommandPanel.h"
#include "peloxmc/RestartPanel.h"

class BookmarkManager;
class ConnectionCommand;
class MapDataController;
class MDMapManager;
class MMCBookmarks;
class MMCSessionObserver;
class PeloxMobileClient;
class PositionSource;
class Rectangle;
class RoutePainter;
class RouteDisplay;
class RoutePlan;
class RoutePoints;
class ServiceContext;
class TrafficVolumeItem;
class UCComponent;
class UICommand;
class UISplash;

// Threads: everything runs on the UI thread except the session's reports (the listener face), which only set
// flags and post the reconnection to the UI thread, and the connect command's completions (the client set, the
// outcome shown, a reconnection after a failed session), which run on the session's threads under the root skin
// panel's lock.
class MMCPanel : public MapletPanel, public CommandPanel, public RestartPanel {
public:
    // Event the splash posts to the panel; the front-end's panel answers it with its start step.
    static constexpr int EVENT_AFTER_SPLASH = 6904;
    // Skin events.
    static constexpr int EVENT_CONNECT = -49;
    static constexpr int EVENT_RECONNECT = -48;
    static constexpr int EVENT_OPEN_CONNECTION = -47;
    static constexpr int EVENT_SHUTDOWN = -46;
    // The name of the file the last view is kept in (user folder).
    static constexpr const MCHAR* LAST_VIEW_FILE = u"LastView";
    // The package of the client's widgets in the skin.
    static constexpr const MCHAR* PACKAGE_NAME = u"com.tarnwell.peloxmc";
    // Display time of the data counter after each change (ms).
    static constexpr int TRAFFIC_DISPLAY_TIME = 2000;
    // The long-lived commands, one of each kind, made on first use.
    static constexpr int COMMAND_BOOKMARK = 0;
    static constexpr int COMMAND_GEOCODING = 1;
    static constexpr int COMMAND_RT_COMPONENT = 2;
    static constexpr int COMMAND_ROUTING = 3;
    static constexpr int COMMAND_PROXIMITY = 4;
    static constexpr int COMMAND_COMPUTE_ROUTE = 5;
    static constexpr int COMMAND_KINDS = 6;
    // Route point kinds of setRoutePoint.
    static constexpr int ROUTE_POINT_START = 10;
    static constexpr int ROUTE_POINT_DESTINATION = 11;
    static constexpr int ROUTE_POINT_VIA = 12;
    // The code of setRoutePointFromMap that takes the device's position as the start.
    static constexpr int ROUTE_TAKE_ME_THERE = 13;

    // Takes context over (may be null: an empty one is made).
    explicit MMCPanel(ServiceContext* context);
    // Stops and deletes the client, then the bookmark store and the service parts.
    ~MMCPanel() override;

    // The map panel's set-up, then the client's keys: the memory minimums, the status painter's mode and the data
    // counter, the tiles component started with the application's session data, the skin folder of the "skin"
    // parameter and the client's widget package, the default language, the phone-number action of the info bubble
    // and the position update interval.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // -49 connect, -48 reconnect, -47 open the connection, -46 shut down; the rest as the map panel does.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // The session's reports: a lost connection posts one reconnection and marks the panel offline; a made one
    // marks it online. Then as the map panel does.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // The map panel's attachment, then the memory limits on the new map's data controller.
    bool attachPainter() override;
    // The client's widget factory: the info bubble "com.tarnwell.mwtmaplet.MultilineMapMarker",
    // "com.tarnwell.pelox.StatusPainter" and, under "com.tarnwell.peloxmc.", the client's widgets by the end of the
    // name; every other name goes to the map widget factory.
    Object* createInstance(const String& className) override;
    // As the map panel does, then deletes the commands the panel keeps and every connect command made for this panel
    // that still runs (their answers from the service report to the panel), ends the client's thread (PeloxClient::close),
    // and the info bubble closes with the action it ran last (a question that action still shows is closed through
    // the front-end, which is still there).
    void leaveThreads() override;
    // Trigger face: the view report when an update interval is set, then the map panel's step.
    void onTrigger() override;

    // Command panel face.
    SkinRP* getRootPanel() override;
    ServiceContext* getServiceContext() override { return serviceContext; }
    MapletPanel* getMapPanel() override { return this; }
    bool isOffline() override { return offline.load(); }
    // Working offline ends a pause of the map's data requests: no session will take the map.
    void setOffline(bool flag) override;
    PeloxClient* getClient() override { return client.load(); }
    void setClient(PeloxClient* newClient) override;
    // The panel's version check, which the front-end hands to the clients it makes (made with the skin; null
    // before).
    UCComponent* getUpdateCheck() { return updateCheck; }
    // The update information of the last version check: its text while it offered an update, else empty.
    String getUpdateInfo();
    // The client's map panel that holds widget, or null.
    static MMCPanel* holding(const MWTComponent* widget);
    // The connection's outcome: showUpdateInfo.
    void sessionOpened(bool ok) override { showUpdateInfo(ok); }
    // Keeps key with the keys of the connect commands still live, which leaveThreads ends.
    void keepConnectKey(MUWORD key) override;
    // Saves the last view.
    void requestShutdown() override;

    // What the front-end supplies: its dialogs, its start-up and its route display.
    // Opens the dialog of skin id over the map with owner as its command; null (logged) when the skin makes none.
    virtual MWTComponent* createDlg(UICommand* owner, const String& id) = 0;
    // The user accepted the terms of use: the start goes on.
    virtual void termsAccepted() = 0;
    // Shows the top dialog again and gives it the focus.
    virtual void showTopDlg() = 0;
    // Re-lays the screen after a dialog change.
    virtual void layoutAfterDlg() = 0;
    // Refreshes the toolbar from the panel's state.
    virtual void updateToolbarState() = 0;
    // Start-up step 1: the splash (or the notice that memory is short); arg goes with the splash's event.
    virtual void showSplash(const String& arg) = 0;
    // Closes the map session (the data connection went down).
    virtual void closeSession();
    // The information dialog with arg as its content; the help dialog.
    virtual void showInfoDlg(Object* arg) = 0;
    // The help dialog is the skin's "HELP_DLG".
    virtual void showHelpDlg();
    // The geocoding input of kind, reporting to owner: "GC2QINPUT" for kind 0 (quick), "GC2QINPUT2" for 1 (the second
    // quick form), "GC2INPUT" (the full form) for any other kind.
    virtual MWTComponent* openGeocodingInput(UICommand* owner, int kind);
    // true shows the bookmark list (or the notice that there is none), false hides the result panel.
    virtual void showMyLocations(bool show) = 0;
    // A new command that adds a bookmark; owned by the caller.
    virtual UICommand* createBookmarkCommand() = 0;
    // Opens the bookmark list (the bookmark store holds bookmarks) reporting to owner.
    virtual MWTComponent* showBookmarks(UICommand* owner) = 0;
    // Asks for the route of the service context's route plan.
    virtual void computeRoute() = 0;
    // The route description list; the route result panel.
    virtual void showRouteDescription() = 0;
    virtual void showRouteResult() = 0;
    // Draws route (null takes it away) and fits the view to it.
    virtual void showRoute(RoutePoints* route, bool flag) = 0;
    // Marks a route point (kind ROUTE_POINT_*) at x, y on the route painter: map units when mapUnits, else degrees.
    virtual void setRoutePoint(int kind, double x, double y, bool mapUnits);
    // Takes the route point marks off the map (the route line stays).
    virtual void clearRoutePoints();
    // Marks a place of the map (world units, minutes of arc) with the map marker's bubble showing its name. Callers
    // hold the widget tree's lock.
    void markPlace(double longitude, double latitude, const String& name);
    // The service context's route plan (made when missing), its start (clearStart) or its destination emptied.
    virtual RoutePlan* getRouteParams(bool clearStart);
    virtual void setView3D(bool on) = 0;
    // The map area's size; the map area fitted to the panel.
    virtual void setMapSize(int w, int h) = 0;
    virtual void fitMapToPanel() = 0;
    // The route painter of the map, or null.
    virtual RoutePainter* getRoutePainter() = 0;

    // The panel's command of kind (COMMAND_*), made on first use and kept until the panel goes; it becomes the
    // current command. Any other kind answers the current command.
    virtual UICommand* getCommand(int kind);
    // The command getCommand handed out last.
    virtual UICommand* getCurrentCommand() { return currentCommand; }
    // Hands value to dialog when it takes values from the panel (a ForwardTarget); nothing for any other widget.
    virtual void forwardToDialog(MWTComponent* dialog, MWORD value);
    // Opens the proximity input of kind (PSInputPanel's kinds) through createDlg with owner as its command:
    // "PSINPUT_CITY", "PSINPUT_BM", else "PSINPUT" with the map window's head texts for the map window kind and the
    // plain ones otherwise. The open input, or null.
    virtual MWTComponent* openProximityInput(UICommand* owner, int kind);
    // Kind 0 asks the route command to show its route; kinds 1 to 4 start the proximity search of that kind; any
    // other kind does nothing.
    virtual void openPanelByKind(int kind);

    // Restores the last view.
    virtual void startAfterSplash();
    // Starts a persistent connection with the last view (asking first).
    virtual void connect();
    // After a lost session: one persistent connection without a view, unless one is being set up, the panel closes,
    // the data connection is known to be down or the user works offline. The map's data requests wait until the
    // connection's outcome is shown, so that none reaches the new session before the map is attached there.
    virtual void reconnect();
    // A connection without asking; the map's data requests wait for it as for a reconnection.
    virtual void openConnection();
    virtual bool isResultPanelOverlay() { return false; }
    virtual bool getConnectOptions() { return false; }
    virtual bool requiresConnection() { return true; }
    // false shuts down; then the connection is no longer being set up and the map's data is asked for afresh.
    virtual void showUpdateInfo(bool ok);
    // False while a data connection command reports no connection, or while the user works offline.
    virtual bool isOnline();
    // At least the minimum of free memory, after a collection when needed.
    virtual bool hasEnoughMemory();
    // The start counter of the terms check (before the map opens); false once the terms were shown twice.
    virtual bool checkTermLog();
    void setRestartRequested(bool flag) override { restartRequested = flag; }
    virtual bool isRestartRequested() { return restartRequested; }
    // "MAPMEM_LOW", "MAPMEM_HIGH" (and for a stored map's controller "MAPDISK_GARBAGE", "MAPDISK_LOW",
    // "MAPDISK_HIGH") from the parameters, else the skin, replace the controller's marks (bytes).
    virtual void applyMemoryLimits(Object* controller);

    // Marks the panel as closing and disposes the application's frame, which ends the message loop.
    virtual void closeApplication();
    // The texts of the map objects at the map point (x, y), joined by newlines, into out; flag asks for the wide
    // pick square of a tooltip (else the narrow one of a tap). Needs the map painter.
    virtual void getObjectsAt(String& out, int x, int y, bool flag);
    // As getObjectsAt at a position in arc minutes (x longitude, y latitude); out is empty for no position or
    // without a map.
    virtual void getObjectsAtPosition(String& out, const double* position, bool flag);
    // The map position (map units) of the info bubble "MAPMARKER" while it is shown; true when the current view
    // shows it. False without the bubble, while it is hidden or without a view.
    virtual bool getMarkerPosition(int& x, int& y);
    // The position source's query; false without a source.
    virtual bool positionQuery(int a, int b);
    // Asks the map service to show the screen rectangle rect (null: the whole map area) of the current view, its
    // corners in map units, through the dynamic map manager's map commands.
    virtual void setMapViewRect(const Rectangle* rect);
    // The dynamic map manager of the application's panel, or null.
    virtual MDMapManager* getDMapManager() { return nullptr; }

    // The route point of code from the map (10 start, 11 destination, 12 a further via point: the info bubble's
    // place, else the middle of the view; 13 take me there: the position source's position as the start), named after the map's objects there and
    // marked on the map. Nothing without an open map, or for 13 without a current position (a fix that is not a
    // number is none).
    bool setRoutePointFromMap(int code);
    bool setRouteStartFromMap() { return setRoutePointFromMap(ROUTE_POINT_START); }
    bool setRouteDestFromMap() { return setRoutePointFromMap(ROUTE_POINT_DESTINATION); }
    bool addRouteViaFromMap() { return setRoutePointFromMap(ROUTE_POINT_VIA); }
    bool routeTakeMeThere() { return setRoutePointFromMap(ROUTE_TAKE_ME_THERE); }
    // Takes the route flags off the map and empties the route plan.
    void clearRoute();

    // Takes source over (null removes it); the one before is deleted.
    void setPositionSource(PositionSource* source);
    PositionSource* getPositionSource() { return positionSource; }

    // A movement speed of the skin: base, cap (ms) and factor; the held key's speed grows from base by factor per
    // millisecond up to the cap.
    struct MovementSpeed {
        double base = 0.0;
        int cap = 0;
        double factor = 0.0;
    };
    // The rocket's zoom: factor, step time, target and a fourth number kept as the skin gives it.
    struct RocketSpeed {
        double factor = 0.0;
        int stepTime = 0;
        int target = 0;
        int fourth = 0;
    };
    // The speeds the key handler moves the map with ("SCROLLSPEED", "ZOOMSPEED", "ROCKETSPEED", "ROTATEXSPEED",
    // "ROTATEZSPEED"); a value missing or not a number in the skin leaves its default.
    MovementSpeed scrollSpeed;
    MovementSpeed zoomSpeed;
    RocketSpeed rocketSpeed;
    MovementSpeed rotateXSpeed;
    MovementSpeed rotateZSpeed;

    // Loads "LastView"; the last view is then its record named after the last-view name.
    void restoreLastView();
    // Saves the current view as the last view to "LastView" (with a map painter only).
    void saveLastView() override;

    // The skin's children "OBJECTINFODLG" and "BMM", or null.
    MWTComponent* getObjectInfoDialog() { return objectInfoDlg; }
    MWTComponent* getBmmChild() { return bmmChild; }
    ConnectionCommand* getConnectionCommand() { return connMgr; }
    void setConnectionCommand(ConnectionCommand* command) { connMgr = command; }
    MMCBookmarks* getLastView() { return lastView; }
    TrafficVolumeItem* getTrafficVolumeItem() { return trafficItem; }
    int getUpdateInterval() const { return updateInterval; }
    bool isBusy() const { return busy.load(); }
    // The map is shown in 3-D (setView3D).
    bool isView3D() const { return view3D; }

    // Set by the shell.
    String lastViewName;
    String webServices;
    String routingPath{u"pelox/routing"};
    String proximityPath{u"pelox/proximity"};
    String serviceText{u"2"};
    String citySearchPath{u"pelox/citysearch"};
    // Screen dots per inch / 96.
    double scaleFactor = 1.0;
    // Minimum free memory at start and later (bytes).
    int64_t minMemoryAtStart = 1200 * 1024;
    int64_t minMemory = 200 * 1024;

    MMCPanel(const MMCPanel&) = delete;
    MMCPanel& operator=(const MMCPanel&) = delete;

protected:
    // The route painter's face for the route operations (found by the panels' skins), or null.
    RouteDisplay* routeDisplay = nullptr;
    // A parameter of the application, else null.
    const String* parameter(const MCHAR* key);
    // The open dialogs of stack go with the panel unanswered: none keeps its command any more, and the commands
    // that would have deleted themselves once answered are deleted, except kept (may be null).
    void releaseDialogs(Vector& stack, UICommand* kept);
    // The canvas's background from the parameter "mapbgcolor", when given.
    void applyBackgroundParameter();
    // The tiles component's mode and the painter's tiles-only flag from the settings' tiling state.
    void applyTilingState();
    // Puts a data limiter with limit (-1: none) in front of the canvas's new map entry, stepped by the application's
    // trigger; the entry owns it.
    void attachDataLimiter(int limit);
    // The data controller of the canvas's map, or null.
    MapDataController* dataController();
    // Stops the map's data requests until showUpdateInfo or offline work, while a new session is set up for the map
    // on the canvas.
    void pauseDataRequests();
    // Lets paused data requests go on with the controller's mode before the pause; false when none were paused.
    bool resumeDataRequests(MapDataController* controller);
    // Reports the visible area to the map remote control once the interval has passed (online, with a map).
    virtual void updateMrcView();
    // Makes the command of kind for this panel; null for a kind this build has no command for.
    virtual UICommand* createCommand(int kind);
    // The canvas's hit reports of getObjectsAt: the text of the object's info provider is added; -1 stops the
    // search at the first object that has one.
    int objectFound(MWORD code, MWORD object, MWORD entry);
    // The frame of the application with the root skin panel, made when the application has none yet.
    void openFrame();
    // The five movement speeds from the skin.
    void readSpeeds();
    // Deletes the commands the panel keeps; request commands are let go by their keys, so not under the tree's lock,
    // which their steps on other threads wait for.
    void deleteCommands();
    // Opens the splash with a new command (the one before deleted) and posts its event with arg, kept by the panel
    // until the event is handled.
    void openSplash(const String& arg);
    // Closes the splash (with reshowTop the dialog below shows again) and deletes its command.
    void closeSplash(bool reshowTop);
    // Whether the user accepted the terms of use in an earlier run.
    bool termsAcceptedBefore();
    // The cached dialog of skin id, or null.
    MWTComponent* cachedDialog(const String& id);
    // Keeps dlg in the cache under id when it is cacheable.
    void cacheDialog(const String& id, MWTComponent* dlg);

    ServiceContext* serviceContext;
    BookmarkManager* bookmarks;
    MMCBookmarks* lastView = nullptr;
    // Set by the connect command's completions on the session's thread, read on the UI thread.
    std::atomic<PeloxClient*> client{nullptr};
    ConnectionCommand* connMgr = nullptr;
    PeloxMobileClient* app = nullptr;
    TrafficVolumeItem* trafficItem = nullptr;
    // Reports to the client it checks for: it goes after the client.
    UCComponent* updateCheck = nullptr;
    // Written also by the connect command's completions and the session's reports, on the session's threads.
    std::atomic<bool> busy{false};
    // The keys of the connect commands made for the panel (its own starts and those of other commands), each of
    // which deletes itself; keys of commands gone are dropped as new ones come.
    std::vector<MUWORD> connectKeys;
    // Guards connectKeys, and reconnect's check and set of busy.
    std::mutex connectLock;
    std::atomic<bool> closing{false};
    std::atomic<bool> online{false};
    std::atomic<bool> offline{false};
    bool restartRequested = false;
    bool view3D = false;
    // The data requests are paused for a new session, and the controller's mode before.
    std::atomic<bool> dataPaused{false};
    int pausedMode = 0;
    // Position update interval (ms; -1 off) and the time of the last report.
    int updateInterval = -1;
    int64_t lastReport = 0;
    // The long-lived commands by kind (owned) and the one handed out last.
    UICommand* commands[COMMAND_KINDS] = {};
    UICommand* currentCommand = nullptr;
    // Owned.
    PositionSource* positionSource = nullptr;
    // Children of the skin, found by initSkin (the tree owns them).
    MWTComponent* objectInfoDlg = nullptr;
    MWTComponent* bmmChild = nullptr;
    MMCSessionObserver* sessionObserver = nullptr;
    // The texts getObjectsAt collects (UI thread).
    String infoText;
    UISplash* splashCommand = nullptr;
    MWTComponent* splashDlg = nullptr;
    // The argument of the splash's event, kept until the event is handled.
    String splashArg;
    // Cacheable dialogs by skin id; the panel owns them as its created children.
    Hashtable dialogCache{11, 0.75};
};
