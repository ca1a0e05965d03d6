// The application's main map panel: the pen panel with the application's connection values, its start-up (the
// splash answered with the rest of the start), the menu and toolbar states, the dynamic maps of the map service,
// the user's bookmarks, the result lists, the send dialogs, the cell-tower position, the finger gestures with their
// feedback over the map and the commands of its menu.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "app/CellPositionTarget.h"
#include "mbase/String.h"
#include "peloxmc/AccountPanel.h"
#include "peloxmc/FramePanel.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/ResultDisplayPanel.h"
#include "peloxmc/SearchPanel.h"

class BookmarkManager;
class Component;
class Font;
class GpsObjectHandler;
class PeloxMCGpsHandler;
class M3DRouteControl;
class MDMapManager;
class MapView;
class MPenBookMarkDlg;
class MPenToolBar;
class Menu;
class MultiPainter;
class SatImageExtension;
class TilesComponent;
class UIConnMgr;
class UIMessage;
class VLKPMap;

class PeloxMCPanel : public MPenPanel,
                     public FramePanel,
                     public ResultDisplayPanel,
                     public SearchPanel,
                     public AccountPanel,
                     public CellPositionTarget {
public:
    // The user's bookmarks file (user folder), and the box that tells the user it could not be written.
    static constexpr const MCHAR* BOOKMARK_FILE = u"Ostrel_bm.bm3";
    static constexpr const MCHAR* BOOKMARKS_NOT_SAVED = u"BM_NOT_SAVED";
    // What a place chosen from a list becomes once the map is centred on it.
    static constexpr int PENDING_NONE = 0;
    static constexpr int PENDING_START = 1;
    static constexpr int PENDING_DESTINATION = 2;
    // A route text of at most this many characters is not sent.
    static constexpr int SHORTEST_ROUTE_TEXT = 5;
    // The 3-D view was switched (x > 0 on): the toolbar follows it.
    static constexpr int EVENT_3D_CHANGED = 2401;
    // The dynamic maps of the traffic information, and the map the route searches need.
    static constexpr const MCHAR* TRAFFIC_NODE = u"TRAFFICINFO";
    static constexpr const MCHAR* SEARCH_DMAP = u"TRANSDMAP_101269";
    // Tiling modes of the tiles component and the stored tiling states.
    static constexpr int TILING_OFF = 0;
    static constexpr int TILING_COMBINED = 1;
    static constexpr int TILING_ONLY = 2;
    static constexpr int STATE_DISABLED = 2;
    static constexpr int STATE_ONLY = 8;
    static constexpr int STATE_COMBINED = 16;
    // A cell-tower position has arrived for the UI thread (x CELL_UNAVAILABLE: none will come).
    static constexpr int EVENT_CELL_POSITION = -44;
    static constexpr int CELL_UNAVAILABLE = 1;
    // The first session's location box stays this long once the position has come; the event that closes it.
    static constexpr int LOCATION_BOX_MS = 3000;
    static constexpr int LOCATION_BOX_CLOSE = 900;
    // The map cache's limits set once a session is open: memory high and low marks, the least free memory, and for a
    // map kept on the device its store's high and low marks and the free space from which it is compacted (bytes).
    static constexpr int64_t MAP_MEMORY_HIGH = 4194304;
    static constexpr int64_t MAP_MEMORY_LOW = 3145728;
    static constexpr int64_t MAP_MEMORY_FREE = 65536;
    static constexpr int64_t MAP_DISK_HIGH = 5242880;
    static constexpr int64_t MAP_DISK_LOW = 2097152;
    static constexpr int64_t MAP_DISK_GARBAGE = 524288;
    // The dynamic map's open mode on the session, and its cache's marks.
    static constexpr int DMAP_OPEN_MODE = 5;
    static constexpr int64_t DMAP_MEMORY_HIGH = 1048576;
    static constexpr int64_t DMAP_MEMORY_LOW = 524288;
    // The cell-tower position's circle: its radius in metres at most, the steps of longitude (minutes) that reach
    // it, and the width of the view around it.
    static constexpr double CELL_CIRCLE_METRES = 2000.0;
    static constexpr double CELL_CIRCLE_STEP = 0.02;
    static constexpr int CELL_CIRCLE_STEPS = 100;
    static constexpr double CELL_VIEW_METRES = 6000.0;
    // The GPS handler's deferred steps: connect, search for receivers.
    static constexpr int EVENT_GPS_CONNECT = 2001;
    static constexpr int EVENT_GPS_SEARCH = 2002;
    // The area the GPS position image stays in while the map follows it: this far inside the panel's edges.
    static constexpr int GPS_MARGIN = 20;
    // One point of the route simulation (x the point's index), and the pause before the next one.
    static constexpr int EVENT_SIMULATION_STEP = 2003;
    static constexpr int SIMULATION_PAUSE_MS = 2000;
    // A located position, and the guided map, are shown this many metres across; the guided map is tilted so far
    // (radians).
    static constexpr double LOCATED_VIEW_METRES = 750.0;
    static constexpr double GUIDANCE_TILT = 0.7;
    // A position moved less than this from the one before (metres) leaves the guidance display as it is: a fix of
    // the receiver, a point of the simulation.
    static constexpr double FIX_MOVE_METRES = 20.0;
    static constexpr double SIMULATION_MOVE_METRES = 15.0;
    // Where the turn text is drawn over the map (its baseline's start), and its colours.
    static constexpr int TURN_TEXT_X = 20;
    static constexpr int TURN_TEXT_Y = 180;
    // Seconds of the signal-loss time-out of a single location.
    static constexpr int LOCATE_TIMEOUT = 60;
    // Take me there: wait for the receiver (after a pause), request the route, wait for the route. Each wait tries
    // once a pause, up to its number of tries; a cancel pauses the menu's thread until the waits have seen it.
    static constexpr int EVENT_TAKE_ME_THERE_GPS = 2006;
    static constexpr int EVENT_TAKE_ME_THERE_ROUTE = 2007;
    static constexpr int EVENT_TAKE_ME_THERE_REQUEST = 2008;
    static constexpr int TAKE_ME_THERE_TRY_MS = 1000;
    static constexpr int TAKE_ME_THERE_CANCEL_MS = 2000;
    static constexpr int TAKE_ME_THERE_GPS_TRIES = 30;
    static constexpr int TAKE_ME_THERE_POSITION_TRIES = 60;
    static constexpr int TAKE_ME_THERE_ROUTE_TRIES = 30;

    PeloxMCPanel();
    // The GPS receiver closed and released first; the connection command and the dynamic-map manager go with the
    // panel.
    ~PeloxMCPanel() override;

    // The pen panel's set-up (without a skin name the skin "mappanel"); the toolbar gets the key handler; the
    // connection command for the client's host; the user's bookmarks from their file; with the child "MRC" the
    // dynamic-map manager with its settings; then the splash with the "logo" parameter.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // 2401 goes to the toolbar; the splash's event continues the start-up; 2001 and 2002 connect the GPS receiver
    // and search for one; the menu's commands; the rest as the pen panel does.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // The GPS handler's margins follow the panel's size, then the widgets are laid out.
    void layout(int w, int h) override;
    // The map slider as showSlider shows or hides it; the toolbar and the menu button stay as they are, so that a
    // list in the result area leaves the menu within reach.
    void setToolbarVisible(bool show, bool menuButton, bool disableOnly) override { showSlider(show); }
    // The shell's input-panel button and menu bar hidden (the input-bar state follows), then the map slider
    // "SLIDER" (made from the skin when missing) shown or hidden.
    void showSlider(bool visible);
    // The shell's input-panel button and menu bar hidden (the input-bar state follows), then the splash.
    void showSplash(const String& logo) override;
    // Stores the 3-D flag as the pen panel does. A skin's "M3D" child then stands for the 3-D view (shown while the
    // flag is on and no flight's control shows); without one the map itself tilts by the applet's 3-D tilt less
    // 0.1, or lies flat and north up again.
    void setView3D(bool on) override;
    // Closes the dialog as the pen panel does, then the input panel is forced down and no text dialog is open.
    void closeDlg(MWTComponent* dlg, bool reshowTop) override;
    // A text dialog opened: the input panel goes down and the dialog is the one the title bar's OK closes.
    void dialogOpened(MWTComponent* dialog) override;
    // The dialog on top of the open dialogs, or null.
    MWTComponent* getTopDialog() const { return getTopDlg(); }
    // Frame face.
    bool getInputBarState() override { return inputBarState.load(); }
    MWTComponent* getOpenDialog() override { return openDialog.load(); }
    // "WinGPSSelection" and "SatImageExtension" of the client's package and its toolbars "PeloxMCToolbar" and
    // "PeloxMCToolbar2"; the rest as the pen panel makes them.
    Object* createInstance(const String& className) override;
    // The map painter, then, with a start parameter "dmep", the command that opens that dynamic map.
    bool openPainter(const String* propertiesPath, const String* symbolPath) override;
    // Opens the dynamic map "dmep" on the session with request (the map object kept from an opening before, else a
    // new one); without a session only logs, and the next session opened asks for it.
    void openDMAP(Request* request);
    // The opened dynamic map drawn over the map, by a painter of the main map's paint rules.
    void showDMAP();
    // The map closed; then the dynamic map closed on the session and freed with its painter.
    void closeMap(Request* request) override;
    // The dynamic map (null before it is opened and once closed), and whether it is drawn; for the tests.
    VLKPMap* getDynamicMap();
    bool isDynamicMapShown();
    // The child "SATIMAGEEXTENSION", or null.
    SatImageExtension* getSatImageExtension() { return satImageExtension; }

    // The GPS handler (made with the skin's "C_GPSSTATE"), or null.
    GpsObjectHandler* getGpsHandler();
    bool isSimulatingGps() const { return simulateGps; }
    // The menu entry "GPS_CONTINOUS" enabled, ticked when on.
    void showContinuousImage(bool on);
    // A new GPS position: its map point and the position in minutes of arc, on the receiver's thread. The first fix
    // asked for by the GPS button centres the map and switches the receiver off; a search nearby that waited for the
    // position starts; while guiding, the map turns with the direction of travel and shows the next turn.
    virtual void gpsPositionChanged(int x, int y, double latitude, double longitude);
    // The GPS signal was lost: the receiver off, the position from the cell tower instead, on the receiver's thread.
    virtual void positionByCellTower();
    // The receiver switched on for continuous tracking, or off again (the position circle hidden).
    void toggleGpsTracking();
    // A single position with the location time-out (the position circle hidden).
    void startGpsPositioning();
    // The receiver closed, its image following; the GPS button released.
    void disconnectGps();
    // The current route loaded into the voice guidance and guiding started (sound: the start sound); the map 750 m
    // across, north up and tilted.
    void startGuidance(bool sound);
    // Guiding ended (sound: the end sound); the map flat and north up, the turn text hidden, the navigation button
    // released.
    void stopGuidance(bool sound);
    // The simulated position of one route point (minutes of arc): while simulating, the guidance follows it and
    // speaks; at the destination the simulation ends.
    void simulateStep(double latitude, double longitude);
    // A route from the receiver's position to the route's destination: guidance starts once it is shown.
    void routeFromPosition();
    // The route description was shown: a route asked for by routeFromPosition starts the guidance.
    void routeResultShown();
    // With a receiver that is open and a route of at least two maneuvers.
    bool canNavigate();
    bool isNavigating() const { return navigating.load(); }
    bool isSimulatingRoute() const { return simulating.load(); }
    bool isGuiding() const { return guidanceRunning.load(); }
    bool isProximitySearchWaiting() const { return proximitySearchWaiting.load(); }
    bool isCellLookupRunning() const { return cellLookupRunning.load(); }
    // True once the first session's look-up of the cell's position has started and ended.
    bool isFirstLocationOver() const { return firstLocationDone.load() && !cellLookupRunning.load(); }
    // GPS navigation on: the map follows, the result area hides and guidance starts with its sound. Without an open
    // receiver the navigation button is released and nothing else happens.
    void startNavigation();
    // GPS navigation off: guidance ends with its sound and the result area shows again.
    void stopNavigation();
    // The text of the next turn: its direction (code 0 straight on, 1 to 4 right, any larger code left) and the
    // distance to it, in metres up to 1000 m, above that in kilometres cut to 100 m.
    static String turnText(int code, double metres);
    // The turn text of the guidance, and whether it is to be shown over the map.
    String getTurnText() const
    {
        std::lock_guard<std::mutex> held(turnLock);
        return turnLine;
    }
    bool isTurnTextShown() const
    {
        std::lock_guard<std::mutex> held(turnLock);
        return turnShown;
    }

    // The menu's entries and the toolbar's buttons follow the panel's state.
    void updateToolbarState() override;
    // A main menu built anew shows the ticks of its on/off entries as they were when it was last left (none at
    // first), not the marks of its template.
    void setMenu(int kind, MWTComponent* arg) override;
    // The main menu opens with its entries greyed and ticked as the panel is now: a flight that began to play after
    // its entry was chosen offers its pause.
    void showMenu(bool show, MWTComponent* arg) override;
    // The outcome shown; an opened session gets the dynamic maps again (the one of "dmep" too, when it was asked for
    // before there was a session) and the stored choice of the point-of-interest groups.
    void sessionOpened(bool ok) override;
    // Sets closing and disposes the application's frame, which ends the message loop.
    void closeApplication() override;
    // The positioning choice: the GPS receiver is absent on this device (logged, no position follows); the cell tower
    // through choosePositionSource.
    void startPositioning(bool useGps) override;
    // The GPS receiver connects or is connected.
    bool isPositioning() override;
    // The GPS receiver off and the GPS button released.
    void stopPositioning() override;
    // Through the phone (CEPlatform::makePhoneCall).
    void placeCall(const String& number) override;
    void getConnectSettings(ConnectSettings& out) override;
    // Maps open from the device's store, brought up to date by the service.
    int getMapOpenMode() override { return MODE_STORED; }
    // The dynamic-map manager takes the client and sends its maps again.
    void clientReady(PeloxClient* client) override;

    // Connection face.
    void updateToolbarState(int state, int argument) override;
    void reconnect() override { MPenPanel::reconnect(); }
    void closeSession() override { MPenPanel::closeSession(); }
    bool isOnline() override { return MPenPanel::isOnline(); }
    ConnectionCommand* getConnectionCommand() override { return MPenPanel::getConnectionCommand(); }

    // A route shown after the route from the device's position was asked for starts the guidance.
    void routeDescriptionShown() override { routeResultShown(); }
    // Result display face.
    // 1 opens the search results' list "GC2RESULT" in the result area with row selected (-1: the first); 0 closes
    // the open list.
    void showGeocodingResults(int show, int row) override;
    // Opens "GC2RESULT" in the result area for owner, filled with the current results; the list becomes the one the
    // toolbar's result button reopens.
    MWTComponent* showAddressResults(UICommand* owner) override;
    // Closes the search results' list and the result area and drops the current results; owner is the list's
    // command.
    void clearAddressResults(UICommand* owner);
    // A place chosen after "RT_START_ADDRESS" or "RT_DEST_ADDRESS" becomes the route's start or destination.
    void updatePendingView() override { applyPendingRoutePoint(); }
    void addBookmark(MMCBookmarks* bookmark) override;
    void refreshCommandState() override { updateToolbarState(); }

    // The map's selected position becomes the pending route point (start or destination), once.
    void applyPendingRoutePoint();
    int getPendingRoutePoint() const { return pendingRoutePoint; }
    // The list the toolbar's result button opens again: "BMLIST", "GCRESULTLIST" or "RTRESULTLIST" (empty before).
    const String& getResultListKind() const { return resultListKind; }
    // Search face.
    // The user's bookmarks (not the last view), owned; written whole to BOOKMARK_FILE, a failure told to the user
    // in BOOKMARKS_NOT_SAVED.
    BookmarkManager* getBookmarks() override { return userBookmarks; }
    void saveBookmarks() override;
    // The info bubble's map position, as the client panel finds it.
    bool getMarkerPosition(int& x, int& y) override { return MMCPanel::getMarkerPosition(x, y); }
    // The texts of the map's objects at x, y.
    String getDefaultName(int x, int y) override;
    // The proximity answer in the result area's list "GC2RESULT", reporting to owner.
    MWTComponent* showProximityResults(UICommand* owner) override;
    // The results list (show) or the address input of form (0 structured, 1 the second structured, other free text).
    void openAddressSearch(bool show, int form);
    // The route description "RTRESULT" in the result area, reporting to the panel's routing command.
    void showRouteResults();
    // The send dialogs "SEND_DLG" and "SEND_EMAIL_DLG" with the route's text and its first and last place.
    void openSendSmsDlg(String routeText, String from, String to);
    void openSendEmailDlg(String routeText, String from, String to);
    // The current route sent to a contact the user picks, by SMS or by e-mail, every outcome shown in a box of the
    // main window; nothing without a route to send.
    void sendRouteSmsToContact();
    void sendRouteEmailToContact();
    // The e-mail dialog "SEND_EMAIL_DLG" that sends a width x height picture of the map with the route, taken
    // as the dialog opens.
    void openSendEmailMapDlg(String routeText, String from, String to, int width, int height);
    // The point-of-interest groups' dialog "POIGROUPDLG" with its command, switching the manager's layers.
    void openPoiGroups();
    // The current route's text for sending: each description numbered "n) ", a blank line after each; from and to
    // the places of the first and last step. False when the text is too short to send.
    bool routeText(String& text, String& from, String& to);

    // Positioning face.
    // 0: the cell tower's position (the receiver off, the GPS button released, the lookup started); any other
    // choice: the GPS receiver switched on with the GPS button down, or off again when it is open (logged without a
    // receiver).
    void choosePositionSource(int choice);
    // The cell tower's answer (minutes of arc), on the radio thread: handed to the UI thread.
    void cellPositionFound(double latitude, double longitude) override;
    // On the UI thread: zeros show "NOCELLTOWER"; a position gets the circle and a view 6000 m across around it, or
    // starts the search nearby that waited for it.
    void showCellPosition(double latitude, double longitude);
    bool isPositionCircleShown() const
    {
        std::lock_guard<std::mutex> held(circleLock);
        return positionCircleShown;
    }
    // The circle's centre and the point of its rim at the centre's height, in map units.
    void getPositionCircle(int& centreX, int& centreY, int& edgeX) const
    {
        std::lock_guard<std::mutex> held(circleLock);
        centreX = circleCentreX;
        centreY = circleCentreY;
        edgeX = circleEdgeX;
    }
    // The map panel's overlay, then the position circle, the gesture feedback and the turn text when shown.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    // Also leaves the cell-tower locator, and ends the dynamic map's command.
    void leaveThreads() override;
    // The cell-tower lookup will bring no position (radio thread or UI thread): the first location's box closes.
    void cellPositionUnavailable() override;

    // Finger gestures on the main window (its pixels), each ignored while a dialog is open or a flight plays. A zoom
    // in over the box (left, right, top, bottom) centres the map on the box's middle and zooms in the more the
    // narrower the box is against the screen; a zoom out zooms out the more the wider it is. A pan in direction 0-7
    // from (x1, y1) to (x2, y2) moves the map by the stroke; it must start on the screen or within its margin.
    // Each plays its sound and shows its feedback over the map for a few frames.
    void gestureZoomIn(int left, int right, int top, int bottom);
    void gestureZoomOut(int left, int right, int top, int bottom);
    void gesturePan(int direction, int x1, int y1, int x2, int y2);
    // What the overlay shows of the last gesture.
    struct GestureFeedback {
        bool zoomShown = false;
        bool arrowShown = false;
        bool zoomOut = false;
        // The zoom box, or the pan's start and end as (x1, x2, y1, y2), in the map's own pixels.
        int left = 0, right = 0, top = 0, bottom = 0;
        int direction = 0;
        // Frames painted since the feedback started.
        int frames = 0;
        // The screen the gestures measure against: its width, and its height without the menu bar.
        int screenWidth = 0, screenHeight = 0;
    };
    GestureFeedback getGestureFeedback() const
    {
        std::lock_guard<std::mutex> held(gestureLock);
        return feedback;
    }

    // Account face: the import of the addresses of the user's account.
    String getInstallationId() override;
    // The serial number the telephony gives for the device's cellular line; empty without one.
    String getDeviceSerial() override;
    bool hasConnectedClient() override;
    // A GET through a waiting box "MYPELOX_WAITING" to the start parameter "accounthost" (host, optionally with a
    // port; the client's host without it), path "/".
    void sendAccountRequest(const String& deviceId, Request* request) override;
    String getSkinText(const String& key) override;
    void showBookmarkList() override { showMyLocations(true); }

    // Whether the toolbar command of key can run now.
    bool isCommandEnabled(const String& key);
    // Deletes the selected bookmark of the bookmarks' list while the list shows in the result area.
    void removeSelectedBookmark();
    // My places in the result area ("BMLIST"): the list the toolbar's result button opens again.
    MWTComponent* showBookmarks(UICommand* owner) override;
    MDMapManager* getDMapManager() override { return dmapManager; }

    PeloxMCPanel(const PeloxMCPanel&) = delete;
    PeloxMCPanel& operator=(const PeloxMCPanel&) = delete;

private:
    // The application's main frame, or null.
    Component* mainFrame();
    // The menu's command of key (the chosen entry's name).
    void runCommand(const String& key);
    // The key handler's action of a press on source: zoom in or out for the zoom sliders, else none (0).
    static int zoomSliderAction(const MWTComponent* source);
    // The bookmarks' list when the toolbar's delete button can act on it: shown in the result area as the last list
    // opened, holding the focus, a row chosen; else null.
    MPenBookMarkDlg* bookmarkToDelete();
    // The GPS handler with its receiver, the receiver's port and the configuration as its listener, the margins.
    void startGps();
    // Forgets the route, its points and its answer, takes it off the map and closes the result area.
    void clearRouteAndResults();
    // Closes the open menu that a key dismissed, nothing chosen, and gives the keys back to the map.
    void closeDismissedMenu();
    // Switches the data counter on or off and keeps the choice in the settings.
    void toggleDataCounter();
    void setTiling(int mode, int tilesOnly, int state, bool repaintMap);
    void switchTraffic();
    // The 3-D route control's commands: the flight started, paused, resumed or stopped (the whole route shown), the
    // control shown or hidden.
    void runFlightCommand(const String& key, M3DRouteControl* control);
    void startFlight(M3DRouteControl* control);
    // The main menu's entries.
    void refreshMenu(Menu* m);
    // Greys (or enables) the entry of key; a mark of 0 or 1 hides or shows its tick, -1 leaves it.
    void setEntry(Menu* m, const MCHAR* key, bool greyed, int mark);
    // As setEntry on the panel's menu, when there is one.
    void setMenuEntry(const MCHAR* key, bool greyed, int mark);
    // Greys (or enables) the entry of key and answers whether it shows its tick (false without the entry).
    bool entryTicked(const MCHAR* key, bool greyed);
    // The toolbar's "GPSCON" button and the navigation toolbar's "GPSNAV" button, or null.
    MWTComponent* gpsButton();
    MWTComponent* navigationButton();
    // "GPSCON" drawn up; "MYLOC_GPS" unticked, greyed as the button.
    void releaseGpsButton();
    // The menu's GPS and navigation commands; false for any other key.
    bool runPositionCommand(const String& key);
    void switchTrackMe();
    void switchMyLocationByGps();
    void switchSimulation();
    // The navigation's switch over: the entries greyed and ticked, the follow mode, the result area, the guidance and
    // the navigation button, all as on says.
    void switchNavigation(bool on);
    // The chains of steps (the route simulation, take me there): each step is posted to the panel, whose event
    // pauses on the root panel's worker, then runs on the UI thread, found there by its key in a table of live
    // entries (never by the panel's address), as is the panel; a step of an earlier run of its chain, or of a panel
    // that has gone, is dropped.
    static MUWORD enterLiveChains(PeloxMCPanel* panel);
    void leaveLiveChains();
    // Posts the step of the chain of id (its run generation, its index and tries).
    void postChainStep(int id, int generation, int index, int tries);
    // The worker's part of the step of key: its pause on the platform clock (ended early by a new run or the panel's
    // end), then the step handed to the UI thread.
    void pauseBeforeStep(MUWORD key);
    // The UI thread's part of the step of key.
    static void runChainStep(MWORD key);
    // The run generation of the chain of event id.
    std::atomic<int>& chainGeneration(int id);
    // One point of the simulation (index into the route's points); the next one follows a pause later.
    void simulationEvent(int index, int generation);
    // Waits up to milliseconds on the platform clock (realTimeToo: never longer in real time either); at once when
    // the panel closes.
    void pauseOnClock(int milliseconds, bool realTimeToo);
    // Take me there, its steps on the UI thread, its waits on the root panel's worker: the destination taken from the
    // map and the receiver awaited (phase: the start, the connection, the first position; tries so far) with a
    // position; the route from it requested; the route awaited, then guided. A cancel or a failure resets the menu.
    void switchTakeMeThere();
    void takeMeThereAwaitGps(int phase, int tries, int generation);
    void takeMeThereRequestRoute(int generation);
    void takeMeThereAwaitRoute(int tries, int generation);
    void takeMeThereFailed(const MCHAR* message, bool receiverOff);
    void resetTakeMeThere();
    // The number of maneuvers of the current route (0 without one).
    int routeManeuverCount();
    // The guidance display for a position (minutes of arc) moved more than threshold metres from the one before:
    // the turn text and the map turned towards the direction of travel, centred on (centreX, centreY).
    void showGuidance(double latitude, double longitude, int centreX, int centreY, double threshold);
    // The next maneuver's text at its distance from the map point (x, y), shown over the map.
    void updateTurnText(int x, int y);
    // A copy of the view to turn and tilt: the canvas's own when it can be turned, else one made from it. Null
    // without a map.
    MapView* turnableView();
    TilesComponent* tiles();
    M3DRouteControl* routeControl();
    bool hasRouteWithManeuvers();
    // False while a dialog is open or a flight plays: the gesture is ignored. Otherwise the map marker's marks go and
    // the screen's size is taken for the gesture.
    bool startGesture();
    void gestureZoom(int left, int right, int top, int bottom, bool out);
    // The map's own pixels of a point of the main window.
    void windowToCanvas(int& x, int& y);
    void playGestureSound(const MCHAR* name);
    // A copy of the map's view for a gesture to change (the caller's), the canvas asked to repaint; null without a map.
    // The gesture's stroke began in the box (the map's pixels; a point for a pan): when the map took the release of
    // that stroke for a tap, the copy is of the view before the tap.
    MapTransform* gestureView(int left, int top, int right, int bottom);
    // Keeps the view before the tap's centring until the next press (see gestureView).
    void centreOn(const Point& point) override;
    void paintPositionCircle(MapTransform* view, Graphics* graphics);
    // The pan arrow and the zoom feedback over the map, aged by one frame.
    void paintGestureFeedback(Graphics* graphics);
    // The guidance's turn text over the map while it is shown, in the font of the 3-D route control (drawn only
    // with that control), light with a grey outline.
    void paintTurnText(Graphics* graphics);

    // The map cache's limits of a new session, with their log lines.
    void setMapCacheLimits();
    // The first session's location: the box "LOCPOS" while the cell tower is looked up.
    void startFirstLocation();
    // Closes the first location's box, when it still shows.
    void closeLocationMessage();
    // The painter of the dynamic map from the paint rules of its name's prefix; null (logged) without them.
    MultiPainter* dynamicMapPainter(VLKPMap* map);
    // The dynamic map closed on the session and freed with its painter; kept (logged) while the session or the
    // canvas may still reach it.
    void releaseDynamicMap();


    // The main frame's shell state, and the text dialog opened last; set by the dialogs' commands (on the root
    // panel's worker too), read by the frame on the UI thread.
    std::atomic<bool> inputBarState{true};
    std::atomic<MWTComponent*> openDialog{nullptr};
    MDMapManager* dmapManager = nullptr;
    // The child "SATIMAGEEXTENSION" (not owned), or null.
    SatImageExtension* satImageExtension = nullptr;
    // The start parameter "dmep"; the dynamic map and its painter (both owned, changed under the maplet's lock), the
    // request of its last opening (one reference) and the key of the command that opens it; whether its command found
    // no session to ask (the painter of a stored map opens before the first session), so that the session asks.
    String dmepName;
    VLKPMap* dynamicMap = nullptr;
    MultiPainter* dynamicPainter = nullptr;
    Request* dynamicRequest = nullptr;
    MUWORD dmepKey = 0;
    bool dmepWaitsForSession = false;
    // The first session's location: done once a run; its box and command while it shows (UI thread, the widget
    // tree's lock); whether it shows, read on the radio thread.
    std::atomic<bool> firstLocationDone{false};
    UIMessage* locationMessage = nullptr;
    std::atomic<bool> locationPending{false};
    // Owned; null without "C_GPSSTATE" in the skin.
    PeloxMCGpsHandler* gpsHandler = nullptr;
    // The start parameter "simulategps" was given.
    bool simulateGps = false;
    // The connection command the panel made, owned.
    UIConnMgr* ownConnection = nullptr;
    // The pen-down that closed the menu: its pen-up is swallowed.
    bool eventConsumed = false;
    // A zoom slider is held: the zoom stops at its release or when the pen leaves.
    bool sliderHeld = false;
    // The route the last flight was generated for.
    String last3DRoute;
    // PENDING_*.
    int pendingRoutePoint = PENDING_NONE;
    String resultListKind;
    BookmarkManager* userBookmarks;
    // The position circle: shown, and its centre and a point on its rim at the centre's height, in map units. Set
    // on the UI thread and drawn on the canvas's render thread: circleLock keeps them one circle.
    mutable std::mutex circleLock;
    bool positionCircleShown = false;
    int circleCentreX = 0;
    int circleCentreY = 0;
    int circleEdgeX = 0;
    // The gesture feedback: written by the gestures on the UI thread, drawn and aged on the canvas's render thread.
    mutable std::mutex gestureLock;
    GestureFeedback feedback;
    // The view before the map centred on the last tap, owned, with that contact's press (pixels) and number; under
    // the widget tree's lock.
    MapTransform* viewBeforeTap = nullptr;
    Point tapPress{0, 0};
    int tapContact = 0;
    // Guidance and navigation states: set on the UI thread or the root panel's worker, read on the receiver's thread.
    std::atomic<bool> navigating{false};
    std::atomic<bool> simulating{false};
    std::atomic<bool> guidanceRunning{false};
    std::atomic<bool> routeFromPositionPending{false};
    std::atomic<bool> cellLookupRunning{false};
    std::atomic<bool> proximitySearchWaiting{false};
    // Take me there: cancelled by the menu's thread, read by the worker; the destination in map units (worker only).
    std::atomic<bool> takeMeThereCancelled{false};
    int takeMeThereX = 0;
    int takeMeThereY = 0;
    // The panel's key in the table of live chains, and the run generations of its two chains.
    const MUWORD chainKey;
    std::atomic<int> simulationGeneration{0};
    std::atomic<int> takeMeThereGeneration{0};
    // Simulation and take-me-there pauses running on the root panel's worker; the panel waits for them (at most
    // STEP_END_WAIT_MS) before it goes.
    static constexpr int STEP_END_WAIT_MS = 5000;
    std::mutex stepLock;
    std::condition_variable stepDone;
    int stepsRunning = 0;
    // The last position the guidance display used (minutes of arc; 0 before the first); under the widget tree's lock.
    double previousLatitude = 0.0;
    double previousLongitude = 0.0;
    // The ticks of the main menu's on/off entries (ON_OFF_ENTRIES) while another menu shows.
    static constexpr size_t ON_OFF_COUNT = 7;
    bool onOffTicks[ON_OFF_COUNT] = {};
    // The turn text: set under the widget tree's lock, drawn on the canvas's render thread.
    mutable std::mutex turnLock;
    String turnLine;
    bool turnShown = false;
    // The 3-D route control existed when the text was set, and its font (the root panel's, or null): the render
    // thread draws with them without walking the widget tree.
    bool turnControl = false;
    const Font* turnFont = nullptr;
    // The cell-tower position waiting for the UI thread (radio thread writes, UI thread takes).
    std::mutex cellLock;
    double cellLatitude = 0.0;
    double cellLongitude = 0.0;
};
